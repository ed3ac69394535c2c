/*
 * Produces lists of trees in two ways: plant_trees works from mapped trees, tree rows and woods,
 * while trees_from_canopy looks for local peaks in a canopy height grid. Both paths drop positions
 * with certain surface codes, take the ground height from the relief grid and end in append_tree.
 * Random numbers are seeded from element ids, so the same input gives the same trees, provided
 * that the order of the draws is kept. Both lists stop growing at max_trees.
 */
#include "lindoveau/tree_placement.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "common/number_parse.hpp"
#include "common/random.hpp"
#include "common/rounding.hpp"
#include "lindoveau/raster.hpp"

namespace lindoveau::vegetation {
namespace {

bool blocked_for_trees(std::uint8_t code) {
  return code == 3 || code == 4 || code == 5 || code == 6 || code == 7 || code == 10;
}

// Tested in addition to blocked_for_trees, which place_tree applies afterwards, so a tree in a
// wood is refused on codes 2 to 7 and on 10.
bool blocked_for_woods(std::uint8_t code) { return code == 2 || code == 3 || code == 4 || code == 5; }

// Turns a local position into fractional cell indices, with rows counted from the north; the half
// cell is there because values sit at cell centres.
float relief_at(const raster::FloatGrid& heights, double x, double y) {
  const auto& s = heights.spec;
  return raster::sample_bilinear(heights.values, s.width, s.height, (x - s.min_x) / s.cell_size - 0.5,
                                 (s.max_y - y) / s.cell_size - 0.5);
}

// Makes no checks of its own: bounds, surface code and the limit are up to the callers. The crown
// is derived from the unrounded height.
void append_tree(std::vector<vask::TreeInstance>& trees, double x, double y, double z, double height,
                 vask::Provenance source) {
  vask::TreeInstance t;
  t.position = {common::round_hundredth(x), common::round_hundredth(y), common::round_hundredth(z)};
  t.height = common::round_hundredth(height);
  t.crown_radius = common::round_hundredth(crown_radius(height));
  t.kind = "tree";
  t.source = source;
  trees.push_back(std::move(t));
}

// A negative id keeps its bit pattern, and the seed multiplication then wraps as unsigned
// arithmetic instead of overflowing a signed type.
std::uint64_t id_bits(std::int64_t id) { return static_cast<std::uint64_t>(id); }

}  // namespace

// A 12 m tree gets 2.72 m. The lower bound holds up to 4.375 m of height and the upper one from 45
// m.
double crown_radius(double height) { return std::clamp(0.16 * height + 0.8, 1.5, 8.0); }

double mapped_tree_height(const osm::Tags& tags) {
  const auto it = tags.find("height");
  if (it == tags.end()) return 12.0;
  std::string_view v = it->second;
  while (v.ends_with(" m")) v.remove_suffix(2);
  const auto parsed = common::parse_float(v);
  // A height that is not a finite number falls back like an unreadable one.
  return parsed && std::isfinite(*parsed) ? *parsed : 12.0;
}

void place_tree(const PlantContext& context, double x, double y, double height, vask::Provenance source,
                std::vector<vask::TreeInstance>& trees) {
  const auto& s = context.heights.spec;
  const double max_x = s.min_x + static_cast<double>(s.width) * s.cell_size;
  const double min_y = s.max_y - static_cast<double>(s.height) * s.cell_size;
  // Written as a negation so that NaN coordinates are refused. Points exactly on the border are
  // accepted.
  if (!(x >= s.min_x && x <= max_x && y >= min_y && y <= s.max_y)) return;
  // A position for which the surface grid returns no code is not blocked.
  if (const auto code = raster::grid_byte_at(context.surface, {x, y}); code && blocked_for_trees(*code)) return;
  if (trees.size() >= max_trees) return;
  append_tree(trees, x, y, relief_at(context.heights, x, y), height, source);
}

std::vector<vask::TreeInstance> plant_trees(const features::Features& features, const raster::FloatGrid& heights,
                                            const raster::ByteGrid& surface) {
  const PlantContext context{heights, surface};
  std::vector<vask::TreeInstance> trees;

  // Mapped trees go first, so they take their places before generated ones can use up max_trees.
  for (const auto& node : features.trees) {
    place_tree(context, node.pos.x, node.pos.y, mapped_tree_height(node.tags), vask::Provenance::Osm, trees);
  }

  for (const auto& row : features.tree_rows) {
    // Each row has its own generator, so editing one row leaves the trees of the others unchanged.
    // The lowest bit is set because a xorshift generator never leaves the state 0.
    common::Xorshift64Star rng{(id_bits(row.element.id) * common::golden_gamma) | 1u};
    for (std::size_t k = 0; k + 1 < row.points.size(); ++k) {
      const auto a = row.points[k];
      const auto b = row.points[k + 1];
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      // Spacing is at least 8 m once the segment is that long: 20 m gives n = 2 and trees at 0, 10
      // and 20 m. A shorter segment gets a single tree at its middle.
      const double q = std::floor(len / 8.0);
      // Converting NaN or infinity to an integer is undefined, so such lengths count as 0.
      const std::uint64_t n = std::isfinite(q) && q > 0.0 ? static_cast<std::uint64_t>(q) : 0;
      for (std::uint64_t i = 0; i <= n; ++i) {
        const double t = n == 0 ? 0.5 : static_cast<double>(i) / static_cast<double>(n);
        // Drawn before place_tree decides, so a refused position does not shift the heights of the
        // trees after it.
        const double u = rng.next_unit();
        place_tree(context, a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), 9.0 + 8.0 * u,
                   vask::Provenance::Procedural, trees);
      }
    }
  }

  for (const auto& wood : features.woods) {
    // The XOR gives a wood a different sequence from a tree row with the same id.
    common::Xorshift64Star rng{((id_bits(wood.element.id) ^ 0xA5A5u) * common::golden_gamma) | 1u};
    const auto bounds = raster::rings_bounds(wood.outer);
    if (!bounds) continue;
    const raster::Bounds box = *bounds;
    // One random candidate per 7 m square spreads the trees evenly without a visible grid: a box
    // of 21 × 14 m gives six candidates.
    for (double y0 = box.min_y; y0 < box.max_y; y0 += 7.0) {
      for (double x0 = box.min_x; x0 < box.max_x; x0 += 7.0) {
        const double u1 = rng.next_unit();
        const double u2 = rng.next_unit();
        const features::Point2 p{x0 + 7.0 * u1, y0 + 7.0 * u2};
        if (const auto code = raster::grid_byte_at(surface, p); code && blocked_for_woods(*code)) continue;
        if (!features::point_in_rings(wood, p)) continue;
        // Drawn only for accepted points, unlike u1 and u2. Moving this draw would change all
        // later trees of the wood.
        const double u3 = rng.next_unit();
        place_tree(context, p.x, p.y, 10.0 + 12.0 * u3, vask::Provenance::Procedural, trees);
      }
    }
  }
  return trees;
}

std::vector<vask::TreeInstance> trees_from_canopy(const raster::FloatGrid& canopy, const raster::FloatGrid& heights,
                                                  const raster::ByteGrid& surface) {
  std::vector<vask::TreeInstance> trees;
  const auto& s = canopy.spec;
  const std::int64_t w = static_cast<std::int64_t>(s.width);
  const std::int64_t hgt = static_cast<std::int64_t>(s.height);
  // Neighbours outside the grid read as NaN and are ignored, so a border cell can still be a peak.
  auto value = [&](std::int64_t i, std::int64_t j) -> float {
    if (i < 0 || j < 0 || i >= hgt || j >= w) return NAN;
    return canopy.values[static_cast<std::size_t>(i * w + j)];
  };
  for (std::int64_t i = 0; i < hgt; ++i) {
    for (std::int64_t j = 0; j < w; ++j) {
      const float h = value(i, j);
      if (!std::isfinite(h) || h < 3.0f || h > 60.0f) continue;
      bool top = true;
      // Cheap first pass over the eight neighbours, which drops most slopes before the wider
      // search. Equal heights pass here and are settled below.
      for (std::int64_t a = -1; a <= 1 && top; ++a) {
        for (std::int64_t b = -1; b <= 1 && top; ++b) {
          if (a == 0 && b == 0) continue;
          const float v = value(i + a, j + b);
          if (std::isfinite(v) && v > h) top = false;
        }
      }
      if (!top) continue;
      // Taller trees clear a wider circle: 20 m gives a radius of 3 m, or 6 cells of 0.5 m. The
      // bounds apply up to 5 m and from 40 m of height.
      const double radius_m = std::min(std::max(0.1 * h + 1.0, 1.5), 5.0);
      const std::int64_t r = static_cast<std::int64_t>(std::ceil(radius_m / s.cell_size));
      for (std::int64_t a = -r; a <= r && top; ++a) {
        for (std::int64_t b = -r; b <= r && top; ++b) {
          if ((a == 0 && b == 0) || a * a + b * b > r * r) continue;
          const float v = value(i + a, j + b);
          if (!std::isfinite(v)) continue;
          // Among equal heights within the circle, a cell gives way to one earlier in row order;
          // otherwise a flat crown would yield several trees.
          if (v > h || (v == h && (a < 0 || (a == 0 && b < 0)))) top = false;
        }
      }
      if (!top) continue;
      const double x = s.min_x + (static_cast<double>(j) + 0.5) * s.cell_size;
      const double y = s.max_y - (static_cast<double>(i) + 0.5) * s.cell_size;
      if (const auto code = raster::grid_byte_at(surface, {x, y}); code && blocked_for_trees(*code)) continue;
      append_tree(trees, x, y, relief_at(heights, x, y), h, vask::Provenance::Lidar);
      if (trees.size() >= max_trees) return trees;
    }
  }
  return trees;
}

}  // namespace lindoveau::vegetation
