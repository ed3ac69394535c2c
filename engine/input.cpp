/*
 * Registers the input resources and, at FrameEnd, wipes what belongs to one frame only, so systems
 * that read those marks must run earlier in the frame.
 */
#include "engine/input.hpp"

#include "engine/app.hpp"

namespace engine {

void clear_input_frame(World& world) {
  // Each resource is optional here: a null pointer skips it.
  if (auto* k = world.resource_bypass<ButtonInput<KeyCode>>()) k->clear();
  if (auto* k = world.resource_bypass<ButtonInput<Key>>()) k->clear();
  if (auto* m = world.resource_bypass<ButtonInput<MouseButton>>()) m->clear();
  if (auto* m = world.resource_bypass<AccumulatedMouseMotion>()) m->delta = glm::vec2(0.0f);
  if (auto* s = world.resource_bypass<AccumulatedMouseScroll>()) s->delta = glm::vec2(0.0f);
  // Gamepads are components, so each one is visited; its axes keep their last value.
  for (auto pad : world.query<Gamepad>()) pad.bypass_change_detection().buttons.clear();
}

void InputPlugin::build(App& app) {
  app.init_resource<ButtonInput<KeyCode>>();
  app.init_resource<ButtonInput<Key>>();
  app.init_resource<ButtonInput<MouseButton>>();
  app.init_resource<AccumulatedMouseMotion>();
  app.init_resource<AccumulatedMouseScroll>();
  app.add_systems(FrameEnd, clear_input_frame);
}

}  // namespace engine
