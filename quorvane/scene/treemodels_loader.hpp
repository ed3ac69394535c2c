// The tree-model loader: the manifest's models read into ready-to-draw
// meshes and materials (the `ModelKit`), their mesh files decoded with
// every length and offset checked before use.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs.hpp"
#include "engine/gfx/mesh.hpp"
#include "quorvane/scene/tree_kits.hpp"
#include "quorvane/scene/treemodels_images.hpp"
#include "quorvane/scene/veg_materials.hpp"

namespace quorvane::scene::treemodels {

// One mesh part of a tree mesh file.
struct ModelPart {
  engine::Mesh mesh;
  std::uint8_t lod = 0;     // 0 LOD0, anything else LOD1
  std::uint8_t leaves = 0;  // 1 leaf cards, anything else wood
  std::uint8_t wood = 0;    // index into the model's wood materials
};

// Why a mesh file was refused (the French text goes after "<path> : ").
enum class MeshFileError : std::uint8_t { UnknownFormat, Truncated, BadIndex };
std::string_view mesh_file_error_text(MeshFileError e);

// The parts of a "QRB2" mesh file.
std::expected<std::vector<ModelPart>, MeshFileError> decode_mesh_file(std::string_view bytes);

// The impostor's half extents from the LOD1 parts' positions about
// `center` (horizontal, vertical); nothing when there is no LOD1 vertex.
std::optional<glm::vec2> impostor_extent(const std::vector<ModelPart>& parts, glm::vec3 center);

// The impostor record of a model at graphics level `level`.
ImpostorParams impostor_params(const ModelDesc& desc, std::uint32_t atlas_width, std::optional<glm::vec2> extent,
                               std::uint8_t level);

// The models of the asset folder's tree kit, or nothing (procedural trees).
std::optional<ModelKit> load_models(engine::World& world);

}  // namespace quorvane::scene::treemodels
