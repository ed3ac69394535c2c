/*
 * Holds the geometric and filtering steps that a course build runs between its larger stages.
 * Grids are anchored at their north-west corner, so columns run east from min_x and rows run south
 * from max_y, and both grid_for_bounds and reaches_grid derive the east and south edges from that.
 * The golf filters and line_near_area rest on point_in_rings, while play_marks collects the greens
 * and tee pads that the mapped areas lack. Nothing is kept between calls.
 */
#include "lindoveau/build_helpers.hpp"

#include <algorithm>
#include <cmath>

#include "common/saturating_cast.hpp"
#include "lindoveau/infer.hpp"
#include "lindoveau/invariant.hpp"
#include "vask/geom.hpp"

namespace lindoveau::build {

// `cell` must be positive. With min_x 103, 50 columns of 1 m and a cell of 4, the origin moves to
// floor(25.75) * 4 = 100, the east edge is 153, and ceil(53 / 4) gives 14 columns reaching 156.
raster::GridSpec grid_for_bounds(const raster::GridSpec& spec, double cell) {
  raster::GridSpec out;
  out.cell_size = cell;
  out.min_x = std::floor(spec.min_x / cell) * cell;
  out.max_y = std::ceil(spec.max_y / cell) * cell;
  const double east = spec.min_x + static_cast<double>(spec.width) * spec.cell_size;
  const double south = spec.max_y - static_cast<double>(spec.height) * spec.cell_size;
  // Counted from the moved origin, not the old one; otherwise the last column could stop short of
  // the east edge.
  out.width = std::max<std::uint64_t>(1, common::saturating_cast<std::uint64_t>(std::ceil((east - out.min_x) / cell)));
  out.height = std::max<std::uint64_t>(1, common::saturating_cast<std::uint64_t>(std::ceil((out.max_y - south) / cell)));
  return out;
}

// x and y are judged separately, so (NaN, 5) still counts for y. If every x is NaN the result is
// not empty: min_x stays at plus infinity and max_x at minus infinity.
std::optional<Extent> extent_of(std::vector<vask::Point2> points) {
  if (points.empty()) return std::nullopt;
  Extent e{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const vask::Point2& p : points) {
    if (!std::isnan(p.x)) {
      e.min_x = std::min(e.min_x, p.x);
      e.max_x = std::max(e.max_x, p.x);
    }
    if (!std::isnan(p.y)) {
      e.min_y = std::min(e.min_y, p.y);
      e.max_y = std::max(e.max_y, p.y);
    }
  }
  return e;
}

std::vector<std::uint8_t> green_mask(std::span<const std::uint8_t> surface_codes) {
  std::vector<std::uint8_t> mask(surface_codes.size());
  std::transform(surface_codes.begin(), surface_codes.end(), mask.begin(),
                 [](std::uint8_t c) { return static_cast<std::uint8_t>(c == 3 || c == 8); });
  return mask;
}

// Only the line's own points are tested, so an untagged line that crosses an area between two
// points is dropped. With no areas, just the tagged lines remain.
void keep_golf_elements(std::vector<features::LineFeature>& lines, std::span<const features::AreaFeature> areas) {
  std::erase_if(lines, [&](const features::LineFeature& line) {
    if (line.tags.contains("golf")) return false;
    for (const vask::Point2& p : line.points) {
      for (const features::AreaFeature& a : areas) {
        if (features::point_in_rings(a, p)) return false;
      }
    }
    return true;
  });
}

void retain_golf_features(features::Features& features) {
  // Without an outline the filter would drop every path not tagged golf, so the paths are left
  // alone.
  if (features.golf_areas.empty()) return;
  const std::vector<features::AreaFeature> areas = features.golf_areas;
  keep_golf_elements(features.paths, areas);
}

bool line_near_area(const features::AreaFeature& area, std::span<const vask::Point2> line) {
  LINDOVEAU_ENSURE(!line.empty(), "une ligne a au moins un point");
  const auto near = [&](vask::Point2 p) {
    if (features::point_in_rings(area, p)) return true;
    // Distance is measured to the outer rings alone, and exactly 80 m is already too far. The
    // points between the two ends play no part.
    return std::any_of(area.outer.begin(), area.outer.end(),
                       [&](const features::Ring2& r) { return vask::geom::distance_to_ring(p, r) < 80.0; });
  };
  return near(line.front()) || near(line.back());
}

void add_validation_warnings(std::vector<std::string>& warnings, std::span<const std::string> problems) {
  for (const std::string& p : problems) warnings.push_back("validation : " + p);
}

namespace {

// A disc of `radius` around p reaches into the grid.
bool reaches_grid(vask::Point2 p, double radius, const raster::GridSpec& spec) {
  const double east = spec.min_x + static_cast<double>(spec.width) * spec.cell_size;
  const double south = spec.max_y - static_cast<double>(spec.height) * spec.cell_size;
  return p.x >= spec.min_x - radius && p.x <= east + radius && p.y >= south - radius && p.y <= spec.max_y + radius;
}

bool on_area(std::span<const features::AreaFeature> areas, vask::Point2 p) {
  return std::any_of(areas.begin(), areas.end(), [&](const features::AreaFeature& a) { return features::point_in_rings(a, p); });
}

}  // namespace

// The holes go first, so that the mapped points handled afterwards can be compared with what the
// holes already added. Only mapped points are checked against the grid; the holes' own greens and
// tees are taken wherever they lie.
raster::PlayMarks play_marks(std::span<const infer::InferredHole> holes, const features::Features& features,
                             const raster::GridSpec& spec) {
  // 3 m: the pad covers the cell under its tee for every cell size up to
  // 4 m, and stays within a small tee box.
  constexpr double tee_pad_radius = 3.0;
  raster::PlayMarks marks;
  std::vector<vask::Point2> pads;
  const auto add_pad = [&](vask::Point2 p) {
    // Repeats are found by exact equality: a tee shared by two holes gives one pad, while two tees
    // a few centimetres apart give two.
    if (on_area(features.tees, p) || std::find(pads.begin(), pads.end(), p) != pads.end()) return;
    pads.push_back(p);
    marks.tees.push_back(infer::disc(p, tee_pad_radius));
  };
  for (const auto& hole : holes) {
    if (hole.green_source != vask::Provenance::Osm) marks.greens.push_back(hole.green);
    for (const auto& tee : hole.tees) add_pad(tee.pos);
  }
  // Every green and tee mapped as a point is played on as mapped, whichever
  // course it belongs to: a club's other course crosses the grid.
  for (const auto& point : features.green_points) {
    if (!reaches_grid(point.pos, infer::estimated_green_radius_m, spec) || on_area(features.greens, point.pos)) continue;
    auto ring = infer::disc(point.pos, infer::estimated_green_radius_m);
    // Rings are compared whole, so a hole's green that is the same disc around the same point is
    // not added a second time.
    if (std::find(marks.greens.begin(), marks.greens.end(), ring) == marks.greens.end()) {
      marks.greens.push_back(std::move(ring));
    }
  }
  for (const auto& point : features.tee_points) {
    if (reaches_grid(point.pos, tee_pad_radius, spec)) add_pad(point.pos);
  }
  return marks;
}

}  // namespace lindoveau::build
