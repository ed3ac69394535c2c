/*
 * Checks how a trip's state becomes eye, cart and wheel poses, then how a trip is wound down and
 * what its on-screen window says and where it sits. The tests call the functions directly on a
 * hand-made `Travel` and a flat or sloping course, without an engine world. Several functions keep
 * their easing state inside `Travel` (`walk_height`, `body_pose`, `outside_blend`, `saved_fov`),
 * so consecutive calls within one test build on each other and cannot be reordered. Expected
 * values follow from the easing rule 1 − exp(−rate × dt).
 */
#include <gtest/gtest.h>

#include <cmath>

#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/travel/apply.hpp"
#include "quorvane/travel/hud.hpp"

namespace quorvane::travel {
namespace {

using quorvane::testing::flat_course;

const double pi = std::acos(-1.0);

// A trip under way at the course origin, heading north: headings count from east (+x) towards
// north, so π/2 faces the target 50 m up the y axis.
Travel running(bool cart) {
  Travel t;
  t.phase = Phase::Running;
  t.cart = cart;
  t.position = {0, 0};
  t.target = {0, 50};
  t.heading = pi / 2;
  return t;
}

TEST(TravelApply, HeadingRotationTurnsMinusZTowardTheHeading) {
  const Origin origin{10, 20, 5};
  // Course axes are east, north, height; scene axes are x east, y up, z south. East 11 − 10 = 1,
  // height 7 − 5 = 2, and z = 20 − 18 = 2 because the point lies south of the origin.
  EXPECT_EQ(scene_point(origin, 11, 18, 7), glm::vec3(1, 2, 2));
  for (double h : {0.0, 0.7, pi / 2, 2.5}) {
    const glm::vec3 f = heading_rotation(h, 0, 0) * glm::vec3(0, 0, -1);
    // Course (cos h, sin h) is scene (cos h, 0, −sin h).
    EXPECT_NEAR(f.x, std::cos(h), 1e-6);
    EXPECT_NEAR(f.z, -std::sin(h), 1e-6);
  }
  const glm::vec3 up = heading_rotation(0, 0.3, 0) * glm::vec3(0, 0, -1);
  EXPECT_NEAR(up.y, std::sin(0.3), 1e-6);  // pitch positive up
}

TEST(TravelApply, WalkingEye) {
  Course c = flat_course(100, 100, 1.0, -50, 50, 2, 10.0f);
  Travel t = running(false);
  t.speed = 1.4;
  t.step_phase = pi / 2;
  const Origin origin{0, 0, 0};
  // No smoothed height exists before this call, so it starts on the ground itself: 10 + 1.7 = 11.7
  // with no easing from elsewhere.
  Pose p = walk_view(t, c, origin, false, 0.016f);
  EXPECT_NEAR(p.translation.y, 11.7, 1e-5);  // 1.7 m above the ground without bob
  EXPECT_NEAR(p.translation.x, 0.0, 1e-6);
  p = walk_view(t, c, origin, true, 0.016f);
  // b = 1: sway 1 cm to the right of a walker heading north (+x), bob 1.8 cm × cos(π) down.
  EXPECT_NEAR(p.translation.x, 0.01, 1e-6);
  EXPECT_NEAR(p.translation.y, 11.7 - 0.018, 1e-5);

  // Ground rising by 1 m: the smoothed height never lags more than 0.15 m.
  for (auto& h : c.heights) h = 11.0f;
  walk_view(t, c, origin, false, 0.016f);
  // Easing alone at rate 10 would only reach 10 + (1 − exp(−0.16)) ≈ 10.15 in this frame, so the
  // limit decides: 11 − 0.15 = 10.85.
  EXPECT_NEAR(*t.walk_height, 10.85, 1e-9);
  // Ground dropping: follows at rate 10.
  for (auto& h : c.heights) h = 9.0f;
  walk_view(t, c, origin, false, 0.1f);
  // About 9.68, still 0.68 m above the ground: the 0.15 m limit holds for rising ground only, and
  // a drop is eased alone.
  EXPECT_NEAR(*t.walk_height, 10.85 + (9.0 - 10.85) * (1 - std::exp(-1.0)), 1e-6);
}

TEST(TravelApply, CartBodyOnASlope) {
  // Height rises 1 m per 1.65 m northwards.
  Course c = flat_course(100, 100, 1.0, -50, 50, 2);
  for (std::uint64_t r = 0; r < c.height; ++r) {
    for (std::uint64_t col = 0; col < c.width; ++col) {
      // Row 0 is the northern edge, so the centre of row r lies at north − (r + 0.5), and heights
      // fall as r grows.
      c.heights[r * c.width + col] = static_cast<float>((c.north - (r + 0.5)) / 1.65);
    }
  }
  Travel t = running(true);
  const CartView v = cart_view(t, c, Origin{}, std::nullopt, 0.016f);
  // About 0.545 rad. The first call takes over the full slope at once; easing from level would
  // leave the pitch far smaller after 16 ms. Heading straight up the slope leaves no roll.
  EXPECT_NEAR(t.body_pose->pitch, std::atan(1.0 / 1.65), 1e-4);
  EXPECT_NEAR(t.body_pose->roll, 0.0, 1e-6);
  const glm::vec3 nose = v.body.rotation * glm::vec3(0, 0, -1);
  EXPECT_NEAR(nose.y, std::sin(std::atan(1.0 / 1.65)), 1e-4);
  EXPECT_GT(v.eye.translation.y, v.body.translation.y + 1.0f);

  // The outside view eases at rate 5 toward the chase point.
  t.outside_view = true;
  cart_view(t, c, Origin{}, std::nullopt, 0.1f);
  // The earlier call ran with the inside view and left the blend at 0, so one step of 0.1 s gives
  // 1 − exp(−0.5) ≈ 0.39.
  EXPECT_NEAR(t.outside_blend, 1 - std::exp(-0.5), 1e-6);
}

TEST(TravelApply, FieldOfViewAndGlide) {
  Travel t = running(true);
  EXPECT_EQ(fov_step(t, 0.8f, 0.1f), 0.8f);  // nothing saved: untouched
  t.saved_fov = 0.8f;
  const float f = fov_step(t, 0.8f, 0.1f);
  // A saved value marks the field of view as taken over. It then eases at rate 4 towards 1.12: 0.8
  // + 0.32 × 0.33 ≈ 0.906.
  EXPECT_NEAR(f, 0.8 + (1.12 - 0.8) * (1 - std::exp(-0.4)), 1e-6);
  t.phase = Phase::Idle;
  float back = f;
  for (int i = 0; i < 200 && t.saved_fov; ++i) back = fov_step(t, back, 0.05f);
  // Exact equality is intended: easing alone only comes near the saved value, so the last step
  // must land on it and clear `saved_fov`. The loop allows 10 s for that.
  EXPECT_EQ(back, 0.8f);
  EXPECT_FALSE(t.saved_fov.has_value());

  engine::Transform start;
  start.translation = {0, 0, 0};
  const Pose target{{10, 0, 0}, glm::quat(1, 0, 0, 0)};
  EXPECT_EQ(glide(start, target, 0.0f).translation, glm::vec3(0.0f));
  // Half the way after 0.4 s; times past the end of the glide stay on the target instead of
  // overshooting.
  EXPECT_NEAR(glide(start, target, 0.4f).translation.x, 5.0f, 1e-5);
  EXPECT_EQ(glide(start, target, 2.0f).translation, target.translation);
}

TEST(TravelApply, WheelsAndSteeringWheel) {
  const glm::quat spin = wheel_rotation(false, 1.0, 0.3);
  // A rear wheel only rolls. The steering angle of 0.3 passed here must not show, or the total
  // angle would exceed 1.
  EXPECT_NEAR(glm::angle(spin), 1.0f, 1e-6);
  const glm::quat front = wheel_rotation(true, 0.0, 0.3);
  EXPECT_NEAR((front * glm::vec3(0, 0, -1)).x, -std::sin(0.3), 1e-6);  // turns left
  engine::Transform pose;
  pose.translation = {1, 2, 3};
  const engine::Transform s = steering_transform(pose, 0.1);
  EXPECT_EQ(s.translation, pose.translation);
  // The steering wheel turns four times as far as the road wheels: 0.1 becomes 0.4 rad, about its
  // own centre, so the translation stays.
  EXPECT_NEAR(glm::angle(s.rotation), 0.4f, 1e-6);
}

TEST(TravelApply, WindDownParksOrRemovesTheCart) {
  const Point2d ball{0, 0}, aim{0, 1};
  // 20 m ahead: 10 m right is in the corridor, 30 m right is not.
  EXPECT_TRUE(cart_in_line_of_play({10, 20}, ball, aim));
  // The corridor is also bounded along the aim: 160 m ahead and 8 m behind the ball are both
  // outside it.
  EXPECT_FALSE(cart_in_line_of_play({30, 20}, ball, aim));
  EXPECT_FALSE(cart_in_line_of_play({0, 160}, ball, aim));
  EXPECT_FALSE(cart_in_line_of_play({0, -8}, ball, aim));

  Travel t = running(true);
  // Only the presence of an entity matters here, so a default one will do.
  t.cart_entity = engine::Entity{};
  t.position = {30, 20};
  t.end = TripEnd::Finished;
  t.flyover_held = true;
  auto down = wind_down(t, ball, aim);
  EXPECT_EQ(t.phase, Phase::Idle);
  EXPECT_FALSE(t.end.has_value());
  EXPECT_EQ(t.trips, 1u);
  EXPECT_TRUE(t.parked_cart.has_value());
  // At {30, 20} the cart is clear of the line of play, so it stays as the parked cart and its
  // place is remembered.
  EXPECT_EQ(t.parked_at, (Point2d{30, 20}));
  EXPECT_FALSE(down.remove_cart.has_value());
  EXPECT_TRUE(down.restart_flyover);
  EXPECT_FALSE(down.snap);

  // This cart still stands on the ball, at {0, 0}, and its trip was skipped. It is handed back for
  // removal, the camera snaps, the saved field of view moves into `restore_fov`, and the held
  // flyover is not restarted.
  Travel s = running(true);
  s.cart_entity = engine::Entity{};
  s.saved_fov = 0.7f;
  s.flyover_held = true;
  s.end = TripEnd::Skipped;
  down = wind_down(s, ball, aim);
  EXPECT_TRUE(down.snap);
  EXPECT_EQ(down.restore_fov, 0.7f);
  EXPECT_TRUE(down.remove_cart.has_value());
  EXPECT_FALSE(down.restart_flyover);
  EXPECT_FALSE(s.parked_cart.has_value());
  EXPECT_FALSE(s.saved_fov.has_value());
}

TEST(TravelHud, TextsAndUnits) {
  Travel t = running(true);
  EXPECT_FALSE(travel_hud_text(Travel{}, true, {}).has_value());
  t.position = {0, 0};
  t.target = {0, 91.44};
  // Driving backwards shows as a plain speed: 5.2 m/s × 2.237 = 11.6 mph, or × 3.6 = 18.7, rounded
  // to 19 km/h. The distances are 91.44 m = 100 yd and 182.88 m = 200 yd.
  t.speed = -5.2;
  auto imperial = travel_hud_text(t, false, {0, 182.88});
  ASSERT_TRUE(imperial.has_value());
  EXPECT_EQ(imperial->mode, "En voiturette");
  EXPECT_EQ(imperial->ball + imperial->ball_distance, "Balle 100 yd");
  EXPECT_EQ(imperial->flag + imperial->flag_distance, "Drapeau 200 yd");
  EXPECT_EQ(imperial->speed, "11.6 mph");
  EXPECT_EQ(imperial->auto_button, "Trajet auto (T)");
  auto metric = travel_hud_text(t, true, {0, 182.88});
  EXPECT_EQ(metric->speed, "19 km/h");
  EXPECT_EQ(metric->ball_distance, "91 m");
  t.cart = false;
  t.auto_drive = true;
  auto walk = travel_hud_text(t, true, {});
  EXPECT_EQ(walk->mode, "À pied");
  EXPECT_FALSE(walk->speed.has_value());
  EXPECT_EQ(walk->auto_button, "Reprendre la main (T)");
  EXPECT_EQ(walk->controls,
            "ZQSD/WASD ou flèches : marcher, tourner · souris (clic maintenu) : regarder · Maj : presser le pas");

  travel_hud_clicks(t, false, false, true);
  travel_hud_clicks(t, true, false, false);
  // Requests add up: a later call whose flag is false does not withdraw what an earlier click
  // asked for.
  EXPECT_TRUE(t.want_skip && t.want_auto);
  EXPECT_FALSE(t.want_ready);
}

// The trip window keeps the screen's middle, 118 points up, when it is free;
// narrows between the hole panel and the minimap; goes down to just above
// the shot panel when that finds the room; keeps above the ghost's line.
TEST(TravelHud, WindowKeepsClearOfTheRoundsWindows) {
  using ui::Box;
  struct Case {
    const char* what;
    std::vector<Box> windows;
    std::optional<Box> ghost;
    TripPlace place;
  };
  const ImVec2 screen(960, 540);
  const float panel_top = 460.0f, height = 110.0f;
  const Box map{704, 84, 950, 450}, hole{10, 10, 335, 340};
  // Boxes are left, top, right, bottom, with 10 points kept free around them. The usual bottom is
  // 540 − 118 = 422. Beside the hole panel and the map, 345 to 694 remains. The wide panel leaves
  // only 610 to 694, so the window drops to 460 − 10 = 450; its top at 340 then clears the panel's
  // bottom at 320, and only the map still limits it. The ghost's line starts at 424, which gives
  // 414.
  const std::vector<Case> cases{
      {"nothing else", {}, std::nullopt, {422.0f, {10.0f, 950.0f}}},
      {"between the hole panel and the minimap", {hole, map}, std::nullopt, {422.0f, {345.0f, 694.0f}}},
      {"a wide panel: lower, above the shot panel", {Box{10, 10, 600, 320}, map}, std::nullopt,
       {450.0f, {10.0f, 694.0f}}},
      {"above the ghost's line", {hole, map}, Box{400, 424, 560, 454}, {414.0f, {345.0f, 694.0f}}},
  };
  for (const Case& c : cases) {
    const TripPlace p = trip_place(screen, panel_top, height, c.windows, c.ghost, 300.0f);
    EXPECT_EQ(p, c.place) << c.what;
    const Box trip{p.span.x0, p.bottom - height, p.span.x1, p.bottom};
    for (const Box& w : c.windows) EXPECT_FALSE(trip.overlaps(w)) << c.what;
    EXPECT_LE(trip.y1, panel_top) << c.what;
  }
}

}  // namespace
}  // namespace quorvane::travel
