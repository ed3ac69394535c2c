#include "engine/gfx/window.hpp"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <utility>

#include "engine/ecs.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/gfx/render_test_scene.hpp"
#include "engine/gfx/screenshot.hpp"
#include "engine/headless.hpp"

namespace engine {
namespace {

// A key pressed and released between two GUI frames reaches the GUI down in
// one frame and up in the next; other events pass at once.
TEST(GuiKeyFeed, ATapShorterThanAFrameIsSeenDown) {
  auto key = [](Uint32 type, SDL_Scancode sc) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = sc;
    return e;
  };
  GuiKeyFeed feed;
  EXPECT_TRUE(feed.begin_frame().empty());
  EXPECT_TRUE(feed.pass_now(key(SDL_KEYUP, SDL_SCANCODE_A)));  // pressed in an earlier frame
  EXPECT_TRUE(feed.pass_now(key(SDL_KEYDOWN, SDL_SCANCODE_RETURN)));
  EXPECT_FALSE(feed.pass_now(key(SDL_KEYUP, SDL_SCANCODE_RETURN)));
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  EXPECT_TRUE(feed.pass_now(motion));
  const auto next = feed.begin_frame();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].type, SDL_KEYUP);
  EXPECT_EQ(next[0].key.keysym.scancode, SDL_SCANCODE_RETURN);
  EXPECT_TRUE(feed.pass_now(key(SDL_KEYUP, SDL_SCANCODE_RETURN)));  // held last frame, passes now
  EXPECT_TRUE(feed.begin_frame().empty());
}

TEST(WindowFit, KeepsWhatFitsAndShrinksTheRestKeepingItsShape) {
  struct Case {
    std::uint32_t w, h, uw, uh, want_w, want_h;
  };
  for (const Case& c : std::initializer_list<Case>{
           {1600, 900, 1920, 1080, 1600, 900},  // fits
           {1600, 900, 1280, 720, 1280, 720},   // same shape, smaller screen
           {1600, 900, 1024, 768, 1024, 576},   // width bound
           {900, 1600, 1920, 1080, 607, 1080},  // height bound
           {1600, 900, 0, 0, 1600, 900},        // screen unknown
           {0, 0, 640, 480, 1, 1}}) {           // never zero
    EXPECT_EQ(fit_to_display(c.w, c.h, c.uw, c.uh), std::make_pair(c.want_w, c.want_h))
        << c.w << "x" << c.h << " on " << c.uw << "x" << c.uh;
  }
}

// A window asked larger than the screen (xvfb-run's is 640 × 480) opens at
// the largest size of the same shape that fits, and its screenshots have
// that real size.
TEST(WindowTest, OversizedRequestFitsTheScreen) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "pas d'affichage";
  App app;
  RenderPlugin rp;
  rp.window.width = 1600;
  rp.window.height = 900;
  rp.window.present_mode = PresentMode::AutoNoVsync;
  app.add_plugins(HeadlessPlugins{}, rp);
  auto& dev = app.world().resource_mut<RenderDevice>();
  if (!dev.renderer) GTEST_SKIP() << dev.error;
  SDL_Rect usable{};
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  const auto want = fit_to_display(1600, 900, std::uint32_t(usable.w), std::uint32_t(usable.h));
  const Window& w = app.world().resource<Window>();
  EXPECT_EQ(std::make_pair(w.width, w.height), want);
  app.world().spawn(Camera3d{}, Transform::looking_at({0, 4, 10}, {0, 0.5f, 0}));
  auto path = std::filesystem::temp_directory_path() / ("engine_gfx_fit_" + std::to_string(::getpid()) + ".png");
  app.world().resource_mut<Screenshots>().save_to_disk(path);
  app.run_frames(2);
  auto im = read_png(path);
  std::filesystem::remove(path);
  ASSERT_TRUE(im) << im.error();
  EXPECT_EQ(std::make_pair(im->width, im->height), want);
}

// Runs only with a display (e.g. under xvfb-run); CI has none and skips.
TEST(WindowTest, SceneInAWindowWritesAScreenshot) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "pas d'affichage";
  App app;
  RenderPlugin rp;
  rp.window.title = "Quorvane — essai";
  rp.window.width = 320;
  rp.window.height = 180;
  rp.window.present_mode = PresentMode::AutoNoVsync;
  app.add_plugins(HeadlessPlugins{}, rp);
  auto& dev = app.world().resource_mut<RenderDevice>();
  if (!dev.renderer) GTEST_SKIP() << dev.error;
  ASSERT_TRUE(dev.renderer->windowed());
  auto scene = build_test_scene(*dev.renderer);
  ASSERT_TRUE(scene) << scene.error();
  // The scene's draws as entities.
  for (const auto& item : scene->frame.items) {
    Transform t;
    t.translation = glm::vec3(item.model[3]);
    app.world().spawn(Mesh3d{item.mesh}, MeshMaterial3d{item.material}, t);
  }
  app.world().spawn(Camera3d{}, Transform::looking_at({0, 4, 10}, {0, 0.5f, 0}));
  app.world().spawn(scene->frame.sun->light, Transform::looking_at({0, 0, 0}, {1.0f, -1.0f, 0.6f}));
  auto path = std::filesystem::temp_directory_path() / ("engine_gfx_window_" + std::to_string(::getpid()) + ".png");
  app.world().resource_mut<Screenshots>().save_to_disk(path);
  app.run_frames(2);
  const auto& shots = app.world().resource<Screenshots>();
  ASSERT_EQ(shots.results.size(), 1u);
  ASSERT_TRUE(shots.results[0].outcome) << shots.results[0].outcome.error();
  auto im = read_png(path);
  std::filesystem::remove(path);
  ASSERT_TRUE(im) << im.error();
  auto p = world_to_viewport(Camera3d{}, Transform::looking_at({0, 4, 10}, {0, 0.5f, 0}).matrix(), {320, 180},
                             scene->tinted_center);
  ASSERT_TRUE(p);
  const std::uint8_t* px = im->at(std::uint32_t(p->x), std::uint32_t(p->y));
  EXPECT_GT(px[0], 240);
  EXPECT_LT(px[1], 15);
  EXPECT_GT(px[2], 240);
  const std::uint8_t* sky = im->at(160, 2);
  EXPECT_GT(sky[2], sky[0]);
}

}  // namespace
}  // namespace engine
