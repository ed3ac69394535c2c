// Meshes of the procedural trees: leaf cards, branch tubes, the far-distance
// impostor quads and the flared trunk lathe, as CPU buffers for the engine.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/gfx/mesh.hpp"
#include "engine/log.hpp"
#include "quorvane/scene/tree_shapes.hpp"

namespace quorvane::scene::trees {

struct TreeMeshData {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<glm::vec4> colours;  // linear RGBA
  std::vector<glm::vec2> uvs1;     // second UV set, for the stages that read one
  std::vector<std::uint32_t> indices;
};

// Where the planting puts a shape on a tree of height h: the crown centre
// at crown_centre_share·h above the foot, the shape's unit of height
// crown_half_share·h / stretch, the trunk lathe trunk_share·h tall. The
// trunk's tube takes its colour and texture from the height it
// stands at on the lathe, so the two read as one bark where it comes out.
inline constexpr float crown_centre_share = 0.62f;
inline constexpr float crown_half_share = 0.38f;
inline constexpr float trunk_share(bool conifer) { return conifer ? 0.9f : 0.66f; }

// Height on the trunk lathe (0 foot, 1 top) of a point of the shape at
// shape-local height y.
float lathe_height(float y, float stretch, bool conifer);

// Grey of the trunk lathe at lathe height y (darker at the foot, as its rings
// have it), continued beyond its top at the slope of its last ring.
float lathe_grey(float y);

// Cards 0, step, 2·step …, each card's size times `scale`; 4 vertices and 2
// triangles per card.
TreeMeshData leaf_card_mesh(const TreeShape& shape, std::uint32_t step, float scale);

// One ring of 7 vertices per branch point, outward-facing triangles.
TreeMeshData branch_tube_mesh(const TreeShape& shape);

// Width of the impostor atlas in pixels.
inline constexpr float impostor_atlas_width = 1536.0f;

// Two upright quads and one flat quad showing shape `index`'s baked views.
// Their second UV set is the quad's facing across the ground (x, z), (0, 0)
// for the flat one.
TreeMeshData impostor_quads(float stretch, std::uint32_t index, float atlas_height);

// The flared lathe used as the trunk base of every procedural tree.
TreeMeshData flare_mesh();

// The engine mesh of the buffers; tangents computed when asked. When they
// cannot be, the warning "tangentes des branches : <error>" goes to `log`
// and the mesh stays usable without them.
engine::Mesh build_tree_mesh(const TreeMeshData& data, bool with_tangents, const engine::Log* log = nullptr);

}  // namespace quorvane::scene::trees
