/*
 * Converts course data into the plain arrays and records used by the scene, in functions that keep
 * no state and leave their inputs unchanged. Some work on grids, lowering lake beds or reading
 * cell heights; others turn trees into scene coordinates and images into linear colours.
 * colour_grid chains the image resampling with linear_rgb_of_rgba8, and segment_surfaces relies on
 * ring_contains for its samples.
 */
#include "quorvane/course/scene_data.hpp"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "engine/gfx/color.hpp"

namespace quorvane::inline course {

namespace {

// Serves both point types by reading only x and y, so height plays no part in the 1 m test. Fewer
// than two points give an empty list.
template <class P>
std::vector<Segment2> segments_of(std::span<const P> path) {
  std::vector<Segment2> out;
  for (std::size_t k = 1; k < path.size(); ++k) {
    const vask::Point2 a{path[k - 1].x, path[k - 1].y};
    const vask::Point2 b{path[k].x, path[k].y};
    if (std::hypot(b.x - a.x, b.y - a.y) > 1.0) out.push_back({a, b});
  }
  return out;
}

float byte_to_linear(std::uint8_t byte) { return engine::srgb_to_linear(static_cast<float>(byte) / 255.0f); }

}  // namespace

std::vector<Segment2> path_segments(std::span<const vask::Point2> path) { return segments_of(path); }
std::vector<Segment2> path_segments(std::span<const vask::Point3> path) { return segments_of(path); }

std::vector<float> carve_lake_beds(std::span<const float> heights,
                                   std::span<const std::uint8_t> in_water,
                                   std::span<const float> water_level,
                                   std::span<const float> shore_distance) {
  std::vector<float> out(heights.begin(), heights.end());
  for (std::size_t k = 0; k < out.size(); ++k) {
    // Stops at the end of the shortest input; the heights beyond it stay as copied.
    if (k >= in_water.size() || k >= water_level.size() || k >= shore_distance.size()) break;
    if (!in_water[k]) continue;
    // With the level at 100 and the shore 5 m away the bed lies at 99.12. The depth stops growing
    // at 1.8, reached 10.75 m from the shore.
    const float bed = water_level[k] - std::fmin(0.08f + 0.16f * shore_distance[k], 1.8f);
    // Ground already below the bed is kept, and a NaN bed leaves the height untouched.
    if (!std::isnan(bed)) out[k] = std::fmin(out[k], bed);
  }
  return out;
}

std::vector<float> cell_heights(const Course& course, std::span<const std::size_t> indices) {
  std::vector<float> out;
  out.reserve(indices.size());
  for (const std::size_t index : indices) {
    if (index >= course.heights.size()) {
      // An index outside the grid is treated as a caller's error and ends the program instead of
      // returning a made-up height.
      std::fprintf(stderr, "%s:%d: cellule hors de la grille\n", __FILE__, __LINE__);
      std::abort();
    }
    out.push_back(course.heights[index]);
  }
  return out;
}

std::vector<PlantedTree> placement_instances(std::span<const vask::TreeInstance> trees,
                                             const Origin& origin) {
  std::vector<PlantedTree> out;
  out.reserve(trees.size());
  for (const vask::TreeInstance& tree : trees) {
    const double east = tree.position.x;
    const double north = tree.position.y;
    PlantedTree p;
    // The seed comes from the course position before the origin is subtracted, so moving the
    // origin does not change it. The rotation keeps equal bit patterns in the two terms from
    // cancelling out.
    p.seed = std::bit_cast<std::uint64_t>(east * 7.31) ^
             std::rotl(std::bit_cast<std::uint64_t>(north * 3.17), 21);
    p.x = static_cast<float>(east - origin.x);
    p.y = static_cast<float>(tree.position.z - origin.z);
    // Scene z points south, so the sign flips: north 105 with origin.y 100 gives -5. Subtracting
    // in double before narrowing keeps precision for large coordinates.
    p.z = static_cast<float>(-(north - origin.y));
    p.height = static_cast<float>(tree.height);
    p.crown_radius = static_cast<float>(tree.crown_radius);
    p.tree_class = 2;
    p.near = 1;
    out.push_back(p);
  }
  return out;
}

std::vector<std::array<float, 3>> linear_rgb_of_rgba8(std::span<const std::uint8_t> rgba) {
  std::vector<std::array<float, 3>> out;
  out.reserve(rgba.size() / 4);
  // The k + 3 bound ignores an incomplete pixel at the end.
  for (std::size_t k = 0; k + 3 < rgba.size(); k += 4) {
    out.push_back({byte_to_linear(rgba[k]), byte_to_linear(rgba[k + 1]), byte_to_linear(rgba[k + 2])});
  }
  return out;
}

TerrainColourGrid colour_grid(const RgbaImage& image, const Course& course) {
  TerrainColourGrid grid;
  const double columns = static_cast<double>(course.width) * course.cell_size / 8.0;
  const double rows = static_cast<double>(course.height) * course.cell_size / 8.0;
  // Rounds up to whole texels, with at least one per side as resize_triangle requires: 180 m by
  // 440 m gives 23 by 55.
  grid.width = static_cast<std::uint32_t>(std::max(1.0, std::ceil(columns)));
  grid.height = static_cast<std::uint32_t>(std::max(1.0, std::ceil(rows)));
  const RgbaImage resized = resize_triangle(image, grid.width, grid.height);
  grid.texels = linear_rgb_of_rgba8(resized.pixels);
  grid.west = course.west;
  grid.north = course.north;
  grid.texel_size = 8.0;
  return grid;
}

std::optional<std::pair<double, double>> segment_surfaces(vask::Point2 from, vask::Point2 to,
                                                          const std::vector<vask::Point2>& polygon) {
  const double length = std::hypot(to.x - from.x, to.y - from.y);
  // The negated comparison also refuses a NaN length, and an infinite one must not reach the
  // integer conversion below.
  if (polygon.size() < 3 || !(length >= 1.0) || !std::isfinite(length)) return std::nullopt;
  // Rounding up keeps the spacing at or below 0.5 m with both ends sampled: 10.2 m gives 21 steps
  // of about 0.486 m.
  const auto n = static_cast<std::uint64_t>(std::ceil(2.0 * length));
  std::optional<std::pair<double, double>> out;
  for (std::uint64_t i = 0; i <= n; ++i) {
    const double r = static_cast<double>(i) / static_cast<double>(n);
    const double x = from.x + (to.x - from.x) * r;
    const double y = from.y + (to.y - from.y) * r;
    if (!ring_contains(polygon, x, y)) continue;
    if (!out) out.emplace(r * length, r * length);
    // Only the first and last hits are kept, so a gap where the line leaves the polygon and
    // returns is not reported; a single hit gives two equal distances.
    out->second = r * length;
  }
  return out;
}

}  // namespace quorvane::course
