// Renders the small fixture course headless (lavapipe) through the scene's
// plugin and spawners, and checks the picture loosely.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/ecs.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/gfx/screenshot.hpp"
#include "engine/headless.hpp"
#include "engine/transform.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/scene/clouds.hpp"
#include "quorvane/scene/plugin.hpp"
#include "quorvane/scene/quality.hpp"
#include "quorvane/scene/sky.hpp"
#include "quorvane/scene/spawn.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/scene/tests/headless_render.hpp"
#include "quorvane/vr/tests/scoped_env.hpp"

namespace quorvane::scene {
namespace {

constexpr std::uint32_t k_width = 320, k_height = 180;

// One fixed name in the temporary folder, shared by the system that asks for the screenshot and
// the code that reads it back. A picture from an earlier run may still lie there, which is why the
// outcome is checked before reading.
std::filesystem::path shot_path() { return std::filesystem::temp_directory_path() / "quorvane_scene_render.png"; }

struct View {
  glm::vec3 eye;
  glm::vec3 target;
};

// Course coordinates have z up and y to the north; the scene has y up and north along -z. A point
// 10 m east, 5 m north and 2 m above the origin becomes (10, 2, -5). The origin is subtracted in
// double before narrowing to float, so large map coordinates do not lose their fine digits.
glm::vec3 to_scene(const Origin& o, double x, double y, double z) {
  return {static_cast<float>(x - o.x), static_cast<float>(z - o.z), static_cast<float>(-(y - o.y))};
}

// Behind and above the first tee of hole 1, looking at its green.
View hole_one_view(const Course& course, const Origin& o) {
  const auto& hole = course.package.holes.at(0);
  const auto& tee = hole.tees.at(0).position;
  const auto& green = hole.green.centroid;
  const glm::vec3 t = to_scene(o, tee.x, tee.y, tee.z);
  const glm::vec3 g = to_scene(o, green.x, green.y, green.z);
  // Horizontal unit vector from the green towards the tee. The height is left out so that a slope
  // does not tilt it; the tee and the green must lie apart in plan, or there is no length to
  // normalise. The eye then stands 25 m behind the tee and 30 m above it.
  const glm::vec3 back = glm::normalize(glm::vec3(t.x - g.x, 0.0f, t.z - g.z));
  return {t + back * 25.0f + glm::vec3(0, 30, 0), g};
}

// The fixture course, to be drawn headless on the software device.
auto load_fixture() {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  return course::load_course(std::filesystem::path(QUORVANE_SOURCE_DIR) / "vask/tests/data/trois-chenes");
}

// What the test body and its two systems share. It is held by a shared_ptr that each lambda
// copies, so the start-up system can fill in `spawned` and the test can read it after the frame.
struct Fixture {
  Course course;
  Origin origin;
  View view;
  CourseSpawn spawned;
};

TEST(SceneRenderCourseTest, FixtureCourseShowsSkyGroundAndWater) {
  // The procedural look, whatever asset folder the build made.
  const quorvane::testing::ScopedEnv procedural("QUORVANE_DEBUG", "noassets");
  auto loaded = load_fixture();
  ASSERT_TRUE(loaded) << loaded.error().detailed();

  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{}, headless_render(k_width, k_height), ScenePlugin{});
  if (!app.world().resource<engine::RenderDevice>().renderer)
    GTEST_SKIP() << "pas de Vulkan : " << app.world().resource<engine::RenderDevice>().error;
  Settings settings;
  settings.graphics = GraphicsQuality::Medium;
  app.insert_resource(settings);

  auto fx = std::make_shared<Fixture>();
  // `loaded` is moved from here, so the origin and the view below are worked out from fx->course.
  fx->course = std::move(*loaded);
  fx->origin = course_origin(fx->course);
  fx->view = hole_one_view(fx->course, fx->origin);
  // The screenshot is requested during start-up, so the single frame run below is the one saved.
  app.add_systems(engine::Startup, [fx](engine::Commands cmd, engine::ResMut<engine::RenderDevice> dev,
                                        engine::ResMut<engine::Screenshots> shots) {
    sky::spawn(cmd);
    setup_scene_assets(cmd, *dev->renderer);
    // The 1 is the level that Medium is expected to reach, checked below; the null pointer means
    // no photo assets.
    fx->spawned = spawn_course(cmd, *dev->renderer, fx->course, fx->origin, 1, nullptr, 1.0f);
    shots->save_to_disk(shot_path());
  });
  // Runs in Update, so the camera is already in place for the first and only frame.
  app.add_systems(engine::Update, [fx](engine::Query<engine::Transform, engine::With<engine::Camera3d>> cams) {
    for (auto tf : cams) *tf = engine::Transform::looking_at(fx->view.eye, fx->view.target);
  });
  EXPECT_FALSE(app.run_frames(1).has_value());
  EXPECT_GT(fx->spawned.terrain_chunks, 0u);
  EXPECT_GT(fx->spawned.tee_markers, 0u);
  // The Medium preset reached the renderer and the sun.
  EXPECT_EQ(app.world().resource<gfx::Quality>().level, 1u);
  const engine::RenderQuality& q = app.world().resource<engine::RenderDevice>().renderer->quality();
  EXPECT_EQ(q.shadow_cascades, 3u);
  EXPECT_EQ(q.shadow_map_size, 2048u);
  // Counted, because the checks inside the loop would pass unseen if no sun existed.
  int suns = 0;
  for (auto [light, sun] : app.world().query<const engine::DirectionalLight, const sky::Sun>()) {
    (void)sun;
    ++suns;
    EXPECT_EQ(light.cascades.count, 3u);
    EXPECT_FLOAT_EQ(light.cascades.maximum_distance, 400.0f);
  }
  EXPECT_EQ(suns, 1);
  int domes = 0;
  for (const clouds::CloudDome& dome : app.world().query<const clouds::CloudDome>()) {
    (void)dome;
    ++domes;
  }
  EXPECT_EQ(domes, 1);

  const auto& shots = app.world().resource<engine::Screenshots>();
  ASSERT_EQ(shots.results.size(), 1u);
  ASSERT_TRUE(shots.results[0].outcome) << shots.results[0].outcome.error();
  auto im = engine::read_png(shot_path());
  ASSERT_TRUE(im) << im.error();
  ASSERT_EQ(im->width, k_width);

  // Mean colour per channel, from 0 to 255, over a box whose right and bottom edges are excluded.
  // The box must not be empty, since the sum is divided by its area.
  auto mean = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    glm::vec3 sum(0.0f);
    for (std::uint32_t y = y0; y < y1; ++y)
      for (std::uint32_t x = x0; x < x1; ++x) {
        const std::uint8_t* p = im->at(x, y);
        sum += glm::vec3(p[0], p[1], p[2]);
      }
    return sum / float((x1 - x0) * (y1 - y0));
  };
  const glm::vec3 sky = mean(0, 0, k_width, 6);
  EXPECT_GT(sky.b, sky.r) << "ciel bleuté en haut";
  EXPECT_GT(sky.b, 120.0f);
  // The middle half of the width in the bottom quarter: x from 80 to 240, y from 135 to 180.
  const glm::vec3 ground = mean(k_width / 4, k_height * 3 / 4, k_width * 3 / 4, k_height);
  EXPECT_GT(ground.g, ground.r) << "terrain vert en bas";
  EXPECT_GT(ground.g, ground.b);
  EXPECT_GT(ground.g, 30.0f);

  // Water: the fixture's pond (partly hidden where its banks rise above the
  // level) shows as teal pixels inside the screen box of its cells, and
  // nowhere in the grass below it.
  const Course& c = fx->course;
  // Rebuilds the camera that drew the picture. Eye and target must stay the same as in the Update
  // system, or the projected box would no longer lie over the pond.
  engine::Camera3d cam;
  cam.far = 20000.0f;
  const glm::mat4 world = engine::Transform::looking_at(fx->view.eye, fx->view.target).matrix();
  // The box starts inside out, so the first projected cell sets both corners. If no cell projects,
  // lo.x stays above hi.x and the assertion after the loop fails.
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (std::uint64_t r = 0; r < c.height; ++r)
    for (std::uint64_t col = 0; col < c.width; ++col) {
      if (c.surface[r * c.width + col] != 6) continue;
      // Centre of the cell, hence the half. Rows run southwards from the north edge, so y falls as
      // r grows.
      const double x = c.west + (col + 0.5) * c.cell_size, y = c.north - (r + 0.5) * c.cell_size;
      auto v = engine::world_to_viewport(cam, world, {float(k_width), float(k_height)},
                                         to_scene(fx->origin, x, y, c.height_at(x, y)));
      if (!v) continue;
      lo = glm::min(lo, *v);
      hi = glm::max(hi, *v);
    }
  ASSERT_LT(lo.x, hi.x) << "le parcours d'essai a de l'eau en vue";
  auto teal = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = im->at(x, y);
    // Blue may trail green by at most 8 and must exceed red by more than 20. A pixel (60, 110,
    // 105) passes: 113 >= 110 and 105 > 80. Grass such as (60, 110, 50) fails, as 58 < 110. The
    // bytes widen to int, so the sums cannot wrap at 255.
    return p[2] + 8 >= p[1] && p[2] > p[0] + 20;
  };
  int in_box = 0, below = 0;
  for (std::uint32_t y = 0; y < k_height; ++y)
    for (std::uint32_t x = 0; x < k_width; ++x) {
      // The box joins cell centres, so it is widened by 4 pixels at the sides and bottom and 8 at
      // the top.
      const bool inside = x + 4 >= lo.x && x <= hi.x + 4 && y + 8 >= lo.y && y <= hi.y + 4;
      if (inside && teal(x, y)) ++in_box;
      // Starts more than 20 pixels under the box, so the pond's near edge is counted neither as
      // water in view nor as water in the grass.
      if (y > hi.y + 20 && teal(x, y)) ++below;
    }
  EXPECT_GT(in_box, 10) << "eau visible";
  EXPECT_EQ(below, 0) << "pas d'eau dans l'herbe";
  std::printf("image : %s\n", shot_path().c_str());
}

}  // namespace
}  // namespace quorvane::scene

namespace quorvane::scene {
namespace {

// A course spawned, drawn and removed again and again (rounds, the menus'
// backdrop) leaves the renderer as it was after the first time: its
// terrain, textures, water, grass and markers go with its entities.
TEST(SceneRenderCourseTest, ACourseSpawnedAgainAndAgainLeavesNothingBehind) {
  const quorvane::testing::ScopedEnv procedural("QUORVANE_DEBUG", "noassets");
  auto loaded = load_fixture();
  ASSERT_TRUE(loaded) << loaded.error().detailed();
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{}, headless_render(k_width, k_height), ScenePlugin{});
  auto& dev = app.world().resource_mut<engine::RenderDevice>();
  if (!dev.renderer) GTEST_SKIP() << "pas de Vulkan : " << dev.error;
  engine::Renderer& r = *dev.renderer;
  // Moved out once and then only read, so each cycle spawns exactly the same course.
  const Course course = std::move(*loaded);
  const Origin origin = course_origin(course);
  // One full life of a course: spawn, draw, remove, draw again, then report what the renderer
  // still holds.
  auto cycle = [&] {
    engine::CommandQueue queue;
    engine::Commands commands(app.world(), queue);
    (void)spawn_course(commands, r, course, origin, 1, nullptr, 1.0f);
    // Spawning here happens outside any system, so the queued commands have to be applied by hand
    // before the frames run.
    queue.apply(app.world());
    EXPECT_FALSE(app.run_frames(2).has_value());
    // The entities are gathered first, because despawning while the query is being walked would
    // change the storage under it.
    std::vector<engine::Entity> doomed;
    for (engine::Entity e : app.world().query<engine::Entity, engine::With<CourseEntity>>()) doomed.push_back(e);
    for (engine::Entity e : doomed) app.world().despawn(e);
    // Frames run again before the holdings are read, so releases left to a later frame have had
    // time to happen.
    EXPECT_FALSE(app.run_frames(2).has_value());
    return r.holdings();
  };
  // The baseline is taken after a first cycle, not before it: whatever is made once and kept then
  // counts on both sides.
  const engine::RendererHoldings first = cycle();
  for (int i = 0; i < 3; ++i) {
    // Each later cycle is compared with the first, not with the one before, and must match
    // exactly: a single mesh or image left behind per round is enough to fail.
    const engine::RendererHoldings again = cycle();
    EXPECT_EQ(again.vulkan.live, first.vulkan.live) << engine::renderer_holdings_lines(again);
    EXPECT_EQ(again.vulkan.device_local_bytes, first.vulkan.device_local_bytes);
    EXPECT_EQ(again.meshes, first.meshes);
    EXPECT_EQ(again.materials, first.materials);
    EXPECT_EQ(again.images, first.images);
  }
}

}  // namespace
}  // namespace quorvane::scene
