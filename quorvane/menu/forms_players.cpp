// The players step's two forms: players, teams and profiles, and the bag
// editor of one chosen player.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "ballflight/clubs.hpp"
#include "ballflight/vocabulary.hpp"
#include "common/format.hpp"
#include "engine/gfx/gui.hpp"
#include "quorvane/menu/forms_ui.hpp"
#include "quorvane/menu/widgets.hpp"

namespace quorvane::menu::forms {

// ---- players ----

PlayerSetup new_player(std::size_t players_before) {
  PlayerSetup p;
  p.name = common::format("Joueur {}", players_before + 1);
  // Players pair up by list position: 0 and 1 get team 0, 2 and 3 get team 1. Teams count from 0
  // here and from 1 in the texts.
  p.team = players_before / 2;
  return p;
}

// Copies the profile's values, so later edits to the player leave the profile alone until
// save_profile; the tee keeps its default and the team follows the same pairing as in new_player.
PlayerSetup player_from_profile(const Profile& profile, std::size_t players_before) {
  PlayerSetup p;
  p.name = profile.name;
  p.handicap = profile.handicap;
  p.left_handed = profile.left_handed;
  p.bag = profile.bag;
  p.team = players_before / 2;
  return p;
}

// The name is the key: the first profile with the player's name is overwritten, otherwise one is
// added at the end. Renaming a player to an unused name and saving therefore creates a second
// profile. Team and tee are not stored.
void save_profile(std::vector<Profile>& profiles, const PlayerSetup& player) {
  for (Profile& profile : profiles) {
    if (profile.name == player.name) {
      profile.handicap = player.handicap;
      profile.left_handed = player.left_handed;
      profile.bag = player.bag;
      return;
    }
  }
  profiles.push_back(Profile{player.name, player.handicap, player.left_handed, player.bag});
}

std::string team_label(std::uint64_t team) { return common::format("équipe {}", team + 1); }

std::string profile_entry(const Profile& profile) {
  return common::format("{} ({:.1})", profile.name, profile.handicap);
}

void team_list(std::uint64_t& team) {
  for (std::uint64_t t = 0; t < 4; ++t) {
    if (ImGui::Selectable(team_label(t).c_str(), team == t)) team = t;
  }
}

namespace {

// Moves to the next column first, so the seven heading calls fill the table's first row; the end
// pointer is passed because a view need not end in a null byte.
void header_cell(std::string_view text) {
  ImGui::TableNextColumn();
  ImGui::PushStyleColor(ImGuiCol_Text, theme::pm_vec(theme::opaque(theme::muted)));
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
}

}  // namespace

// Edits the players in place, row by row. Removing and saving are only noted while the table is
// drawn and carried out after it, so the row indices stay valid throughout.
void players_section(GameSetup& game, Profiles& profiles, const std::vector<std::string>& tee_names) {
  section_title(common::format("Joueurs ({} / {})", game.players.size(), max_players));
  const bool teams = ballflight::is_team_format(game.format);
  std::optional<std::size_t> remove, save;
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 4));
  // A narrow screen does not hold the whole row: the name and tee fields
  // give up some of their width first (down to what still shows a name),
  // then the grid scrolls sideways inside the card rather than being cut.
  const ImGuiStyle& style = ImGui::GetStyle();
  const float button_pad = 2.0f * style.FramePadding.x;
  float name_width = 180.0f, tee_width = 160.0f;
  constexpr float narrowest_field = 110.0f;
  // Adds up a full row: the fields, the wider of the check box and its heading, the buttons with
  // their padding, and both paddings of the 7 columns. The cell padding pushed above makes that
  // last part 7 * 2 * 6 = 84.
  const float row_width = name_width + 80.0f + (teams ? 70.0f : 0.0f) + tee_width +
                          std::max(ImGui::GetFrameHeight(), ImGui::CalcTextSize("gaucher").x) +
                          ImGui::CalcTextSize("Profil").x + button_pad +
                          (game.players.size() >= 2 ? ImGui::CalcTextSize("Retirer").x + button_pad : 0.0f) +
                          7.0f * 2.0f * style.CellPadding.x;
  const float excess = row_width + 8.0f - ImGui::GetContentRegionAvail().x;  // 8: the grid's own borders
  if (excess > 0.0f) {
    const float spare = (name_width - narrowest_field) + (tee_width - narrowest_field);
    // The name can give up 70 and the tee 50, 120 in all, and each gives the same fraction: an
    // excess of 60 is a share of 0.5, leaving 145 and 135.
    const float share = std::min(excess / spare, 1.0f);
    name_width -= (name_width - narrowest_field) * share;
    tee_width -= (tee_width - narrowest_field) * share;
  }
  // Compares against the starting widths, since name_width and tee_width may have been reduced by
  // now; beyond 120 shrinking is not enough.
  const bool scrolls = excess > (180.0f - narrowest_field) + (160.0f - narrowest_field);
  ImGuiTableFlags table_flags = ImGuiTableFlags_SizingFixedFit;
  ImVec2 outer(0.0f, 0.0f);
  if (scrolls) {
    table_flags |= ImGuiTableFlags_ScrollX;
    const float header = ImGui::GetTextLineHeight() + 2.0f * style.CellPadding.y;
    const float row = ImGui::GetFrameHeight() + 2.0f * style.CellPadding.y;
    // A scrolling table is a child window that would take all the remaining height if given 0, so
    // the height is added up from the header, one line per player and the scroll bar.
    outer = ImVec2(ImGui::GetContentRegionAvail().x,
                   header + row * static_cast<float>(game.players.size()) + style.ScrollbarSize + 4.0f);
  }
  if (ImGui::BeginTable("players", 7, table_flags, outer)) {
    for (std::string_view h : {"nom", "index", teams ? "équipe" : "", "départ", "gaucher", "", ""}) header_cell(h);
    for (std::size_t i = 0; i < game.players.size(); ++i) {
      PlayerSetup& player = game.players[i];
      ImGui::PushID(static_cast<int>(i));
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      // InputText edits a fixed buffer, so at most 127 bytes of the name are shown and the end is
      // marked by hand. The stored name is replaced only when the text was edited.
      char name[128];
      const std::size_t n = std::min(player.name.size(), sizeof(name) - 1);
      std::copy_n(player.name.data(), n, name);
      name[n] = 0;
      ImGui::SetNextItemWidth(name_width);
      if (ImGui::InputText("##name", name, sizeof(name))) player.name = name;
      ImGui::TableNextColumn();
      ImGui::SetNextItemWidth(80);
      static constexpr double index_min = -10.0, index_max = 54.0;
      ImGui::DragScalar("##index", ImGuiDataType_Double, &player.handicap, 0.1f, &index_min, &index_max, "%.1f",
                        ImGuiSliderFlags_AlwaysClamp);
      // Applies on every frame, not just on an edit, so a stored index of 60 becomes 54 as soon as
      // the row is drawn.
      player.handicap = std::clamp(player.handicap, -10.0, 54.0);
      ImGui::TableNextColumn();
      if (teams) {
        // Stored 0..3 is shown as 1..4: team 2 appears as É3 and goes back as 2. A stored team
        // above 3 becomes 3 by being displayed; without a team format the number is left alone.
        int shown = static_cast<int>(std::min<std::uint64_t>(player.team, 3)) + 1;
        ImGui::SetNextItemWidth(70);
        ImGui::DragInt("##team", &shown, 0.25f, 1, 4, "É%d");
        player.team = static_cast<std::uint64_t>(std::clamp(shown, 1, 4) - 1);
      } else {
        ImGui::TextUnformatted("");
      }
      ImGui::TableNextColumn();
      const bool own_tee = player.tee && *player.tee < tee_names.size();
      ImGui::SetNextItemWidth(tee_width);
      if (ImGui::BeginCombo("##tee", own_tee ? tee_names[*player.tee].c_str() : "celui de la partie")) {
        if (ImGui::Selectable("celui de la partie", !own_tee)) player.tee.reset();
        for (std::size_t t = 0; t < tee_names.size(); ++t) {
          ImGui::PushID(static_cast<int>(t));
          if (ImGui::Selectable(tee_names[t].c_str(), own_tee && *player.tee == t)) player.tee = t;
          ImGui::PopID();
        }
        ImGui::EndCombo();
      }
      ImGui::TableNextColumn();
      ImGui::Checkbox("##left", &player.left_handed);
      ImGui::TableNextColumn();
      if (ImGui::Button("Profil")) save = i;
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("Enregistrer ce joueur comme profil");
      ImGui::TableNextColumn();
      if (game.players.size() >= 2 && ImGui::Button("Retirer")) remove = i;
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  if (remove) game.players.erase(game.players.begin() + static_cast<std::ptrdiff_t>(*remove));
  if (save && *save < game.players.size()) save_profile(profiles.list, game.players[*save]);

  ImGui::Dummy(ImVec2(1, 4));
  if (game.players.size() < max_players) {
    if (ImGui::Button("+ Ajouter un joueur")) game.players.push_back(new_player(game.players.size()));
    // Tested again, since the button above may have filled the last place.
    if (!profiles.list.empty() && game.players.size() < max_players) {
      ImGui::SameLine();
      std::vector<std::string> entries{"Ajouter un profil…"};
      for (const Profile& profile : profiles.list) entries.push_back(profile_entry(profile));
      ImGui::SetNextItemWidth(engine::gui_combo_width(220, entries));
      if (ImGui::BeginCombo("##add_profile", "Ajouter un profil…")) {
        const std::vector<Profile> copy = profiles.list;
        for (std::size_t i = 0; i < copy.size(); ++i) {
          ImGui::PushID(static_cast<int>(i));
          if (ImGui::Selectable(profile_entry(copy[i]).c_str(), false)) {
            game.players.push_back(player_from_profile(copy[i], game.players.size()));
          }
          ImGui::PopID();
        }
        ImGui::EndCombo();
      }
    }
  }
  if (teams) hint("Format par équipes : même numéro d'équipe = même équipe (par défaut, joueurs 1-2, 3-4…).");
  hint("Index : handicap du joueur (coups reçus en net). « Profil » enregistre le joueur, son index et son sac pour "
       "les prochaines parties.");
}

// ---- bag ----

const std::vector<std::string_view>& bag_order() {
  // Fixes the order of the boxes in bag_section. The putter is absent, which is why bag_warning
  // adds one.
  static const std::vector<std::string_view> order = {"DR", "W2", "W3", "W4", "W5", "W6", "W7", "H2", "H3",
                                                      "H4", "H5", "H6", "H7", "I1", "I2", "I3", "I4", "I5",
                                                      "I6", "I7", "I8", "I9", "PW", "GW", "SW", "LW"};
  return order;
}

std::vector<std::pair<std::string, double>> history_club_samples(const std::vector<SavedRound>& rounds,
                                                                 std::string_view name) {
  std::vector<std::pair<std::string, double>> out;
  for (const SavedRound& round : rounds) {
    const auto& players = round.record.players;
    // Shots name their player by position, so the name is turned into an index for each round,
    // where it may sit at a different place. If a name appears twice the first counts; rounds
    // without it are skipped.
    const auto it = std::find_if(players.begin(), players.end(), [&](const PlayerRecord& p) { return p.name == name; });
    if (it == players.end()) continue;
    const auto position = static_cast<std::uint64_t>(it - players.begin());
    for (const ShotLog& shot : round.record.shots) {
      if (shot.player == position && !shot.putt) out.emplace_back(shot.club, shot.carry);
    }
  }
  return out;
}

namespace {

const std::vector<ballflight::ClubRow>& default_table() {
  // The standard bag's carries in standard air, computed once: flying the 13
  // launches takes a while and the table never changes.
  static const std::vector<ballflight::ClubRow> table = ballflight::default_club_table(ballflight::Environment{});
  return table;
}

std::vector<BagClub> from_ballflight(const std::vector<ballflight::BagClub>& bag) {
  std::vector<BagClub> out;
  for (const auto& c : bag) out.push_back(BagClub{c.club, c.carry});
  return out;
}

}  // namespace

std::vector<BagClub> standard_bag() { return from_ballflight(ballflight::bag_default_clubs(default_table())); }

// Looks the club up in the standard table by its code text, skipping rows whose index has no code;
// a club outside the table starts at 150 metres.
double default_carry(std::string_view club) {
  for (const ballflight::ClubRow& row : default_table()) {
    if (auto code = openconnect::ClubCode::from_index(row.club); code && code->text() == club) return row.carry;
  }
  return 150.0;
}

// Changes the bag only when the box disagrees with it, so repeated calls add no duplicate. New
// clubs go to the end, in ticking order, and the push or erase can invalidate iterators the caller
// holds.
void set_bag_club(std::vector<BagClub>& bag, std::string_view club, bool ticked) {
  const auto it = std::find_if(bag.begin(), bag.end(), [&](const BagClub& c) { return c.club == club; });
  if (ticked && it == bag.end()) bag.push_back(BagClub{std::string(club), default_carry(club)});
  if (!ticked && it != bag.end()) bag.erase(it);
}

std::optional<std::string> bag_warning(const std::vector<BagClub>& bag) {
  // Counts the putter on top of the bag: 13 clubs make 14 and pass, 14 make 15 and give the text.
  // It only informs; nothing is removed.
  const std::size_t clubs = bag.size() + 1;
  if (clubs <= 14) return std::nullopt;
  return common::format("{} clubs : la règle en autorise 14 (putter compris).", clubs);
}

void bag_section(Settings& settings, History& history, Profiles& profiles) {
  section_title("Sac et distances");
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID key = ImGui::GetID("bag_player");
  std::vector<PlayerSetup>& players = settings.game.players;
  // The chosen row is kept in the window's storage between frames. A negative value is raised to 0
  // before the unsigned cast, then the index is cut to the list, which may have lost players
  // since.
  std::size_t chosen = static_cast<std::size_t>(std::max(storage->GetInt(key, 0), 0));
  chosen = players.empty() ? 0 : std::min(chosen, players.size() - 1);
  std::vector<std::string> names;
  for (const PlayerSetup& player : players) names.push_back(player.name);
  ImGui::SetNextItemWidth(engine::gui_combo_width(200, names));
  if (ImGui::BeginCombo("##bag_sel", players.empty() ? "" : players[chosen].name.c_str())) {
    for (std::size_t i = 0; i < players.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::Selectable(players[i].name.c_str(), i == chosen)) chosen = i;
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  ImGui::SameLine();
  hint("Sert au choix automatique du club ; vide = sac standard.");
  storage->SetInt(key, static_cast<int>(chosen));
  // True only for an empty player list, given the cut above; it must stay ahead of the reference
  // taken next.
  if (chosen >= players.size()) return;
  PlayerSetup& player = players[chosen];

  if (ImGui::Button("Sac standard")) player.bag = standard_bag();
  ImGui::SameLine();
  if (ImGui::Button("D'après mes parties")) {
    // The rounds must be loaded before they are read. Samples are matched by the player's current
    // name, and when they yield no bag the existing one stays.
    ensure_loaded(history);
    const auto samples = history_club_samples(history.rounds, player.name);
    auto bag = ballflight::bag_from_history(samples);
    if (!bag.empty()) player.bag = from_ballflight(bag);
  }
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Moyenne de vos coups pleins enregistrés, par club");
  const auto profile = std::find_if(profiles.list.begin(), profiles.list.end(),
                                    [&](const Profile& p) { return p.name == player.name && !p.bag.empty(); });
  if (profile != profiles.list.end()) {
    ImGui::SameLine();
    if (ImGui::Button("Du profil")) player.bag = profile->bag;
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Sac enregistré dans le profil (mesure du sac au practice)");
  }
  ImGui::SameLine();
  if (ImGui::Button("Vider")) player.bag.clear();

  // Carries are stored in metres and shown in yards when not metric: 150 m reads as about 164 yd.
  const double factor = settings.metric ? 1.0 : 1.0 / 0.9144;
  if (ImGui::BeginTable("bag", 8, ImGuiTableFlags_SizingFixedFit)) {
    for (std::string_view club : bag_order()) {
      ImGui::TableNextColumn();
      const std::string code(club);
      auto it = std::find_if(player.bag.begin(), player.bag.end(), [&](const BagClub& c) { return c.club == club; });
      bool in_bag = it != player.bag.end();
      if (ImGui::Checkbox(code.c_str(), &in_bag)) set_bag_club(player.bag, club, in_bag);
      // Searched again because set_bag_club may have added or erased an entry, leaving the earlier
      // iterator invalid.
      it = std::find_if(player.bag.begin(), player.bag.end(), [&](const BagClub& c) { return c.club == club; });
      ImGui::TableNextColumn();
      if (it != player.bag.end()) {
        double shown = it->carry * factor;
        ImGui::SetNextItemWidth(90);
        ImGui::PushID(code.c_str());
        if (ImGui::DragScalar("##carry", ImGuiDataType_Double, &shown, 0.5f, nullptr, nullptr,
                              settings.metric ? "%.0f m" : "%.0f yd")) {
          // The limits apply in the displayed unit, so 400 yd is stored as 365.76 m. Writing back
          // only on an edit keeps untouched carries free of conversion rounding and of these
          // limits.
          it->carry = std::clamp(shown, 10.0, 400.0) / factor;
        }
        ImGui::PopID();
      } else {
        ImGui::TextUnformatted("");
      }
    }
    ImGui::EndTable();
  }
  if (auto warning = bag_warning(player.bag)) {
    ImGui::PushStyleColor(ImGuiCol_Text, theme::pm_vec(theme::opaque(theme::warning)));
    ImGui::TextUnformatted(warning->c_str());
    ImGui::PopStyleColor();
  }
}

}  // namespace quorvane::menu::forms
