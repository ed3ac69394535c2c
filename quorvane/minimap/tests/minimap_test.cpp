/*
 * Checks the minimap's data side without a window: the mapping between course metres and picture
 * pixels, the picture and overlay caches, the French text lines, and what a click is turned into.
 * The tests build their own fixture and then alter it, so they don't depend on each other's order.
 * Expected values are worked out by hand from one straight hole running 300 m north, with the ball
 * halfway, which keeps distances equal to differences in north. The cache tests rely on the
 * boolean that the refresh functions return to tell a rebuild from a hit.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/minimap/minimap.hpp"
#include "quorvane/rules/tests/round_test_util.hpp"

namespace quorvane::minimap {
namespace {

using testing::flat_course;
using testing::make_round;
using testing::paint;
using testing::straight_hole;

// The ball at north 150 and the aim at north 250 give 100 m to the target and 150 m to the pin.
// The green is a 20 m square around the pin, while the painted surface is a disc of radius 10, so
// the polygon and the surface grid are separate inputs.
struct Fixture {
  Course course = flat_course(200, 500, 1.0, -100.0, 450.0, 1);  // rough; y in [-50, 450]
  RoundRes round = make_round({straight_hole(1, 4, 300.0)}, GameSetup{});
  Aim aim;
  Settings settings;
  Fixture() {
    paint(course, 3, [](double x, double y) { return std::hypot(x, y - 300.0) < 10.0; });
    round.holes[0].green = {{-10, 290}, {10, 290}, {10, 310}, {-10, 310}};
    round.players[0].ball = {0.0, 150.0, 0.0};
    aim.target = {0.0, 250.0, 0.0};
  }
};

TEST(Minimap, ViewTurnsTheHoleUpwardAndRoundTrips) {
  Fixture f;
  const MapView v = hole_view(f.course, f.round);
  EXPECT_NEAR(v.cos_t, 1.0, 1e-12);
  // Across, the 20 m green plus two 45 m margins needs 110 m over 230 columns, about 0.48. Along,
  // tee to back of green is 310 m plus 90 m, 400 m over 330 rows, about 1.21. The larger wins, so
  // that both directions fit.
  EXPECT_NEAR(v.scale, std::max(110.0 / 230.0, 400.0 / 330.0), 1e-9);
  const auto tee = to_pixel(v, 0.0, 0.0);
  const auto pin = to_pixel(v, 0.0, 300.0);
  EXPECT_GT(tee[1], pin[1]);  // tee below the pin
  EXPECT_NEAR(tee[0], 115.0, 1e-9);
  const auto back = to_course(v, 37.0, 201.0);
  const auto again = to_pixel(v, back[0], back[1]);
  EXPECT_NEAR(again[0], 37.0, 1e-9);
  EXPECT_NEAR(again[1], 201.0, 1e-9);

  // A hole going east turns the same way: the pin straight above the tee.
  f.round.holes[0].pin = {300.0, 0.0, 0.0};
  const MapView e = hole_view(f.course, f.round);
  const auto t2 = to_pixel(e, 0.0, 0.0);
  const auto p2 = to_pixel(e, 300.0, 0.0);
  EXPECT_NEAR(t2[0], p2[0], 1e-9);
  EXPECT_GT(t2[1], p2[1]);
}

TEST(Minimap, ShortHoleKeepsMinimumScale) {
  Fixture f;
  // From tee to pin, 10 m plus two 45 m margins over 330 rows would be about 0.30 m per pixel, so
  // the floor of 0.4 decides.
  f.round.holes[0] = straight_hole(1, 3, 10.0);
  EXPECT_EQ(hole_view(f.course, f.round).scale, 0.4);
}

TEST(Minimap, PictureColoursAndCache) {
  Fixture f;
  MinimapCache cache;
  EXPECT_TRUE(refresh_cache(cache, f.course, f.round));
  ASSERT_EQ(cache.rgba.size(), 230u * 330u * 4u);
  EXPECT_FALSE(refresh_cache(cache, f.course, f.round));
  auto pixel = [&](double x, double y) {
    const auto p = to_pixel(*cache.view, x, y);
    // Truncates to the whole pixel containing the point; rows are stored one after another, 230
    // pixels of four bytes each.
    const std::size_t i = (static_cast<std::size_t>(p[1]) * 230 + static_cast<std::size_t>(p[0])) * 4;
    return Rgba8{cache.rgba[i], cache.rgba[i + 1], cache.rgba[i + 2], cache.rgba[i + 3]};
  };
  EXPECT_EQ(pixel(0.0, 300.0), surface_colour(3));
  EXPECT_EQ(pixel(0.0, 100.0), surface_colour(1));
  // The grid ends at x = -100, yet at 1.21 m per pixel this point still falls in the picture, near
  // column 16 (115 - 120 / 1.21).
  EXPECT_EQ(pixel(-120.0, 100.0), outside_grid_colour);
  // A code without a colour of its own is drawn like code 1.
  EXPECT_EQ(surface_colour(42), surface_colour(1));
  // A pin moved in either direction rebuilds the picture.
  f.round.holes[0].pin[0] = 2.0;
  EXPECT_TRUE(refresh_cache(cache, f.course, f.round));
  f.round.holes[0].pin[1] -= 3.0;
  EXPECT_TRUE(refresh_cache(cache, f.course, f.round));
  EXPECT_FALSE(refresh_cache(cache, f.course, f.round));
}

TEST(Minimap, InfoLinesGreenLayupsAndHazards) {
  Fixture f;
  f.settings.metric = true;
  vask::Hole h;
  h.number = 1;
  f.course.package.holes = {h};
  vask::HoleExtensions ext;
  // From the ball at 150 the lay-ups lie at 50 m, 2 m behind and 105 m. The one behind is left
  // out, and the one 5 m beyond the aim point is kept.
  ext.layups = {{0.0, 200.0, 0.0}, {0.0, 148.0, 0.0}, {0.0, 255.0, 0.0}};
  f.course.extensions.holes = {ext};
  auto hazard = [](vask::HazardKind kind, double y0) {
    vask::Hazard hz;
    hz.kind = kind;
    hz.polygon = {{-5, y0}, {5, y0}, {5, y0 + 10}, {-5, y0 + 10}};
    return hz;
  };
  using K = vask::HazardKind;
  // Deliberately unsorted. Measured from the ball, the near edges are at 90, 20, 1, 50, 70 and 30
  // m. The bunker at 1 m is left out, the rest are ordered by distance, and the limit of three
  // keeps 20, 30 and 50.
  f.course.package.hazards = {hazard(K::Bunker, 240), hazard(K::PenaltyRed, 170), hazard(K::Bunker, 151),
                              hazard(K::PenaltyYellow, 200), hazard(K::Bunker, 220), hazard(K::Bunker, 180)};
  const auto lines = info_lines(f.course, f.round, f.aim, f.settings);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "Cible 100 m  ·  drapeau 150 m");
  // The green polygon spans north 290 to 310, which is 140 to 160 m from the ball.
  EXPECT_EQ(lines[1], "Green : avant 140 m · fond 160 m");
  EXPECT_EQ(lines[2], "Lay-up : 50 m · 105 m");
  EXPECT_EQ(lines[3], "Eau : 20 m · passer 30 m");
  EXPECT_EQ(lines[4], "Bunker : 30 m · passer 40 m");
  EXPECT_EQ(lines[5], "Eau : 50 m · passer 60 m");
  EXPECT_EQ(lines[6], "clic : viser · Maj+clic : drop (+1)");

  // Past the pin the line misses nothing of the green: no green or lay-up line.
  f.round.players[0].ball = {0.0, 305.0, 0.0};
  f.aim.target = {0.0, 320.0, 0.0};
  const auto near = info_lines(f.course, f.round, f.aim, f.settings);
  ASSERT_EQ(near.size(), 2u);
  Settings yards;
  yards.metric = false;
  f.round.players[0].ball = {0.0, 150.0, 0.0};
  f.aim.target = {0.0, 300.0, 0.0};
  f.course.package.hazards.clear();
  // Target and pin are both 150 m away, and 150 x 1.0936 is 164.04, shown as 164.
  EXPECT_EQ(info_lines(f.course, f.round, f.aim, yards)[0], "Cible 164 yd  ·  drapeau 164 yd");
}

// The overlay and its lines are worked out again only when what they show
// moves (ball, aim, pin in any direction, another ball, the unit), and then
// match a fresh computation.
TEST(Minimap, OverlayCacheFollowsItsInputsOnly) {
  Fixture f;
  MinimapCache cache;
  EXPECT_FALSE(refresh_overlay(cache, f.course, f.round, f.aim, f.settings));  // no picture yet
  // The overlay is drawn in the cached view, so the picture has to be refreshed before the first
  // overlay.
  refresh_cache(cache, f.course, f.round);
  ASSERT_TRUE(refresh_overlay(cache, f.course, f.round, f.aim, f.settings));
  EXPECT_FALSE(refresh_overlay(cache, f.course, f.round, f.aim, f.settings));

  // Compares the cache with a fresh computation whether or not it was rebuilt, so a key lacking
  // one of these inputs would show up as stale shapes or lines. The picture isn't refreshed here,
  // so the view stays the first one even after the pin moves.
  const auto changed = [&](auto&& change) {
    change();
    const bool again = refresh_overlay(cache, f.course, f.round, f.aim, f.settings);
    EXPECT_EQ(cache.shapes, overlay(f.course, f.round, f.aim, *cache.view));
    EXPECT_EQ(cache.lines, info_lines(f.course, f.round, f.aim, f.settings));
    return again;
  };
  EXPECT_TRUE(changed([&] { f.aim.target[1] = 260.0; }));
  EXPECT_TRUE(changed([&] { f.round.players[0].ball[0] = 3.0; }));
  EXPECT_TRUE(changed([&] { f.round.holes[0].pin[1] = 305.0; }));  // the pin moves north only
  EXPECT_TRUE(changed([&] { f.settings.metric = !f.settings.metric; }));
  EXPECT_FALSE(changed([] {}));
}

TEST(Minimap, OverlayOrder) {
  Fixture f;
  GameSetup two;
  two.players = {testing::player("A"), testing::player("B")};
  // The new round replaces the fixture's ball position and green; the fixture's course and aim
  // remain in use.
  f.round = make_round({straight_hole(1, 4, 300.0)}, two);
  const MapView v = hole_view(f.course, f.round);
  const auto shapes = overlay(f.course, f.round, f.aim, v);
  ASSERT_EQ(shapes.size(), 8u);
  // Shapes are drawn in list order, later ones on top, so the colours are checked by position.
  EXPECT_EQ(shapes[0].colour, (Rgba8{90, 200, 255, 255}));
  EXPECT_EQ(shapes[3].colour, (Rgba8{230, 40, 40, 255}));
  EXPECT_EQ(shapes[5].colour, (Rgba8{255, 210, 90, 255}));
  EXPECT_EQ(shapes[7].kind, ShapeKind::Ring);
  f.round.players[1].holed = true;
  // A player who has holed out has no ball to show, which removes one shape.
  EXPECT_EQ(overlay(f.course, f.round, f.aim, v).size(), 7u);
}

TEST(Minimap, ClicksAndDrops) {
  Fixture f;
  // Code 6 refuses a drop and code 5 gives a bunker lie. Both patches lie behind the tee (y < 0),
  // on opposite sides.
  paint(f.course, 6, [](double x, double y) { return x > 50.0 && y < 0.0; });
  paint(f.course, 5, [](double x, double y) { return x < -50.0 && y < 0.0; });
  EXPECT_TRUE(std::holds_alternative<AimAt>(click_result(f.course, 0.0, 100.0, false)));
  const auto water = click_result(f.course, 60.0, -10.0, true);
  ASSERT_TRUE(std::holds_alternative<Refused>(water));
  EXPECT_EQ(std::get<Refused>(water).toast, "Drop impossible à cet endroit");
  // North 900 is beyond the grid, which ends at 450, and a drop there is refused too.
  EXPECT_TRUE(std::holds_alternative<Refused>(click_result(f.course, 0.0, 900.0, true)));
  const auto bunker = click_result(f.course, -60.0, -10.0, true);
  ASSERT_TRUE(std::holds_alternative<action::Drop>(bunker));
  EXPECT_EQ(std::get<action::Drop>(bunker).lie, ballflight::Lie::Bunker);
  EXPECT_EQ(std::get<action::Drop>(bunker).penalty, 1u);

  ShotState shot;
  EXPECT_TRUE(click_allowed(shot, f.round, nullptr));
  shot.pause = 0.2f;
  EXPECT_FALSE(click_allowed(shot, f.round, nullptr));
  // Cleared so that the next refusal can only come from the ownership check: this peer is 3, and
  // the current player belongs to 4.
  shot.pause = 0.0f;
  PlayOnline online;
  online.game_running = true;
  online.my_id = 3;
  online.owners = {4};
  EXPECT_FALSE(click_allowed(shot, f.round, &online));
  f.round.over = true;
  EXPECT_FALSE(click_allowed(shot, f.round, nullptr));
}

}  // namespace
}  // namespace quorvane::minimap
