/*
 * Turns a pass's ordered draw items into instanced draws. `make_batches` walks the order once,
 * gives an item one key per index range it draws and gathers equal keys under the batch of the
 * first. A second walk writes the records batch by batch, so that each batch owns one unbroken
 * range of `records`. That vector is appended to and may already hold other batches' records, so
 * it must be uploaded whole, from its start, for `first_instance` to be right.
 */
#include "engine/gfx/render_batch.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_map>

namespace engine {

InstanceRecord instance_record(const glm::mat4& m, glm::vec4 data) {
  InstanceRecord r;
  // glm indexes by column first, so row i gathers element i of the four columns. The fourth row is
  // left out, being 0, 0, 0, 1 for an affine matrix.
  for (int i = 0; i < 3; ++i) r.rows[i] = glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]);
  r.data = data;
  return r;
}

std::uint8_t distance_band(float distance) {
  if (!(distance > 4.0f)) return 0;  // NaN too
  // 8 m gives 2 * log2(2) = 2 and 16 m gives 4; the cap keeps an infinite distance within a byte.
  return std::uint8_t(std::min(2.0f * std::log2(distance / 4.0f), 255.0f));
}

namespace {

struct Key {
  std::uint32_t mesh, material, count;
  std::int32_t dither;
  std::uint32_t cluster;
  std::uint32_t band;
  friend bool operator==(const Key&, const Key&) = default;
};

struct KeyHash {
  std::size_t operator()(const Key& k) const noexcept {
    std::uint64_t h = k.mesh;
    for (std::uint64_t v : {std::uint64_t(k.material), std::uint64_t(k.count), std::uint64_t(std::uint32_t(k.dither)),
                            std::uint64_t(k.cluster), std::uint64_t(k.band)})
      h = (h ^ v) * 0x100000001B3ull + (h >> 29);
    return std::size_t(h);
  }
};

}  // namespace

std::vector<Batch> make_batches(std::span<const DrawItem> items, std::span<const std::uint32_t> order,
                                std::span<const std::uint32_t> mesh_index_counts, bool by_material,
                                std::vector<InstanceRecord>& records, const ClusterPicks* picks,
                                std::span<const std::vector<MeshCluster>* const> mesh_clusters,
                                std::span<const std::uint8_t> bands) {
  std::vector<Batch> batches;
  std::vector<std::vector<std::uint32_t>> members;
  std::unordered_map<Key, std::uint32_t, KeyHash> index;
  for (std::uint32_t i : order) {
    const DrawItem& d = items[i];
    const std::uint32_t full = d.mesh.id && d.mesh.id <= mesh_index_counts.size() ? mesh_index_counts[d.mesh.id - 1] : 0;
    // A limit of 100 counts as 99, whole triangles only, and is then held to the mesh's own count.
    const std::uint32_t count = d.index_count ? std::min(d.index_count / 3 * 3, full) : full;
    if (!count) continue;
    auto join = [&](std::uint32_t cluster, std::uint32_t first, std::uint32_t n) {
      const Key k{d.mesh.id, by_material ? d.material.id : 0, n, by_material ? d.dither : 0, cluster,
                  i < bands.size() ? bands[i] : 0u};
      auto [it, fresh] = index.try_emplace(k, std::uint32_t(batches.size()));
      if (fresh) {
        batches.push_back(Batch{i, 0, 0, n, first});
        members.emplace_back();
      }
      members[it->second].push_back(i);
    };
    const std::uint32_t at = picks && i < picks->offset.size() ? picks->offset[i] : ClusterPicks::k_whole;
    const std::vector<MeshCluster>* clusters =
        at != ClusterPicks::k_whole && d.mesh.id <= mesh_clusters.size() ? mesh_clusters[d.mesh.id - 1] : nullptr;
    // A limited item counts its indices along the mesh's own list, which cluster ranges don't
    // follow, so it isn't split.
    if (!clusters || count != full) {
      join(~0u, 0, count);
      continue;
    }
    // Runs of kept clusters are one range of the index list: instances
    // keeping the same run share its draw (all of it, for a crown in full
    // view).
    const std::uint32_t n = std::uint32_t(clusters->size());
    for (std::uint32_t c = 0; c < n;) {
      if (!picks->keep[at + c]) {
        ++c;
        continue;
      }
      std::uint32_t end = c + 1;
      while (end < n && picks->keep[at + end]) ++end;
      const MeshCluster& last = (*clusters)[end - 1];
      const std::uint32_t first = (*clusters)[c].first_index;
      // Keeping clusters 2, 3, 4 and 7 makes two draws. The key holds both the run's first cluster
      // and its length, so runs 2-4 and 2-3 stay apart.
      join(c, first, last.first_index + last.index_count - first);
      c = end;
    }
  }
  for (std::size_t b = 0; b < batches.size(); ++b) {
    batches[b].first_instance = std::uint32_t(records.size());
    batches[b].instances = std::uint32_t(members[b].size());
    for (std::uint32_t i : members[b]) records.push_back(instance_record(items[i].model, items[i].instance));
  }
  return batches;
}

}  // namespace engine
