// The headset-free bench in a real window: two off-screen eyes drawn every
// frame from the simulated head, and a bad size refused.
#include <algorithm>

#include "engine/gfx/render_plugin.hpp"
#include "quorvane/shell/app_state.hpp"
#include "quorvane/vr/plugin.hpp"
#include "quorvane/vr/sim.hpp"
#include "quorvane/vr/tests/headset_support.hpp"

namespace quorvane::vr {
namespace {

using testing::GameWindowTest;

class BenchEyes : public GameWindowTest {};

TEST_F(BenchEyes, DrawBothEyesOnTheRangeAndLogTheirSize) {
  set_env("QUORVANE_VR_BENCH", "64x48");
  set_env("QUORVANE_VR_PRESET", std::nullopt);
  ASSERT_NO_FATAL_FAILURE(start({"--vr-sim", "--vr-quality", "4", "--range"}));
  ASSERT_TRUE(run_until(
      [&] {
        auto* state = app->world().try_resource<engine::State<AppState>>();
        return state && state->current == AppState::Playing && res<Rig>().fade_phase == FadePhase::Idle;
      },
      60))
      << log_text();
  app->update();
  EXPECT_TRUE(logged("VR : banc d'essai, deux yeux hors écran de 64×48")) << log_text();

  auto& renderer = *res<engine::RenderDevice>().renderer;
  std::vector<std::pair<float, engine::RgbaImage>> eyes;
  std::vector<glm::vec3> positions;
  for (auto [eye, target, t] : app->world().query<const BenchEye, const engine::CameraTarget, const engine::Transform>()) {
    eyes.emplace_back(eye.side, renderer.read_render_image(target.image));
    positions.push_back(t.translation);
  }
  ASSERT_EQ(eyes.size(), 2u);
  if (const char* dir = std::getenv("QUORVANE_VR_TEST_IMAGES"))
    for (const auto& [side, im] : eyes)
      (void)engine::write_png(std::filesystem::path(dir) / (side < 0 ? "banc-gauche.png" : "banc-droit.png"), im);
  EXPECT_NEAR(glm::distance(positions[0], positions[1]), 0.064f, 1e-4f);
  for (const auto& [side, im] : eyes) {
    ASSERT_EQ(im.width, 64u);
    ASSERT_EQ(im.height, 48u);
    EXPECT_TRUE(testing::sky_like(testing::pixel(im, 32, 1))) << "œil " << side;
    EXPECT_TRUE(testing::ground_like(testing::pixel(im, 32, 46))) << "œil " << side;
  }
  EXPECT_NE(eyes[0].second.pixels, eyes[1].second.pixels);  // two viewpoints
}

// A size that is set but is no size: no eyes, and a warning that says why.
TEST(BenchEyesSize, ZeroOrGarbageIsRefusedWithAWarning) {
  for (const char* value : {"0x0", "640x0", "abc", "640*360", "640x"}) {
    testing::ScopedEnv bench("QUORVANE_VR_BENCH", value);
    engine::App app;
    app.add_plugins(engine::HeadlessPlugins{});
    app.init_resource<engine::Window>();
    std::vector<engine::LogRecord> log;
    app.world().resource_mut<engine::Log>().set_sink([&](const engine::LogRecord& r) { log.push_back(r); });
    testing::TempDir dir;
    VrPlugin p;
    p.mode = VrMode::Sim;
    p.calib_dir = dir.path;
    app.add_plugins(std::move(p));
    app.update();
    std::size_t eyes = 0;
    for (const BenchEye& e : app.world().query<const BenchEye>()) {
      (void)e;
      ++eyes;
    }
    EXPECT_EQ(eyes, 0u) << value;
    auto warned = std::find_if(log.begin(), log.end(), [&](const engine::LogRecord& r) {
      return r.level == engine::LogLevel::Warn && r.message == bench_refused_line(value);
    });
    EXPECT_NE(warned, log.end()) << value;
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const engine::LogRecord& r) {
      return r.message.starts_with("VR : banc d'essai, deux yeux");
    }));
  }
}

}  // namespace
}  // namespace quorvane::vr
