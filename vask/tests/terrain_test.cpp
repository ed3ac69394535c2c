/*
 * Checks the arithmetic between map positions, grid cells, 16-bit height samples and heights, then
 * the text lookups for conditions and enums and the default surface table. Most values sit on a
 * boundary, where rounding or clamping decides the result.
 */
#include "vask/terrain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vask/conditions.hpp"
#include "vask/defaults.hpp"

namespace vask {
namespace {

// Spans x from 100 to 120 and y from 490 to 500. Rows count downwards from max_y.
Terrain grid() {
  Terrain t;
  t.width = 10;
  t.height = 5;
  t.cell_size = 2.0;
  t.min_x = 100.0;
  t.max_y = 500.0;
  t.min_z = 10.0;
  t.max_z = 20.0;
  return t;
}

TEST(Terrain, RectangleAndCells) {
  const Terrain t = grid();
  const TerrainRect r = terrain_rect(t);
  EXPECT_EQ(r.min_x, 100.0);
  EXPECT_EQ(r.max_x, 120.0);
  EXPECT_EQ(r.min_y, 490.0);
  EXPECT_EQ(r.max_y, 500.0);
  auto c = cell_at(t, 101, 499);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->column, 0u);
  EXPECT_EQ(c->row, 0u);
  // Column (104 - 100) / 2 = 2 and row (500 - 496) / 2 = 2.
  c = cell_at(t, 104, 496);  // a cell corner belongs to the higher indexes
  ASSERT_TRUE(c);
  EXPECT_EQ(c->column, 2u);
  EXPECT_EQ(c->row, 2u);
  // The plain division gives column 10 and row 5, one past the end, so both have to be clamped.
  c = cell_at(t, 120, 490);  // outer edges belong to the outermost cells
  ASSERT_TRUE(c);
  EXPECT_EQ(c->column, 9u);
  EXPECT_EQ(c->row, 4u);
  EXPECT_FALSE(cell_at(t, 120.5, 495));
}

TEST(Terrain, SamplesAndHeights) {
  Terrain t = grid();
  EXPECT_EQ(height_from_sample(t, 0), 10.0);
  EXPECT_EQ(height_from_sample(t, 65535), 20.0);
  // 32768 / 65535 is about 0.500008 of the range of 10.
  EXPECT_NEAR(height_from_sample(t, 32768), 10.0 + 0.500008 * 10.0, 1e-5);
  EXPECT_EQ(height_sample(t, 10.0), 0);
  // Heights outside the range clamp to the first or last sample instead of wrapping.
  EXPECT_EQ(height_sample(t, -50.0), 0);
  EXPECT_EQ(height_sample(t, 20.0), 65535);
  EXPECT_EQ(height_sample(t, 1e9), 65535);
  EXPECT_EQ(height_sample(t, 15.0), 32768);  // 32767.5 rounds up
  // Converting NaN to an integer is undefined in C++, so it needs a result of its own.
  EXPECT_EQ(height_sample(t, std::numeric_limits<double>::quiet_NaN()), 0);
  // With a flat range there is nothing to divide by: a height above min_z gives the top sample,
  // and min_z itself gives 0.
  t.max_z = t.min_z;
  EXPECT_EQ(height_from_sample(t, 40000), 10.0);
  EXPECT_EQ(height_sample(t, 10.0 + 1e-6), 65535);
  EXPECT_EQ(height_sample(t, 10.0), 0);
}

TEST(Conditions, TextsAndLevels) {
  EXPECT_EQ(firmness_level("soft"), 0);
  EXPECT_EQ(firmness_level("links"), 4);
  EXPECT_EQ(firmness_level("very_firm"), 3);
  EXPECT_EQ(firmness_level("Firm"), 1);  // case matters: unknown gives medium
  EXPECT_EQ(firmness_level(""), 1);
  EXPECT_EQ(pin_day_from_text("friday"), PinDay::Friday);
  EXPECT_FALSE(pin_day_from_text("Friday"));
  EXPECT_EQ(pin_day_label(PinDay::Sunday), "Sunday");
  EXPECT_EQ(provenance_from_text("default"), Provenance::Default);
  EXPECT_FALSE(provenance_from_text("OSM"));
  EXPECT_EQ(surface_code_name(SurfaceCode::DrivingRange), "driving_range");
  // The codes run from 0 to 11, so 12 is the first without a name.
  EXPECT_FALSE(surface_code_name(static_cast<SurfaceCode>(12)));
}

TEST(Defaults, StandardTable) {
  const auto surfaces = default_surfaces();
  ASSERT_EQ(surfaces.size(), 12u);
  // The id of a surface is also its index in the table and in the list of names.
  for (std::size_t i = 0; i < surfaces.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(surfaces[i].id), i);
    EXPECT_EQ(surfaces[i].name, surface_code_names[i]);
    EXPECT_FALSE(surfaces[i].physics.calibrated);
  }
  EXPECT_EQ(surfaces[1].physics, fallback_surface_physics);
  EXPECT_EQ(surfaces[3].physics, (SurfacePhysics{0.3, 0.35, 0.065, 0.9, false}));
  // Several surfaces share one set of physics values; these pairs have to stay equal.
  EXPECT_EQ(surfaces[0].physics, surfaces[9].physics);
  EXPECT_EQ(surfaces[2].physics, surfaces[11].physics);
  const Conditions c = default_conditions();
  EXPECT_EQ(c, (Conditions{10.0, "medium", "medium", 0.0, 0.0, 0.0}));
}

}  // namespace
}  // namespace vask
