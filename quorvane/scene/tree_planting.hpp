// The tree-planting command and the forest's per-frame systems: course and
// surroundings trees planted from the model kit (forest, merged impostor
// blocks, full meshes streamed near the camera) or from the procedural kit
// (a few entities per tree, each drawn within its distance range).
#pragma once

#include <span>
#include <vector>

#include "engine/ecs.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/scene/forest.hpp"

namespace quorvane::scene::trees {

// Planted-tree records as the planting takes them: the course's own trees
// get every level of detail and shadows; the surroundings' trees of class 1
// get LOD1 meshes and shadows, those of class 0 only their impostor.
std::vector<TreeSpec> tree_specs(std::span<const PlantedTree> trees, bool from_course);

// The command's body: plants `specs` from whichever kit exists.
void plant_trees(engine::World& world, std::span<const TreeSpec> specs, bool high_latitude, bool replace);

// Queues the planting of the course's trees (replacing the forest).
void queue_trees(engine::Commands& commands, const Course& course, const Origin& origin);

// Queues the planting of the surroundings' trees (added to the forest).
void queue_surrounding_trees(engine::Commands& commands, std::vector<PlantedTree> trees, bool high_latitude);

}  // namespace quorvane::scene::trees

namespace quorvane::scene::treemodels {

// Update: full meshes of the photographed trees near the camera.
void stream(engine::World& world);

// Update: the hole's wind into the impostor materials.
void update_wind(engine::World& world);

}  // namespace quorvane::scene::treemodels
