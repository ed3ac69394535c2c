/*
 * Builds a texture of mowing directions with one texel per 2 × 2 ground units. Hole paths become
 * segments, mow_regions flood-fills connected cells of one mowing class, and sampled cells vote
 * for the segment their region follows. mow_image writes that direction into the region's texels,
 * spreads it a few texels outwards, and fills the rest with a distance-weighted mix of all
 * segments. Directions are kept as doubled angles, so both ways along a line are the same vector
 * and can be averaged without cancelling.
 */
#include "quorvane/scene/terrain_mow.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "common/saturating_cast.hpp"
#include "engine/check.hpp"

namespace quorvane::scene::terrain {

namespace {

double squared_distance(const Segment2& s, double px, double py) {
  const double dx = s.to.x - s.from.x;
  const double dy = s.to.y - s.from.y;
  const double len2 = dx * dx + dy * dy;
  // A segment of zero length uses its start point instead of dividing by zero. Clamping t measures
  // to the nearer end: from (0, 0) to (10, 0), the point (13, 4) has t = 1.3, cut to 1, and a
  // squared distance of 9 + 16 = 25.
  double t = len2 > 0.0 ? ((px - s.from.x) * dx + (py - s.from.y) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double cx = s.from.x + t * dx - px;
  const double cy = s.from.y + t * dy - py;
  return cx * cx + cy * cy;
}

// Key that orders doubles like the IEEE total order.
std::int64_t total_order_key(double v) {
  // Raw bits of negative doubles grow with magnitude, so -2.0 would compare above -1.0. Flipping
  // all bits but the sign reverses that half. Integer keys also give NaN a fixed place, so the
  // comparison stays a strict order.
  const auto bits = std::bit_cast<std::int64_t>(v);
  return bits < 0 ? bits ^ 0x7FFFFFFFFFFFFFFFll : bits;
}

// A unit vector holding the cosine and sine of the doubled angle, meaningful only when `valid` is
// set.
struct Direction {
  bool valid = false;
  double x = 0.0;
  double z = 0.0;
};

}  // namespace

// Codes 2 and 11 share a class, so a fairway and a driving range that touch form one region. Class
// 0 belongs to no region.
std::uint8_t mowing_class(std::uint8_t code) {
  switch (code) {
    case 2:
    case 11:
      return 1;
    case 3:
      return 2;
    case 4:
      return 3;
    default:
      return 0;
  }
}

std::vector<std::vector<Segment2>> hole_segments(const Course& course) {
  std::vector<std::vector<Segment2>> out;
  for (const vask::Hole& hole : course.package.holes) {
    std::vector<vask::Point2> line;
    for (const auto& p : hole.path) line.push_back({p.x, p.y});
    // A hole without a usable path is taken as a straight line from its first tee to the green's
    // centroid. An entry is added for each hole even if it has no segments, so indices match the
    // hole list.
    if (line.size() < 2 && !hole.tees.empty()) {
      line = {{hole.tees.front().position.x, hole.tees.front().position.y},
              {hole.green.centroid.x, hole.green.centroid.y}};
    }
    out.push_back(course::path_segments(std::span<const vask::Point2>(line)));
  }
  return out;
}

std::array<double, 2> doubled_angle(const Segment2& s) {
  // y is negated because it grows northwards while rows run south. East and west both give about
  // (1, 0), north and south (-1, 0), and north-east (0, -1).
  const double theta = std::atan2(-(s.to.y - s.from.y), s.to.x - s.from.x);
  return {std::cos(2.0 * theta), std::sin(2.0 * theta)};
}

double segment_weight(const Segment2& segment, double px, double py) {
  // Distances under 2 count as 2, which avoids dividing by zero on the segment. The weight falls
  // with the eighth power of distance, so twice as far counts 256 times less.
  const double d2 = std::max(4.0, squared_distance(segment, px, py));
  return 1.0 / std::pow(d2, 4.0);
}

MowRegions mow_regions(const Course& course, const std::vector<std::vector<Segment2>>& holes) {
  const std::uint64_t W = course.width;
  const std::uint64_t H = course.height;
  const double c = course.cell_size;
  engine::check(course.surface.size() == W * H, "grille de surfaces incomplète");
  MowRegions out;
  out.cell_region.assign(W * H, no_region);
  bool any_segment = false;
  for (const auto& h : holes) any_segment = any_segment || !h.empty();

  // Vote counters mirror the shape of `holes` and are reset for each region.
  std::vector<std::vector<std::uint32_t>> votes(holes.size());
  std::vector<std::uint64_t> stack;
  for (std::uint64_t start = 0; start < W * H; ++start) {
    const std::uint8_t cls = mowing_class(course.surface[start]);
    if (cls == 0 || out.cell_region[start] != no_region) continue;
    const auto id = static_cast<std::uint32_t>(out.regions.size());
    for (std::size_t h = 0; h < holes.size(); ++h) votes[h].assign(holes[h].size(), 0);
    std::uint32_t cast = 0;
    // cell_region doubles as the visited mark. Setting it before a cell is stacked keeps the cell
    // from being stacked twice.
    out.cell_region[start] = id;
    stack.assign(1, start);
    std::uint64_t popped = 0;
    while (!stack.empty()) {
      const std::uint64_t cell = stack.back();
      stack.pop_back();
      const std::uint64_t r = cell / W;
      const std::uint64_t k = cell % W;
      // Every seventh popped cell votes, starting with the first, so even a one-cell region votes
      // and 15 cells cast 3 votes. The guard is needed because without segments there is no
      // counter to raise. The pop order picks the voters, so reordering the visits below can
      // change the result.
      if (popped % 7 == 0 && any_segment) {
        const double px = course.west + (static_cast<double>(k) + 0.5) * c;
        const double py = course.north - (static_cast<double>(r) + 0.5) * c;
        std::size_t best_h = 0, best_s = 0;
        bool found = false;
        std::int64_t best_key = 0;
        for (std::size_t h = 0; h < holes.size(); ++h) {
          for (std::size_t s = 0; s < holes[h].size(); ++s) {
            const std::int64_t key = total_order_key(squared_distance(holes[h][s], px, py));
            // The strict comparison leaves a tie with the earliest hole and segment.
            if (!found || key < best_key) {
              found = true;
              best_key = key;
              best_h = h;
              best_s = s;
            }
          }
        }
        ++votes[best_h][best_s];
        ++cast;
      }
      ++popped;
      auto visit = [&](std::uint64_t n) {
        if (out.cell_region[n] == no_region && mowing_class(course.surface[n]) == cls) {
          out.cell_region[n] = id;
          stack.push_back(n);
        }
      };
      if (k > 0) visit(cell - 1);
      if (k + 1 < W) visit(cell + 1);
      if (r > 0) visit(cell - W);
      if (r + 1 < H) visit(cell + W);
    }
    MowRegion region;
    if (cast > 0) {
      std::size_t best_h = 0;
      std::uint64_t best_total = 0;
      // The hole is chosen by its total, and only then the segment within it. With votes 3, 3 for
      // one hole and 5, 0 for another, the first wins by 6 to 5 and its first segment is taken. A
      // cast vote makes some total positive, so the chosen hole has segments.
      for (std::size_t h = 0; h < holes.size(); ++h) {
        std::uint64_t total = 0;
        for (const auto v : votes[h]) total += v;
        if (total > best_total) {
          best_total = total;
          best_h = h;
        }
      }
      std::size_t best_s = 0;
      for (std::size_t s = 1; s < votes[best_h].size(); ++s) {
        if (votes[best_h][s] > votes[best_h][best_s]) best_s = s;
      }
      region.has_segment = true;
      region.segment = holes[best_h][best_s];
    }
    // Pushed even without a segment, since region ids are indices into this list. votes_cast runs
    // parallel to it.
    out.regions.push_back(region);
    out.votes_cast.push_back(cast);
  }
  return out;
}

std::array<std::uint32_t, 2> mow_size(const Course& course) {
  // Rounding up covers a last partial texel: 101 cells of size 1 need 50.5, so 51 texels.
  const double w = std::ceil(static_cast<double>(course.width) * course.cell_size * 0.5);
  const double h = std::ceil(static_cast<double>(course.height) * course.cell_size * 0.5);
  return {std::max<std::uint32_t>(1, common::saturating_cast<std::uint32_t>(w)),
          std::max<std::uint32_t>(1, common::saturating_cast<std::uint32_t>(h))};
}

Texture mow_image(const Course& course) {
  const auto holes = hole_segments(course);
  const MowRegions regions = mow_regions(course, holes);
  const auto [w2, h2] = mow_size(course);
  const std::uint64_t W = course.width;
  const std::uint64_t H = course.height;
  const double c = course.cell_size;

  std::vector<Direction> grid(std::size_t{w2} * h2);
  for (std::uint32_t j = 0; j < h2; ++j) {
    for (std::uint32_t i = 0; i < w2; ++i) {
      const double qx = course.west + (i + 0.5) * 2.0;
      const double qy = course.north - (j + 0.5) * 2.0;
      // The centre of a partial last texel can lie beyond the grid. For those 101 cells, texel 50
      // is centred at 101, and the min brings it back to cell 100.
      const auto k = std::min<std::uint64_t>(
          W - 1, common::saturating_cast<std::uint64_t>(std::floor((qx - course.west) / c)));
      const auto r = std::min<std::uint64_t>(
          H - 1, common::saturating_cast<std::uint64_t>(std::floor((course.north - qy) / c)));
      const std::uint32_t id = regions.cell_region[r * W + k];
      if (id == no_region || !regions.regions[id].has_segment) continue;
      const Segment2& s = regions.regions[id].segment;
      const auto dir = doubled_angle(s);
      const double wgt = segment_weight(s, qx, qy);
      const double vx = dir[0] * wgt;
      const double vz = dir[1] * wgt;
      const double len = std::hypot(vx, vz);
      if (len > 0.0) grid[std::size_t{j} * w2 + i] = {true, vx / len, vz / len};
    }
  }

  for (int pass = 0; pass < 3; ++pass) {
    // Neighbours are read from a copy so that a pass grows the regions by one texel only. Reading
    // `grid` itself would carry a direction along a whole row in one pass. Three passes reach
    // three texels, with left, right, up and down tried in that order.
    const std::vector<Direction> snap = grid;
    for (std::uint32_t j = 0; j < h2; ++j) {
      for (std::uint32_t i = 0; i < w2; ++i) {
        const std::size_t at = std::size_t{j} * w2 + i;
        if (snap[at].valid) continue;
        const Direction* from = nullptr;
        if (i > 0 && snap[at - 1].valid) from = &snap[at - 1];
        else if (i + 1 < w2 && snap[at + 1].valid) from = &snap[at + 1];
        else if (j > 0 && snap[at - w2].valid) from = &snap[at - w2];
        else if (j + 1 < h2 && snap[at + w2].valid) from = &snap[at + w2];
        if (from) grid[at] = *from;
      }
    }
  }

  // Angles are worked out once per segment, as the loop below uses them again for each texel left
  // without a direction.
  std::vector<std::pair<Segment2, std::array<double, 2>>> all;
  for (const auto& h : holes) {
    for (const auto& s : h) all.push_back({s, doubled_angle(s)});
  }
  // Maps -1 to 0, 0 to 128 (127.5 rounded away from zero) and 1 to 255.
  auto encode = [](double v) {
    return static_cast<std::uint8_t>(std::clamp(std::round(255.0 * (0.5 + 0.5 * v)), 0.0, 255.0));
  };
  Texture t;
  t.image.format = engine::ImageFormat::Rgba8Unorm;
  t.image.width = w2;
  t.image.height = h2;
  std::vector<std::uint8_t> bytes(std::size_t{w2} * h2 * 4);
  for (std::uint32_t j = 0; j < h2; ++j) {
    for (std::uint32_t i = 0; i < w2; ++i) {
      const std::size_t at = std::size_t{j} * w2 + i;
      // The default stands for an east-west line. It remains when the course has no segments or
      // their weighted sum is exactly zero.
      double dx = 1.0, dz = 0.0;
      if (grid[at].valid) {
        dx = grid[at].x;
        dz = grid[at].z;
      } else if (!all.empty()) {
        const double qx = course.west + (i + 0.5) * 2.0;
        const double qy = course.north - (j + 0.5) * 2.0;
        double sx = 0.0, sz = 0.0;
        for (const auto& [s, dir] : all) {
          const double wgt = segment_weight(s, qx, qy);
          sx += dir[0] * wgt;
          sz += dir[1] * wgt;
        }
        const double l2 = sx * sx + sz * sz;
        if (l2 > 0.0) {
          const double l = std::sqrt(l2);
          dx = sx / l;
          dz = sz / l;
        }
      }
      bytes[at * 4 + 0] = encode(dx);
      bytes[at * 4 + 1] = encode(dz);
      bytes[at * 4 + 2] = 0;
      bytes[at * 4 + 3] = 255;
    }
  }
  t.image.levels.push_back(std::move(bytes));
  // Opposite headings share a vector, so blending neighbouring texels does not cancel them, though
  // a blend of differing directions is shorter than 1.
  t.sampler.mag = t.sampler.min = engine::FilterMode::Linear;
  t.sampler.mip = engine::FilterMode::Nearest;
  t.sampler.address_u = t.sampler.address_v = engine::AddressMode::ClampToEdge;
  t.sampler.anisotropy = 1.0f;
  return t;
}

}  // namespace quorvane::scene::terrain
