// Clicks through the headless GUI, as the windowed game gets them: a
// button over the scene, and a system of the update that acts on a left
// click unless the GUI takes the pointer.
#include "engine/gfx/gui_pointer.hpp"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "engine/app.hpp"
#include "engine/input.hpp"
#include "engine/gfx/window.hpp"

namespace engine {
namespace {

struct Clicks {
  int button = 0;  // the GUI button's clicks
  int scene = 0;   // clicks that reached the scene behind
};

void scene_click(Res<ButtonInput<MouseButton>> mouse, Res<GuiState> gui, ResMut<Clicks> clicks) {
  if (mouse->just_pressed(MouseButton::Left) && !gui->wants_pointer) ++clicks->scene;
}

void button_window(ResMut<Clicks> clicks) {
  ImGui::SetNextWindowPos(ImVec2(100, 100));
  ImGui::SetNextWindowSize(ImVec2(200, 120));
  ImGui::Begin("Boutons", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove);
  ImGui::SetCursorScreenPos(ImVec2(120, 120));
  if (ImGui::Button("Suivant", ImVec2(160, 80))) ++clicks->button;
  ImGui::End();
}

struct ClickApp {
  App app;
  ClickApp() {
    Window window;
    window.width = 640;
    window.height = 360;
    window.headless = true;
    app.insert_resource(std::move(window));
    app.add_plugins(InputPlugin{});
    app.add_plugins(HeadlessGuiPlugin{});
    app.init_resource<Clicks>();
    app.add_systems(Update, scene_click);
    app.add_systems(GuiPass, button_window);
    app.update();
    app.update();
  }
  World& world() { return app.world(); }
  void move(glm::vec2 at) { world().resource_mut<Window>().cursor = at; }
  void press() { world().resource_mut<ButtonInput<MouseButton>>().press(MouseButton::Left); }
  void release() { world().resource_mut<ButtonInput<MouseButton>>().release(MouseButton::Left); }
  const Clicks& clicks() { return world().resource<Clicks>(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app.update();
  }
};

// How a click reaches the game: the pointer moved there, the button
// pressed, then released, with frames between as a slow machine gives them.
struct ClickCase {
  const char* what;
  glm::vec2 at;
  bool moved_in_same_frame;  // the move, press and release all between two frames
  int held_frames;           // frames with the button down (0: released within the frame)
  int button;
  int scene;
};

class GuiClickTest : public ::testing::TestWithParam<ClickCase> {};

TEST_P(GuiClickTest, OneClickActsOnceWhereItLands) {
  const ClickCase& c = GetParam();
  ClickApp t;
  t.move({10.0f, 10.0f});
  t.frames(2);
  t.move(c.at);
  if (!c.moved_in_same_frame) t.frames(1);
  t.press();
  if (c.held_frames == 0) {
    t.release();
    t.frames(1);
  } else {
    t.frames(c.held_frames);
    t.release();
  }
  t.frames(4);
  EXPECT_EQ(t.clicks().button, c.button) << c.what;
  EXPECT_EQ(t.clicks().scene, c.scene) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, GuiClickTest,
    ::testing::Values(
        ClickCase{"bouton, clic bref sur une image lente", {200, 160}, true, 0, 1, 0},
        ClickCase{"bouton, pointeur arrivé avant", {200, 160}, false, 0, 1, 0},
        ClickCase{"bouton, tenu trois images", {200, 160}, true, 3, 1, 0},
        ClickCase{"fenêtre hors du bouton", {110, 210}, true, 0, 0, 0},
        ClickCase{"scène, clic bref", {400, 300}, true, 0, 0, 1},
        ClickCase{"scène, tenu trois images", {400, 300}, false, 3, 0, 1}));

// A press that began on the GUI and is dragged out over the scene stays the
// GUI's until it is released.
TEST(GuiPointerTest, DragFromTheGuiStaysTheGuis) {
  ClickApp t;
  t.move({200.0f, 160.0f});
  t.frames(1);
  t.press();
  t.frames(2);
  t.move({400.0f, 300.0f});
  t.frames(1);
  EXPECT_TRUE(t.world().resource<GuiState>().wants_pointer);
  t.release();
  t.frames(2);
  EXPECT_FALSE(t.world().resource<GuiState>().wants_pointer);
  EXPECT_EQ(t.clicks().button, 0);  // released away from the button
}

TEST(GuiPointerTest, AreasComeBackInWindowPixelsThroughTheZoom) {
  GuiPointerAreas areas;
  areas.windows.push_back({{100.0f, 100.0f}, {300.0f, 220.0f}});
  EXPECT_TRUE(gui_takes_pointer(areas, glm::vec2(100.0f, 100.0f)));
  EXPECT_FALSE(gui_takes_pointer(areas, glm::vec2(300.0f, 150.0f)));
  EXPECT_FALSE(gui_takes_pointer(areas, std::nullopt));
  areas.popup_open = true;
  EXPECT_TRUE(gui_takes_pointer(areas, std::nullopt));

  // A window at (10, 20) of 50 × 40 points, with a zoom of 2 inside an area
  // whose corner is at (100, 0): (120, 40) to (220, 120) in pixels.
  ImGuiContext* context = ImGui::CreateContext();
  GuiContextScope scope(context);
  ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini left in the working folder
  unsigned char* pixels = nullptr;
  int atlas_w = 0, atlas_h = 0;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &atlas_w, &atlas_h);
  const GuiZoom zoom{.factor = 2.0f, .area_origin = {100.0f, 0.0f}, .area_size = {400.0f, 400.0f}};
  const glm::vec2 pointer{0.0f, 0.0f};
  gui_new_frame_headless({640, 400}, 1.0f / 60.0f, &pointer, false, zoom);
  ImGui::SetNextWindowPos(ImVec2(10, 20));
  ImGui::SetNextWindowSize(ImVec2(50, 40));
  ImGui::Begin("Zoom");
  ImGui::End();
  ImGui::Render();
  const GuiPointerAreas got = gui_pointer_areas(zoom);
  ASSERT_EQ(got.windows.size(), 1u);
  EXPECT_FLOAT_EQ(got.windows[0].min.x, 120.0f);
  EXPECT_FLOAT_EQ(got.windows[0].min.y, 40.0f);
  EXPECT_FLOAT_EQ(got.windows[0].max.x, 220.0f);
  EXPECT_FLOAT_EQ(got.windows[0].max.y, 120.0f);
  ImGui::DestroyContext(context);
}

// On a scaled desktop the platform gives the pointer in points: it becomes
// the image's pixels, which the toolkit turns back into its points, and the
// toolkit's windows come back in the same pixels. A click lands where the
// pointer is, on the GUI and on the scene.
TEST(GuiPointerTest, OnAScaledDesktopThePointerAndTheWindowsMeetInPixels) {
  EXPECT_EQ(scale_factor_of({1280, 720}, {2560, 1440}), glm::vec2(2.0f, 2.0f));
  EXPECT_EQ(scale_factor_of({1280, 720}, {1920, 1080}), glm::vec2(1.5f, 1.5f));
  EXPECT_EQ(scale_factor_of({0, 720}, {1920, 0}), glm::vec2(1.0f, 1.0f));  // unknown: unscaled

  World world;
  world.insert_resource(Window{.width = 2560, .height = 1440, .scale_factor = {2.0f, 2.0f}});
  world.init_resource<ButtonInput<MouseButton>>();
  world.init_resource<AccumulatedMouseMotion>();
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 100;
  motion.motion.y = 50;
  handle_sdl_event(world, motion);
  EXPECT_EQ(world.resource<Window>().cursor, glm::vec2(200.0f, 100.0f));
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_LEFT;
  press.button.x = 30;
  press.button.y = 40;
  handle_sdl_event(world, press);
  EXPECT_EQ(world.resource<Window>().cursor, glm::vec2(60.0f, 80.0f));

  ImGuiContext* context = ImGui::CreateContext();
  GuiContextScope scope(context);
  unsigned char* pixels = nullptr;
  int atlas_w = 0, atlas_h = 0;
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->GetTexDataAsRGBA32(&pixels, &atlas_w, &atlas_h);
  io.DisplaySize = ImVec2(1280, 720);  // as the platform's back end sets them
  io.DisplayFramebufferScale = ImVec2(2, 2);
  io.DeltaTime = 1.0f / 60.0f;
  feed_gui_pointer(io, glm::vec2(200.0f, 100.0f), nullptr);
  EXPECT_FLOAT_EQ(io.MousePos.x, 100.0f);
  EXPECT_FLOAT_EQ(io.MousePos.y, 50.0f);
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(90, 40));
  ImGui::SetNextWindowSize(ImVec2(40, 40));
  ImGui::Begin("Echelle");
  ImGui::End();
  ImGui::Render();
  const GuiPointerAreas got = gui_pointer_areas(GuiZoom{});
  ASSERT_EQ(got.windows.size(), 1u);
  EXPECT_EQ(got.windows[0].min, glm::vec2(180.0f, 80.0f));
  EXPECT_EQ(got.windows[0].max, glm::vec2(260.0f, 160.0f));
  EXPECT_TRUE(gui_takes_pointer(got, glm::vec2(200.0f, 100.0f)));
  EXPECT_FALSE(gui_takes_pointer(got, glm::vec2(100.0f, 50.0f)));  // the unscaled spot lies outside
  ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace engine
