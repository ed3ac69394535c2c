#include "lindoveau/raster.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace lindoveau::raster {
namespace {

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr double nan_d = std::numeric_limits<double>::quiet_NaN();

ByteGrid byte_grid(std::uint64_t w, std::uint64_t h, double cell = 1.0, std::uint8_t fill = 0) {
  return ByteGrid{std::vector<std::uint8_t>(w * h, fill), GridSpec{w, h, cell, 0.0, static_cast<double>(h) * cell}};
}

FloatGrid float_grid(std::uint64_t w, std::uint64_t h, std::vector<float> values) {
  return FloatGrid{std::move(values), GridSpec{w, h, 1.0, 0.0, static_cast<double>(h)}};
}

// Rows of the grid as text, one digit per cell.
std::string picture(const ByteGrid& g) {
  std::string out;
  for (std::uint64_t r = 0; r < g.spec.height; ++r) {
    for (std::uint64_t c = 0; c < g.spec.width; ++c) out += static_cast<char>('0' + g.values[r * g.spec.width + c]);
    out += '\n';
  }
  return out;
}

Ring rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

TEST(RasterFill, CellsWhoseCentreIsInside) {
  // 6 × 4 grid of 1 m cells, y from 0 (south) to 4 (north).
  auto g = byte_grid(6, 4);
  const std::vector<Ring> square = {rect(0, 0, 2, 2)};
  paint_polygon(g, square, {}, 1);
  EXPECT_EQ(picture(g), "000000\n000000\n110000\n110000\n");

  // Edges exactly through cell centres: the columns at both ends are covered;
  // of the rows, only the southern one (a crossing needs one end strictly above).
  auto e = byte_grid(6, 4);
  paint_polygon(e, std::vector<Ring>{rect(0.5, 0.5, 2.5, 2.5)}, {}, 1);
  EXPECT_EQ(picture(e), "000000\n000000\n111000\n111000\n");

  // A hole, and an island inside the hole, by the even-odd rule.
  auto h = byte_grid(7, 7);
  const std::vector<Ring> outer = {rect(0, 0, 7, 7)};
  const std::vector<Ring> inner = {rect(1, 1, 6, 6), rect(3, 3, 4, 4)};
  paint_polygon(h, outer, inner, 2);
  EXPECT_EQ(picture(h), "2222222\n2000002\n2000002\n2002002\n2000002\n2000002\n2222222\n");
}

TEST(RasterFill, VerticesAndDegenerateRings) {
  // A diamond whose side vertices lie on a scan line: one crossing pair per row.
  auto g = byte_grid(5, 5);
  const std::vector<Ring> diamond = {{{2.5, 0.0}, {5.0, 2.5}, {2.5, 5.0}, {0.0, 2.5}}};
  paint_polygon(g, diamond, {}, 1);
  EXPECT_EQ(picture(g), "00100\n01110\n11111\n01110\n00100\n");

  // A V shape: the middle vertex at a scan line with both edges going up.
  auto v = byte_grid(5, 3);
  const std::vector<Ring> vee = {{{0.0, 3.0}, {2.5, 1.5}, {5.0, 3.0}}};
  paint_polygon(v, vee, {}, 1);
  EXPECT_EQ(picture(v), "01110\n00100\n00000\n");

  auto d = byte_grid(3, 3);
  paint_polygon(d, std::vector<Ring>{{{0, 0}, {3, 3}}}, {}, 1);
  paint_polygon(d, {}, {}, 1);
  paint_polygon(d, std::vector<Ring>{rect(10, 0, 12, 3)}, {}, 1);   // east of the grid
  paint_polygon(d, std::vector<Ring>{rect(0, -5, 3, -1)}, {}, 1);   // south of the grid
  EXPECT_EQ(picture(d), "000\n000\n000\n");
  paint_polygon(d, std::vector<Ring>{rect(-5, -5, 8, 8)}, {}, 4);
  EXPECT_EQ(picture(d), "444\n444\n444\n");
}

TEST(RasterFill, PaintOverwritesRasterizeOrs) {
  auto g = byte_grid(2, 1, 1.0, 1);
  const std::vector<Ring> all = {rect(0, 0, 2, 1)};
  rasterize_polygon(g, all, {}, 2);
  EXPECT_EQ(picture(g), "33\n");
  paint_polygon(g, all, {}, 2);
  EXPECT_EQ(picture(g), "22\n");
}

TEST(RasterLines, StrokesAndTheirRules) {
  // A horizontal line along y = 2.5 with half-width 1: rows whose centre is within 1 m.
  auto g = byte_grid(5, 5);
  const std::vector<Point2> line = {{0.5, 2.5}, {3.5, 2.5}};
  paint_line(g, line, 1.0, 6);
  EXPECT_EQ(picture(g), "00000\n66660\n66666\n66660\n00000\n");
  paint_line(g, std::vector<Point2>{{0.5, 0.5}}, 5.0, 1);  // one point draws nothing
  EXPECT_EQ(picture(g), "00000\n66660\n66666\n66660\n00000\n");

  // Cart paths keep greens, bunkers and water; fringe only on 0, 1, 2, 9.
  ByteGrid row{{3, 1, 5, 6, 2, 9, 4, 11, 0, 7}, GridSpec{10, 1, 1.0, 0.0, 1.0}};
  ByteGrid fringe = row;
  const std::vector<Point2> across = {{0.0, 0.5}, {10.0, 0.5}};
  paint_cart_path(row, across, 0.5);
  EXPECT_EQ(picture(row), "3756777777\n");
  paint_fringe(fringe, across, 0.5);
  EXPECT_EQ(picture(fringe), "3856884;87\n");
}

TEST(RasterSurfaces, PaintingOrderFringeAndWaterways) {
  features::Features f;
  auto area = [](Ring r) {
    features::AreaFeature a;
    a.outer = {std::move(r)};
    return a;
  };
  // 20 × 10 grid of 0.5 m cells from (0, 0) to (10, 5).
  const GridSpec spec{20, 10, 0.5, 0.0, 5.0};
  f.fairways.push_back(area(rect(0, 0, 5, 5)));
  f.greens.push_back(area(rect(5, 1, 8, 4)));
  f.bunkers.push_back(area(rect(8, 1, 10, 4)));
  features::LineFeature stream;
  stream.points = {{0.0, 0.25}, {10.0, 0.25}};
  stream.tags = {{"width", "1"}};
  f.waterways.push_back(stream);
  const std::vector<Ring> outline = {rect(0, 0, 10, 5)};
  const ByteGrid g = rasterize_surfaces(f, outline, {}, spec);
  // Row 2 (y = 3.75): fairway, 1.5 m fringe (3 cells) beside the green, green, bunker.
  const std::string row2(reinterpret_cast<const char*>(g.values.data() + 2 * 20), 20);
  auto digits = [](std::string s) {
    for (char& c : s) c = static_cast<char>('0' + c);
    return s;
  };
  EXPECT_EQ(digits(row2), "22222228883333335555");
  // Row 0 (y = 4.75): the fringe band north of the green (within 1.5 m of its outline).
  const std::string row0(reinterpret_cast<const char*>(g.values.data()), 20);
  EXPECT_EQ(digits(row0), "22222228888888888881");
  // Width 1: half-width 0.8 m around y = 0.25: rows 9 (0.25) and 8 (0.75) are water.
  const std::string row9(reinterpret_cast<const char*>(g.values.data() + 9 * 20), 20);
  const std::string row7(reinterpret_cast<const char*>(g.values.data() + 7 * 20), 20);
  EXPECT_EQ(digits(row9), std::string(20, '6'));
  EXPECT_NE(digits(row7).substr(0, 10), std::string(10, '6'));
}

TEST(RasterSurfaces, MarkedGreensAndTeesPaintLikeMappedOnes) {
  auto area = [](Ring r) {
    features::AreaFeature a;
    a.outer = {std::move(r)};
    return a;
  };
  const GridSpec spec{20, 10, 0.5, 0.0, 5.0};
  const std::vector<Ring> outline = {rect(0, 0, 10, 5)};
  features::Features plain;
  plain.fairways.push_back(area(rect(0, 0, 5, 5)));
  plain.bunkers.push_back(area(rect(8, 1, 10, 4)));
  features::Features mapped = plain;
  mapped.greens.push_back(area(rect(5, 1, 8, 4)));
  mapped.tees = {area(rect(0, 0, 1, 1)), area(rect(9, 2, 10, 3))};  // the second under the bunker
  const PlayMarks marks{{rect(5, 1, 8, 4)}, {rect(0, 0, 1, 1), rect(9, 2, 10, 3)}};
  const ByteGrid expected = rasterize_surfaces(mapped, outline, {}, spec);
  EXPECT_EQ(rasterize_surfaces(plain, outline, {}, spec, marks).values, expected.values);
  EXPECT_EQ(expected.values[9 * 20 + 0], 4u);
  EXPECT_EQ(expected.values[2 * 20 + 7], 8u);
}

TEST(RasterBounds, NaNNeverWins) {
  EXPECT_EQ(rings_bounds({}), std::nullopt);
  const std::vector<Ring> rings = {{}, {{nan_d, 1.0}, {2.0, nan_d}, {-1.0, 5.0}}};
  EXPECT_EQ(rings_bounds(rings), (Bounds{-1.0, 1.0, 2.0, 5.0}));
  EXPECT_EQ(points_bounds(Bounds{0, 0, 0, 0}, std::vector<Point2>{{3, -2}}), (Bounds{0, -2, 3, 0}));
}

TEST(RasterSample, BilinearSkipsMissingCorners) {
  const std::vector<float> v = {1, 2, 3, 4};  // 2 × 2
  EXPECT_FLOAT_EQ(sample_bilinear(v, 2, 2, 0.5, 0.5), 2.5f);
  EXPECT_FLOAT_EQ(sample_bilinear(v, 2, 2, -3.0, 0.0), 1.0f);
  EXPECT_FLOAT_EQ(sample_bilinear(v, 2, 2, 1.0, 1.0), 4.0f);  // last column and row
  EXPECT_FLOAT_EQ(sample_bilinear(v, 2, 2, 7.0, -1.0), 2.0f);
  // A NaN centre cell among valid cells.
  std::vector<float> hole(9, 10.0f);
  hole[4] = nan_f;
  hole[5] = 20.0f;
  EXPECT_TRUE(std::isnan(sample_bilinear(hole, 3, 3, 1.0, 1.0)));
  // A quarter cell east: corners (1,1) NaN weight .75·1, (2,1) = 20 weight .25.
  EXPECT_FLOAT_EQ(sample_bilinear(hole, 3, 3, 1.25, 1.0), 20.0f);
  EXPECT_FLOAT_EQ(sample_bilinear(hole, 3, 3, 1.25, 0.5), (0.375f * 10 + 0.125f * 10 + 0.125f * 20) / 0.625f);
  EXPECT_TRUE(std::isnan(sample_bilinear(std::vector<float>{nan_f}, 1, 1, 0, 0)));
}

TEST(RasterFillNodata, PassesAndCounts) {
  auto line = float_grid(3, 1, {1, nan_f, 3});
  EXPECT_EQ(fill_nodata(line), 1u);
  EXPECT_EQ(line.values, (std::vector<float>{1, 2, 3}));

  auto none = float_grid(2, 1, {nan_f, nan_f});
  EXPECT_EQ(fill_nodata(none), 2u);
  EXPECT_TRUE(std::isnan(none.values[0]) && std::isnan(none.values[1]));

  auto full = float_grid(2, 1, {1, 2});
  EXPECT_EQ(fill_nodata(full), 0u);

  // Two cells from the nearest value: filled in the second pass from the first pass's value.
  auto far = float_grid(4, 1, {8, nan_f, nan_f, std::numeric_limits<float>::infinity()});
  EXPECT_EQ(fill_nodata(far), 3u);
  EXPECT_EQ(far.values, (std::vector<float>{8, 8, 8, 8}));

  // A larger grid with a single value: nothing non-finite survives.
  std::vector<float> big(40 * 30, nan_f);
  big[17] = 5.0f;
  auto wide = float_grid(40, 30, big);
  EXPECT_EQ(fill_nodata(wide), 40u * 30u - 1u);
  for (float x : wide.values) EXPECT_EQ(x, 5.0f);

  // A gap reaching 1500 cells from the nearest height is filled to its end.
  std::vector<float> band(1600 * 2, nan_f);
  for (std::size_t c = 0; c < 100; ++c) band[c] = band[1600 + c] = 7.0f;
  auto gap = float_grid(1600, 2, band);
  EXPECT_EQ(fill_nodata(gap), 1500u * 2u);
  EXPECT_TRUE(std::all_of(gap.values.begin(), gap.values.end(), [](float x) { return x == 7.0f; }));
}

TEST(RasterSmooth, MaskedGaussian) {
  const auto k = gaussian_kernel(1.0, 3);
  ASSERT_EQ(k.size(), 7u);
  EXPECT_EQ(k[3], 1.0f);
  EXPECT_FLOAT_EQ(k[4], static_cast<float>(std::exp(-0.5)));

  auto g = float_grid(3, 1, {0, 10, 0});
  gaussian_smooth(g, 0.25, std::vector<bool>(3, true));  // sigma below 0.3 cells
  EXPECT_EQ(g.values, (std::vector<float>{0, 10, 0}));

  auto flat = float_grid(5, 4, std::vector<float>(20, 7.0f));
  std::vector<bool> mask(20, false);
  for (int i : {1, 2, 6, 7, 12, 19}) mask[i] = true;
  gaussian_smooth(flat, 2.0, mask);
  for (float x : flat.values) EXPECT_FLOAT_EQ(x, 7.0f);

  // Masked cells draw only from masked cells.
  auto step = float_grid(4, 1, {100, 100, 1, 2});
  gaussian_smooth(step, 1.0, std::vector<bool>{false, false, true, true});
  EXPECT_EQ(step.values[0], 100.0f);
  EXPECT_GT(step.values[2], 1.0f);
  EXPECT_LT(step.values[3], 2.0f);
  EXPECT_LT(step.values[2], 2.0f);
}

TEST(RasterLookup, CellsAndDistances) {
  auto g = byte_grid(3, 2, 2.0);  // x 0..6, y 0..4
  g.values = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(grid_byte_at(g, {0.0, 4.0}), 1);
  EXPECT_EQ(grid_byte_at(g, {5.9, 0.1}), 6);
  EXPECT_EQ(grid_byte_at(g, {6.0, 1.0}), std::nullopt);  // east edge
  EXPECT_EQ(grid_byte_at(g, {-0.1, 1.0}), std::nullopt);
  EXPECT_EQ(grid_byte_at(g, {1.0, nan_d}), std::nullopt);

  const Point2 o{0, 0};
  EXPECT_EQ(cmp_distance_to_point(o, {1, 0}, {0, 2}), std::weak_ordering::less);
  EXPECT_EQ(cmp_distance_to_point(o, {0, -1}, {1, 0}), std::weak_ordering::equivalent);
  EXPECT_EQ(cmp_distance_to_point(o, {nan_d, 0}, {1e300, 0}), std::weak_ordering::greater);
  EXPECT_EQ(cmp_distance_to_point(o, {nan_d, 0}, {0, nan_d}), std::weak_ordering::equivalent);
}

}  // namespace
}  // namespace lindoveau::raster
