/*
 * Decides how many grass blades survive at a distance and lays out meshes so that a prefix of the
 * indices is exactly such a selection. ranked_blades sorts blades by the hash of their foot and
 * records one index count per share; ranked_quarters does this for each quarter, and blade_points
 * reduces the result to points. At draw time tile_distance feeds tile_lod, whose result indexes
 * those counts. The ranks must match the shader's bit for bit, or the prefix could leave out
 * blades the shader keeps.
 */
#include "quorvane/scene/grass_lod.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/check.hpp"
#include "quorvane/scene/grass_tiles.hpp"

namespace quorvane::scene::grass {

// A negative radius counts as 0.
float full_density_distance(float zone_radius) { return 0.2f * std::max(zone_radius, 0.0f); }

// With a zone radius of 20 the full distance is 4 m, so d = 8 keeps (4 / 8)² = 0.25. The negated
// test returns 1 for d = 0 even at radius 0, avoiding 0 / 0.
float keep_share(float d, float zone_radius) {
  const float full = full_density_distance(zone_radius);
  if (!(d > full)) return 1.0f;
  const float q = full / d;
  return std::max(q * q, least_share);
}

// A share of 0.25 doubles the width; the clamp limits the factor to about 4.3.
float widen_factor(float share) { return 1.0f / std::sqrt(std::clamp(share, least_share, 1.0f)); }

// Hashes the exact float bits, so even 0.0 and -0.0 rank differently: the foot must stay the same
// value the shader hashes.
float blade_rank(glm::vec2 foot) {
  // The same integer mix as grass_blade.glsl's, on the foot's float bits.
  std::uint32_t h = (std::bit_cast<std::uint32_t>(foot.x) * 0x9E3779B1u) ^ (std::bit_cast<std::uint32_t>(foot.y) * 0x85EBCA77u);
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  // The top 24 bits fit a float exactly and stay below 1, so a share of 1 keeps every blade.
  return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

namespace {

// Blades are runs of 3 or 5 vertices at one foot; a run's indices follow
// each other, 3 or 9 per blade. The vertices a blade has, 0 for no blade.
std::size_t vertices_per_blade(const engine::Mesh& m) {
  // The index-to-vertex ratio tells the two layouts apart: 10 vertices with 18 indices give 90 =
  // 90, so two blades of five. An empty mesh passes the check and yields 0.
  const std::size_t verts = m.positions.size(), idx = m.indices.size();
  std::size_t per = 0;
  if (verts > 0 && verts == idx && verts % 3 == 0) per = 3;
  if (verts > 0 && verts * 9 == idx * 5) per = 5;
  engine::check(per != 0 || verts == 0, "maillage d'herbe inattendu");
  return per;
}

std::size_t indices_per_blade(std::size_t per) { return per == 3 ? 3 : 9; }

// Appends blade `b` of `from` (`per` vertices a blade) to `to`.
void copy_blade(const engine::Mesh& from, std::size_t per, std::uint32_t b, engine::Mesh& to) {
  // Both bases are taken before anything is appended. Index 12 of five-vertex blade 2 (old base
  // 10) becomes 2 in an empty target, which requires a blade's indices to refer only to its own
  // vertices.
  const auto base = static_cast<std::uint32_t>(to.positions.size());
  const auto old = static_cast<std::uint32_t>(b * per);
  for (std::size_t v = old; v < old + per; ++v) {
    to.positions.push_back(from.positions[v]);
    if (!from.normals.empty()) to.normals.push_back(from.normals[v]);
    if (!from.uvs.empty()) to.uvs.push_back(from.uvs[v]);
    if (!from.colors.empty()) to.colors.push_back(from.colors[v]);
  }
  const std::size_t per_idx = indices_per_blade(per);
  for (std::size_t k = b * per_idx; k < (b + 1) * per_idx; ++k) to.indices.push_back(from.indices[k] - old + base);
}

}  // namespace

RankedBlades ranked_blades(const engine::Mesh& full) {
  const std::size_t per = vertices_per_blade(full);
  RankedBlades out;
  out.mesh.bounds = full.bounds;
  // An empty mesh keeps its bounds and has all counts at 0.
  if (per == 0) return out;
  const std::size_t per_idx = indices_per_blade(per);
  const std::size_t blades = full.positions.size() / per;
  std::vector<std::pair<float, std::uint32_t>> order(blades);
  for (std::size_t b = 0; b < blades; ++b) {
    // The first vertex stands for the whole blade, so it must lie at the foot.
    const glm::vec3 foot = full.positions[b * per];
    order[b] = {blade_rank({foot.x, foot.z}), static_cast<std::uint32_t>(b)};
  }
  // Stable, so blades of equal rank keep their source order and the result is repeatable.
  std::stable_sort(order.begin(), order.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  engine::Mesh& m = out.mesh;
  m.positions.reserve(full.positions.size());
  m.indices.reserve(full.indices.size());
  for (const auto& [rank, b] : order) copy_blade(full, per, b, m);
  for (std::size_t k = 0; k < lod_count; ++k) {
    // The binary search needs the sorted order above. If 250 blades of five vertices rank below a
    // share, its count is 250 · 9 = 2250 indices.
    const auto below = std::partition_point(order.begin(), order.end(),
                                            [&](const auto& o) { return o.first < lod_shares[k]; }) - order.begin();
    out.index_counts[k] = static_cast<std::uint32_t>(std::size_t(below) * per_idx);
  }
  return out;
}

// A foot exactly on the 2 m line belongs to the farther quarter: (2, 1) gives 1, (3, 2.5) gives 3.
std::uint8_t quarter_of(glm::vec2 foot) {
  return static_cast<std::uint8_t>((foot.x >= quarter_size ? 1 : 0) + (foot.y >= quarter_size ? 2 : 0));
}

glm::vec2 quarter_offset(std::uint8_t q) {
  return {(q & 1) ? quarter_size : 0.0f, (q & 2) ? quarter_size : 0.0f};
}

RankedBlades blade_points(const RankedBlades& ranked) {
  const engine::Mesh& from = ranked.mesh;
  engine::check(vertices_per_blade(from) == 3 || from.positions.empty(), "brins de trois sommets attendus");
  RankedBlades out;
  engine::Mesh& m = out.mesh;
  m.bounds = from.bounds;
  const std::size_t blades = from.positions.size() / 3;
  for (std::size_t b = 0; b < blades; ++b) {
    const std::size_t v = b * 3;
    m.positions.push_back(from.positions[v]);
    if (!from.normals.empty()) m.normals.push_back(from.normals[v]);
    if (!from.uvs.empty()) m.uvs.push_back(from.uvs[v]);
    if (!from.colors.empty()) m.colors.push_back(from.colors[v]);
    // Points keep the rank order, so a prefix still selects the lowest ranks.
    m.indices.push_back(static_cast<std::uint32_t>(b));
  }
  pad_to_triples(m.indices);
  const auto total = static_cast<std::uint32_t>(m.indices.size());
  // Twelve indices are 4 blades, rounded up to 6 points; rounding down would drop a blade that is
  // needed. The minimum keeps the count inside the padded list.
  for (std::size_t k = 0; k < lod_count; ++k)
    out.index_counts[k] = std::min(total, (ranked.index_counts[k] / 3 + 2) / 3 * 3);
  return out;
}

std::array<RankedBlades, 4> ranked_quarters(const engine::Mesh& full) {
  const std::size_t per = vertices_per_blade(full);
  std::array<engine::Mesh, 4> parts;
  if (per > 0) {
    const std::size_t blades = full.positions.size() / per;
    for (std::size_t b = 0; b < blades; ++b) {
      const glm::vec3 foot = full.positions[b * per];
      // Feet stay in tile coordinates rather than being shifted to the quarter, since a shift
      // would change their ranks.
      copy_blade(full, per, static_cast<std::uint32_t>(b), parts[quarter_of({foot.x, foot.z})]);
    }
  }
  std::array<RankedBlades, 4> out;
  for (std::size_t q = 0; q < 4; ++q) {
    // Each quarter carries the bounds of the whole tile, not tighter ones of its own.
    parts[q].bounds = full.bounds;
    out[q] = ranked_blades(parts[q]);
  }
  return out;
}

std::size_t tile_lod(float d, float zone_radius) {
  // A little nearer than measured, so float rounding here and in the
  // shader cannot leave out a blade the shader keeps.
  const float need = std::min(1.0f, keep_share(std::max(d - 0.05f, 0.0f), zone_radius) * fade_band);
  // For d = 8 and radius 20 the need is about 0.291, so the walk stops at 0.35355, index 3. The
  // factor 0.9999 absorbs rounding where the need equals a share, as it does at the far end with
  // 0.0625.
  std::size_t k = 0;
  while (k + 1 < lod_count && lod_shares[k + 1] >= need * 0.9999f) ++k;
  return k;
}

// Gives 0 when the camera stands over the square, which selects the full mesh.
float tile_distance(glm::vec2 camera, glm::vec2 corner, float size) {
  const glm::vec2 d = glm::max(glm::max(corner - camera, camera - (corner + size)), glm::vec2(0.0f));
  return glm::length(d);
}

}  // namespace quorvane::scene::grass
