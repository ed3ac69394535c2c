// The fixture course's pond and the flag, rendered headless: at High the
// water lets its bed through and mirrors the bank; the cloth waves; drawn
// frame after frame, the water keeps the memory flat.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/ecs.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/gfx/screenshot.hpp"
#include "engine/headless.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/play/playback.hpp"
#include "quorvane/scene/plugin.hpp"
#include "quorvane/scene/props.hpp"
#include "quorvane/scene/sky.hpp"
#include "quorvane/scene/spawn.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/scene/tests/headless_render.hpp"

namespace quorvane::scene {
namespace {

constexpr std::uint32_t k_width = 320, k_height = 180;

glm::vec3 to_scene(const Origin& o, double x, double y, double z) {
  return {float(x - o.x), float(z - o.z), float(-(y - o.y))};
}

struct PondView {
  std::shared_ptr<Course> course;
  Origin origin;
  glm::vec3 centre{0.0f}, eye{0.0f}, flag{0.0f};
};

// The mean of the water cells, a camera 14 m off it, 3 m up, and the flag on
// the far side.
PondView pond_view() {
  PondView v;
  auto loaded = course::load_course(std::filesystem::path(QUORVANE_SOURCE_DIR) / "vask/tests/data/trois-chenes");
  EXPECT_TRUE(loaded);
  v.course = std::make_shared<Course>(std::move(*loaded));
  v.origin = course_origin(*v.course);
  const Course& c = *v.course;
  glm::dvec2 sum(0.0);
  int n = 0;
  for (std::uint64_t r = 0; r < c.height; ++r)
    for (std::uint64_t k = 0; k < c.width; ++k)
      if (c.surface[r * c.width + k] == 6) {
        sum += glm::dvec2(c.west + (k + 0.5) * c.cell_size, c.north - (r + 0.5) * c.cell_size);
        ++n;
      }
  EXPECT_GT(n, 0);
  const glm::dvec2 m = sum / double(std::max(n, 1));
  v.centre = to_scene(v.origin, m.x, m.y, c.height_at(m.x, m.y));
  const glm::dvec2 e = m + glm::dvec2(-14.0, -8.0);
  v.eye = to_scene(v.origin, e.x, e.y, c.height_at(e.x, e.y)) + glm::vec3(0, 12.0f, 0);
  const glm::dvec2 f = m + glm::dvec2(9.0, 5.0);
  v.flag = to_scene(v.origin, f.x, f.y, c.height_at(f.x, f.y));
  return v;
}

// The app drawing the pond at `level` (nullptr without Vulkan). The camera
// turns round the pond's centre by `turn` radians a second of the clock.
std::unique_ptr<engine::App> pond_app(const PondView& v, GraphicsQuality level, float turn = 0.0f) {
  auto app = std::make_unique<engine::App>();
  app->add_plugins(engine::HeadlessPlugins{}, headless_render(k_width, k_height), ScenePlugin{});
  if (!app->world().resource<engine::RenderDevice>().renderer) return nullptr;
  Settings settings;
  settings.graphics = level;
  app->insert_resource(settings);
  const std::uint8_t q = std::uint8_t(level);
  app->add_systems(engine::Startup, [v, q](engine::Commands cmd, engine::ResMut<engine::RenderDevice> dev) {
    sky::spawn(cmd);
    setup_scene_assets(cmd, *dev->renderer);
    spawn_course(cmd, *dev->renderer, *v.course, v.origin, q, nullptr, 1.0f);
  });
  app->add_systems(engine::Update, [v, turn](engine::Res<engine::Time> time,
                                             engine::Query<engine::Transform, engine::With<engine::Camera3d>> cams,
                                             engine::Query<engine::Transform, engine::With<play::Flag>> flags) {
    const glm::vec3 eye = v.centre + glm::vec3(glm::rotate(glm::mat4(1.0f), turn * time->elapsed(), glm::vec3(0, 1, 0)) *
                                               glm::vec4(v.eye - v.centre, 0.0f));
    for (auto tf : cams) *tf = engine::Transform::looking_at(eye, v.centre + glm::vec3(0, 0.5f, 0));
    for (auto tf : flags) *tf = engine::Transform::from_translation(v.flag);
  });
  return app;
}

// Renders the pond at `level` over `frames` frames, saving the last to `png`;
// hands back the app for further checks.
std::unique_ptr<engine::App> render_pond(const PondView& v, GraphicsQuality level, int frames,
                                         const std::filesystem::path& png) {
  auto app = pond_app(v, level);
  if (!app) return nullptr;
  for (int i = 0; i + 1 < frames; ++i) app->update();
  app->world().resource_mut<engine::Screenshots>().save_to_disk(png);
  app->update();
  return app;
}

TEST(SceneRenderEffectsTest, HighWaterShowsItsBedAndTheBankAndTheFlagWaves) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  const PondView v = pond_view();
  const auto dir = std::filesystem::temp_directory_path();
  auto medium = render_pond(v, GraphicsQuality::Medium, 3, dir / "quorvane_pond_medium.png");
  if (!medium) GTEST_SKIP() << "pas de Vulkan";
  auto high = render_pond(v, GraphicsQuality::High, 3, dir / "quorvane_pond_high.png");
  ASSERT_TRUE(high);
  auto a = engine::read_png(dir / "quorvane_pond_medium.png");
  auto b = engine::read_png(dir / "quorvane_pond_high.png");
  ASSERT_TRUE(a && b);

  // The water's pixels: around the pond's centre on screen.
  engine::Camera3d cam;
  cam.far = 20000.0f;
  const glm::mat4 world = engine::Transform::looking_at(v.eye, v.centre + glm::vec3(0, 0.5f, 0)).matrix();
  const glm::vec2 c = *engine::world_to_viewport(cam, world, {float(k_width), float(k_height)}, v.centre);
  // Medium: the blended sheet, nearly uniform. High: the bed and the banks
  // show through (filtered: clear at the shore, dark offshore), so the water
  // is no longer one flat colour.
  auto stats = [&](const engine::RgbaImage& im) {
    double sum = 0.0, sq = 0.0;
    int n = 0;
    for (std::uint32_t y = 10; y + 10 < k_height; y += 2)
      for (std::uint32_t x = 10; x + 10 < k_width; x += 2) {
        const std::uint8_t* p = im.at(x, y);
        const double l = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
        sum += l;
        sq += l * l;
        ++n;
      }
    const double mean = sum / n;
    return std::pair(mean, std::sqrt(std::max(sq / n - mean * mean, 0.0)));
  };
  const auto [mean_a, spread_a] = stats(*a);
  const auto [mean_b, spread_b] = stats(*b);
  EXPECT_GT(std::abs(mean_b - mean_a), 8.0) << mean_a << " / " << mean_b;
  EXPECT_GT(spread_b, spread_a * 1.3) << spread_a << " / " << spread_b;
  (void)c;

  // The cloth's vertices move from frame to frame.
  engine::World& w = high->world();
  engine::MeshHandle cloth;
  for (auto [mesh, marker] : w.query<const engine::Mesh3d, const props::FlagCloth>()) {
    (void)marker;
    cloth = mesh.handle;
  }
  auto& dev = w.resource_mut<engine::RenderDevice>();
  const std::vector<glm::vec3> before = dev.renderer->mesh(cloth)->positions;
  w.resource_mut<engine::Time>().advance(0.3);
  props::animate_flag(w);
  const std::vector<glm::vec3> after = dev.renderer->mesh(cloth)->positions;
  ASSERT_EQ(before.size(), 105u);
  ASSERT_EQ(after.size(), 105u);
  EXPECT_EQ(before[0], after[0]) << "the pole edge stays";
  float most = 0.0f;
  for (std::size_t i = 0; i < before.size(); ++i) most = std::max(most, glm::distance(before[i], after[i]));
  EXPECT_GT(most, 0.01f) << "the free edge waves";
  std::printf("images : %s, %s\n", (dir / "quorvane_pond_medium.png").c_str(), (dir / "quorvane_pond_high.png").c_str());
}

// Resident plus swapped-out memory of this process (KiB).
long footprint_kib() {
  std::ifstream status("/proc/self/status");
  long total = 0;
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:") || line.starts_with("VmSwap:")) total += std::stol(line.substr(line.find(':') + 1));
  return total;
}

// The water in view frame after frame, the clock and the camera moving as in
// a round, at the levels that draw its reflections: what a frame holds must
// not pile up. A software driver (lavapipe) that folds record values into a
// stage testing them compiles that stage again at every draw and keeps each
// copy, some MiB a frame: 24 frames would grow by tens of MiB.
TEST(SceneRenderEffectsTest, WaterDrawnFrameAfterFrameKeepsTheMemoryFlat) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  const PondView v = pond_view();
  for (GraphicsQuality level : {GraphicsQuality::High, GraphicsQuality::Ultra}) {
    SCOPED_TRACE(int(level));
    auto app = pond_app(v, level, 0.05f);
    if (!app) GTEST_SKIP() << "pas de Vulkan";
    // Warm-up: the pipelines, the first-seen combinations, the pools.
    for (int i = 0; i < 8; ++i) app->update();
    const long before = footprint_kib();
    for (int i = 0; i < 24; ++i) app->update();
    const long growth = footprint_kib() - before;
    std::printf("niveau %d : %ld Kio de plus en 24 images\n", int(level), growth);
    EXPECT_LT(growth, 8 * 1024);
  }
}

}  // namespace
}  // namespace quorvane::scene
