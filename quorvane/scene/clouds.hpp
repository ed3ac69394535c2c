// The cloud layer: a dome around the camera drawn with the cloud shader,
// its coverage following the light state.
#pragma once

#include <array>

#include "engine/ecs.hpp"
#include "engine/gfx/material.hpp"
#include "engine/gfx/render.hpp"

namespace quorvane::scene::clouds {

// std140 record of the cloud extension (32 bytes); `wind`[2] carries the
// elapsed time in seconds.
struct CloudUniform {
  std::array<float, 4> layer{1800.0f, 2600.0f, 0.35f, 0.92f};
  std::array<float, 4> wind{6.0f, 2.5f, 0.0f, 0.0f};
};
static_assert(sizeof(CloudUniform) == 32);

// Marks the dome entity; its cloud material.
struct CloudDome {
  engine::MaterialHandle material;
};

// The cloud material for a coverage (taken as given).
engine::Material cloud_material(float coverage, float elapsed_seconds = 0.0f);

// The cloud command: the dome (UV sphere of 9000 m, 48 x 24) with its
// material; coverage from `Lighting` (0.35 without). Does nothing without a
// renderer.
void spawn_dome(engine::World& world);

// PostUpdate, before transform propagation: the dome follows the first
// camera; coverage follows `Lighting` (clamped to 0..1); the drift follows
// the clock.
void follow_camera(engine::World& world);

}  // namespace quorvane::scene::clouds
