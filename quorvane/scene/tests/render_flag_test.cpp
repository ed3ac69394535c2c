// The flagstick and its cloth rendered headless from 30, 80 and 130 yd at
// the default window size: the stick is one unbroken line over its whole
// height and the cloth hangs from it, at every preset.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "engine/ecs.hpp"
#include "engine/gfx/camera.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/gfx/screenshot.hpp"
#include "engine/headless.hpp"
#include "engine/transform.hpp"
#include "quorvane/play/playback.hpp"
#include "quorvane/scene/plugin.hpp"
#include "quorvane/scene/sky.hpp"
#include "quorvane/scene/spawn.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/scene/tests/headless_render.hpp"

namespace quorvane::scene {
namespace {

constexpr std::uint32_t k_width = 1280, k_height = 720;
constexpr float k_yard = 0.9144f;
constexpr float k_stick_top = 2.13f;

// Standing `yards` south of the hole, eyes 1.7 m up, looking at the middle
// of the stick; the cloth blows east, across the view.
engine::Transform eye_at(float yards) {
  return engine::Transform::looking_at({0.0f, 1.7f, yards * k_yard}, {0.0f, 1.0f, 0.0f});
}

// Pixels of a row that differ from the row's median colour (the sky behind).
struct Row {
  std::vector<bool> marked;
};

Row mark_row(const engine::RgbaImage& im, std::uint32_t y) {
  std::array<std::vector<int>, 3> ch;
  for (std::uint32_t x = 0; x < im.width; ++x)
    for (int c = 0; c < 3; ++c) ch[c].push_back(im.at(x, y)[c]);
  std::array<int, 3> median{};
  for (int c = 0; c < 3; ++c) {
    std::nth_element(ch[c].begin(), ch[c].begin() + ch[c].size() / 2, ch[c].end());
    median[c] = ch[c][ch[c].size() / 2];
  }
  Row r;
  for (std::uint32_t x = 0; x < im.width; ++x) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d += std::abs(int(im.at(x, y)[c]) - median[c]);
    r.marked.push_back(d > 18);
  }
  return r;
}

struct Case {
  GraphicsQuality level;
  const char* name;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FlagRender : public ::testing::TestWithParam<Case> {};

TEST_P(FlagRender, StickStaysWholeAndTheClothHangsFromIt) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{}, headless_render(k_width, k_height), ScenePlugin{});
  if (!app.world().resource<engine::RenderDevice>().renderer)
    GTEST_SKIP() << "pas de Vulkan : " << app.world().resource<engine::RenderDevice>().error;
  Settings settings;
  settings.graphics = GetParam().level;
  app.insert_resource(settings);
  auto yards = std::make_shared<float>(30.0f);
  app.add_systems(engine::Startup, [](engine::Commands cmd, engine::ResMut<engine::RenderDevice> dev) {
    sky::spawn(cmd);
    setup_scene_assets(cmd, *dev->renderer);
  });
  app.add_systems(engine::Update, [yards](engine::Query<engine::Transform, engine::With<engine::Camera3d>> cams,
                                          engine::Query<engine::Transform, engine::With<play::Flag>> flags) {
    for (auto tf : cams) *tf = eye_at(*yards);
    for (auto tf : flags) *tf = engine::Transform::from_translation({0.0f, 0.0f, 0.0f});
  });

  for (float d : {30.0f, 80.0f, 130.0f}) {
    SCOPED_TRACE(std::to_string(int(d)) + " yd");
    *yards = d;
    const auto png = std::filesystem::temp_directory_path() /
                     ("quorvane_flag_" + std::string(GetParam().name) + "_" + std::to_string(int(d)) + ".png");
    for (int i = 0; i < 3; ++i) app.update();
    app.world().resource_mut<engine::Screenshots>().save_to_disk(png);
    app.update();
    auto im = engine::read_png(png);
    ASSERT_TRUE(im) << im.error();
    ASSERT_EQ(im->width, k_width);

    engine::Camera3d cam;
    const glm::mat4 world = eye_at(d).matrix();
    const glm::vec2 size{float(k_width), float(k_height)};
    const auto foot = engine::world_to_viewport(cam, world, size, {0.0f, 0.0f, 0.0f});
    const auto top = engine::world_to_viewport(cam, world, size, {0.0f, k_stick_top, 0.0f});
    const auto cloth_mid = engine::world_to_viewport(cam, world, size, {0.0f, 1.95f, 0.0f});
    ASSERT_TRUE(foot && top && cloth_mid);
    const int axis = int(std::lround(foot->x));
    const int y0 = int(std::ceil(top->y)) + 1, y1 = int(std::floor(foot->y)) - 1;
    ASSERT_GT(y1 - y0, 8) << "the stick spans rows";

    // Every row of the stick has its pixels near the axis, and not a bar.
    int widest = 0;
    for (int y = y0; y <= y1; ++y) {
      const Row r = mark_row(*im, std::uint32_t(y));
      int n = 0;
      for (int x = axis - 4; x <= axis + 4; ++x) n += r.marked[std::size_t(x)] ? 1 : 0;
      EXPECT_GE(n, 1) << "gap in the stick at row " << y << " (" << png << ")";
      if (y > int(cloth_mid->y) + 6) widest = std::max(widest, n);
    }
    EXPECT_LE(widest, 6) << png;

    // The cloth's row: a run of marked pixels from the stick eastwards, with
    // no sky between the stick and the cloth.
    const Row r = mark_row(*im, std::uint32_t(std::lround(cloth_mid->y)));
    int run = 0;
    for (int x = axis - 1; x < int(k_width) && r.marked[std::size_t(x)]; ++x) ++run;
    if (run == 0)
      for (int x = axis; x < int(k_width) && r.marked[std::size_t(x)]; ++x) ++run;
    const float cloth_px = foot->y - engine::world_to_viewport(cam, world, size, {0.0f, 0.5f, 0.0f})->y;
    EXPECT_GE(float(run), 0.6f * cloth_px) << "the cloth leaves the stick (" << png << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Presets, FlagRender,
                         ::testing::Values(Case{GraphicsQuality::Low, "bas"}, Case{GraphicsQuality::High, "haut"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvane::scene
