#pragma once
// Instanced drawing: the visible items of a pass that share a mesh, a
// material, an index count and a distance fade are drawn by one call, each
// item an instance whose model matrix and own numbers come from a
// per-instance vertex buffer (binding 1, `engine_instance.glsl`).

#include <glm/glm.hpp>

#include <cstdint>
#include <span>
#include <vector>

#include "engine/gfx/mesh_clusters.hpp"
#include "engine/gfx/render.hpp"

namespace engine {

// One instance's record: the rows of the model matrix's affine part and the
// item's own numbers (`DrawItem::instance`). 64 bytes.
struct InstanceRecord {
  glm::vec4 rows[3];
  glm::vec4 data;
};
static_assert(sizeof(InstanceRecord) == 64);

InstanceRecord instance_record(const glm::mat4& model, glm::vec4 data);

// One draw call: `instances` records from `first_instance` on, drawn with
// the mesh, material and fade of item `item`.
struct Batch {
  std::uint32_t item = 0;
  std::uint32_t first_instance = 0;
  std::uint32_t instances = 0;
  std::uint32_t index_count = 0;  // of the mesh, or the item's own limit
  std::uint32_t first_index = 0;  // a cluster's range of the mesh's index buffer
};

// Which clusters of its mesh each item keeps in one view: item i keeps
// cluster c when `keep[offset[i] + c]` is set; an item whose offset is
// `k_whole` (or beyond `offset`) is drawn whole.
struct ClusterPicks {
  static constexpr std::uint32_t k_whole = ~0u;
  std::vector<std::uint32_t> offset;  // per item of the frame
  std::vector<std::uint8_t> keep;
  std::uint32_t culled = 0;  // clusters left out
};

// What makes items share a draw: with `by_material` (colour passes) the
// mesh, material, index limit and fade; without (shadow maps, drawn with
// one position-only pipeline) the mesh and index limit. With `bands` (per
// item, `distance_band`) only items of one band share a draw.
// Groups the item indices of `order` (in drawing order) into batches and
// appends their instance records to `records`. An item joins the batch of
// the first item of its kind, so batches come in the order of their first
// item and each keeps its items' order: near-to-far order given, the
// nearest instances of a batch are drawn first. With `picks`, an item split
// into clusters (`mesh_clusters`, per mesh) joins one batch per run of
// clusters it keeps one after the other (they follow each other in the
// index list), each drawing that run's index range.
std::vector<Batch> make_batches(std::span<const DrawItem> items, std::span<const std::uint32_t> order,
                                std::span<const std::uint32_t> mesh_index_counts, bool by_material,
                                std::vector<InstanceRecord>& records, const ClusterPicks* picks = nullptr,
                                std::span<const std::vector<MeshCluster>* const> mesh_clusters = {},
                                std::span<const std::uint8_t> bands = {});

// Band of a distance from the eye, half an octave wide (all within 4 m in
// the first). A draw holding every instance of a mesh, near and far, puts
// the far ones before the near instances of the next mesh; kept to a band,
// the draws go near to far almost as the items do, and hidden cut-out
// fragments (crowns behind crowns) mostly fail the depth test instead of
// being shaded and then covered.
std::uint8_t distance_band(float distance);

}  // namespace engine
