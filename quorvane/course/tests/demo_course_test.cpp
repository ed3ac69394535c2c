// The demo course as the game ships it: it loads and validates, its greens
// are gentle enough to putt on and its card has a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "ballflight/simulate.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/terrain.hpp"
#include "quorvane/course/summary.hpp"
#include "vask/geom.hpp"
#include "vask/validate.hpp"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

const fs::path demo = fs::path(QUORVANE_SOURCE_DIR) / "assets" / "courses" / "trois-chenes";

// Slope of the ground the ball rolls on, as a percentage.
double slope_percent(const Course& c, double x, double y) {
  const ballflight::Vec3 n = c.normal_at(x, y);
  return 100.0 * std::hypot(n.x, n.y) / n.z;
}

class DemoCourse : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto loaded = course::load_course(demo);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().detailed();
    course_ = new Course(std::move(*loaded));
  }
  static void TearDownTestSuite() {
    delete course_;
    course_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(course_, nullptr); }

  // Slopes of the putting-surface cells of a hole's green.
  static std::vector<double> green_slopes(const vask::Hole& hole) {
    const Course& c = *course_;
    std::vector<double> out;
    for (std::uint64_t r = 0; r < c.height; ++r) {
      for (std::uint64_t col = 0; col < c.width; ++col) {
        const double x = c.west + (static_cast<double>(col) + 0.5) * c.cell_size;
        const double y = c.north - (static_cast<double>(r) + 0.5) * c.cell_size;
        if (c.surface[r * c.width + col] != static_cast<std::uint8_t>(vask::SurfaceCode::Green)) continue;
        if (!vask::geom::polygon_contains(hole.green.polygon, {x, y})) continue;
        out.push_back(slope_percent(c, x, y));
      }
    }
    return out;
  }

  static Course* course_;
};

Course* DemoCourse::course_ = nullptr;

TEST_F(DemoCourse, LoadsAndValidates) {
  const Course& c = *course_;
  EXPECT_EQ(vask::validate_package(c.package, demo), std::vector<std::string>{});
  EXPECT_EQ(vask::validate_extensions(c.package, c.extensions), std::vector<std::string>{});
  ASSERT_EQ(c.package.holes.size(), 3u);
  const std::vector<std::tuple<std::uint32_t, std::uint32_t>> pars = {{1, 3}, {2, 4}, {3, 3}};
  for (std::size_t i = 0; i < pars.size(); ++i) {
    EXPECT_EQ(c.package.holes[i].number, std::get<0>(pars[i]));
    EXPECT_EQ(c.package.holes[i].par, std::get<1>(pars[i]));
  }
}

// Real greens tilt 1 to 3 %: steeper and a ball will not stop near the hole
// at the game's green speed, flatter and there is no break to read.
TEST_F(DemoCourse, GreensSlopeOneToThreePercent) {
  for (const vask::Hole& hole : course_->package.holes) {
    SCOPED_TRACE("trou " + std::to_string(hole.number));
    const std::vector<double> slopes = green_slopes(hole);
    ASSERT_GT(slopes.size(), 300u);  // a green of 12 m radius on 1 m cells
    const auto in_range = std::count_if(slopes.begin(), slopes.end(), [](double s) { return s >= 1.0 && s <= 3.0; });
    const auto gentle = std::count_if(slopes.begin(), slopes.end(), [](double s) { return s < 2.0; });
    EXPECT_LE(*std::max_element(slopes.begin(), slopes.end()), 3.0);
    EXPECT_GE(static_cast<double>(in_range), 0.8 * static_cast<double>(slopes.size()));
    // Room for pins: a good part of the green is below 2 %.
    EXPECT_GE(static_cast<double>(gentle), 0.4 * static_cast<double>(slopes.size()));
  }
}

TEST_F(DemoCourse, PinsSitOnGentleAreas) {
  const Course& c = *course_;
  for (const vask::Hole& hole : c.package.holes) {
    ASSERT_FALSE(hole.pins.empty());
    for (const vask::Pin& pin : hole.pins) {
      SCOPED_TRACE("trou " + std::to_string(hole.number) + ", drapeau " + std::to_string(static_cast<int>(pin.day)));
      EXPECT_EQ(c.surface_code_at(pin.position.x, pin.position.y),
                static_cast<std::uint8_t>(vask::SurfaceCode::Green));
      // The ground within a putter's length of the hole.
      double sum = 0.0;
      double steepest = 0.0;
      int n = 0;
      for (double dx = -1.0; dx <= 1.0; dx += 0.5) {
        for (double dy = -1.0; dy <= 1.0; dy += 0.5) {
          if (dx * dx + dy * dy > 1.0) continue;
          const double s = slope_percent(c, pin.position.x + dx, pin.position.y + dy);
          sum += s;
          steepest = std::max(steepest, s);
          ++n;
        }
      }
      EXPECT_LT(sum / n, 2.0);
      EXPECT_LT(steepest, 2.5);
    }
  }
}

// Chips from 4 m off the green, from every side of it, land on the green
// and stay there: a chip up the slope runs on instead of rolling back down
// to the player's feet, a chip down it does not run off the green.
TEST_F(DemoCourse, ChipsFromEverySideHoldTheGreens) {
  const Course& c = *course_;
  const CourseTerrain terrain(c);
  const ballflight::Environment air = ballflight::make_environment(106.0, 15.0, 0.5);
  const struct {
    double speed, vla, spin;
  } chips[] = {{10.0, 30.0, 3500.0}, {12.0, 28.0, 4000.0}, {14.0, 26.0, 4500.0}};
  for (const vask::Hole& hole : c.package.holes) {
    const vask::Point3& centre = hole.green.centroid;
    for (int side = 0; side < 8; ++side) {
      const double a = side * std::numbers::pi / 4.0;
      const double sx = centre.x + 16.0 * std::cos(a);
      const double sy = centre.y + 16.0 * std::sin(a);
      for (const auto& chip : chips) {
        SCOPED_TRACE("trou " + std::to_string(hole.number) + ", côté " + std::to_string(side) + ", " +
                     std::to_string(chip.speed) + " m/s");
        const ballflight::Vec3 start{sx, sy, c.height_at(sx, sy)};
        const auto result =
            ballflight::simulate_shot(start, {centre.x - sx, centre.y - sy, 0.0}, {chip.speed, chip.vla, 0.0, chip.spin, 0.0},
                                      air, terrain, std::nullopt, ballflight::SimOptions{});
        ASSERT_EQ(result.end, ballflight::SimEnd::Rest);
        ASSERT_TRUE(result.first_landing.has_value());
        ASSERT_EQ(c.lie_at(result.first_landing->x, result.first_landing->y), Lie::Green);
        const double landed = std::hypot(result.first_landing->x - sx, result.first_landing->y - sy);
        const auto& rest = result.final_position;
        EXPECT_GE(std::hypot(rest.x - sx, rest.y - sy), landed - 0.5);
        EXPECT_EQ(c.lie_at(rest.x, rest.y), Lie::Green);
      }
    }
  }
}

// The picture on the course's card: the whole grid, drawn (grass, greens,
// water, sand, marks), not one flat colour.
TEST(DemoCoursePreview, ExistsAndShowsTheCourse) {
  const auto picture = course::read_preview(demo, 480);
  ASSERT_TRUE(picture.has_value()) << (demo / "preview.png").string();
  EXPECT_EQ(picture->width, 320u);
  EXPECT_EQ(picture->height, 240u);
  std::map<std::uint32_t, std::uint64_t> colours;
  for (std::size_t i = 0; i + 3 < picture->pixels.size(); i += 4) {
    ++colours[(std::uint32_t{picture->pixels[i]} << 16) | (std::uint32_t{picture->pixels[i + 1]} << 8) |
              picture->pixels[i + 2]];
  }
  std::uint64_t most = 0;
  for (const auto& [colour, count] : colours) most = std::max(most, count);
  EXPECT_GE(colours.size(), 8u);
  EXPECT_LT(static_cast<double>(most), 0.9 * picture->width * picture->height);
  EXPECT_TRUE(colours.contains((230u << 16) | (30u << 8) | 30u));  // the pins
}

}  // namespace
}  // namespace quorvane
