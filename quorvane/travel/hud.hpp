// The trip window: mode, distances to the ball and the flag, the cart's
// speed, the three buttons and the controls reminder, drawn at the bottom
// centre of the screen while a trip exists.
#pragma once

#include <optional>
#include <span>
#include <string>

#include <imgui.h>

#include "engine/ecs.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/travel/trip.hpp"
#include "quorvane/ui/hud.hpp"
#include "quorvane/ui/layout.hpp"

namespace quorvane::travel {

inline constexpr const char* hud_window_id = "trajet";
inline constexpr float hud_bottom_offset_px = 118.0f;
inline constexpr float hud_distance_text_size = 17.0f;

struct TravelHudText {
  std::string mode;            // "En voiturette" / "À pied"
  std::string ball;            // "Balle "
  std::string ball_distance;   // "100 yd" (text size 17)
  std::string flag;            // "Drapeau "
  std::string flag_distance;   // (text size 17)
  std::optional<std::string> speed;  // by cart only: "19 km/h" / "11.6 mph"
  std::string auto_button;
  std::string ready_button;
  std::string skip_button;
  std::string controls;        // small text style
};

// None while no trip exists.
std::optional<TravelHudText> travel_hud_text(const Travel& travel, bool metric, Point2d flag);

// The buttons clicked this frame become requests for the next travel update.
void travel_hud_clicks(Travel& travel, bool auto_clicked, bool ready_clicked, bool skip_clicked);

// Where the trip window goes: its bottom edge, 118 points up (and above the
// shot panel and the ghost's line), and the stretch of the screen's width
// it may take at that height among the windows `obstacles` (the screen's
// middle when the room there is `min_width` wide, else the widest room;
// lower down, just above the shot panel, when that finds more room).
struct TripPlace {
  float bottom = 0.0f;
  ui::Span span;
  friend bool operator==(const TripPlace&, const TripPlace&) = default;
};
TripPlace trip_place(ImVec2 display, float panel_top, float height, std::span<const ui::Box> obstacles,
                     const std::optional<ui::Box>& ghost, float min_width);

// The engine system (GUI pass, in the HUD chain): the window "trajet" while a
// trip exists; its buttons set the trip's requests. It keeps clear of the
// windows already on screen (its texts wrap in the room left).
void hud(engine::ResMut<Travel> travel, engine::Res<Settings> settings, engine::Res<RoundRes> round,
         engine::OptRes<ui::HudLayout> layout);

}  // namespace quorvane::travel
