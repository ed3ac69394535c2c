/*
 * Draws the room's overlay during an active online round and keeps the interface flags in step
 * with ImGui. On each pass net_hud renews the flags, then draw_net_hud works out the turn line,
 * the takeover clock and the offer from Net and RoundRes before it opens a window. net.window_open
 * picks the full chat window or the small reopen panel, and both are placed around the hole
 * panel's box. Owner, turn line, offer and placement are decided by functions that draw nothing; a
 * click on the offer leaves as a game message.
 */
#include "quorvane/online/hud.hpp"

#include <imgui.h>

#include <algorithm>
#include <utility>

#include "common/format.hpp"
#include "quorvane/menu/theme.hpp"
#include "quorvane/online/page.hpp"

namespace quorvane::online {

namespace {

constexpr float overlay_width = 330.0f;
constexpr float overlay_chat_height = 120.0f;
constexpr float anchor_left = 10.0f;
constexpr float anchor_bottom = 50.0f;
const ImVec4 mine_green{140 / 255.0f, 230 / 255.0f, 140 / 255.0f, 1.0f};

bool online_round_active(const online::Net& net) { return net.connected && net.game && net.game->active; }

// A player index past the end gives an empty name instead of a read outside the list.
std::string player_name(const RoundRes& round) {
  return round.player < round.players.size() ? round.players[round.player].name : std::string();
}

// In the bold family at the size of the text around it.
void bold_line(const std::string& text, const ImVec4& colour) {
  ImFont* bold = menu::theme::bold_family();
  // Taken before the push, because GetFontSize answers for the font on top of the stack. With
  // 16-point text and a 20-point bold face the scale below is 16 / 20 = 0.8.
  const float size = ImGui::GetFontSize();
  if (bold) ImGui::PushFont(bold);
  const bool scaled = bold && bold->FontSize > 0.0f && bold->FontSize != size;
  if (scaled) ImGui::SetWindowFontScale(size / bold->FontSize);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopStyleColor();
  // The scale belongs to the window and not to the font stack, so without this reset it would
  // outlive PopFont and shrink or enlarge the lines that follow.
  if (scaled) ImGui::SetWindowFontScale(1.0f);
  if (bold) ImGui::PopFont();
}

void draw_turn_line(const TurnLine& line) {
  switch (line.kind) {
    case TurnLine::Kind::Mine: bold_line(line.text, mine_green); break;
    case TurnLine::Kind::Finished: bold_line(line.text, ImVec4(1.0f, 1.0f, 1.0f, 1.0f)); break;
    default: ImGui::TextUnformatted(line.text.c_str());
  }
}

// The window's height without its chat list.
float overlay_fixed_height(bool offer) {
  // This sum mirrors the rows that draw_net_hud puts in the window. A row added there needs its
  // term here, or overlay_place will give the chat list too much height.
  const ImGuiStyle& st = ImGui::GetStyle();
  const float title = ImGui::GetFontSize() + 2.0f * st.FramePadding.y;
  const float turn = ImGui::GetTextLineHeight() + st.ItemSpacing.y;
  const float button = offer ? ImGui::GetFrameHeight() + st.ItemSpacing.y : 0.0f;
  const float separator = 1.0f + st.ItemSpacing.y;
  const float input = st.ItemSpacing.y + ImGui::GetFrameHeight();
  return title + 2.0f * st.WindowPadding.y + turn + button + separator + input;
}

}  // namespace

ImVec2 net_hud_anchor(ImVec2 display, float panel_top) {
  float y = display.y - anchor_bottom;
  // Takes the higher of the two limits: on a 1080-point screen the base is 1030, and a panel top
  // at 900 lifts it to 890.
  if (panel_top > 0.0f) y = std::min(y, panel_top - 10.0f);
  return ImVec2(anchor_left, y);
}

OverlayPlace overlay_place(float bottom, float fixed, float min_chat, const std::optional<ui::Box>& hole_panel) {
  OverlayPlace out{anchor_left, overlay_chat_height};
  // The overlay spans 10 to 340 across, so a hole panel that starts at 340 or further right cannot
  // overlap it and the full list height stands.
  if (!hole_panel || hole_panel->x0 >= anchor_left + overlay_width) return out;
  // What is left for the list between the hole panel and the fixed rows. With bottom 700, y1 plus
  // the gap at 500 and fixed 110, room is 90: a min_chat of 40 keeps the window on the left with a
  // 90-point list.
  const float room = bottom - (hole_panel->y1 + ui::window_gap) - fixed;
  if (room >= min_chat) {
    out.chat_height = std::min(room, overlay_chat_height);
    return out;
  }
  // Beside the panel, from the screen's top down.
  out.x = hole_panel->x1 + ui::window_gap;
  // std::clamp needs its bounds in order, so min_chat must not exceed overlay_chat_height.
  out.chat_height = std::clamp(bottom - ui::window_gap - fixed, min_chat, overlay_chat_height);
  return out;
}

std::optional<online::PeerId> current_owner(const online::Net& net, const RoundRes& round) {
  if (!net.game || round.player >= net.game->owners.size()) return std::nullopt;
  return net.game->owners[round.player];
}

TurnLine turn_line(const online::Net& net, const RoundRes& round) {
  const std::string name = player_name(round);
  // The order of the tests sets the priority: a finished round hides whose turn it is, even from a
  // spectator.
  if (round.over) return {TurnLine::Kind::Finished, "Partie terminée"};
  // Looks for this peer among the owners of all players, not just the current one, so a
  // participant who is waiting is not called a spectator.
  const bool plays = net.game && std::find(net.game->owners.begin(), net.game->owners.end(), net.my_id) !=
                                     net.game->owners.end();
  if (!plays) return {TurnLine::Kind::Spectator, common::format("Spectateur · au tour de {}", name)};
  const std::optional<online::PeerId> owner = current_owner(net, round);
  if (owner && *owner == net.my_id) return {TurnLine::Kind::Mine, common::format("À vous : {}", name)};
  const std::string owner_name = owner ? online::peer_name(net, *owner) : std::string("?");
  return {TurnLine::Kind::Other, common::format("Au tour de {} ({})", name, owner_name)};
}

bool tick_takeover(TakeoverClock& clock, const online::Net& net, const RoundRes& round, online::Clock::time_point now) {
  // The move number is in the key so that a player who plays twice in a row gets a fresh wait for
  // the second move. Without a game, 0 takes its place.
  const TakeoverClock::Key key{round.hole, round.player, net.game ? net.game->seq : 0u};
  if (!clock.started || clock.key != key) {
    clock.key = key;
    clock.started = now;
  }
  // The call that starts the clock sees no elapsed time and returns false. The wait counts from
  // the first call that saw the key, not from the move itself.
  return now - *clock.started >= takeover_wait;
}

std::optional<std::string> takeover_offer(const online::Net& net, const RoundRes& round, bool waited_enough) {
  // Four conditions withhold the offer: no room, another host, a finished round or too short a
  // wait. Below, an unknown owner or the host's own player does the same.
  if (!net.room || net.host_id != net.my_id || round.over || !waited_enough) return std::nullopt;
  const std::optional<online::PeerId> owner = current_owner(net, round);
  if (!owner || *owner == net.my_id) return std::nullopt;
  return online::peer_name(net, *owner);
}

bool takeover_clicked(online::Net& net, const RoundRes& round) {
  if (!net.room || net.host_id != net.my_id) return false;
  // The owner is looked up again at the click, so the message names the peer who holds the player
  // now.
  const std::optional<online::PeerId> owner = current_owner(net, round);
  if (!owner || *owner == net.my_id) return false;
  online::send_game(net, online::NetMsg{online::msg::Reassign{*owner, net.my_id}});
  return true;
}

void set_ui_flags(UiFlags& flags, bool wants_keyboard, bool wants_pointer) {
  flags.keyboard_captured = wants_keyboard;
  flags.pointer_over_ui = wants_pointer;
}

void draw_net_hud(online::Net& net, const RoundRes& round, TakeoverClock& clock, online::Clock::time_point now,
                  float panel_top) {
  const ImVec2 anchor = net_hud_anchor(ImGui::GetIO().DisplaySize, panel_top);
  if (!online_round_active(net)) return;
  const std::string title = common::format("En ligne · {}", net.room.value_or(std::string()));
  const TurnLine line = turn_line(net, round);
  // Ticked before the window_open branch, so the wait keeps counting while the overlay is reduced
  // to its small panel.
  const bool waited = tick_takeover(clock, net, round, now);
  const std::optional<std::string> offer = takeover_offer(net, round, waited);

  const std::optional<ui::Box> hole_panel = ui::shown_window(ui::hole_panel_window);
  if (net.window_open) {
    // Two chat lines at the least, beside the hole panel if it must.
    const OverlayPlace place = overlay_place(anchor.y, overlay_fixed_height(offer.has_value()),
                                             2.0f * ImGui::GetTextLineHeightWithSpacing(), hole_panel);
    // The pivot (0, 1) pins the bottom-left corner, so the window grows upwards as its content
    // gets taller.
    ImGui::SetNextWindowPos(ImVec2(place.x, anchor.y), ImGuiCond_Always, ImVec2(0.0f, 1.0f));
    ImGui::SetNextWindowSize(ImVec2(overlay_width, 0.0f), ImGuiCond_Always);
    bool open = true;
    // ImGui takes the window's identity from the part after "###", so a different room name in the
    // title does not make it a new window.
    const std::string window_id = title + "###net_hud";
    if (ImGui::Begin(window_id.c_str(), &open, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings)) {
      draw_turn_line(line);
      if (offer) {
        const std::string label = common::format("Jouer à la place de {}", *offer);
        if (ImGui::Button(label.c_str())) takeover_clicked(net, round);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Ses joueurs passent sous votre contrôle");
      }
      ImGui::Separator();
      ImGui::BeginChild("chat_game", ImVec2(0.0f, place.chat_height), false);
      for (const std::string& l : last_lines(net.chat, overlay_chat_lines)) ImGui::TextWrapped("%s", l.c_str());
      ImGui::SetScrollHereY(1.0f);
      ImGui::EndChild();
      chat_input_row(net, "chat_game_input");
    }
    // ImGui wants End after each Begin, even one that returned false for a collapsed window.
    ImGui::End();
    net.window_open = open;
    return;
  }
  // The small panel: beside the hole panel when it would reach into it.
  float x = anchor.x;
  const float reopen_height = ImGui::GetFrameHeight() + 2.0f * ImGui::GetStyle().WindowPadding.y;
  // The panel moves only when it would meet the hole panel both across and in height. Its height
  // is estimated from one button row plus padding, since it has not been drawn yet.
  if (hole_panel && hole_panel->x0 < anchor.x + overlay_width &&
      anchor.y - reopen_height < hole_panel->y1 + ui::window_gap)
    x = hole_panel->x1 + ui::window_gap;
  ImGui::SetNextWindowPos(ImVec2(x, anchor.y), ImGuiCond_Always, ImVec2(0.0f, 1.0f));
  if (ImGui::Begin("chat_reopen", nullptr,
                   ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove)) {
    draw_turn_line(line);
    ImGui::SameLine();
    if (ImGui::Button("Chat")) net.window_open = true;
  }
  ImGui::End();
}

void pointer_flag(engine::OptRes<engine::GuiState> gui, engine::ResMut<UiFlags> flags) {
  // Without a GuiState the flag keeps its last value.
  if (!gui || flags->pointer_over_ui == gui->wants_pointer) return;
  flags->pointer_over_ui = gui->wants_pointer;
}

void net_hud(engine::ResMut<online::Net> net, engine::Res<RoundRes> round, engine::ResMut<UiFlags> flags,
             engine::Local<TakeoverClock> clock, engine::Local<bool> told, engine::OptRes<engine::Log> log,
             engine::OptRes<ui::HudLayout> layout) {
  // ImGui::GetIO needs a current context, so this test comes first. `told` is set with or without
  // a log, which limits the error to one report.
  if (!ImGui::GetCurrentContext()) {
    if (log && !*told) log->error("aucun contexte d'interface pour la fenêtre en ligne");
    *told = true;
    return;
  }
  const ImGuiIO& io = ImGui::GetIO();
  UiFlags next = flags.read();
  // Done before the round test below, so the flags stay current outside an online round too.
  set_ui_flags(next, io.WantCaptureKeyboard, io.WantCaptureMouse);
  flags.set_if_neq(std::move(next));
  const online::Net& n = net.read();
  if (!online_round_active(n)) return;
  draw_net_hud(*net, *round, *clock, online::Clock::now(), layout ? layout->panel_top : 0.0f);
}

}  // namespace quorvane::online
