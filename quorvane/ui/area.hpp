// Where the in-round GUI lies in the window and how large it is drawn: on
// the narrow 1:1 screen it stays inside the square that the scene fills
// (the bars beside it are off the player's screen), and on a screen under
// 640 pixels wide or 540 high it is drawn smaller so that its panels keep
// the places they have at that size instead of running into one another; on a screen
// larger than 1920×1080 it is drawn larger, so its text keeps the size it has
// on a full-HD screen.
#pragma once

#include <glm/vec2.hpp>

#include "engine/gfx/gui.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::ui {

// The narrowest screen (points) that the HUD's panels fit side by side.
inline constexpr float hud_min_width = 640.0f;
// Never drawn smaller than this (text stays legible).
inline constexpr float hud_min_zoom = 0.6f;

// The GUI's area in a window of `window` pixels: the centred square when
// `narrow` is on, else none (the whole window).
struct HudArea {
  glm::vec2 origin{0.0f};
  glm::vec2 size{0.0f};
  friend bool operator==(const HudArea&, const HudArea&) = default;
};
HudArea hud_area(glm::vec2 window, bool narrow);

// Beyond this screen (points) the HUD grows with the window.
inline constexpr float hud_full_width = 1920.0f;
inline constexpr float hud_full_height = 1080.0f;

// The lowest screen (points) that the top panels, the shot panel and the
// windows between them fit one above the other.
inline constexpr float hud_min_height = 540.0f;

// Pixels per point for an area of `size` pixels: 1 from 640 × 540 to full
// HD, less below 640 wide or 540 high (down to `hud_min_zoom`), more on a
// screen larger than full HD both ways.
float hud_zoom(glm::vec2 size);

// Writes the round's area and zoom into the GUI mapping (only what differs);
// they apply from the next frame on.
void apply_hud_area(engine::GuiZoom& zoom, glm::vec2 window, const Settings& settings);

}  // namespace quorvane::ui
