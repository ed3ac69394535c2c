/*
 * Runs the lighting sync and the view keys as systems of a headless engine app, to check that they
 * find their resources and write the results back. Each test inserts the resources its system asks
 * for, changes some of them and calls update to run a frame.
 */
#include <gtest/gtest.h>

#include "engine/ecs.hpp"
#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/rules/tests/round_test_util.hpp"
#include "quorvane/view/systems.hpp"

namespace quorvane::view {
namespace {

// Both variables are cleared first, because an hour set in the environment would pin the sun and
// make the result depend on the machine.
TEST(ViewSystems, SyncLightingWritesOnlyOnChange) {
  ::unsetenv("QUORVANE_HOUR");
  ::unsetenv("QUORVANE_DEBUG");
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{});
  Settings s;
  s.hour = 8.0f;
  app.insert_resource(std::move(s));
  app.insert_resource(scene::sky::Lighting{});
  app.add_systems(engine::Update, sync_lighting);
  app.update();
  EXPECT_EQ(app.world().resource<scene::sky::Lighting>().hour, 8.0f);
  // Changing the settings in place between two frames must be enough for the next update to carry
  // the clouds over.
  app.world().resource_mut<Settings>().clouds = 0.9f;
  app.update();
  EXPECT_EQ(app.world().resource<scene::sky::Lighting>().clouds, 0.9f);
}

TEST(ViewSystems, ViewInputKeys) {
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{});
  app.insert_resource(testing::flat_course(100, 700, 1.0, -50.0, 650.0, 2));
  app.insert_resource(testing::make_round({testing::straight_hole(1, 4, 300.0)}, GameSetup{}));
  app.insert_resource(Origin{});
  app.insert_resource(ShotState{});
  app.insert_resource(CamMode::Auto);
  app.insert_resource(CamState{});
  Settings s;
  // With both aids off, one press of G has a known result: the grid comes first in the cycle.
  s.green_grid = false;
  s.green_heatmap = false;
  app.insert_resource(std::move(s));
  // No Mode is inserted: the system takes it as optional and must work without it.
  app.add_systems(engine::Update, view_input);
  // Both keys go down before the same update, so one frame has to handle them together.
  app.world().resource_mut<engine::ButtonInput<engine::KeyCode>>().press(engine::KeyCode::KeyG);
  app.world().resource_mut<engine::ButtonInput<engine::KeyCode>>().press(engine::KeyCode::F5);
  app.update();
  EXPECT_TRUE(app.world().resource<Settings>().green_grid);
  EXPECT_EQ(app.world().resource<CamMode>(), CamMode::Free);
  EXPECT_EQ(app.world().resource<CamState>().seen_hole, 0u);
  EXPECT_TRUE(app.world().resource<CamState>().flyover);  // automatic flyover on the first hole
}

}  // namespace
}  // namespace quorvane::view
