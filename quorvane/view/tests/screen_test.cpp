/*
 * Checks how settings become a camera viewport, a sideways shift and lighting values. The first
 * tests call the pure functions with chosen window sizes and look at the returned layout or at the
 * changed flag. The last one runs the set-up on a real world holding a window and a camera, and
 * reads the result back from the camera component.
 */
#include <gtest/gtest.h>

#include "quorvane/view/screen.hpp"

#include "engine/gfx/camera.hpp"
#include "engine/gfx/window.hpp"
#include "engine/world.hpp"

namespace quorvane::view {
namespace {

TEST(ViewScreen, NarrowViewportAndShift) {
  Settings s;
  // Narrow mode uses a centred square as tall as the window: (1920 - 1080) / 2 = 420 pixels are
  // left free on either side.
  s.narrow = true;
  ScreenLayout l = screen_layout(s, 1920, 1080);
  ASSERT_TRUE(l.viewport);
  EXPECT_EQ(l.viewport->position, glm::uvec2(420, 0));
  EXPECT_EQ(l.viewport->size, glm::uvec2(1080, 1080));
  EXPECT_FALSE(l.sub_view);

  s.narrow = false;
  // The offset is scaled from millimetres to pixels and negated: 600 / 3000 x 1920 = 384, so the
  // view moves by -384. The size stays that of the full window.
  s.screen_width_mm = 3000.0f;
  s.screen_offset_mm = 600.0f;
  l = screen_layout(s, 1920, 1080);
  EXPECT_FALSE(l.viewport);
  ASSERT_TRUE(l.sub_view);
  EXPECT_FLOAT_EQ(l.sub_view->offset.x, -384.0f);
  EXPECT_EQ(l.sub_view->full_size, glm::uvec2(1920, 1080));
  EXPECT_EQ(l.sub_view->size, glm::uvec2(1920, 1080));

  // Half a millimetre is treated as no offset, and further down a screen width of 100 mm is too
  // small to scale by. Both leave the view unshifted.
  s.screen_offset_mm = 0.5f;
  EXPECT_FALSE(screen_layout(s, 1920, 1080).sub_view);
  s.screen_offset_mm = 600.0f;
  s.screen_width_mm = 100.0f;
  EXPECT_FALSE(screen_layout(s, 1920, 1080).sub_view);

  s.narrow = true;
  // A window without size still gets a viewport of one pixel, never an empty one.
  l = screen_layout(s, 0, 0);
  EXPECT_EQ(l.viewport->size, glm::uvec2(1, 1));
}

TEST(ViewScreen, WritesOnlyOnChange) {
  Settings s;
  s.narrow = true;
  // The held layout starts without a viewport, so the first call differs and writes; repeating the
  // same layout reports no change.
  ScreenLayout held;
  EXPECT_TRUE(apply_screen_layout(held, screen_layout(s, 800, 600)));
  EXPECT_FALSE(apply_screen_layout(held, screen_layout(s, 800, 600)));
  s.narrow = false;
  EXPECT_TRUE(apply_screen_layout(held, screen_layout(s, 800, 600)));
  EXPECT_FALSE(held.viewport);
}

TEST(ViewScreen, LightingSync) {
  Settings s;
  s.hour = 9.0f;
  s.clouds = 0.8f;
  scene::sky::Lighting l;
  EXPECT_TRUE(sync_lighting_values(l, s, std::nullopt, std::nullopt));
  EXPECT_EQ(l.hour, 9.0f);
  EXPECT_EQ(l.clouds, 0.8f);
  EXPECT_FALSE(sync_lighting_values(l, s, std::nullopt, std::nullopt));
  // QUORVANE_HOUR set: the sun stays, the clouds follow.
  s.hour = 18.0f;
  s.clouds = 0.1f;
  // The variable only pins the sun: the hour stays at the 9 already held and becomes neither 7 nor
  // 18.
  EXPECT_TRUE(sync_lighting_values(l, s, "7", std::nullopt));
  EXPECT_EQ(l.hour, 9.0f);
  EXPECT_EQ(l.clouds, 0.1f);
  // "noshadow" anywhere in the debug words keeps shadows off.
  EXPECT_TRUE(sync_lighting_values(l, s, "7", "nodetail,noshadow"));
  EXPECT_FALSE(l.shadows);
  // Removing the word brings the shadows back, so the debug switch leaves no lasting state.
  EXPECT_TRUE(sync_lighting_values(l, s, "7", std::nullopt));
  EXPECT_TRUE(l.shadows);
}

}  // namespace
}  // namespace quorvane::view

namespace quorvane::view {
namespace {

TEST(ViewScreen, SetupWritesTheSingleCameraOnlyWhenItDiffers) {
  engine::World world;
  Settings s;
  s.narrow = true;
  world.insert_resource(s);
  engine::Window window;
  window.width = 1920;
  window.height = 1080;
  world.insert_resource(window);
  const engine::Entity cam = world.spawn(engine::Camera3d{});
  screen_setup(world);
  const engine::Camera3d* c = world.get<engine::Camera3d>(cam);
  ASSERT_TRUE(c && c->viewport);
  EXPECT_EQ(c->viewport->position, glm::uvec2(420, 0));
  EXPECT_EQ(c->viewport->size, glm::uvec2(1080, 1080));
  EXPECT_FALSE(c->sub_view);

  s.narrow = false;
  s.screen_width_mm = 3000.0f;
  s.screen_offset_mm = 600.0f;
  // The world holds its own copy of the settings, so a local change has no effect until it is
  // inserted again.
  world.insert_resource(s);
  screen_setup(world);
  c = world.get<engine::Camera3d>(cam);
  EXPECT_FALSE(c->viewport);
  ASSERT_TRUE(c->sub_view);
  EXPECT_FLOAT_EQ(c->sub_view->offset.x, -384.0f);
  EXPECT_EQ(c->sub_view->full_size, glm::uvec2(1920, 1080));

  // A second camera: nothing is touched.
  world.spawn(engine::Camera3d{});
  // An offset of zero would clear the shift if the set-up ran. With two cameras it cannot tell
  // which one to write, so the old shift remains.
  s.screen_offset_mm = 0.0f;
  world.insert_resource(s);
  screen_setup(world);
  EXPECT_TRUE(world.get<engine::Camera3d>(cam)->sub_view);
}

}  // namespace
}  // namespace quorvane::view
