// Where the in-round GUI lies in the window and how large it is drawn: on
// the narrow 1:1 screen it stays inside the square that the scene fills
// (the bars beside it are off the player's screen), and on a screen under
// 640 pixels wide it is drawn smaller so that its panels keep the places
// they have at 640 points instead of running into one another.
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

// Points per pixel for an area `width` pixels wide: 1 from 640 on, less
// below (down to `hud_min_zoom`).
float hud_zoom(float width);

// Writes the round's area and zoom into the GUI mapping (only what differs);
// they apply from the next frame on.
void apply_hud_area(engine::GuiZoom& zoom, glm::vec2 window, const Settings& settings);

}  // namespace quorvane::ui
