// The headset-free bench in a real window: two off-screen eyes drawn every
// frame from the simulated head, and a bad size refused.
#include <algorithm>
#include <cstdlib>

#include "engine/gfx/render_plugin.hpp"
#include "quorvane/scene/clouds.hpp"
#include "quorvane/shell/app_state.hpp"
#include "quorvane/vr/panel.hpp"
#include "quorvane/vr/plugin.hpp"
#include "quorvane/vr/sim.hpp"
#include "quorvane/vr/tests/headset_support.hpp"

namespace quorvane::vr {
namespace {

using testing::GameWindowTest;

// Adds nothing to GameWindowTest but a suite name. From it the tests get the skip without a
// display, the collected log, and a teardown that destroys the app before the environment settings
// are dropped.
class BenchEyes : public GameWindowTest {};

TEST_F(BenchEyes, DrawBothEyesOnTheRangeAndLogTheirSize) {
  // Has to come before start(), which builds the game from the process environment.
  set_env("QUORVANE_VR_BENCH", "64x48");
  set_env("QUORVANE_VR_PRESET", std::nullopt);
  ASSERT_NO_FATAL_FAILURE(start({"--vr-sim", "--vr-quality", "4", "--range"}));
  // The state resource may not exist in the first frames, hence try_resource. Waiting for the fade
  // to be idle keeps a half-faded view out of the images read below.
  ASSERT_TRUE(run_until(
      [&] {
        auto* state = app->world().try_resource<engine::State<AppState>>();
        return state && state->current == AppState::Playing && res<Rig>().fade_phase == FadePhase::Idle;
      },
      60))
      << log_text();
  // run_until tests its condition before each update and returns as soon as it holds, so this
  // draws one more frame in the settled state.
  app->update();
  EXPECT_TRUE(logged("VR : banc d'essai, deux yeux hors écran de 64×48")) << log_text();

  auto& renderer = *res<engine::RenderDevice>().renderer;
  // Filled in the same loop, so the same index means the same eye in both. The query's order is
  // not relied on: side tells left from right.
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
  // A distance has no sign, so the check holds whichever eye came first: 0.064 apart, to within
  // 0.0001.
  EXPECT_NEAR(glm::distance(positions[0], positions[1]), 0.064f, 1e-4f);
  for (const auto& [side, im] : eyes) {
    ASSERT_EQ(im.width, 64u);
    ASSERT_EQ(im.height, 48u);
    // Column 32 is the middle of 64. Row 1 is just under the top edge and row 46 just above the
    // last row, 47, so sky and ground are each sampled well away from the horizon.
    EXPECT_TRUE(testing::sky_like(testing::pixel(im, 32, 1))) << "œil " << side;
    EXPECT_TRUE(testing::ground_like(testing::pixel(im, 32, 46))) << "œil " << side;
  }
  EXPECT_NE(eyes[0].second.pixels, eyes[1].second.pixels);  // two viewpoints
}

// The panel fills its image (two pixels per GUI point, not half of it in a
// corner), and in the eyes it hides the clouds behind it: the panel's pixels
// are the same whether the cloud dome is shown or not.
TEST_F(BenchEyes, PanelFillsItsImageAndNoCloudCoversIt) {
  // The bounds checked on lo and hi further down repeat this size; change them together.
  set_env("QUORVANE_VR_BENCH", "160x120");
  set_env("QUORVANE_VR_PRESET", std::nullopt);
  ASSERT_NO_FATAL_FAILURE(start({"--vr-sim", "--vr-quality", "4", "--range"}));
  ASSERT_TRUE(run_until(
      [&] {
        auto* state = app->world().try_resource<engine::State<AppState>>();
        // The panel's entity must exist before going on, because its transform is read later to
        // find where the panel lies in the eye.
        bool quad = false;
        for ([[maybe_unused]] const PanelQuad& q : app->world().query<const PanelQuad>()) quad = true;
        return state && state->current == AppState::Playing && res<Rig>().fade_phase == FadePhase::Idle && quad;
      },
      60))
      << log_text();
  app->update();

  // The panel image: text reaches past the left half of its width.
  panel::render_panel(app->world(), true);
  auto& renderer = *res<engine::RenderDevice>().renderer;
  engine::GuiCanvas canvas{};
  for (const PanelCam& c : app->world().query<const PanelCam>()) canvas = c.canvas;
  const engine::RgbaImage image = renderer.read_gui_canvas(canvas);
  ASSERT_EQ(image.width, panel_width);
  ASSERT_EQ(image.height, panel_height);
  if (const char* dir = std::getenv("QUORVANE_VR_TEST_IMAGES"))
    (void)engine::write_png(std::filesystem::path(dir) / "panneau.png", image);
  // Counts the pixels with red above 150 in columns x0 up to but not including x1, over the full
  // height.
  auto bright = [&](std::uint32_t x0, std::uint32_t x1) {
    std::size_t n = 0;
    for (std::uint32_t y = 0; y < image.height; ++y)
      for (std::uint32_t x = x0; x < x1; ++x) n += testing::pixel(image, x, y).r > 150 ? 1 : 0;
    return n;
  };
  EXPECT_GT(bright(0, panel_width / 2), 500u);
  // Starts 20 pixels past the middle so that a letter straddling it does not count. A panel drawn
  // at half scale in the left corner would pass the check above and fail here.
  EXPECT_GT(bright(panel_width / 2 + 20, panel_width), 200u);

  // The panel's area in the left eye, inset from its edges.
  engine::Entity quad_entity{};
  // The comma expression marks q as used and yields e, the entity itself.
  for (auto [e, q] : app->world().query<engine::Entity, const PanelQuad>()) quad_entity = ((void)q, e);
  // Returns the left eye's image. When lo is given, hi must be too, and they receive the box in
  // pixels around four points of the panel.
  auto eye_image = [&](glm::vec2* lo, glm::vec2* hi) {
    engine::RgbaImage out;
    for (auto [eye, cam, target, world] : app->world().query<const BenchEye, const engine::Camera3d,
                                                             const engine::CameraTarget, const engine::GlobalTransform>()) {
      if (eye.side > 0.0f) continue;
      out = renderer.read_render_image(target.image);
      if (!lo) continue;
      const auto* quad = app->world().get<engine::GlobalTransform>(quad_entity);
      *lo = glm::vec2(1e9f);
      *hi = glm::vec2(-1e9f);
      // Points at 0.6 of the half size keep the box inside the panel, away from edge pixels that
      // blend with the background.
      for (float sx : {-0.6f, 0.6f})
        for (float sy : {-0.6f, 0.6f}) {
          auto p = engine::world_to_viewport(cam, world.matrix, glm::vec2(out.width, out.height),
                                             quad->transform_point(glm::vec3(sx * panel_half_size.x, sy * panel_half_size.y, 0.0f)));
          // A point that does not project is left out. If none did, lo would stay at 1e9 and hi at
          // -1e9, and the size check on the box would fail.
          if (!p) continue;
          *lo = glm::min(*lo, *p);
          *hi = glm::max(*hi, *p);
        }
    }
    return out;
  };
  glm::vec2 lo, hi;
  const engine::RgbaImage with_clouds = eye_image(&lo, &hi);
  ASSERT_GT(with_clouds.width, 0u);
  // The box must lie within the image because its corners become unsigned pixel coordinates below.
  // It must also be more than 4 by 3 pixels, so that the comparison covers a real area.
  ASSERT_TRUE(lo.x >= 0.0f && lo.y >= 0.0f && hi.x < 160.0f && hi.y < 120.0f && hi.x - lo.x > 4.0f && hi.y - lo.y > 3.0f)
      << lo.x << "," << lo.y << " " << hi.x << "," << hi.y;
  std::vector<engine::Entity> domes;
  for (auto [e, dome] : app->world().query<engine::Entity, const scene::clouds::CloudDome>()) domes.push_back(((void)dome, e));
  // Just one dome is hidden below, so a second would leave clouds in the image meant to have none.
  ASSERT_EQ(domes.size(), 1u);
  app->world().insert(domes[0], engine::Visibility::Hidden);
  app->update();
  // No box is asked for: the one from the first image serves for both, so the same pixels are
  // compared.
  const engine::RgbaImage without = eye_image(nullptr, nullptr);
  if (const char* dir = std::getenv("QUORVANE_VR_TEST_IMAGES")) {
    (void)engine::write_png(std::filesystem::path(dir) / "banc-panneau-nuages.png", with_clouds);
    (void)engine::write_png(std::filesystem::path(dir) / "banc-panneau-sans-nuages.png", without);
  }
  // Largest difference in any one channel over the box. The channels are ints, so the subtraction
  // can go negative before abs. For example, 200 against 190 gives 10 and passes, while a single
  // channel off by 13 fails.
  int worst = 0;
  for (auto y = std::uint32_t(lo.y); y <= std::uint32_t(hi.y); ++y)
    for (auto x = std::uint32_t(lo.x); x <= std::uint32_t(hi.x); ++x) {
      const auto a = testing::pixel(with_clouds, x, y), b = testing::pixel(without, x, y);
      worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    }
  EXPECT_LE(worst, 12) << "nuages sur le panneau";
}

// A size that is set but is no size: no eyes, and a warning that says why.
TEST(BenchEyesSize, ZeroOrGarbageIsRefusedWithAWarning) {
  // In turn: both sides zero, only the height zero, no numbers, a wrong separator, and a missing
  // height.
  for (const char* value : {"0x0", "640x0", "abc", "640*360", "640x"}) {
    // Declared before the app, so it is destroyed after it, and each value ends with its own pass
    // of the loop.
    testing::ScopedEnv bench("QUORVANE_VR_BENCH", value);
    engine::App app;
    app.add_plugins(engine::HeadlessPlugins{});
    app.init_resource<engine::Window>();
    std::vector<engine::LogRecord> log;
    // Set before VrPlugin is added, so that a warning given while the plugin is being built is
    // caught too.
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
    // The expected text comes from bench_refused_line, so the warning must match it in full for
    // this value, and at warning level.
    auto warned = std::find_if(log.begin(), log.end(), [&](const engine::LogRecord& r) {
      return r.level == engine::LogLevel::Warn && r.message == bench_refused_line(value);
    });
    EXPECT_NE(warned, log.end()) << value;
    // The line that announces the two eyes must not appear beside the refusal.
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const engine::LogRecord& r) {
      return r.message.starts_with("VR : banc d'essai, deux yeux");
    }));
  }
}

}  // namespace
}  // namespace quorvane::vr
