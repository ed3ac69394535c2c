// Steering a trip between shots: the keys and mouse of one frame, the walk
// and the cart drive (by hand or along the route), the footsteps and the end
// of the trip. Engine-free: the travel system gathers the input and calls
// `control_step` for a travelling trip.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/input.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/travel/trip.hpp"

namespace quorvane::travel {

// One footstep (message): the walker's speed and the surface code under it.
struct TravelSound {
  float speed = 0.0f;
  std::uint8_t surface = 0;
  friend bool operator==(const TravelSound&, const TravelSound&) = default;
};

// The cart engine's state (resource), for the engine sound.
struct CartEngine {
  float speed = 0.0f;
  bool running = false;
  friend bool operator==(const CartEngine&, const CartEngine&) = default;
};

// The input of one frame as travel reads it.
struct TravelInput {
  // held
  bool forward = false, back = false, left_letter = false, right_letter = false;
  bool turn_left = false, turn_right = false, faster = false;
  // just pressed (the window's requests included)
  bool ready = false, skip = false, outside = false, toggle_auto = false;
  // look motion in pixels (zero when no button is held or the pointer is over the interface)
  double mouse_x = 0.0, mouse_y = 0.0;
};

// The window's requests of this frame (read and cleared from `Travel`).
struct TravelRequests {
  bool want_auto = false, want_ready = false, want_skip = false;
};

// Reads the keys: physical keys for arrows, Shift, Enter and Space; letters
// by the character they produce, either case. With the keyboard taken by the
// interface only the requests count; over the interface the mouse does not look.
TravelInput read_travel_input(const engine::ButtonInput<engine::KeyCode>& keys,
                              const engine::ButtonInput<engine::Key>& logical,
                              const engine::ButtonInput<engine::MouseButton>& mouse, glm::vec2 motion,
                              bool keyboard_taken, bool pointer_over_ui, const TravelRequests& requests);

// ((a + π) mod 2π, made non-negative) − π.
double wrap_angle(double a);

// Moves `value` toward `goal` by at most `step` without passing it.
double approach(double value, double goal, double step);

// One frame of a travelling trip (after the skip checks): requests, look,
// movement, footsteps and the end test. dt is the raw frame time. Returns the
// log line of a trip that ended ("trajet terminé (...)"), or of none.
std::optional<std::string> control_step(Travel& travel, const TravelInput& in, const Course& course, float dt,
                                        std::vector<TravelSound>& steps);

}  // namespace quorvane::travel
