// The menus end to end on the headless engine, driven through its input
// resources as a player would: once with the keyboard only, once with the
// mouse only. From the home page: pick the demo course, add a second player,
// choose a format, start the round, leave it with Escape through its
// confirmation (cancelled once, then confirmed), come back to the menu and
// quit through the dialog.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/gfx/gui_pointer.hpp"
#include "engine/gfx/window.hpp"
#include "quorvane/app/build.hpp"
#include "quorvane/app/tests/headless_game.hpp"
#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/menu/home.hpp"
#include "quorvane/play/camera.hpp"
#include "quorvane/play/leave.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/menu/library.hpp"
#include "quorvane/menu/state.hpp"
#include "quorvane/menu/theme.hpp"
#include "quorvane/menu/system.hpp"

namespace quorvane::app {
namespace {

namespace fs = std::filesystem;

// The user's data folder is a scratch folder: quitting writes config.json.
struct MenuFlow : ::testing::Test {
  testing::ScratchDir home;
  std::unique_ptr<engine::App> app;
  EnvLookup env = [](const char*) -> std::optional<std::string> { return std::nullopt; };

  void SetUp() override {
    ::setenv("HOME", home.path.string().c_str(), 1);
    ::unsetenv("APPDATA");
    app = testing::headless_game({"--courses", std::string(QUORVANE_SOURCE_DIR) + "/assets/courses"}, env);
  }

  std::optional<engine::AppExit> frames(std::size_t n) { return app->run_frames(n); }
  engine::World& w() { return app->world(); }
  menu::MenuState& menu() { return w().resource_mut<menu::MenuState>(); }
  AppState state() { return w().resource<engine::State<AppState>>().current; }

  std::optional<engine::AppExit> tap(engine::KeyCode key) {
    w().resource_mut<engine::ButtonInput<engine::KeyCode>>().press(key);
    auto exit = frames(1);
    w().resource_mut<engine::ButtonInput<engine::KeyCode>>().release(key);
    if (exit) return exit;
    return frames(1);
  }

  void point(float x, float y) { w().resource_mut<engine::Window>().cursor = glm::vec2(x, y); }

  std::optional<engine::AppExit> click(float x, float y) {
    point(x, y);
    frames(1);
    w().resource_mut<engine::ButtonInput<engine::MouseButton>>().press(engine::MouseButton::Left);
    frames(1);
    w().resource_mut<engine::ButtonInput<engine::MouseButton>>().release(engine::MouseButton::Left);
    auto exit = frames(1);
    if (exit) return exit;
    return frames(1);  // the request is applied; the next page settles
  }

  // Where the toolkit's button `label` of the window whose name holds
  // `window` sits: the pointer is moved down the window until it hovers it.
  std::optional<ImVec2> find_button(const std::string& window, const char* label) {
    frames(1);
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGuiWindow* found = nullptr;
    for (ImGuiWindow* win : g.Windows) {
      if (std::string(win->Name).find(window) != std::string::npos) found = win;
    }
    if (!found) return std::nullopt;
    const ImGuiID id = ImHashStr(label, 0, found->ID);
    for (float y = found->Pos.y; y < found->Pos.y + found->Size.y; y += 6) {
      for (float x = found->Pos.x + 20; x < found->Pos.x + 200; x += 60) {
        point(x, y);
        frames(1);
        if (ImGui::GetCurrentContext()->HoveredId == id) return ImVec2(x, y);
      }
    }
    return std::nullopt;
  }

  void expect_round(std::size_t players, Format format) {
    frames(2);
    ASSERT_EQ(state(), AppState::Playing);
    const auto& round = w().resource<RoundRes>();
    EXPECT_EQ(round.players.size(), players);
    EXPECT_EQ(round.setup.format, format);
    EXPECT_EQ(w().resource<Course>().folder.filename(), "trois-chenes");
  }

  void expect_saved_on_quit(std::optional<engine::AppExit> exit) {
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(*exit, engine::AppExit::success());
    EXPECT_TRUE(fs::exists(home.path / ".config" / "quorvane" / "config.json"));
  }
};

TEST_F(MenuFlow, KeyboardOnly) {
  ASSERT_EQ(state(), AppState::Menu);
  ASSERT_TRUE(w().resource<menu::theme::ThemeState>().fonts_set);
  ASSERT_EQ(w().resource<Settings>().course, 0u);
  EXPECT_EQ(menu().screen, menu::MenuScreen::Home);
  const auto& lib = w().resource<menu::library::Library>();
  ASSERT_EQ(lib.entries.size(), 1u);

  tap(engine::KeyCode::Enter);  // "Jouer une partie" holds the focus
  EXPECT_EQ(menu().screen, menu::MenuScreen::Setup);
  EXPECT_EQ(menu().sub_page, 0);
  tap(engine::KeyCode::ArrowRight);  // the demo course
  EXPECT_EQ(w().resource<Settings>().course, 0u);
  tap(engine::KeyCode::Enter);
  EXPECT_EQ(menu().sub_page, 1);
  tap(engine::KeyCode::ArrowRight);  // a second player
  ASSERT_EQ(w().resource<Settings>().game.players.size(), 2u);
  EXPECT_EQ(w().resource<Settings>().game.players[1].name, "Joueur 2");
  tap(engine::KeyCode::Enter);
  EXPECT_EQ(menu().sub_page, 2);
  tap(engine::KeyCode::ArrowRight);  // the next format card: match play
  EXPECT_EQ(w().resource<Settings>().game.format, Format::MatchPlay);
  tap(engine::KeyCode::Enter);
  tap(engine::KeyCode::Enter);
  EXPECT_EQ(menu().sub_page, 4);
  tap(engine::KeyCode::Enter);  // "Jouer"
  expect_round(2, Format::MatchPlay);

  // Escape asks first; the round's keys wait while it asks (Tab would open
  // the scorecard); Escape again resumes the round.
  tap(engine::KeyCode::Escape);
  ASSERT_EQ(state(), AppState::Playing);
  EXPECT_TRUE(w().resource<LeaveDialog>().open);
  tap(engine::KeyCode::Tab);
  EXPECT_FALSE(w().resource<UiFlags>().scorecard);
  tap(engine::KeyCode::Enter);  // "Reprendre" has the focus
  EXPECT_FALSE(w().resource<LeaveDialog>().open);
  ASSERT_EQ(state(), AppState::Playing);
  tap(engine::KeyCode::Escape);
  tap(engine::KeyCode::Escape);
  EXPECT_FALSE(w().resource<LeaveDialog>().open);
  ASSERT_EQ(state(), AppState::Playing);
  EXPECT_FALSE(w().resource<UiFlags>().keyboard_captured);
  // Escape, Right to "Quitter", Enter: back to the menu.
  tap(engine::KeyCode::Escape);
  tap(engine::KeyCode::ArrowRight);
  EXPECT_TRUE(w().resource<LeaveDialog>().quit_focused);
  tap(engine::KeyCode::Enter);
  ASSERT_EQ(state(), AppState::Menu);
  EXPECT_FALSE(w().resource<LeaveDialog>().open);
  EXPECT_EQ(menu().screen, menu::MenuScreen::Home);
  tap(engine::KeyCode::Escape);
  EXPECT_TRUE(menu().quit_open);
  tap(engine::KeyCode::Escape);  // Escape closes the dialog
  EXPECT_FALSE(menu().quit_open);
  tap(engine::KeyCode::Escape);
  expect_saved_on_quit(tap(engine::KeyCode::Enter));
}

TEST_F(MenuFlow, MouseOnly) {
  // Home: "Jouer une partie", the first card (left margin 56, top 196).
  click(56 + 270, 196 + 46);
  ASSERT_EQ(menu().screen, menu::MenuScreen::Setup);
  // The first course card of the grid, then "Suivant : Joueurs".
  w().resource_mut<Settings>().course.reset();
  click(56 + 160, 200 + 130);
  EXPECT_EQ(w().resource<Settings>().course, 0u);
  click(1544 - 160, 900 - 50);
  ASSERT_EQ(menu().sub_page, 1);
  const auto add = find_button("/players_", "+ Ajouter un joueur");
  ASSERT_TRUE(add.has_value());
  click(add->x, add->y);
  ASSERT_EQ(w().resource<Settings>().game.players.size(), 2u);
  click(1544 - 160, 900 - 50);
  ASSERT_EQ(menu().sub_page, 2);
  // The second format card of the first row: match play.
  click(400, 258);
  EXPECT_EQ(w().resource<Settings>().game.format, Format::MatchPlay);
  // "Jouer" beside "Suivant".
  click(1544 - 320 - 16 - 110, 900 - 50);
  expect_round(2, Format::MatchPlay);

  // The leave confirmation: "Reprendre" keeps the round, "Quitter" leaves
  // it (same places as the quit dialog's buttons); the click on the dialog
  // does not aim the shot underneath.
  tap(engine::KeyCode::Escape);
  ASSERT_TRUE(w().resource<LeaveDialog>().open);
  const Aim aim_before = w().resource<Aim>();
  click(800 - 260 + 140, 450 + 115 - 84 + 27);
  EXPECT_FALSE(w().resource<LeaveDialog>().open);
  ASSERT_EQ(state(), AppState::Playing);
  EXPECT_EQ(w().resource<Aim>().target, aim_before.target);
  tap(engine::KeyCode::Escape);
  click(800 + 260 - 140, 450 + 115 - 84 + 27);
  ASSERT_EQ(state(), AppState::Menu);
  // "Quitter", the last card (half width), then the dialog's "Quitter".
  click(56 + 100, 196 + 106 + 5 * 79 + 26);
  ASSERT_TRUE(menu().quit_open);
  expect_saved_on_quit(click(800 + 260 - 140, 450 + 115 - 84 + 27));
}

// In a round, a click acts where the pointer is in the frame it comes in,
// even when the pointer got there within that frame (a slow frame, or a
// scripted click): from over a panel onto the scene it aims at once; from
// the scene onto a panel it does not aim behind the panel.
TEST_F(MenuFlow, ClickInTheRoundTakesThePointerOfItsOwnFrame) {
  for (int i = 0; i < 6; ++i) tap(engine::KeyCode::Enter);
  expect_round(1, Format::StrokePlay);
  w().resource_mut<CamState>().flyover.reset();
  frames(2);
  const auto click_from = [&](glm::vec2 from, glm::vec2 at) {
    point(from.x, from.y);
    frames(2);
    point(at.x, at.y);
    auto& mouse = w().resource_mut<engine::ButtonInput<engine::MouseButton>>();
    mouse.press(engine::MouseButton::Left);
    mouse.release(engine::MouseButton::Left);
    frames(2);
  };
  // The panel: the minimap's lines under its picture, with the ground
  // behind them (a click on the picture itself aims through the map).
  const ImGuiWindow* map = ImGui::FindWindowByName("Carte");
  ASSERT_NE(map, nullptr);
  const glm::vec2 panel(map->Pos.x + 30.0f, map->Pos.y + map->Size.y - 12.0f), scene(800.0f, 620.0f);
  const Point3 before = w().resource<Aim>().target;
  click_from(panel, scene);
  const Point3 aimed = w().resource<Aim>().target;
  EXPECT_NE(aimed, before);
  click_from(scene, panel);
  EXPECT_EQ(w().resource<Aim>().target, aimed);
  // Behind the panel lies ground: the same click, with the GUI's windows
  // forgotten just before it, aims.
  point(panel.x, panel.y);
  frames(2);
  w().resource_mut<engine::GuiPointerAreas>().windows.clear();
  auto& mouse = w().resource_mut<engine::ButtonInput<engine::MouseButton>>();
  mouse.press(engine::MouseButton::Left);
  mouse.release(engine::MouseButton::Left);
  frames(2);
  EXPECT_NE(w().resource<Aim>().target, aimed);
}

// The HUD hidden for clean pictures: the leave dialog is then the only
// window of the round, and what it takes it must give back, whether it is
// closed with its keys or its button.
struct CleanShotsFlow : MenuFlow {
  CleanShotsFlow() {
    env = [](const char* name) -> std::optional<std::string> {
      if (std::string_view(name) == "QUORVANE_CLEAN_SHOTS") return std::string("1");
      return std::nullopt;
    };
  }

  // Frames until the ball waits for the next shot (no flight, no pause, no
  // trip); bounded. The hole's flyover is skipped: the headless game has no
  // camera to fly it.
  void until_ready() {
    for (int i = 0; i < 400; ++i) {
      w().resource_mut<CamState>().flyover.reset();
      if (!w().resource<CamState>().travel_active && w().resource<ShotState>().idle()) return;
      frames(1);
    }
    FAIL() << "la balle n'est jamais prête";
  }
};

TEST_F(CleanShotsFlow, EscapeResumeThenSpacePlaysAKeyboardShot) {
  for (int i = 0; i < 6; ++i) tap(engine::KeyCode::Enter);
  expect_round(1, Format::StrokePlay);
  EXPECT_EQ(ImGui::FindWindowByName("Carte"), nullptr) << "le HUD devrait être masqué";
  const ImVec2 resume(800 - 260 + 140, 450 + 115 - 84 + 27);
  for (const bool with_mouse : {true, false}) {
    SCOPED_TRACE(with_mouse ? "Reprendre à la souris" : "Reprendre au clavier");
    until_ready();
    const std::size_t shots_before = w().resource<ShotState>().shots.size();
    tap(engine::KeyCode::Escape);
    ASSERT_TRUE(w().resource<LeaveDialog>().open);
    if (with_mouse) click(resume.x, resume.y);
    else tap(engine::KeyCode::Enter);
    ASSERT_FALSE(w().resource<LeaveDialog>().open);
    EXPECT_FALSE(w().resource<UiFlags>().keyboard_captured);
    EXPECT_FALSE(w().resource<UiFlags>().pointer_over_ui);
    if (with_mouse) {
      // Click-to-aim answers again (from the tee, the ground ahead).
      const Point3 before = w().resource<Aim>().target;
      click(800.0f, 620.0f);
      EXPECT_NE(w().resource<Aim>().target, before) << "le clic ne vise plus";
    }
    tap(engine::KeyCode::Space);
    const ShotState& shot = w().resource<ShotState>();
    ASSERT_TRUE(shot.flight || shot.pending) << "Espace ne joue plus de coup";
    for (int i = 0; i < 400 && w().resource<ShotState>().shots.size() == shots_before; ++i) frames(1);
    EXPECT_EQ(w().resource<ShotState>().shots.size(), shots_before + 1);
  }
  // Escape still opens the dialog.
  until_ready();
  tap(engine::KeyCode::Escape);
  EXPECT_TRUE(w().resource<LeaveDialog>().open);
}

TEST_F(MenuFlow, QuitDialogCancelsWithItsButtonAndBlocksThePage) {
  tap(engine::KeyCode::Escape);
  ASSERT_TRUE(menu().quit_open);
  click(56 + 270, 196 + 46);  // a card under the dialog: nothing happens
  EXPECT_EQ(menu().screen, menu::MenuScreen::Home);
  click(800 - 260 + 140, 450 + 115 - 84 + 27);  // "Annuler"
  EXPECT_FALSE(menu().quit_open);
  EXPECT_EQ(state(), AppState::Menu);
}

}  // namespace
}  // namespace quorvane::app
