#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/ecs.hpp"
#include "engine/gfx/camera.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/headless.hpp"
#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/tests/round_test_util.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/travel/cart_procedural.hpp"
#include "quorvane/travel/systems.hpp"
#include "quorvane/view/camera.hpp"

namespace quorvane::travel {
namespace {

// A round on a flat fairway: the ball to play lies on the tee (0, 0); the
// last shot was played from 30 m south of it and its pause runs out.
struct Fixture {
  engine::World world;
  engine::Entity camera;

  explicit Fixture(TravelMode mode) {
    world.insert_resource(Travel{});
    world.insert_resource(testing::flat_course(400, 400, 1.0, -200.0, 200.0, 2));
    world.insert_resource(testing::make_round(testing::holes_n(2), testing::setup_with(ballflight::Format::StrokePlay,
                                                                                       {testing::player("A")})));
    Settings settings;
    settings.travel = mode;
    world.insert_resource(std::move(settings));
    world.insert_resource(ShotState{});
    world.insert_resource(CamState{});
    world.insert_resource(CamMode::Auto);
    world.insert_resource(Mode{});
    world.insert_resource(UiFlags{});
    world.insert_resource(Origin{});
    world.insert_resource(Aim{});
    world.insert_resource(engine::ButtonInput<engine::KeyCode>{});
    world.insert_resource(engine::Messages<TravelSound>{});
    engine::Time time;
    time.advance(0.05);
    world.insert_resource(std::move(time));
    engine::Camera3d cam;
    cam.fov_y = 0.7f;
    camera = world.spawn(cam, engine::Transform::from_xyz(0, 10, 0));
    travel().shot_start = Point3d{0, -30, 0};
    travel().last_pause = 0.1f;  // the pause ends in the next frame
  }
  Travel& travel() { return world.resource_mut<Travel>(); }
  void frame() {
    travel_update(world);
    travel_apply(world);
  }
};

TEST(TravelSystems, WalkStartsViewsAndSkips) {
  Fixture f(TravelMode::Walk);
  f.frame();
  Travel& t = f.travel();
  ASSERT_NE(t.phase, Phase::Idle);
  EXPECT_EQ(t.phase, Phase::Running);
  EXPECT_FALSE(t.shot_start.has_value());
  EXPECT_EQ(t.saved_fov, 0.7f);
  EXPECT_TRUE(f.world.resource<CamState>().travel_active);
  EXPECT_GT(f.world.get<engine::Camera3d>(f.camera)->fov_y, 0.7f);
  EXPECT_EQ(t.start_view.translation, glm::vec3(0, 10, 0));

  // Space skips: the view snaps back and the field of view is restored at once.
  f.world.resource_mut<engine::ButtonInput<engine::KeyCode>>().press(engine::KeyCode::Space);
  f.frame();
  EXPECT_EQ(t.phase, Phase::Idle);
  EXPECT_EQ(t.trips, 1u);
  EXPECT_TRUE(f.world.resource<CamState>().snap);
  EXPECT_FALSE(f.world.resource<CamState>().travel_active);
  EXPECT_EQ(f.world.get<engine::Camera3d>(f.camera)->fov_y, 0.7f);
}

// With no camera in the world (a headless run, or the camera despawned) a
// trip that starts must end by itself instead of keeping the round in travel.
TEST(TravelSystems, TripWithoutACameraEndsAtOnce) {
  Fixture f(TravelMode::Walk);
  f.world.despawn(f.camera);
  f.frame();
  Travel& t = f.travel();
  EXPECT_EQ(t.phase, Phase::Idle);
  EXPECT_FALSE(t.end.has_value());
  EXPECT_EQ(t.trips, 1u);
  EXPECT_FALSE(f.world.resource<CamState>().travel_active);
  f.frame();
  EXPECT_EQ(t.phase, Phase::Idle);
}

TEST(TravelSystems, TeleportAndShortShotsStartNoTrip) {
  Fixture teleport(TravelMode::Teleport);
  teleport.frame();
  EXPECT_EQ(teleport.travel().phase, Phase::Idle);
  Fixture near(TravelMode::Walk);
  near.travel().shot_start = Point3d{0, -8, 0};
  near.frame();
  EXPECT_EQ(near.travel().phase, Phase::Idle);
  Fixture just(TravelMode::Walk);
  just.travel().shot_start = Point3d{0, -8.01, 0};
  just.frame();
  EXPECT_NE(just.travel().phase, Phase::Idle);
}

TEST(TravelSystems, CartTripSpawnsAndParksTheCart) {
  Fixture f(TravelMode::Cart);
  ModelStore store;
  f.world.insert_resource(build_cart(store));
  f.travel().shot_start = Point3d{0, -60, 0};
  f.frame();
  Travel& t = f.travel();
  ASSERT_NE(t.phase, Phase::Idle);
  ASSERT_TRUE(t.cart_entity.has_value());
  const engine::Entity cart = *t.cart_entity;
  EXPECT_TRUE(f.world.has<CartBody>(cart));
  int wheels = 0;
  for (auto w : f.world.query<const CartWheel>()) {
    (void)w;
    ++wheels;
  }
  EXPECT_EQ(wheels, 4);
  EXPECT_TRUE(f.world.resource<CartEngine>().running);

  // Ready: the cart stands 60 m behind the ball, out of the line of play: parked.
  t.want_ready = true;
  f.frame();
  EXPECT_EQ(t.phase, Phase::Idle);
  EXPECT_EQ(t.parked_cart, cart);
  EXPECT_TRUE(f.world.alive(cart));
  EXPECT_FALSE(f.world.resource<CartEngine>().running);

  // Leaving the round forgets the parked cart and restores the field of view.
  f.travel().saved_fov = 0.5f;
  on_exit_system(f.world);
  EXPECT_FALSE(t.parked_cart.has_value());
  EXPECT_EQ(f.world.get<engine::Camera3d>(f.camera)->fov_y, 0.5f);
}

TEST(TravelSystems, PluginBuildsTheCartAtStartUp) {
  const char* old = std::getenv("QUORVANE_ASSETS");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("QUORVANE_ASSETS", "/nonexistent-quorvane-assets", 1);
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{}, TravelPlugin{});
  app.update();
  if (saved) {
    ::setenv("QUORVANE_ASSETS", saved->c_str(), 1);
  } else {
    ::unsetenv("QUORVANE_ASSETS");
  }
  const auto* cart = app.world().try_resource<CartAssets>();
  ASSERT_NE(cart, nullptr);
  EXPECT_EQ(cart->wheels.size(), 4u);
  EXPECT_FALSE(cart->body_parts.empty());
  EXPECT_TRUE(app.world().has_resource<CartEngine>());
  EXPECT_EQ(app.world().resource<Travel>().speed_factor, 1.0f);
}

}  // namespace
}  // namespace quorvane::travel
