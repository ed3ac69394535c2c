#include "lindoveau/preview.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "lindoveau/raster.hpp"

namespace lindoveau::preview {
namespace {

using raster::ByteGrid;
using raster::GridSpec;
using raster::Ring;

const std::string golden_path = std::string(QUORVANE_TEST_DATA) + "/preview/course_preview.png";

ByteGrid grid(std::uint64_t w, std::uint64_t h, double cell, std::uint8_t fill) {
  return ByteGrid{std::vector<std::uint8_t>(w * h, fill), GridSpec{w, h, cell, 0.0, static_cast<double>(h) * cell}};
}

Rgb pixel(const RgbImage& im, std::uint32_t c, std::uint32_t r) {
  const auto* p = im.pixels.data() + (std::uint64_t{r} * im.width + c) * 3;
  return {p[0], p[1], p[2]};
}

RgbImage decode_png(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  RgbImage out;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
  image.format = PNG_FORMAT_RGB;
  out.width = image.width;
  out.height = image.height;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) return RgbImage{};
  return out;
}

TEST(Preview, ScaleAndSize) {
  struct Case {
    std::uint64_t w, h;
    std::uint32_t pw, ph;
    double g;
  };
  for (const Case& c : {Case{1000, 600, 1000, 600, 1.0}, Case{4096, 1000, 2048, 500, 2.0},
                        Case{10000, 10000, 2048, 2048, 10000.0 / 2048.0}, Case{2049, 3, 2048, 3, 2049.0 / 2048.0}}) {
    const Canvas canvas = make_canvas(GridSpec{c.w, c.h, 0.5, 0.0, 0.0});
    EXPECT_EQ(canvas.image.width, c.pw);
    EXPECT_EQ(canvas.image.height, c.ph);
    EXPECT_DOUBLE_EQ(canvas.g, c.g);
  }
}

TEST(Preview, GroundColoursAndMarkers) {
  // Columns: outside, rough, fairway, green; then a code above 11.
  ByteGrid g = grid(5, 1, 1.0, 0);
  g.values = {0, 1, 2, 3, 200};
  const RgbImage im = render_preview(g, nullptr, {}, {}, {}, {});
  EXPECT_EQ(pixel(im, 0, 0), (Rgb{38, 60, 33}));
  EXPECT_EQ(pixel(im, 1, 0), (Rgb{70, 110, 60}));
  EXPECT_EQ(pixel(im, 2, 0), (Rgb{81, 147, 65}));
  EXPECT_EQ(pixel(im, 3, 0), (Rgb{55, 165, 90}));
  EXPECT_EQ(pixel(im, 4, 0), (Rgb{70, 110, 60}));

  // Orthophoto ground: its cell's colour, dark grey beyond its grid.
  RgbImage photo{1, 1, {200, 100, 50}};
  const Orthophoto ortho{&photo, GridSpec{1, 1, 2.0, 1.0, 1.0}};  // x 1..3
  ByteGrid rough = grid(4, 1, 1.0, 1);
  const RgbImage over = render_preview(rough, &ortho, {}, {}, {}, {});
  EXPECT_EQ(pixel(over, 0, 0), (Rgb{40, 40, 40}));
  EXPECT_EQ(pixel(over, 1, 0), (Rgb{200, 100, 50}));
  EXPECT_EQ(pixel(over, 3, 0), (Rgb{40, 40, 40}));

  // A tree with a 4 m crown on a 0.5 m grid at one pixel per cell: radius 4 pixels.
  ByteGrid field = grid(20, 20, 0.5, 1);
  vask::TreeInstance tree;
  tree.position = {5.0, 5.0, 0.0};  // pixel position (10, 10)
  tree.crown_radius = 4.0;
  const std::vector<vask::TreeInstance> trees = {tree};
  const RgbImage treed = render_preview(field, nullptr, {}, trees, {}, {});
  const Rgb leaf{16, 70, 24};
  EXPECT_EQ(pixel(treed, 13, 10), leaf);  // centre 13.5: 3.5 away
  EXPECT_NE(pixel(treed, 14, 10), leaf);  // 4.5 away
  EXPECT_EQ(pixel(treed, 6, 10), leaf);
  EXPECT_NE(pixel(treed, 12, 13), leaf);  // (2.5, 3.5): 4.3 away
}

TEST(Preview, NumbersAndLines) {
  // 1000 × 800 picture: digits of size 2; number 12 at a tee in pixel (500, 400).
  ByteGrid field = grid(1000, 800, 1.0, 1);
  HoleMarks hole;
  hole.number = 12;
  hole.tees = {{500.5, 399.5}};
  hole.path = {{500.5, 399.5}};  // a single point draws no line
  const std::vector<HoleMarks> holes = {hole};
  const RgbImage im = render_preview(field, nullptr, holes, {}, {}, {});
  // m = 500 - 8 = 492, t = 400; box rows 384..397, columns 490..507.
  EXPECT_EQ(pixel(im, 490, 384), (Rgb{0, 0, 0}));
  EXPECT_EQ(pixel(im, 507, 397), (Rgb{0, 0, 0}));
  EXPECT_EQ(pixel(im, 489, 390), (Rgb{70, 110, 60}));
  EXPECT_EQ(pixel(im, 508, 390), (Rgb{70, 110, 60}));
  EXPECT_EQ(pixel(im, 500, 383), (Rgb{70, 110, 60}));
  // Digit 1 (top row 010) at columns 492..497, rows 386..395: its top middle block is white.
  EXPECT_EQ(pixel(im, 494, 386), (Rgb{255, 255, 255}));
  EXPECT_EQ(pixel(im, 492, 386), (Rgb{0, 0, 0}));
  // The tee disc under the box edge: radius 1.3 u = 3.9 pixels around (500.5, 400.5).
  EXPECT_EQ(pixel(im, 500, 402), (Rgb{255, 255, 255}));
  EXPECT_EQ(pixel(im, 502, 403), (Rgb{255, 255, 255}));
  EXPECT_EQ(pixel(im, 503, 403), (Rgb{70, 110, 60}));

  // 2048 × 1500: digits of size 3 (2048 / 700 rounds to 3): box of 4·2·3 + 3 = 27 columns,
  // tee at picture row 1100.
  ByteGrid big = grid(2048, 1500, 1.0, 1);
  const RgbImage bim = render_preview(big, nullptr, holes, {}, {}, {});
  EXPECT_EQ(pixel(bim, 500 - 12 - 3, 1090), (Rgb{0, 0, 0}));
  EXPECT_EQ(pixel(bim, 500 - 12 - 4, 1090), (Rgb{70, 110, 60}));
  EXPECT_EQ(pixel(bim, 500 + 11, 1090), (Rgb{0, 0, 0}));
  EXPECT_EQ(pixel(bim, 500 + 12, 1090), (Rgb{70, 110, 60}));
}

// A small course: surfaces painted from polygons, two holes, trees, a
// boundary with an exclusion, points of interest and an orthophoto strip.
RgbImage fixture_course() {
  ByteGrid g = grid(240, 160, 0.5, 0);  // 120 m × 80 m
  auto paint = [&](Ring ring, std::uint8_t code) { raster::paint_polygon(g, std::vector<Ring>{ring}, {}, code); };
  paint({{5, 5}, {115, 5}, {115, 75}, {5, 75}}, 1);
  paint({{15, 20}, {90, 35}, {95, 50}, {20, 40}}, 2);
  paint({{88, 38}, {100, 36}, {104, 46}, {92, 50}}, 3);
  paint({{10, 22}, {16, 22}, {16, 30}, {10, 30}}, 4);
  paint({{70, 50}, {78, 52}, {75, 58}}, 5);
  paint({{40, 55}, {60, 55}, {62, 68}, {38, 70}}, 6);
  paint({{100, 10}, {112, 10}, {112, 30}, {100, 30}}, 9);
  raster::paint_cart_path(g, std::vector<vask::Point2>{{8, 12}, {60, 14}, {110, 40}}, 1.25);
  raster::paint_fringe(g, std::vector<vask::Point2>{{88, 38}, {100, 36}, {104, 46}, {92, 50}, {88, 38}}, 1.5);

  std::vector<HoleMarks> holes(2);
  holes[0].number = 1;
  holes[0].path = {{13, 26}, {55, 36}, {96, 43}};
  holes[0].tees = {{13, 26}, {18, 24}};
  holes[0].pins = {{96, 43}};
  holes[1].number = 12;
  holes[1].path = {{100, 60}, {60, 62}, {30, 50}};
  holes[1].tees = {{100, 60}};
  holes[1].pins = {{30, 50}};
  std::vector<vask::TreeInstance> trees;
  for (int i = 0; i < 6; ++i) {
    vask::TreeInstance t;
    t.position = {102.0 + 2.0 * (i % 3), 14.0 + 5.0 * (i / 3), 0.0};
    t.crown_radius = 2.0 + 0.5 * i;
    trees.push_back(t);
  }
  Boundary boundary;
  boundary.polygon = {{4, 4}, {116, 4}, {116, 76}, {4, 76}};
  boundary.exclusions = {{{64, 8}, {80, 8}, {80, 16}, {64, 16}}};
  ExtensionPoints points;
  points.green_points = {{92, 42}, {100, 45}};
  points.layups = {{60, 35}};
  points.drop_zones = {{62, 52}};
  return render_preview(g, nullptr, holes, trees, boundary, points);
}

TEST(Preview, FixtureCourseMatchesGolden) {
  const RgbImage image = fixture_course();
  auto png = encode_png(image);
  ASSERT_TRUE(png) << png.error().full_text();
  if (std::getenv("QUORVANE_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden_path, std::ios::binary) << *png;
  }
  // The encoded file reads back as the same picture.
  EXPECT_EQ(decode_png(*png), image);
  std::ifstream in(golden_path, std::ios::binary);
  ASSERT_TRUE(in) << "image de référence absente : " << golden_path;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const RgbImage golden = decode_png(bytes.str());
  ASSERT_EQ(golden.width, image.width);
  ASSERT_EQ(golden.height, image.height);
  EXPECT_TRUE(golden.pixels == image.pixels);
}

}  // namespace
}  // namespace lindoveau::preview
