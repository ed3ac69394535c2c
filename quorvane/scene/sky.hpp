// Sky, sun and light: the main 3-D camera, the sun, the ambient light and
// the sky, and the system that turns the light state into the sun's
// direction, its strength, the exposure and the fog.
#pragma once

#include <glm/glm.hpp>

#include "engine/ecs.hpp"
#include "engine/gfx/camera.hpp"
#include "engine/gfx/light.hpp"
#include "quorvane/scene/lighting.hpp"

namespace quorvane::scene::sky {

// Marker of the sun light's entity.
struct Sun {};

// Where the sun stands and what it gives, from the light state.
struct SunState {
  float altitude = 0.0f;  // radians
  float azimuth = 0.0f;   // radians from north towards east
  glm::vec3 to_sun{0.0f, 1.0f, 0.0f};  // unit, scene axes, never below 0.02 of the horizon
  float height = 1.0f;    // vertical component before the horizon lift
  float daylight = 1.0f;  // D: 0 at night, 1 in full day
};
SunState sun_state(const Lighting& lighting);

// Camera EV100 for the light state and look.
float exposure_ev100(const Lighting& lighting, const LookPreset& look, const SunState& sun);

// The engine's exposure factor of an EV100 (1 / (1.2 · 2^ev)).
float exposure_factor(float ev100);

// Distance fog of the light state: in-scattering and extinction colours from
// the sun's warmth and the daylight, falling off with the visibility
// distance given by the haze, with the look's glow towards the sun.
engine::DistanceFog distance_fog(const Lighting& lighting, const SunState& sun, const LookPreset& look);

// The renderer's curve of the look's tone mapping.
engine::Tonemapping tonemapping_of(ToneMapping tm);

// Queues the camera, the sun and the ambient light and sky resources.
void spawn(engine::Commands& commands);

// Update: applies `Lighting` when it changed or a sun was added.
void apply_lighting(engine::World& world);

}  // namespace quorvane::scene::sky
