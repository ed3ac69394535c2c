// Putting a course into the 3-D scene: the shared objects of every round
// (ball, flag with stick, cloth and cup, tee peg) and one course's scene
// (terrain, water, far ground plane, surroundings, tee markers, latitude).
#pragma once

#include "engine/ecs.hpp"
#include "engine/gfx/render.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/scene/course_entity.hpp"
#include "quorvane/scene/gfx_assets.hpp"

namespace quorvane::scene {

// Shared meshes and materials, and the ball, flag and tee peg parked at
// (0, -100, 0).
void setup_scene_assets(engine::Commands& commands, engine::Renderer& renderer);

// The renderer's meshes, materials and images made since `mark`
// (Renderer::asset_mark), owned by a new course entity: they are freed when
// the course's entities go.
void own_assets_since(engine::World& world, std::uint64_t mark);

// What a course spawn made (for callers and tests).
struct CourseSpawn {
  std::size_t terrain_chunks = 0;
  std::size_t water_meshes = 0;
  std::size_t tee_markers = 0;
};

// Queues the entities of one course's scene, each with `CourseEntity`.
// `quality` is the graphics level in force (0 Low ... 3 Ultra).
// `assets` gives the photo terrain layers when loaded (null: procedural).
// `max_anisotropy` caps the terrain samplers' anisotropic filtering: a
// software rasteriser (lavapipe) compiles anisotropic lookups very slowly,
// so headless callers pass 1.
CourseSpawn spawn_course(engine::Commands& commands, engine::Renderer& renderer, const Course& course,
                         const Origin& origin, std::uint8_t quality, const gfx::GfxAssets* assets = nullptr,
                         float max_anisotropy = 16.0f);

// The origin of a course's scene: its grid centre, at its lowest height.
Origin course_origin(const Course& course);

}  // namespace quorvane::scene
