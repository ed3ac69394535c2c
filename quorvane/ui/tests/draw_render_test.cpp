#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/gfx/image.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/gfx/screenshot.hpp"
#include "engine/headless.hpp"
#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/minimap/ui.hpp"
#include "quorvane/play/tests/test_util.hpp"
#include "quorvane/rules/tests/round_test_util.hpp"
#include "quorvane/ui/hud.hpp"

namespace quorvane::ui {
namespace {

std::filesystem::path shot_path() {
  return std::filesystem::temp_directory_path() / ("quorvane_hud_" + std::to_string(::getpid()) + ".png");
}

// The HUD and the minimap over a black frame: the panel top-left, the
// shot panel along the bottom, the minimap's picture top-right in the
// course's rough colour, the middle of the screen untouched.
TEST(UiDrawRender, HudOverAClearedFrame) {
  if (std::getenv("QUORVANE_CLEAN_SHOTS") != nullptr) GTEST_SKIP() << "HUD masqué";
  engine::App app;
  engine::RenderPlugin rp;
  rp.window.headless = true;
  rp.window.width = 800;
  rp.window.height = 600;
  app.add_plugins(engine::HeadlessPlugins{}, rp);
  if (!app.world().resource<engine::RenderDevice>().renderer)
    GTEST_SKIP() << "pas de Vulkan : " << app.world().resource<engine::RenderDevice>().error;
  app.world().resource_mut<engine::Sky>().enabled = false;
  app.world().resource_mut<engine::ClearColor>().color = {0.0f, 0.0f, 0.0f, 1.0f};

  Course course = testing::flat_course(200, 500, 1.0, -100.0, 450.0, 1);
  RoundRes round = testing::make_round({testing::straight_hole(1, 4, 300.0)}, GameSetup{});
  round.holes[0].green = {{-10, 290}, {10, 290}, {10, 310}, {-10, 310}};
  round.players[0].ball = {0.0, 150.0, 0.0};
  Aim aim;
  aim.target = {0.0, 250.0, 0.0};
  ShotState shot;
  ShotInfo last;
  last.player = "Ana";
  last.launch.ball_speed = 60.0;
  last.label = "fairway";
  shot.last = last;
  app.insert_state(AppState::Playing);
  app.insert_resource(std::move(course));
  app.insert_resource(std::move(round));
  app.insert_resource(aim);
  app.insert_resource(std::move(shot));
  app.insert_resource(Settings{});
  app.insert_resource(testing::default_clubs());
  app.init_resource<Wind>();
  app.init_resource<Toasts>();
  app.init_resource<UiFlags>();
  app.init_resource<Mode>();
  app.init_resource<history::RoundLog>();
  app.init_resource<ActionQueue>();
  app.init_resource<Oc>();
  app.add_plugins(HudPlugin{});
  app.add_plugins(minimap::MinimapPlugin{});

  ASSERT_FALSE(app.run_frames(1).has_value());
  app.world().resource_mut<engine::Screenshots>().save_to_disk(shot_path());
  ASSERT_FALSE(app.run_frames(1).has_value());
  const auto& shots = app.world().resource<engine::Screenshots>();
  ASSERT_EQ(shots.results.size(), 1u);
  ASSERT_TRUE(shots.results[0].outcome) << shots.results[0].outcome.error();
  auto im = engine::read_png(shot_path());
  std::filesystem::remove(shot_path());
  ASSERT_TRUE(im) << im.error();
  ASSERT_EQ(im->width, 800u);

  auto lit = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = im->at(x, y);
    return p[0] + p[1] + p[2] > 0;
  };
  EXPECT_TRUE(lit(20, 20));    // the hole and player panel
  EXPECT_TRUE(lit(400, 595));  // the shot panel
  EXPECT_FALSE(lit(400, 300));  // nothing in the middle
  EXPECT_TRUE(app.world().resource<minimap::MinimapTexture>().key.has_value());
  // Minimap picture: right edge at 790, top at 84 plus the title bar; its
  // middle shows the rough (72, 128, 56) turned into display values.
  int rough = 0;
  for (std::uint32_t y = 200; y < 300; y += 10) {
    for (std::uint32_t x = 600; x < 760; x += 10) {
      const std::uint8_t* p = im->at(x, y);
      if (std::abs(p[0] - 72) < 12 && std::abs(p[1] - 128) < 12 && std::abs(p[2] - 56) < 12) ++rough;
    }
  }
  EXPECT_GT(rough, 20);
}

}  // namespace
}  // namespace quorvane::ui
