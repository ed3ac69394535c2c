/*
 * Reorders a triangle list so that nearby triangles lie together, and describes each run with its
 * index range and box. Triangle centres drive repeated median splits of a permutation; the
 * finished ranges are then copied out in order. The returned ranges refer to the rewritten
 * `indices`, so that list must be the one drawn.
 */
#include "engine/gfx/mesh_clusters.hpp"

#include <algorithm>
#include <numeric>

#include "engine/check.hpp"

namespace engine {

std::vector<MeshCluster> build_mesh_clusters(std::vector<std::uint32_t>& indices, std::span<const glm::vec3> positions,
                                             std::uint32_t max_triangles) {
  check(indices.size() % 3 == 0, "liste d'indices en triangles entiers attendue");
  check(max_triangles > 0, "grappe vide demandée");
  const std::size_t n = indices.size() / 3;
  std::vector<glm::vec3> centre(n);
  for (std::size_t t = 0; t < n; ++t) {
    glm::vec3 c(0.0f);
    for (int k = 0; k < 3; ++k) {
      check(indices[3 * t + k] < positions.size(), "indice hors des sommets");
      c += positions[indices[3 * t + k]];
    }
    centre[t] = c / 3.0f;
  }
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  // Ranges of `order` still to split, depth first so that the clusters come
  // out in space order (neighbours in the list are neighbours in space).
  std::vector<std::pair<std::size_t, std::size_t>> todo{{0, n}};
  std::vector<std::pair<std::size_t, std::size_t>> leaves;
  while (!todo.empty()) {
    auto [a, b] = todo.back();
    todo.pop_back();
    if (b - a <= max_triangles) {
      // Drops the empty range that an empty index list starts with.
      if (b > a) leaves.emplace_back(a, b);
      continue;
    }
    glm::vec3 lo(centre[order[a]]), hi(lo);
    for (std::size_t i = a; i < b; ++i) {
      lo = glm::min(lo, centre[order[i]]);
      hi = glm::max(hi, centre[order[i]]);
    }
    const glm::vec3 e = hi - lo;
    const int axis = e.x >= e.y && e.x >= e.z ? 0 : (e.y >= e.z ? 1 : 2);
    const std::size_t mid = a + (b - a) / 2;
    // Partitions around the median without sorting the rest, which is all a split needs.
    std::nth_element(order.begin() + long(a), order.begin() + long(mid), order.begin() + long(b),
                     [&](std::uint32_t p, std::uint32_t q) { return centre[p][axis] < centre[q][axis]; });
    todo.emplace_back(mid, b);  // the far half after the near one
    todo.emplace_back(a, mid);
  }
  // A separate list, since the old one is still read by triangle number while this one fills.
  std::vector<std::uint32_t> out;
  out.reserve(indices.size());
  std::vector<MeshCluster> clusters;
  clusters.reserve(leaves.size());
  for (auto [a, b] : leaves) {
    MeshCluster c;
    c.first_index = std::uint32_t(out.size());
    c.lo = c.hi = positions[indices[3 * order[a]]];
    for (std::size_t i = a; i < b; ++i)
      for (int k = 0; k < 3; ++k) {
        // Corners keep their order within a triangle, so its winding survives.
        const std::uint32_t v = indices[3 * order[i] + k];
        out.push_back(v);
        c.lo = glm::min(c.lo, positions[v]);
        c.hi = glm::max(c.hi, positions[v]);
      }
    c.index_count = std::uint32_t(out.size()) - c.first_index;
    clusters.push_back(c);
  }
  indices = std::move(out);
  return clusters;
}

}  // namespace engine
