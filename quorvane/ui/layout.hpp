// Keeping the round's windows clear of one another. Each window keeps the
// place its anchor gives it where it can, and gives way (moves down,
// narrows, wraps its text) only where another window already lies: the
// rectangles of the windows the GUI drew in this frame, or in the last one
// for those drawn later in the frame. Who gives way to whom is fixed, so
// that no two windows chase each other: the corner panels and the shot
// panel stay; the minimap keeps below the launch-monitor status; the
// online overlay keeps below the hole panel; the trip window keeps clear
// of those and of the ghost's line; the short messages keep clear of all.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace quorvane::ui {

// A rectangle of the screen, in GUI points.
struct Box {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  // Sharing more than an edge.
  bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  friend bool operator==(const Box&, const Box&) = default;
};

// Space kept between two windows, and between a window and the screen's edge.
inline constexpr float window_gap = 10.0f;

// The window `name` (its whole name, or "###" and its id) where it was
// drawn in this frame, or in the last one when it comes later in this
// frame; none when it is not on screen.
std::optional<Box> shown_window(std::string_view name);
// Those of `names` that are on screen.
std::vector<Box> shown_windows(std::initializer_list<std::string_view> names);

// The windows drawn over a round, by the names the HUD systems give them.
inline constexpr std::string_view hole_panel_window = "partie";
inline constexpr std::string_view lm_window = "lm";
inline constexpr std::string_view shot_window = "shot";
inline constexpr std::string_view minimap_window_name = "Carte";
inline constexpr std::string_view trip_window = "trajet";
inline constexpr std::string_view online_window = "###net_hud";
inline constexpr std::string_view online_reopen_window = "chat_reopen";
inline constexpr std::string_view ghost_window = "ghost_hud";
inline constexpr std::string_view practice_main_window = "###practice_main";
inline constexpr std::string_view practice_dispersion_window = "###practice_dispersion";

// A stretch of the screen's width.
struct Span {
  float x0 = 0.0f, x1 = 0.0f;
  float width() const { return x1 - x0; }
  friend bool operator==(const Span&, const Span&) = default;
};

// The stretch of [lo, hi] that keeps `gap` away from every obstacle meeting
// the rows [top, bottom]: the free stretch holding `centre` when it is at
// least `min_width` wide, else the widest one (an empty span at `centre`
// when none is left).
Span free_span(float lo, float hi, float top, float bottom, std::span<const Box> obstacles, float centre,
               float min_width, float gap = window_gap);

// The lowest an obstacle that meets the columns [x0, x1] reaches, plus
// `gap`; `otherwise` when none does.
float below_obstacles(float x0, float x1, std::span<const Box> obstacles, float otherwise, float gap = window_gap);

// The box `wanted` moved down past every obstacle it would cover, as many
// times as it takes (its left edge and size stay).
Box moved_below(Box wanted, std::span<const Box> obstacles, float gap = window_gap);

}  // namespace quorvane::ui
