/*
 * Raises the pond beds along the shore so that the drawn bank follows a smooth curve. The body
 * labels become a 0-or-1 mask, which is blurred twice, and smooth_banks then adjusts each water
 * cell from its up to four land neighbours. Grids are row-major, so cell (r, k) sits at r * W + k.
 */
#include "quorvane/scene/water_shore.hpp"

#include <algorithm>
#include <cmath>

#include "engine/check.hpp"
#include "quorvane/scene/terrain_edges.hpp"

namespace quorvane::scene::water {

std::vector<float> shore_mask(const Course& course, const WaterBodies& bodies) {
  const std::uint64_t W = course.width;
  const std::uint64_t H = course.height;
  engine::check(bodies.label.size() == W * H, "étiquettes d'eau incomplètes");
  std::vector<float> m(W * H);
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = bodies.label[i] != 0 ? 1.0f : 0.0f;
  m = terrain::blur_rows_and_columns(m, W, H, 0.25f, 0.5f);
  return terrain::blur_rows_and_columns(m, W, H, 1.0f / 6.0f, 4.0f / 6.0f);
}

std::vector<float> smooth_banks(const Course& course, const WaterBodies& bodies, std::vector<float> beds) {
  const std::uint64_t W = course.width;
  const std::uint64_t H = course.height;
  engine::check(beds.size() == W * H && bodies.level.size() == beds.size() && course.heights.size() == beds.size(),
                "hauteurs du lit incomplètes");
  // Without water there is no shore, so the costlier mask is skipped.
  if (bodies.bodies.empty()) return beds;
  const std::vector<float> m = shore_mask(course, bodies);
  const std::vector<float> dug = beds;
  for (std::uint64_t r = 0; r < H; ++r)
    for (std::uint64_t k = 0; k < W; ++k) {
      const std::size_t i = r * W + k;
      const float level = bodies.level[i];
      if (bodies.label[i] == 0 || std::isnan(level)) continue;
      // Each land neighbour above the level asks for the height that puts
      // the mesh's crossing with the level where the mask crosses
      // k_bank_line along their common edge; the cell takes their mean.
      double sum = 0.0;
      int n = 0;
      auto ask = [&](std::size_t j) {
        if (bodies.label[j] != 0) return;
        const float rise = dug[j] - level;
        const float span = m[i] - m[j];
        // Only land above the level can make the mesh cross it, and a near-flat mask would make
        // the division below meaningless.
        if (!(rise > 0.0f) || !(span > 1e-3f)) return;
        // t is the crossing's distance from the land cell as a share of the edge. With mask values
        // 0.8 here and 0.4 there, t is 0.25; land 0.1 m above the level then asks for a bed 0.1 *
        // 0.75 / 0.25 = 0.3 m below it.
        const float t = std::clamp((k_bank_line - m[j]) / span, 0.05f, 0.95f);
        sum += level - rise * (1.0f - t) / t;
        ++n;
      };
      if (k > 0) ask(i - 1);
      if (k + 1 < W) ask(i + 1);
      if (r > 0) ask(i - W);
      if (r + 1 < H) ask(i + W);
      if (n == 0) continue;
      beds[i] = std::clamp(static_cast<float>(sum / n), dug[i], level - k_bank_shelf);
    }
  return beds;
}

}  // namespace quorvane::scene::water
