#include "quorvane/online/hud.hpp"

#include <imgui.h>

#include <algorithm>
#include <utility>

#include "common/format.hpp"
#include "quorvane/online/page.hpp"

namespace quorvane::online {

namespace {

constexpr float overlay_width = 330.0f;
constexpr float overlay_chat_height = 120.0f;
constexpr float anchor_left = 10.0f;
constexpr float anchor_bottom = 50.0f;
const ImVec4 mine_green{140 / 255.0f, 230 / 255.0f, 140 / 255.0f, 1.0f};

bool online_round_active(const online::Net& net) { return net.connected && net.game && net.game->active; }

std::string player_name(const RoundRes& round) {
  return round.player < round.players.size() ? round.players[round.player].name : std::string();
}

void draw_turn_line(const TurnLine& line) {
  switch (line.kind) {
    case TurnLine::Kind::Mine:
      ImGui::PushStyleColor(ImGuiCol_Text, mine_green);
      ImGui::TextUnformatted(line.text.c_str());
      ImGui::PopStyleColor();
      break;
    case TurnLine::Kind::Finished:
      ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
      ImGui::TextUnformatted(line.text.c_str());
      ImGui::PopStyleColor();
      break;
    default:
      ImGui::TextUnformatted(line.text.c_str());
  }
}

}  // namespace

ImVec2 net_hud_anchor(ImVec2 display, float panel_top) {
  float y = display.y - anchor_bottom;
  if (panel_top > 0.0f) y = std::min(y, panel_top - 10.0f);
  return ImVec2(anchor_left, y);
}

std::optional<online::PeerId> current_owner(const online::Net& net, const RoundRes& round) {
  if (!net.game || round.player >= net.game->owners.size()) return std::nullopt;
  return net.game->owners[round.player];
}

TurnLine turn_line(const online::Net& net, const RoundRes& round) {
  const std::string name = player_name(round);
  if (round.over) return {TurnLine::Kind::Finished, "Partie terminée"};
  const bool plays = net.game && std::find(net.game->owners.begin(), net.game->owners.end(), net.my_id) !=
                                     net.game->owners.end();
  if (!plays) return {TurnLine::Kind::Spectator, common::format("Spectateur · au tour de {}", name)};
  const std::optional<online::PeerId> owner = current_owner(net, round);
  if (owner && *owner == net.my_id) return {TurnLine::Kind::Mine, common::format("À vous : {}", name)};
  const std::string owner_name = owner ? online::peer_name(net, *owner) : std::string("?");
  return {TurnLine::Kind::Other, common::format("Au tour de {} ({})", name, owner_name)};
}

bool tick_takeover(TakeoverClock& clock, const online::Net& net, const RoundRes& round, online::Clock::time_point now) {
  const TakeoverClock::Key key{round.hole, round.player, net.game ? net.game->seq : 0u};
  if (!clock.started || clock.key != key) {
    clock.key = key;
    clock.started = now;
  }
  return now - *clock.started >= takeover_wait;
}

std::optional<std::string> takeover_offer(const online::Net& net, const RoundRes& round, bool waited_enough) {
  if (!net.room || net.host_id != net.my_id || round.over || !waited_enough) return std::nullopt;
  const std::optional<online::PeerId> owner = current_owner(net, round);
  if (!owner || *owner == net.my_id) return std::nullopt;
  return online::peer_name(net, *owner);
}

bool takeover_clicked(online::Net& net, const RoundRes& round) {
  if (!net.room || net.host_id != net.my_id) return false;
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
  const bool waited = tick_takeover(clock, net, round, now);
  const std::optional<std::string> offer = takeover_offer(net, round, waited);

  if (net.window_open) {
    ImGui::SetNextWindowPos(anchor, ImGuiCond_Always, ImVec2(0.0f, 1.0f));
    ImGui::SetNextWindowSize(ImVec2(overlay_width, 0.0f), ImGuiCond_Always);
    bool open = true;
    const std::string window_id = title + "###net_hud";
    if (ImGui::Begin(window_id.c_str(), &open, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings)) {
      draw_turn_line(line);
      if (offer) {
        const std::string label = common::format("Jouer à la place de {}", *offer);
        if (ImGui::Button(label.c_str())) takeover_clicked(net, round);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Ses joueurs passent sous votre contrôle");
      }
      ImGui::Separator();
      ImGui::BeginChild("chat_game", ImVec2(0.0f, overlay_chat_height), false);
      for (const std::string& l : last_lines(net.chat, overlay_chat_lines)) ImGui::TextWrapped("%s", l.c_str());
      ImGui::SetScrollHereY(1.0f);
      ImGui::EndChild();
      chat_input_row(net, "chat_game_input");
    }
    ImGui::End();
    net.window_open = open;
    return;
  }
  ImGui::SetNextWindowPos(anchor, ImGuiCond_Always, ImVec2(0.0f, 1.0f));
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
  if (!gui || flags->pointer_over_ui == gui->wants_pointer) return;
  flags->pointer_over_ui = gui->wants_pointer;
}

void net_hud(engine::ResMut<online::Net> net, engine::Res<RoundRes> round, engine::ResMut<UiFlags> flags,
             engine::Local<TakeoverClock> clock, engine::Local<bool> told, engine::OptRes<engine::Log> log,
             engine::OptRes<ui::HudLayout> layout) {
  if (!ImGui::GetCurrentContext()) {
    if (log && !*told) log->error("aucun contexte d'interface pour la fenêtre en ligne");
    *told = true;
    return;
  }
  const ImGuiIO& io = ImGui::GetIO();
  UiFlags next = flags.read();
  set_ui_flags(next, io.WantCaptureKeyboard, io.WantCaptureMouse);
  flags.set_if_neq(std::move(next));
  const online::Net& n = net.read();
  if (!online_round_active(n)) return;
  draw_net_hud(*net, *round, *clock, online::Clock::now(), layout ? layout->panel_top : 0.0f);
}

}  // namespace quorvane::online
