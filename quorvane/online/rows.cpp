/*
 * Draws one lobby player's row and lists the members whose known version state is not 2. The row
 * never changes the player it is given: a team picked by the host goes into the caller's map, and
 * it is up to the caller to apply it.
 */
#include "quorvane/online/rows.hpp"

#include <imgui.h>

#include "common/format.hpp"
#include "engine/gfx/gui.hpp"
#include "quorvane/menu/forms_ui.hpp"

namespace quorvane::online {

std::string lobby_player_label(const PlayerSetup& player) {
  return common::format("{} · index {:.1}", player.name, player.handicap);
}

void lobby_player_row(const PlayerSetup& player, bool hosting, bool teams_shown, const relay::PeerInfo& owner,
                      std::uint64_t number, std::map<std::pair<PeerId, std::uint64_t>, std::uint64_t>& teams) {
  ImGui::TextUnformatted(lobby_player_label(player).c_str());
  if (!teams_shown) return;
  ImGui::SameLine();
  if (!hosting) {
    ImGui::TextUnformatted(menu::forms::team_label(player.team).c_str());
    return;
  }
  // The drop-down edits this copy. With team 1 shown and 2 picked, the map gets 2 under (owner,
  // number); in a frame without a new pick the map stays as it was.
  std::uint64_t team = player.team;
  // Every row's drop-down has the same "##team" label, so the owner and number on the ID stack are
  // what keep them apart. The three pops below run whether or not the list is open.
  ImGui::PushID("team");
  ImGui::PushID(static_cast<int>(owner.id));
  ImGui::PushID(static_cast<int>(number));
  ImGui::SetNextItemWidth(engine::gui_combo_width(90, {menu::forms::team_label(team), menu::forms::team_label(3)}));
  if (ImGui::BeginCombo("##team", menu::forms::team_label(team).c_str())) {
    menu::forms::team_list(team);
    ImGui::EndCombo();
  }
  ImGui::PopID();
  ImGui::PopID();
  ImGui::PopID();
  if (team != player.team) teams[{owner.id, number}] = team;
}

std::vector<std::string> collect_listed_names(const std::vector<relay::PeerInfo>& members, const Net& net) {
  std::vector<std::string> out;
  if (net.protocols.empty()) return out;
  for (const relay::PeerInfo& m : members) {
    const auto it = net.protocols.find(m.id);
    // A member without an entry is skipped, as its version is not known yet. With members 1, 2 and
    // 3 and states {1: 2, 3: 1}, only member 3 is listed.
    if (it == net.protocols.end() || it->second == 2) continue;
    out.push_back(m.name);
  }
  return out;
}

}  // namespace quorvane::online
