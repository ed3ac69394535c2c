#pragma once
// Clusters of a big mesh: its triangles split into spatially coherent
// groups, each a contiguous range of a reordered index list with its own
// box, so that the parts of a mesh out of view or hidden can be left out
// of a draw while the rest is drawn.

#include <glm/glm.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

struct MeshCluster {
  std::uint32_t first_index = 0;  // into the reordered index list
  std::uint32_t index_count = 0;
  glm::vec3 lo{0.0f}, hi{0.0f};   // box of its triangles' vertices, mesh space
};

// Meshes with fewer triangles are drawn whole: a cluster's draw costs more
// than the triangles it could save.
inline constexpr std::uint32_t k_cluster_triangles = 128;
inline constexpr std::uint32_t k_clustered_mesh_triangles = 4 * k_cluster_triangles;

// Reorders the triangles of `indices` (whole triangles, every index below
// `positions.size()`) into clusters of at most `max_triangles`, splitting
// the triangles' centres at the median of their longest axis again and
// again (each cluster holds about half of that or more), and gives the
// clusters in order: together they cover the list.
std::vector<MeshCluster> build_mesh_clusters(std::vector<std::uint32_t>& indices, std::span<const glm::vec3> positions,
                                             std::uint32_t max_triangles = k_cluster_triangles);

}  // namespace engine
