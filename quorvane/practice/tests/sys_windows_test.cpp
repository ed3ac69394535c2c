// The practice windows on the headless engine, driven as a player drives
// them: shots come in, the pointer clicks the windows' buttons and the keys
// are pressed through the engine's input resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>

#include "engine/gfx/gui.hpp"
#include "quorvane/practice/tests/gui_capture.hpp"
#include "quorvane/practice/tests/sys_fixture.hpp"
#include "quorvane/practice/view_windows.hpp"
#include "quorvane/ui/fonts.hpp"
#include "quorvane/ui/hud.hpp"

namespace quorvane::practice {
namespace {

namespace fs = std::filesystem;
using quorvane::testing::GuiDriver;
using quorvane::testing::DrawnText;

struct WindowsApp : testing::RangeApp {
  GuiDriver gui{app};
  explicit WindowsApp(const std::string& name) : RangeApp(name) {
    engine::Window window;
    window.width = 1600;
    window.height = 900;
    window.headless = true;
    app.insert_resource(std::move(window));
    app.add_plugins(engine::HeadlessGuiPlugin{});
    // A font with the French glyphs ("°", "—", "é"), as the game has.
    app.add_systems(engine::Startup, ui::install_fallback_font);
  }

  // One finished shot of `club` (a club index), first landing at (lateral,
  // carry), at rest at (lateral, total).
  void shoot(std::uint8_t club, double carry, double total, double lateral) {
    auto& state = res<ShotState>();
    state.flight.emplace();
    state.flight->from = {0.0, 0.0, 0.0};
    state.flight->landed = true;
    state.flight->result.first_landing = ballflight::Vec3{lateral, carry, 0.0};
    ShotFinished m;
    m.shot.player = "Joueur 1";
    m.shot.club = club;
    m.shot.launch = {50.0, 14.0, 1.0, 5200.0, 2.0};
    m.shot.carry = carry;
    m.shot.total = total;
    m.shot.offline = lateral;
    m.shot.label = "fairway";
    m.final_pos = {lateral, total, 0.0};
    world().resource_mut<engine::Messages<ShotFinished>>().write(m);
    app.update();
    res<ShotState>().flight.reset();
    app.update();
  }

  DrawnText shown() {
    app.update();
    return quorvane::testing::drawn_text();
  }
  std::string last_toast() { return res<Toasts>().list.empty() ? "" : res<Toasts>().list.back().text; }
};

TEST(PracticeSysWindows, ShotsAveragesAndDispersionInThePlayersUnits) {
  WindowsApp a("windows_units");
  a.enter_range();
  a.shoot(13, 140.0, 150.0, 3.0);   // I7
  a.shoot(13, 150.0, 158.0, -2.0);  // I7
  a.shoot(0, 230.0, 250.0, -12.0);  // DR
  ASSERT_EQ(a.res<PracticeLog>().shots.size(), 3u);

  {
    const auto text = a.shown();
    EXPECT_TRUE(text.contains("Practice range"));
    EXPECT_TRUE(text.contains("vitesse"));
    EXPECT_TRUE(text.contains("230 m"));
    EXPECT_TRUE(text.contains("D 3.0 m"));
    EXPECT_TRUE(text.contains("G 12 m"));
    EXPECT_TRUE(text.contains("+2.0°"));
  }
  a.res<Settings>().metric = false;
  {
    const auto text = a.shown();
    EXPECT_TRUE(text.contains("252 yd"));  // 230 m
    EXPECT_TRUE(text.contains("D 10 ft"));
    EXPECT_TRUE(text.contains("111.8 mph"));
  }

  ASSERT_TRUE(a.gui.click("###practice_main", "Moyennes"));
  EXPECT_EQ(a.res<PracticeView>().tab, 1u);
  {
    const auto text = a.shown();
    EXPECT_TRUE(text.contains("carry yd moy (min-max)"));
    EXPECT_TRUE(text.contains("159 (153-164)"));  // the two I7 carries, in yards
  }

  ASSERT_TRUE(a.gui.click("###practice_main", "###dispersion"));
  EXPECT_TRUE(a.res<PracticeView>().dispersion_open);
  {
    const auto text = a.shown();
    EXPECT_TRUE(text.contains("Dispersion (on)"));
    EXPECT_TRUE(text.contains("2 coups"));
    EXPECT_TRUE(text.contains("carry 159 yd"));
    EXPECT_TRUE(text.contains("largeur 16 ft"));
  }
  ImGuiWindow* plot = GuiDriver::window("###practice_dispersion");
  ASSERT_NE(plot, nullptr);
  EXPECT_GT(plot->DrawList->VtxBuffer.Size, 400);  // the plot, its lines and its dots
  // Hiding a club takes its dots and its legend row away.
  ASSERT_TRUE(a.gui.click("###practice_dispersion", "I7", 1));  // the second chip, after DR
  EXPECT_EQ(a.res<PracticeView>().hidden_clubs, std::vector<std::string>{"I7"});
  EXPECT_FALSE(a.shown().contains("2 coups"));
}

TEST(PracticeSysWindows, EveryActionFromItsButtonAndFromItsKey) {
  WindowsApp a("windows_actions");
  a.enter_range();
  a.shoot(13, 140.0, 150.0, 3.0);
  const fs::path exports = a.data / "exports";

  // Export CSV: button, then F2.
  ASSERT_TRUE(a.gui.click("###practice_main", "Export CSV"));
  EXPECT_EQ(a.last_toast().rfind("1 coups exportés : exports/", 0), 0u);
  ASSERT_TRUE(fs::exists(exports));
  a.res<Toasts>().list.clear();
  a.gui.key(engine::KeyCode::F2);
  EXPECT_EQ(a.last_toast().rfind("1 coups exportés : exports/", 0), 0u);

  // Effacer: button, then Delete.
  ASSERT_TRUE(a.gui.click("###practice_main", "Effacer"));
  EXPECT_TRUE(a.res<PracticeLog>().shots.empty());
  EXPECT_EQ(a.last_toast(), "Session effacée");
  a.shoot(13, 140.0, 150.0, 3.0);
  a.gui.key(engine::KeyCode::Delete);
  EXPECT_TRUE(a.res<PracticeLog>().shots.empty());

  // The flag: a preset target, "Placer le drapeau", then F.
  ASSERT_TRUE(a.gui.click("###practice_main", "Cible"));
  ASSERT_TRUE(a.gui.click("###practice_main", "###target2"));
  EXPECT_EQ(a.res<PracticeControl>().pin, (std::array<double, 2>{-12.0, 137.16}));
  a.res<PracticeControl>().pin.reset();
  ASSERT_TRUE(a.gui.click("###practice_main", "Placer le drapeau"));
  EXPECT_EQ(a.res<PracticeControl>().pin, (std::array<double, 2>{0.0, 137.16}));
  a.res<PracticeView>().target_distance = 500.0;
  a.gui.letter('f');
  EXPECT_EQ(a.res<PracticeControl>().pin, (std::array<double, 2>{0.0, 390.0}));

  // A drill of three targets.
  DynamicSetup builder;
  builder.builder = 91.44;
  builder.targets = 3;
  builder.shots_per_target = 1;
  a.world().insert_resource(PendingDrill{builder});
  a.app.update();
  ASSERT_TRUE(a.world().has_resource<ActiveDrill>());
  const auto station = [&] { return std::get<StationDrill>(a.res<ActiveDrill>().run).station; };
  EXPECT_EQ(a.res<PracticeView>().tab, 0u);  // "Cible" is gone with a drill

  // Station suivante: button, then N.
  ASSERT_TRUE(a.gui.click("###practice_main", "Station suivante"));
  EXPECT_EQ(station(), 1u);
  a.gui.letter('N');
  EXPECT_EQ(station(), 2u);

  // Recommencer: button, then J.
  ASSERT_TRUE(a.gui.click("###practice_main", "Recommencer"));
  EXPECT_EQ(station(), 0u);
  a.gui.letter('n');
  a.gui.letter('j');
  EXPECT_EQ(station(), 0u);

  // Terminer: the drill ends and its results show.
  ASSERT_TRUE(a.gui.click("###practice_main", "Terminer"));
  EXPECT_TRUE(run_finished(a.res<ActiveDrill>().run));
  EXPECT_TRUE(a.res<ActiveDrill>().saved);
  EXPECT_NE(GuiDriver::window("###practice_results"), nullptr);
  EXPECT_TRUE(a.shown().contains("Résultats — Builder 100 yd"));

  // Fermer keeps it closed; the Tab flag opens it again; Rejouer restarts.
  ASSERT_TRUE(a.gui.click("###practice_results", "Fermer"));
  EXPECT_TRUE(a.res<PracticeView>().results_dismissed);
  EXPECT_EQ(GuiDriver::window("###practice_results"), nullptr);
  a.res<UiFlags>().scorecard = true;
  a.app.update();
  ASSERT_TRUE(a.gui.click("###practice_results", "  Rejouer  "));
  EXPECT_FALSE(run_finished(a.res<ActiveDrill>().run));
  EXPECT_FALSE(a.res<PracticeView>().results_dismissed);
  EXPECT_FALSE(a.res<UiFlags>().scorecard);
  EXPECT_EQ(GuiDriver::window("###practice_results"), nullptr);

  // End stops the drill; the results window's Menu goes back to the menu.
  a.gui.key(engine::KeyCode::End);
  EXPECT_TRUE(run_finished(a.res<ActiveDrill>().run));
  ASSERT_TRUE(a.gui.click("###practice_results", "  Menu  "));
  EXPECT_EQ(a.res<engine::State<AppState>>().current, AppState::Menu);
}

// On a 960×540 screen, with the shot panel's two rows of tiles from 430
// points down: the practice panel full of shots and the drill results end
// above it (their tables scroll inside), and the results' coming is logged.
TEST(PracticeSysWindows, WindowsEndAboveTheShotPanelOnASmallScreen) {
  WindowsApp a("windows_small");
  auto& window = a.world().resource_mut<engine::Window>();
  window.width = 960;
  window.height = 540;
  constexpr float panel_top = 430.0f;
  a.world().insert_resource(ui::HudLayout{.panel_top = panel_top});
  a.enter_range();
  for (int i = 0; i < 12; ++i) a.shoot(13, 130.0 + i, 140.0 + i, 2.0);
  const auto bottom_of = [](const char* name) {
    const ImGuiWindow* w = GuiDriver::window(name);
    return w ? w->Pos.y + w->Size.y : -1.0f;
  };
  a.gui.frames(3);
  EXPECT_GT(bottom_of("###practice_main"), 0.0f);
  EXPECT_LE(bottom_of("###practice_main"), panel_top);

  DynamicSetup builder;
  builder.builder = 91.44;
  builder.targets = 9;
  builder.shots_per_target = 1;
  a.world().insert_resource(PendingDrill{builder});
  a.app.update();
  // Every frame from the one it first shows in: it grows with its tables,
  // and none of those frames may reach over the panel.
  a.world().resource_mut<engine::ButtonInput<engine::KeyCode>>().press(engine::KeyCode::End);
  int shown = 0;
  for (int frame = 0; frame < 6; ++frame) {
    a.app.update();
    if (frame == 0) a.world().resource_mut<engine::ButtonInput<engine::KeyCode>>().release(engine::KeyCode::End);
    const ImGuiWindow* w = GuiDriver::window("###practice_results");
    if (!w || w->Hidden) continue;
    ++shown;
    EXPECT_LE(w->Pos.y + w->Size.y, panel_top) << "image " << frame;
  }
  EXPECT_GT(shown, 2);
  const ImGuiWindow* results = GuiDriver::window("###practice_results");
  ASSERT_NE(results, nullptr);
  EXPECT_GE(results->Pos.y, 0.0f);
  EXPECT_LE(results->Pos.y + results->Size.y, panel_top);
  // Drawn where it says it is: a window moved after its frame was painted
  // would show its frame in one place and its content in another.
  float drawn_top = FLT_MAX;
  for (const ImDrawVert& v : results->DrawList->VtxBuffer) drawn_top = std::min(drawn_top, v.pos.y);
  EXPECT_NEAR(drawn_top, results->Pos.y, 2.0f);  // 2: the border's smoothed edge
  EXPECT_LE(bottom_of("###practice_main"), panel_top);
}

TEST(PracticeSysWindows, KeysWaitWhileAFieldHasTheKeyboard) {
  WindowsApp a("windows_captured");
  a.enter_range();
  a.shoot(13, 140.0, 150.0, 3.0);
  a.res<UiFlags>().keyboard_captured = true;
  a.gui.key(engine::KeyCode::Delete);
  EXPECT_EQ(a.res<PracticeLog>().shots.size(), 1u);
}

}  // namespace
}  // namespace quorvane::practice
