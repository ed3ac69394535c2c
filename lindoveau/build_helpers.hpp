// Small steps of the build pipeline between its stages: grid sizing, point
// extents, the green mask, the filters keeping the golf's own path and hole
// lines, and the validation lines of the report.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lindoveau/features.hpp"
#include "lindoveau/grid.hpp"
#include "lindoveau/infer_types.hpp"
#include "lindoveau/raster.hpp"

namespace lindoveau::build {

struct Extent {
  double min_x = 0.0;
  double min_y = 0.0;
  double max_x = 0.0;
  double max_y = 0.0;
  friend bool operator==(const Extent&, const Extent&) = default;
};

// The same rectangle (at least) with cells of `cell` metres, its origin moved
// outwards to whole multiples of the cell; at least one column and one row.
raster::GridSpec grid_for_bounds(const raster::GridSpec& spec, double cell);
// Smallest and largest coordinates, NaN coordinates skipped; none when empty.
std::optional<Extent> extent_of(std::vector<vask::Point2> points);
// 1 where the surface code is green (3) or fringe (8), else 0.
std::vector<std::uint8_t> green_mask(std::span<const std::uint8_t> surface_codes);
// Keeps the lines tagged golf=* or with a point inside one of the areas.
void keep_golf_elements(std::vector<features::LineFeature>& lines, std::span<const features::AreaFeature> areas);
// Path lines of the golf only, when the golf has an outline.
void retain_golf_features(features::Features& features);
// The line's first point (else its last) inside the area or less than 80 m
// from one of its outer rings. The line has at least one point.
bool line_near_area(const features::AreaFeature& area, std::span<const vask::Point2> line);
// What the surface map over `spec` must show beyond the mapped areas: every
// estimated green of the holes, a disc under every green mapped only as a
// point (outside the green areas), and a pad under each tee of the holes and
// each tee mapped as a point that lies on no mapped tee area.
raster::PlayMarks play_marks(std::span<const infer::InferredHole> holes, const features::Features& features,
                             const raster::GridSpec& spec);
// Appends "validation : <problem>" per problem.
void add_validation_warnings(std::vector<std::string>& warnings, std::span<const std::string> problems);

}  // namespace lindoveau::build
