// Three small pieces of the in-round HUD: the short messages (the menus show
// them too), the keyboard help window and the launch-monitor status.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "quorvane/rules/toasts.hpp"
#include "quorvane/ui/layout.hpp"

namespace quorvane::inline play {
struct Oc;
}  // namespace quorvane::play

namespace quorvane::ui {

using Rgba = std::array<std::uint8_t, 4>;

// Where a GUI area is placed: the screen point at `pivot` (0..1 each way)
// moved by `offset` points, the area's own `pivot` on it.
struct Anchor {
  ImVec2 pivot{0.5f, 0.0f};
  ImVec2 offset{0.0f, 0.0f};
};
inline Anchor hud_toasts_anchor() { return {ImVec2(0.5f, 0.0f), ImVec2(0.0f, 16.0f)}; }
inline Anchor menu_toasts_anchor() { return {ImVec2(0.5f, 1.0f), ImVec2(0.0f, -100.0f)}; }

// Screen position of an anchor's point on a display of `size`.
ImVec2 anchor_position(const Anchor& anchor, ImVec2 size);

// Where the round's messages go and how wide they may grow: top-centre,
// between the two top panels, as wide as the room between them allows
// (centred on the screen, unless the narrower lane makes them too tall for
// the room: then the whole room, centred in it); when that room is too narrow to read a message
// in, the widest room at that height that is wide enough (centred in it),
// else lower down, below the windows in the way, in the same manner (a
// small screen with long panel lines, the minimap on the right).
struct ToastsLane {
  Anchor anchor;
  float max_width = 0.0f;  // points; 0: no limit
  bool fits = true;        // false: no room holds the messages whole (the widest is given)
  friend bool operator==(const ToastsLane&, const ToastsLane&) = default;
};
// Narrower than this, the messages look for room lower down.
inline constexpr float toasts_min_lane = 260.0f;
// The lane on a screen of `display` points among the windows `obstacles`,
// for messages that are `height_for(width)` high when they may be `width`
// wide.
ToastsLane hud_toasts_lane(ImVec2 display, std::span<const Box> obstacles,
                           const std::function<float(float)>& height_for);

// How high the boxes of `entries` are at most `max_width` wide (0: no limit).
float toasts_height(std::span<const Toast> entries, float max_width);

// The messages of the round that have room, and where: all of them when a
// lane holds them whole, else the newest ones that one does (the newest
// alone at the least), so that no line is ever covered or cut.
struct ShownToasts {
  std::span<const Toast> entries;
  ToastsLane lane;
};
ShownToasts hud_toasts(std::span<const Toast> entries, ImVec2 display, std::span<const Box> obstacles);

// The area "toasts" with one framed box per entry, oldest on top; nothing
// (no area) without entries. With `max_width` above 0 the boxes are at
// most that wide and their text wraps inside. Each box is marked for the
// GUI's layout report ("toasts/0", "toasts/1", ...).
void toasts_window(std::span<const Toast> entries, const Anchor& anchor, float max_width = 0.0f);

// The keyboard help: 19 rows of a key and what it does.
struct HelpRow {
  std::string_view key;
  std::string_view text;
};
std::span<const HelpRow> help_rows();

// The window "Aide"; a click on "Fermer" clears `flags.help`.
void help_window(UiFlags& flags);

// The launch-monitor status lines, top to bottom; no colour: normal text.
struct StatusLine {
  std::string text;
  std::optional<Rgba> colour;
  friend bool operator==(const StatusLine&, const StatusLine&) = default;
};
// From the server's state: none when it could not start, else its port and
// connected clients; `device` and `ready` of the last launch-monitor message.
std::vector<StatusLine> lm_status_lines(std::optional<std::uint16_t> port, std::size_t clients,
                                        const std::optional<std::string>& device, std::optional<bool> ready);
std::vector<StatusLine> lm_status_lines(const Oc& oc);

// The window "lm" in the top-right corner.
void lm_status_window(std::span<const StatusLine> lines);

// An 8-bit RGBA colour as the toolkit's float colour.
ImVec4 to_imvec4(const Rgba& c);

// Text of `size` points, drawn with the current font scaled.
void sized_text(std::string_view text, float size, std::optional<Rgba> colour = std::nullopt);

}  // namespace quorvane::ui
