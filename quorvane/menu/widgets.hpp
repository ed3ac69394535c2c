// The painted pieces every menu page shares: the page header with its back
// button, the launch-monitor pill, the key-hint row, the panel frame of the
// cards with its scroll area and its height kept from the previous frame,
// and the form pieces (section title, hint line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>

#include "quorvane/menu/theme.hpp"

namespace quorvane::inline play {
struct Oc;
}

namespace quorvane::menu {

struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  ImVec2 min() const { return ImVec2(x0, y0); }
  ImVec2 max() const { return ImVec2(x1, y1); }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// ---- header, pill, key hints ----

// The round back button, the gold kicker and the big title at the page's
// top-left corner (x, y); true when the button was clicked.
bool back_button(float x, float y, std::string_view kicker, std::string_view title);

// The pill's text and status colour.
struct PillStatus {
  std::string text;
  theme::Color colour;
  bool connected = false;  // clients connected: the dot pulses
};
// None: no server; else the listening port and the connected clients.
PillStatus pill_status(std::optional<std::uint16_t> port, std::size_t clients);
PillStatus pill_status(const Oc& oc);
// The pill's width for the monitor's present state.
float launch_monitor_pill_width(const Oc& oc);
// The pill with its right edge at `right` and its top at `top`.
theme::Response launch_monitor_pill(float right, float top, const Oc& oc);

struct KeyHint {
  std::string_view key;
  std::string_view label;
};
// The row of key chips and their labels centred on (cx, cy).
void key_hints(ImDrawList* list, float cx, float cy, const std::vector<KeyHint>& hints);
// The width of that row.
float key_hints_width(const std::vector<KeyHint>& hints);

// ---- panels ----

// The shadowed card body with its top highlight (radius 16 for page
// panels, 18 for the home course block and the quit dialog).
void panel_frame(ImDrawList* list, Rect r, float radius, std::optional<theme::Color> body = std::nullopt);

// The height kept for a panel from its content's height on the previous
// frame (stored as content height + 44), in the current window's memory.
std::optional<float> stored_panel_height(std::string_view key);
void store_panel_height(std::string_view key, float height);

// A panel of `id` over `r`: the frame, then `content` laid out in a scroll
// area inset 26 px left and right and 20 px top and bottom. Stores the
// content's height for the next frame.
void panel(std::string_view id, Rect r, float radius, const std::function<void()>& content);

// The height of a card of minimum `minimum` whose top leaves `available`
// pixels, from its stored height.
float card_height(std::string_view id, float available, float minimum);

// ---- form pieces ----

// A single-line text field over a string (at most 511 bytes); true when the
// text changed.
bool text_field(const char* id, std::string& text, const char* hint_text, float width);

// 10 points of space, the gold bold title (size 14, letter spacing 1.6),
// 2 points of space.
void section_title(std::string_view text);
// One muted line of explanation, wrapped.
void hint(std::string_view text);

}  // namespace quorvane::menu
