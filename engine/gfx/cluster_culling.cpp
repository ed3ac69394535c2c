/*
 * Tests the clusters of candidate instances one by one and records which to keep. Flag ranges are
 * laid out serially first, so that the parallel chunks can then fill separate parts of one array
 * without a lock.
 */
#include "engine/gfx/cluster_culling.hpp"

#include <algorithm>
#include <atomic>

#include "engine/tasks.hpp"

namespace engine {

float cluster_margin(glm::vec3 lo, glm::vec3 hi, bool own_vertex_stage) {
  const glm::vec3 e = hi - lo;
  // The 0 keeps the margin from going negative when a box is inverted.
  const float side = std::max({e.x, e.y, e.z, 0.0f});
  // Without a stage of its own a little still, for the rounding of boxes
  // that touch.
  return side * (own_vertex_stage ? k_cluster_stage_margin : 1e-3f);
}

WorldBox cluster_world_box(const MeshCluster& c, float margin, const glm::mat4& model) {
  return world_box(c.lo - glm::vec3(margin), c.hi + glm::vec3(margin), model);
}

void pick_clusters(std::span<const ClusterCandidate> candidates, std::size_t item_count,
                   const std::function<bool(const WorldBox&)>& seen, const TaskPool* pool, ClusterPicks& picks) {
  picks.offset.assign(item_count, ClusterPicks::k_whole);
  picks.culled = 0;
  std::size_t flags = 0;
  for (const ClusterCandidate& c : candidates) {
    // Candidates with 3 and 5 clusters get offsets 0 and 3, with 8 flags in all; items without a
    // candidate stay at k_whole. An item must appear only once, since a second candidate would
    // overwrite its offset.
    picks.offset[c.item] = std::uint32_t(flags);
    flags += c.clusters->size();
  }
  picks.keep.assign(flags, 0);
  std::atomic<std::uint32_t> culled{0};
  // Chunks of a few instances: a crown has a few dozen clusters.
  parallel_chunks(pool, candidates.size(), 16, [&](std::size_t a, std::size_t b) {
    std::uint32_t out = 0;
    for (std::size_t k = a; k < b; ++k) {
      const ClusterCandidate& c = candidates[k];
      std::uint8_t* keep = picks.keep.data() + picks.offset[c.item];
      for (std::size_t i = 0; i < c.clusters->size(); ++i) {
        // Chunks may run at the same time, so seen must tolerate concurrent calls.
        keep[i] = seen(cluster_world_box((*c.clusters)[i], c.margin, *c.model)) ? 1 : 0;
        out += keep[i] ? 0 : 1;
      }
    }
    culled.fetch_add(out, std::memory_order_relaxed);
  });
  picks.culled = culled.load();
}

}  // namespace engine
