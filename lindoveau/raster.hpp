// Operations on the generator's rasters: polygon scan-line fill and line
// strokes into byte grids, the surface map of a course, bilinear sampling
// that skips missing data, no-data filling, masked Gaussian smoothing,
// point lookup, and the bounds and distance helpers that go with them.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lindoveau/features.hpp"
#include "lindoveau/grid.hpp"
#include "vask/point.hpp"

namespace lindoveau::raster {

using vask::Point2;
using Ring = std::vector<Point2>;  // closed implicitly

struct Bounds {
  double min_x = 0.0;
  double min_y = 0.0;
  double max_x = 0.0;
  double max_y = 0.0;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// Greens and tees that the map gives no area for: the rings of the
// course's estimated greens, discs under greens known only as points and
// small pads under tees known only as points.
// They are painted with the mapped ones, so that a ball on them lies on
// green or tee.
struct PlayMarks {
  std::vector<Ring> greens;
  std::vector<Ring> tees;
};

// The surface map of a course: SurfaceCode per cell, painted in a fixed order;
// the marks' tees with the tee areas, their greens (and fringes) with the
// mapped greens.
ByteGrid rasterize_surfaces(const features::Features& features, std::span<const Ring> outline_outer,
                            std::span<const Ring> outline_inner, const GridSpec& spec,
                            const PlayMarks& marks = {});

// Even-odd fill of all rings together; a cell is covered when its centre
// lies between two crossings of its row's scan line (ends included).
void paint_polygon(ByteGrid& grid, std::span<const Ring> outer, std::span<const Ring> inner, std::uint8_t value);
void rasterize_polygon(ByteGrid& grid, std::span<const Ring> outer, std::span<const Ring> inner, std::uint8_t bit);

// Cells whose centre lies within `half_width` metres of the open line.
void paint_line(ByteGrid& grid, std::span<const Point2> points, double half_width, std::uint8_t value);
// Cart path (7), except over green, bunker and water.
void paint_cart_path(ByteGrid& grid, std::span<const Point2> points, double half_width);
// Fringe (8), only over outside, rough, fairway and woods.
void paint_fringe(ByteGrid& grid, std::span<const Point2> points, double half_width);

// A NaN coordinate never replaces a number; a number always replaces a NaN.
std::optional<Bounds> rings_bounds(std::span<const Ring> rings);
Bounds points_bounds(Bounds running, std::span<const Point2> points);

// NaN when no finite corner carries weight.
float sample_bilinear(std::span<const float> values, std::uint64_t width, std::uint64_t height, double col,
                      double row);

// Fills non-finite cells from their finite neighbours, pass after pass,
// until none is left (a grid without any finite cell stays as it is);
// returns the number of non-finite cells found at the start.
std::uint64_t fill_nodata(FloatGrid& grid);

// Separable Gaussian mean over masked cells only (sigma in metres).
void gaussian_smooth(FloatGrid& grid, double sigma, const std::vector<bool>& mask);
std::vector<float> gaussian_kernel(double sigma_cells, std::int64_t radius);

std::optional<std::uint8_t> grid_byte_at(const ByteGrid& grid, Point2 p);

// Nearer to `reference` first; a NaN distance after every number.
std::weak_ordering cmp_distance_to_point(Point2 reference, Point2 a, Point2 b);

}  // namespace lindoveau::raster
