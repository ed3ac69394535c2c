// The grass of a course scene on the GPU: the height image, the shared
// blade and tuft-card meshes, the blade and card materials and the square
// of tiles round the camera; and the two per-frame systems that move the
// tiles with the camera and open the grass round the ball.
#pragma once

#include <cstdint>
#include <span>

#include "engine/ecs.hpp"
#include "engine/gfx/material.hpp"
#include "engine/gfx/mesh.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/scene/grass_tiles.hpp"
#include "quorvane/scene/veg_materials.hpp"

namespace engine {
class Renderer;
}

namespace quorvane::scene::grass {

// The ground images the grass samples (the terrain's own).
struct GroundImages {
  engine::Texture surface;
  engine::Texture colour;
};

// Builds the height image and blade meshes now and queues the command that
// adds the materials (and the tuft cards when the graphics assets have an
// atlas) and spawns the tiles. `heights` are the terrain's W × H vertex
// heights in course metres; `step` the sampling step.
void spawn(engine::Commands& commands, engine::Renderer& renderer, const Course& course, const Origin& origin,
           std::span<const float> heights, std::uint32_t step, const GroundImages& ground, std::uint8_t level);


// What the tuft cards of a course are made with, kept so that they can be
// added once the photo textures arrive.
struct CardSetup {
  GrassParams params;
  GrassImages images;
  LevelSettings level;
  engine::Aabb tile_box;
  bool has_outer = false;
  bool points = false;  // one point a quad, made by a geometry stage (as the blades)
};
// Resource: cards waiting for the tuft atlas.
struct PendingCards {
  CardSetup setup;
};
// Adds the card mesh, material and tiles when the graphics assets have a
// tuft atlas; false (nothing added) otherwise.
bool spawn_cards(engine::World& world, const CardSetup& setup);
// After the photo textures arrived: the waiting cards, if any.
void spawn_pending_cards(engine::World& world);

// PostUpdate, before transform propagation: tiles follow the camera in 4 m
// steps, and each blade tile draws the share of its blades that its
// distance from the camera keeps (grass_lod.hpp).
void follow_camera(engine::World& world);

// PostUpdate, after transform propagation: the grass materials learn where
// the ball lies.
void ball_clearing(engine::World& world);

}  // namespace quorvane::scene::grass
