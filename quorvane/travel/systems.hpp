// The travel systems on the engine: the per-frame control (`travel_update`),
// the world side (`travel_apply`), the round hooks and the cart spawning.
// They run under the round's condition, in the order travel_update,
// travel_apply, then the camera controller.
#pragma once

#include "engine/ecs.hpp"
#include "engine/gfx/camera.hpp"
#include "quorvane/travel/cart_model.hpp"
#include "quorvane/travel/control.hpp"
#include "quorvane/travel/trip.hpp"

namespace quorvane::travel {

// Leaving a round: restores the saved field of view, ends any trip without
// winding it down, forgets the parked cart (it goes with the course) and
// stops the cart engine.
void on_exit(Travel& travel, CartEngine& engine, engine::Camera3d* camera);
void on_exit_system(engine::World& world);
void on_enter_system(engine::World& world);

// The cart root with its body, steering wheel and wheels below it.
engine::Entity spawn_cart(engine::World& world, const CartAssets& cart, const engine::Transform& transform);

// Bookkeeping, trip start, skip checks and the control of a travelling trip.
// Reads the keyboard, mouse, Settings, Mode, CamMode, UiFlags, Course,
// RoundRes, ShotState, CamState; writes Travel and `TravelSound` messages.
void travel_update(engine::World& world);

// Winds ended trips down and places the camera, the cart and its wheels.
void travel_apply(engine::World& world);

// Registers the footstep message, `CartEngine`, `Travel` (speed factor 1
// unless the application inserted it first) and the cart set-up at start-up.
// The application adds `chain(travel_update, travel_apply)` before the camera
// controller under its round condition, and the round hooks
// `on_enter_system` / `on_exit_system` on entering and leaving play.
// Travel between shots: the cart set up at start-up, the trip state (its
// speed scaled by `speed_factor`) and its start and end with each round.
struct TravelPlugin {
  float speed_factor = 1.0f;
  void build(engine::App& app);
};

}  // namespace quorvane::travel
