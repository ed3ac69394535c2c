// The top-down preview picture of a generated course: the surface map
// (tinted over the orthophoto when there is one), trees, the course
// boundary, play lines, tees, pins, points of interest and hole numbers.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lindoveau/error.hpp"
#include "lindoveau/grid.hpp"
#include "vask/point.hpp"
#include "vask/vegetation.hpp"

namespace lindoveau::preview {

using vask::Point2;
using Rgb = std::array<std::uint8_t, 3>;

// 8-bit RGB, rows from north to south.
struct RgbImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // 3 bytes per pixel
  friend bool operator==(const RgbImage&, const RgbImage&) = default;
};

// What the picture shows of one hole: its play line, tees, pins and number.
struct HoleMarks {
  std::vector<Point2> path;
  std::vector<Point2> tees;  // at least one
  std::vector<Point2> pins;
  std::uint32_t number = 0;
};

struct Boundary {
  std::vector<Point2> polygon;  // closed
  std::vector<std::vector<Point2>> exclusions;
};

struct ExtensionPoints {
  std::vector<Point2> green_points;  // fronts and backs of greens
  std::vector<Point2> layups;
  std::vector<Point2> drop_zones;
};

struct Orthophoto {
  const RgbImage* image = nullptr;  // same grid as `spec`
  raster::GridSpec spec;
};

// The picture with its mapping from course metres to pixels.
struct Canvas {
  RgbImage image;
  raster::GridSpec spec;  // of the surface grid
  double g = 1.0;         // cells per picture pixel
};

// Longer side at most 2048 pixels; one pixel per cell for smaller grids.
Canvas make_canvas(const raster::GridSpec& surface);

RgbImage render_preview(const raster::ByteGrid& surface, const Orthophoto* ortho, std::span<const HoleMarks> holes,
                        std::span<const vask::TreeInstance> trees, const Boundary& boundary,
                        const ExtensionPoints& points);

// Fills the pixels whose centre lies within `radius` pixels (at least 0.6)
// of the point's picture position.
void draw_disc(Canvas& canvas, double x, double y, double radius, Rgb colour);
// The number in white 3 × 5 digits of d × d pixels on a black box, 4 pixels
// above the point and centred on it.
void draw_number(Canvas& canvas, double x, double y, std::uint32_t number, std::int64_t d);

// PNG file bytes of the picture (8-bit RGB).
Result<std::string> encode_png(const RgbImage& image);

}  // namespace lindoveau::preview
