// The in-round online overlay: whose turn it is and who plays that player,
// the watcher's and the finished round's lines, the room chat, and the
// host's offer to take over the players of a peer who no longer plays.
#pragma once

#include <imgui.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "engine/ecs.hpp"
#include "engine/gfx/gui.hpp"
#include "quorvane/online/session.hpp"
#include "quorvane/ui/hud.hpp"
#include "quorvane/ui/layout.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"

namespace quorvane::online {

inline constexpr auto takeover_wait = std::chrono::seconds(20);

// How long the same player has been waiting to play (the system's own
// state): restarted whenever the hole, the player to play or the move
// number changes.
struct TakeoverClock {
  using Key = std::tuple<std::size_t, std::size_t, std::uint32_t>;
  std::optional<Key> key;
  std::optional<online::Clock::time_point> started;
};

struct TurnLine {
  enum class Kind : std::uint8_t { Finished, Spectator, Mine, Other };
  Kind kind = Kind::Other;
  std::string text;
  friend bool operator==(const TurnLine&, const TurnLine&) = default;
};

// The peer that plays the round's current player, if known.
std::optional<online::PeerId> current_owner(const online::Net& net, const RoundRes& round);
// "Partie terminée", "Spectateur · au tour de {}", "À vous : {}" or
// "Au tour de {} ({})".
TurnLine turn_line(const online::Net& net, const RoundRes& round);
// Advances the clock; true when the same player has waited 20 s or more.
bool tick_takeover(TakeoverClock& clock, const online::Net& net, const RoundRes& round, online::Clock::time_point now);
// The name of the peer whose players the host may take over, if offered.
std::optional<std::string> takeover_offer(const online::Net& net, const RoundRes& round, bool waited_enough);
// "Jouer à la place de {}": sends `reassign` to the room when this PC is
// still the host and does not play the current player. True when sent.
bool takeover_clicked(online::Net& net, const RoundRes& round);
// The two interface flags the round's keyboard and click handling read.
void set_ui_flags(UiFlags& flags, bool wants_keyboard, bool wants_pointer);

// Draws the overlay (or the reopen panel) into the current interface
// context; nothing unless an online round is active. Its bottom-left
// corner stays above `panel_top` (the HUD's bottom panel; 0: none), so that
// the shot tiles never cover the chat field.
void draw_net_hud(online::Net& net, const RoundRes& round, TakeoverClock& clock,
                  online::Clock::time_point now = online::Clock::now(), float panel_top = 0.0f);

// Where the overlay's bottom-left corner goes on a `display` screen.
ImVec2 net_hud_anchor(ImVec2 display, float panel_top);

// The overlay's left edge and the height of its chat list when its bottom
// is at `bottom` and the rest of it is `fixed` high: at the anchor's left
// edge, with the list (at most 120 points) shortened so that the window
// keeps below the hole panel; beside that panel when even a list of
// `min_chat` points leaves no room below it.
struct OverlayPlace {
  float x = 0.0f;
  float chat_height = 0.0f;
  friend bool operator==(const OverlayPlace&, const OverlayPlace&) = default;
};
OverlayPlace overlay_place(float bottom, float fixed, float min_chat, const std::optional<ui::Box>& hole_panel);

// The pointer flag from the GUI's ruling on this frame's pointer, before
// the round's systems read it (click-to-aim, the trip's mouse look). The
// GUI pass below renews it too, but only after they ran: on its own the flag
// would be the last frame's pointer, and a click that moved off a panel and
// clicked within one frame would be refused, one that moved onto a button
// would aim behind it.
void pointer_flag(engine::OptRes<engine::GuiState> gui, engine::ResMut<UiFlags> flags);

// The engine system (GUI pass, in a round, interface shown).
void net_hud(engine::ResMut<online::Net> net, engine::Res<RoundRes> round, engine::ResMut<UiFlags> flags,
             engine::Local<TakeoverClock> clock, engine::Local<bool> told, engine::OptRes<engine::Log> log,
             engine::OptRes<ui::HudLayout> layout);

}  // namespace quorvane::online
