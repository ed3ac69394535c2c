// The two kits the course planting draws trees from, as GPU resources:
// the procedural `TreeKit` (22 generated shapes with their meshes and
// materials) and the photographed `ModelKit` (tree models from the asset
// folder). Only one of them exists.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/gfx/material.hpp"
#include "quorvane/scene/tree_shapes.hpp"

namespace quorvane::scene::trees {

struct TreeShapeMeshes {
  engine::MeshHandle branches, leaves, leaves_lod, impostor;
  float stretch = 1.0f;
  TreeSpecies species = TreeSpecies::Broadleaf;
};

struct TreeKit {
  std::vector<TreeShapeMeshes> shapes;
  // Species and stretch of each shape (no geometry), for the planting.
  std::vector<TreeShape> plan_shapes;
  std::array<std::vector<engine::MaterialHandle>, species_count> leaf_materials;
  std::array<engine::MaterialHandle, species_count> bark_materials{};
  std::array<engine::MaterialHandle, species_count> bark_plain_materials{};
  engine::MeshHandle flare_mesh;
  engine::MaterialHandle impostor_material;
};

}  // namespace quorvane::scene::trees

namespace quorvane::scene::treemodels {

struct TreeModel {
  std::string id;
  std::vector<std::pair<engine::MeshHandle, std::uint32_t>> lod0_parts;  // mesh, wood material
  std::vector<std::pair<engine::MeshHandle, std::uint32_t>> lod1_parts;
  std::vector<engine::MaterialHandle> wood_materials;
  std::array<engine::MaterialHandle, 3> card_materials{};
  engine::MaterialHandle impostor_material;
  std::optional<engine::MeshHandle> lod0_leaves;
  std::optional<engine::MeshHandle> lod1_leaves;
  float height = 0.0f;
  float crown_radius = 0.0f;
  glm::vec3 center{0.0f};
  float radius = 0.0f;
  std::uint8_t model_class = 0;  // 0 broadleaf, 1 pine, 2 fir, 3 bush
};

// Never empty when it exists.
struct ModelKit {
  std::vector<TreeModel> models;
};

}  // namespace quorvane::scene::treemodels
