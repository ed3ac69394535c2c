#pragma once
// Culling inside big meshes: each instance a view keeps is looked at once
// more cluster by cluster (`mesh_clusters.hpp`), and only the clusters
// that may be seen are drawn (`ClusterPicks`, `make_batches`).

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/gfx/mesh_clusters.hpp"
#include "engine/gfx/render_batch.hpp"
#include "engine/gfx/render_occlusion.hpp"

namespace engine {

class TaskPool;

// An instance to look at: its item, model matrix and mesh clusters, and how
// far its vertex stage may move a vertex beyond where its mesh puts it
// (mesh units, each way).
struct ClusterCandidate {
  std::uint32_t item = 0;
  const glm::mat4* model = nullptr;
  const std::vector<MeshCluster>* clusters = nullptr;
  float margin = 0.0f;
};

// How far a vertex stage of its own may move the vertices of a mesh with
// box `lo`…`hi`: a share of its largest side (the leaves' sway, a few
// tenths of a metre on a crown of several metres).
inline constexpr float k_cluster_stage_margin = 0.1f;
float cluster_margin(glm::vec3 lo, glm::vec3 hi, bool own_vertex_stage);

// The cluster's box, grown by `margin`, moved by `model`.
WorldBox cluster_world_box(const MeshCluster& c, float margin, const glm::mat4& model);

// Sets `picks` for `item_count` items: each candidate keeps the clusters
// whose world box `seen` accepts; every other item is drawn whole. The
// candidates are looked at on `pool` (when given) and the caller's thread;
// `seen` is called from several threads at once.
void pick_clusters(std::span<const ClusterCandidate> candidates, std::size_t item_count,
                   const std::function<bool(const WorldBox&)>& seen, const TaskPool* pool, ClusterPicks& picks);

}  // namespace engine
