// Clicks through the headless GUI, as the windowed game gets them: a
// button over the scene, and a system of the update that acts on a left
// click unless the GUI takes the pointer.
#include "engine/gfx/gui_pointer.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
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

}  // namespace
}  // namespace engine
