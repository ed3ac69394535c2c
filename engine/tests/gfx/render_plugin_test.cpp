/*
 * Runs whole apps without a window through the render plugin and checks what comes out, as pixels
 * of a saved PNG or as log lines. In the two picture tests a Startup system spawns the entities
 * and requests a screenshot, an Update system queues gizmos, and a single frame is run. The test
 * then reads the PNG back and finds the pixels to check by projecting world points through a
 * second camera. That camera repeats the pose of the spawned one, so both copies must change
 * together.
 */
#include "engine/gfx/render_plugin.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/ecs.hpp"
#include "engine/gfx/gui.hpp"
#include "engine/gfx/screenshot.hpp"
#include "engine/headless.hpp"
#include "engine/tests/gfx/headless_app.hpp"
#include "engine/log.hpp"

namespace engine {
namespace {

// The process id keeps test programs running side by side from overwriting each other's picture.
// Tests of one process share the path, so each removes the file once it is read.
std::filesystem::path shot_path() {
  return std::filesystem::temp_directory_path() / ("engine_gfx_plugin_" + std::to_string(::getpid()) + ".png");
}

void spawn_scene(Commands cmd, ResMut<RenderDevice> dev, ResMut<Screenshots> shots) {
  Renderer& r = *dev->renderer;
  MeshHandle plane = r.add_mesh(mesh_plane(10, 10));
  MeshHandle ball = r.add_mesh(mesh_icosphere(1.0f, 3));
  Material ground;
  ground.standard.base_color = {0.2f, 0.5f, 0.2f, 1};
  Material glowing;
  glowing.standard.base_color = {0, 0, 0, 1};
  glowing.standard.emissive = {0, 0, 1};
  glowing.standard.unlit = true;
  Material hidden;
  // No other material or gizmo here is red without green, so a strongly red pixel anywhere in the
  // picture would give this ball away.
  hidden.standard.base_color = {1, 0, 0, 1};
  hidden.standard.unlit = true;
  cmd.spawn(Mesh3d{plane}, MeshMaterial3d{*r.add_material(ground)}, Transform{});
  cmd.spawn(Mesh3d{ball}, MeshMaterial3d{*r.add_material(glowing)}, Transform::from_xyz(-1.5f, 1, 0));
  // Hidden: must not show, though in front of the camera.
  cmd.spawn(Mesh3d{ball}, MeshMaterial3d{*r.add_material(hidden)}, Transform::from_xyz(0, 2, 5), Visibility::Hidden);
  Camera3d cam;
  cam.tonemapping = Tonemapping::None;  // the emissive blue lands as is
  cmd.spawn(cam, Transform::looking_at({0, 2, 8}, {0, 1, 0}));
  cmd.spawn(DirectionalLight{}, Transform::looking_at({0, 0, 0}, {0.3f, -1, -0.2f}));
  // Requested at Startup because the test runs one frame only, and that frame is the one to be
  // saved.
  shots->save_to_disk(shot_path());
}

void draw_gizmos_and_gui(ResMut<Gizmos> g) {
  // The test samples this line at its middle, (1.5, 1.5, 0); moving one means moving the other.
  g->line({1.5f, 1, 0}, {1.5f, 2, 0}, {1, 1, 0, 1}, 4.0f);
  // Lifted 0.01 above the ground at y = 0, so that the two do not compete at equal depth.
  g->circle({1.5f, 0.01f, 0}, {0, 1, 0}, 0.8f, {1, 1, 0, 1}, 3.0f);
  g->arrow({0, 0.01f, 2}, {1, 0.01f, 2}, {1, 1, 0, 1});
}

void gui_window(Res<Time>) {
  // With the size below, the window covers x 2 to 62 and y 2 to 42: the test's pixel (30, 30) is
  // inside it and (100, 3) is outside.
  ImGui::SetNextWindowPos(ImVec2(2, 2));
  ImGui::SetNextWindowSize(ImVec2(60, 40));
  ImGui::Begin("Score");
  ImGui::Text("Trou 1");
  ImGui::End();
}

TEST(RenderPluginTest, HeadlessAppDrawsEntitiesGizmosAndSavesTheScreenshot) {
  App app;
  if (auto missing = testing::add_headless_render(app)) GTEST_SKIP() << "pas de Vulkan : " << *missing;
  app.add_systems(Startup, spawn_scene);
  app.add_systems(Update, draw_gizmos_and_gui);
  app.add_systems(GuiPass, gui_window);
  EXPECT_FALSE(app.run_frames(1).has_value());

  const auto& shots = app.world().resource<Screenshots>();
  ASSERT_EQ(shots.results.size(), 1u);
  ASSERT_TRUE(shots.results[0].outcome) << shots.results[0].outcome.error();
  auto im = read_png(shot_path());
  // Removed before the result is checked, so a failed read leaves no file behind.
  std::filesystem::remove(shot_path());
  ASSERT_TRUE(im) << im.error();
  ASSERT_EQ(im->width, 160u);

  // Find where things landed through the same camera.
  Camera3d cam;
  glm::mat4 world = Transform::looking_at({0, 2, 8}, {0, 1, 0}).matrix();
  auto at = [&](glm::vec3 p) {
    auto v = world_to_viewport(cam, world, {160, 120}, p);
    EXPECT_TRUE(v);
    return im->at(std::uint32_t(v->x), std::uint32_t(v->y));
  };
  const std::uint8_t* glow = at({-1.5f, 1, 0});
  EXPECT_GT(glow[2], 200);  // the emissive ball
  EXPECT_LT(glow[0], 80);
  const std::uint8_t* stick = at({1.5f, 1.5f, 0});
  EXPECT_GT(stick[0], 200);  // the yellow gizmo line
  EXPECT_GT(stick[1], 200);
  EXPECT_LT(stick[2], 90);
  int red = 0;
  // Four bytes per pixel. The yellow gizmos pass the red threshold but fail the one on green, so
  // they are not counted.
  for (std::size_t i = 0; i < im->pixels.size(); i += 4)
    if (im->pixels[i] > 200 && im->pixels[i + 1] < 40 && im->pixels[i + 2] < 40) ++red;
  EXPECT_EQ(red, 0) << "le matériau caché n'apparaît pas";
  // The GUI window in the top-left corner.
  const std::uint8_t* panel = im->at(30, 30);
  const std::uint8_t* sky = im->at(100, 3);
  // Compares the three colour bytes and leaves alpha out.
  EXPECT_NE(std::memcmp(panel, sky, 3), 0);
  EXPECT_TRUE(app.world().resource<Gizmos>().segments.empty()) << "gizmos effacés après l'image";
}

// A panel of the world drawn blended (as a headset's panel is) in front of
// the lines far behind it hides them, and a line in front of it stays.
void spawn_panel(Commands cmd, ResMut<RenderDevice> dev, ResMut<Screenshots> shots) {
  Renderer& r = *dev->renderer;
  Material panel;
  panel.standard.base_color = {0, 0, 1, 1};
  panel.standard.unlit = true;
  // With an alpha of 1 the panel covers fully what is behind it, yet is still drawn as a blended
  // surface.
  panel.standard.alpha_mode = AlphaMode::Blend;
  panel.standard.double_sided = true;
  Transform at = Transform::from_xyz(0, 1, 2);
  at.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));  // the plane turned to face the camera
  cmd.spawn(Mesh3d{r.add_mesh(mesh_plane(3, 2))}, MeshMaterial3d{*r.add_material(panel)}, at);
  Camera3d cam;
  cam.tonemapping = Tonemapping::None;
  cmd.spawn(cam, Transform::looking_at({0, 1, 8}, {0, 1, 0}));
  shots->save_to_disk(shot_path());
}

// The camera is at z = 8 and the panel at z = 2, 3 wide. The sight line to the far line crosses
// the panel at x = -0.5 × 6 / 14, about -0.21, and the one to the near line would meet it at x =
// 0.75. Both fall within ±1.5, so depth alone decides which line shows.
void lines_about_the_panel(ResMut<Gizmos> g) {
  g->line({-0.5f, 0.5f, -6}, {-0.5f, 1.5f, -6}, {1, 1, 0, 1}, 4.0f);  // far behind it
  g->line({0.5f, 0.5f, 4}, {0.5f, 1.5f, 4}, {1, 1, 0, 1}, 4.0f);      // in front of it
}

TEST(RenderPluginTest, BlendedSurfaceHidesTheLinesBehindItNotThoseInFront) {
  App app;
  if (auto missing = testing::add_headless_render(app)) GTEST_SKIP() << "pas de Vulkan : " << *missing;
  app.add_systems(Startup, spawn_panel);
  app.add_systems(Update, lines_about_the_panel);
  EXPECT_FALSE(app.run_frames(1).has_value());
  auto im = read_png(shot_path());
  std::filesystem::remove(shot_path());
  ASSERT_TRUE(im) << im.error();
  Camera3d cam;
  const glm::mat4 world = Transform::looking_at({0, 1, 8}, {0, 1, 0}).matrix();
  auto at = [&](glm::vec3 p) {
    auto v = world_to_viewport(cam, world, {160, 120}, p);
    EXPECT_TRUE(v);
    return im->at(std::uint32_t(v->x), std::uint32_t(v->y));
  };
  const std::uint8_t* behind = at({-0.5f, 1, -6});
  // Little red rules out the yellow line; the strong blue checked next shows that the panel itself
  // was drawn there.
  EXPECT_LT(behind[0], 60) << "la ligne derrière le panneau ne le traverse pas";
  EXPECT_GT(behind[2], 200);
  const std::uint8_t* front = at({0.5f, 1, 4});
  EXPECT_GT(front[0], 200) << "la ligne devant le panneau reste visible";
  EXPECT_GT(front[1], 200);
}

// Every frame drawn is counted; its count is logged at most ten times a
// second, and always for the first frame after a quiet tenth of a second.
TEST(RenderPluginTest, FrameLogCountsEveryFrameAndLogsAtMostTenLinesASecond) {
  using namespace std::chrono_literals;
  FrameLog frames;
  // Times are passed in, so the limit is tested without waiting.
  const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
  EXPECT_EQ(count_frame(frames, t0), "images dessinées : 1");
  EXPECT_EQ(count_frame(frames, t0 + 40ms), std::nullopt);
  EXPECT_EQ(count_frame(frames, t0 + 99ms), std::nullopt);
  // The frames at 40 and 99 ms gave no line but were counted, hence 4 and not 2. Exactly 100 ms
  // after the last line is already enough.
  EXPECT_EQ(count_frame(frames, t0 + 100ms), "images dessinées : 4");
  EXPECT_EQ(count_frame(frames, t0 + 3s), "images dessinées : 5");

  App app;
  if (auto error = testing::add_headless_render(app, 64, 48, true)) GTEST_SKIP() << "pas de Vulkan : " << *error;
  std::vector<std::string> lines;
  app.world().resource_mut<Log>().set_sink([&](const LogRecord& r) {
    if (r.message.starts_with("images dessinées")) lines.push_back(r.message);
  });
  EXPECT_FALSE(app.run_frames(3).has_value());
  EXPECT_EQ(app.world().resource<FrameLog>().drawn, 3u);
  // How many lines three frames give depends on how fast they are drawn, so only the first line's
  // text is checked.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "images dessinées : 1");
}

TEST(RenderPluginTest, MissingVulkanEndsWithAMessageNotACrash) {
  // This style starts the test program afresh for the child instead of only forking, which would
  // copy locks held by other threads without the threads that release them.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The environment changes stay in the child process, so other tests keep their Vulkan driver. An
  // app that ran all three frames without an exit would end with code 0 and fail the check for 1;
  // the pattern is matched against the child's stderr.
  EXPECT_EXIT(
      {
        ::setenv("VK_ICD_FILENAMES", "/nonexistent/aucun_pilote.json", 1);
        ::setenv("VK_DRIVER_FILES", "/nonexistent/aucun_pilote.json", 1);
        App app;
        RenderPlugin rp;
        rp.window.headless = true;
        app.add_plugins(HeadlessPlugins{}, rp);
        auto exit = app.run_frames(3);
        std::exit(exit ? exit->code : 0);
      },
      ::testing::ExitedWithCode(1), "Rendu impossible : .*(pilote|périphérique) Vulkan");
}

}  // namespace
}  // namespace engine
