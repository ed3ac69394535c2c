/*
 * Checks the HUD at two levels: the text computed from a round, and the windows that result when
 * it is drawn in a bare ImGui context. The Hud fixture supplies a known round; a test changes its
 * fields and asks again for a view or an input, so changes add up within one test. The window
 * tests run at least two frames before looking, because auto-sized windows only show from the
 * second. They then inspect ImGui's own window records for presence, position, size and vertices,
 * not pixels.
 */
#include <gtest/gtest.h>

#include "quorvane/rules/tests/round_test_util.hpp"
#include "quorvane/ui/draw.hpp"
#include "quorvane/ui/hud.hpp"
#include "quorvane/ui/tests/draw_test_util.hpp"

namespace quorvane::ui {
namespace {

using testing::BareGui;
using testing::make_round;
using testing::player;
using testing::setup_with;
using testing::straight_hole;

// One player on the first of two holes, with numbers chosen for easy distances: the ball at 230 on
// a 380 m hole leaves 150 m to the pin, and the target at 330 is 100 m away. view and input read
// the fields at each call, so a later change shows in the next result.
struct Hud {
  RoundRes round = make_round({straight_hole(7, 4, 380.0, 5), straight_hole(8, 3, 150.0)},
                              setup_with(Format::StrokePlay, {player("Ana")}));
  Aim aim;
  ShotState shot;
  Settings settings;
  Wind wind;
  Hud() {
    round.players[0].ball = {0.0, 230.0, 0.0};  // 150 m short of the pin
    round.players[0].lie = ballflight::Lie::Fairway;
    aim.target = {0.0, 330.0, 0.0};
    aim.club = 13;  // I7
  }
  PartieView view(bool practice = false) const {
    return partie_view(std::string("Le Vallon"), round, aim, settings, wind, practice);
  }
  HudInput input(std::span<const Toast> toasts = {}) const {
    return HudInput{std::string("Le Vallon"), round, aim, shot, settings, wind,
                    lm_status_lines(921, 0, std::nullopt, std::nullopt), toasts};
  }
};

TEST(UiDrawHud, PanelLinesFollowTheRound) {
  Hud h;
  PartieView v = h.view();
  EXPECT_EQ(v.heading, "Trou 7 — par 4 — 380 m");
  EXPECT_EQ(v.heading_size, 21.0f);
  EXPECT_EQ(v.course_line, "Le Vallon · Stroke play · index 5");
  EXPECT_EQ(v.player_line, "Ana — coup 1");
  EXPECT_EQ(v.lines, (std::vector<std::string>{"Drapeau : 150 m", "Lie : fairway", "Club : I7", "Cible : 100 m"}));
  EXPECT_EQ(v.wind, std::nullopt);
  EXPECT_TRUE(v.standings.empty());  // one player, stroke play, no handicap

  // Pin rise: 0.9 m shows nothing, 1.0 m shows the slope.
  h.round.holes[0].pin[2] = 0.9;
  EXPECT_EQ(h.view().lines[0], "Drapeau : 150 m");
  h.round.holes[0].pin[2] = 1.0;
  EXPECT_EQ(h.view().lines[0], "Drapeau : 150 m (montée 1 m)");
  h.round.holes[0].pin[2] = -4.0;
  h.settings.metric = false;
  // In yards and feet: 150 m is about 164 yd, and the 4 m drop is about 13 ft.
  EXPECT_EQ(h.view().lines[0], "Drapeau : 164 yd (descente 13 ft)");
  EXPECT_EQ(h.view().heading, "Trou 7 — par 4 — 416 yd");
  // Back to metres, since the changes pile up and the lengths below are expected in metres.
  h.settings.metric = true;

  // A tee with its own length; a hand-picked club.
  h.round.holes[0].lengths = {380.0, 400.0};
  h.round.players[0].tee = 1;
  h.aim.manual_club = true;
  EXPECT_EQ(h.view().heading, "Trou 7 — par 4 — 400 m");
  EXPECT_EQ(h.view().lines[2], "Club : I7 (manuel)");
  h.round.players[0].tee = 5;  // no length for it: the default length
  EXPECT_EQ(h.view().heading, "Trou 7 — par 4 — 380 m");

  // A hole without stroke index.
  h.round.hole = 1;
  EXPECT_EQ(h.view().course_line, "Le Vallon · Stroke play");
}

// The compass has eight words, each covering 45 degrees around its direction. The start of a
// sector belongs to it, so 22.5 is already NE, and negative angles wrap: -45 is the same as 315.
TEST(UiDrawHud, WindCompassPracticeStandingsAndEnd) {
  EXPECT_EQ(compass_word(350.0), "N");
  EXPECT_EQ(compass_word(-10.0), "N");
  EXPECT_EQ(compass_word(22.5), "NE");
  EXPECT_EQ(compass_word(250.0), "O");
  EXPECT_EQ(compass_word(-45.0), "NO");

  Hud h;
  // Too weak a wind to be worth a line.
  h.wind.speed = 0.05;
  EXPECT_EQ(h.view().wind, std::nullopt);
  h.wind.speed = 5.0;
  h.wind.from_deg = 350.0;
  // 5 m/s times 3.6 is 18 km/h; in miles per hour it is about 11.2, shown as 11.
  EXPECT_EQ(h.view().wind, "Vent : 18 km/h de N (350°)");
  h.settings.metric = false;
  EXPECT_EQ(h.view().wind, "Vent : 11 mph de N (350°)");
  h.settings.metric = true;

  const PartieView practice = h.view(true);
  EXPECT_EQ(practice.heading, "Practice");
  EXPECT_EQ(practice.heading_size, 22.0f);
  EXPECT_EQ(practice.course_line, std::nullopt);
  EXPECT_EQ(practice.lines.size(), 4u);
  EXPECT_TRUE(practice.wind.has_value());

  // A second player is enough to bring up the standings in stroke play, but the practice view
  // leaves them out even then.
  Hud two;
  two.round = make_round({straight_hole(1, 4, 300.0)}, setup_with(Format::StrokePlay, {player("Ana"), player("Bo")}));
  EXPECT_FALSE(two.view().standings.empty());
  EXPECT_TRUE(two.view(true).standings.empty());

  // The end of the round removes the player's line and the shot details, while the wind line
  // stays.
  h.round.over = true;
  const PartieView over = h.view();
  EXPECT_EQ(over.player_line, std::nullopt);
  EXPECT_TRUE(over.lines.empty());
  EXPECT_TRUE(over.wind.has_value());
}

TEST(UiDrawHud, BallChoiceLabels) {
  using namespace ballflight;
  Hud h;
  h.round = make_round({straight_hole(1, 4, 300.0)},
                       setup_with(Format::Scramble, {player("Ana", 0), player("Bo", 0)}));
  EXPECT_EQ(choice_view(h.round, h.settings), std::nullopt);
  // The number after each ending is the index of the player who hit that ball, so 0 reads as Ana
  // and 1 as Bo. Distances run to the pin at 300: the ball at 150 has 150 m left, and the drop at
  // 200 has 100 m.
  h.round.pending_choice = PendingChoice{
      0, {{RestEnd{{0.0, 150.0, 0.0}, Lie::Rough}, 0}, {HoledEnd{}, 1}, {WaterEnd{{0.0, 200.0, 0.0}, Lie::Rough}, 0},
          {OutOfBoundsEnd{}, 1}}};
  const auto v = choice_view(h.round, h.settings);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->title, h.round.teams[0].name + " : quelle balle jouer ?");
  EXPECT_EQ(v->buttons, (std::vector<std::string>{"1 — Ana : rough à 150 m", "2 — Bo : dans le trou",
                                                  "3 — Ana : eau (+1), drop à 100 m", "4 — Bo : hors-limites"}));
}

TEST(UiDrawHud, WindowsComeAndGoWithTheResources) {
  Hud h;
  BareGui gui;
  UiFlags flags;
  gui.frames([&] { draw_hud(h.input(), flags); });
  EXPECT_GT(BareGui::vertices("partie"), 0);
  EXPECT_GT(BareGui::vertices("lm"), 0);
  EXPECT_EQ(BareGui::shown("shot"), nullptr);  // neither a shot in flight nor a last one
  EXPECT_EQ(BareGui::shown("toasts"), nullptr);
  EXPECT_EQ(BareGui::shown("Aide"), nullptr);
  ImGuiWindow* partie = BareGui::shown("partie");
  EXPECT_EQ(partie->Pos.x, 10.0f);
  EXPECT_EQ(partie->Pos.y, 10.0f);

  ShotInfo last;
  last.player = "Ana";
  last.club = 13;
  last.launch.ball_speed = 50.0;
  last.label = "fairway";
  h.shot.last = last;
  std::vector<Toast> toasts{{"Beau coup !"}};
  flags.help = true;
  gui.frames([&] { draw_hud(h.input(toasts), flags); });
  ImGuiWindow* shot = BareGui::shown("shot");
  ASSERT_NE(shot, nullptr);
  EXPECT_GT(shot->DrawList->VtxBuffer.Size, 0);
  EXPECT_NEAR(shot->Pos.y + shot->Size.y, 720.0f, 0.5f);  // along the bottom edge
  EXPECT_NE(BareGui::shown("toasts"), nullptr);
  EXPECT_NE(BareGui::shown("Aide"), nullptr);
  // ImGui takes the window's identity from the ### onwards, so this finds the scorecard whatever
  // its title says.
  EXPECT_EQ(BareGui::shown("###scorecard"), nullptr);

  // A finished round keeps the scorecard open without the flag; the practice range never shows it.
  h.round.over = true;
  // All flags are cleared, so the scorecard below can only come from the finished round.
  flags = UiFlags{};
  gui.frames([&] { draw_hud(h.input(), flags); });
  ImGuiWindow* card = BareGui::shown("Partie terminée — Stroke play###scorecard");
  ASSERT_NE(card, nullptr);
  EXPECT_GE(card->Size.x, scorecard_min_width);
  EXPECT_GT(card->DrawList->VtxBuffer.Size, 0);
  EXPECT_NE(BareGui::shown("partie"), nullptr);
  // A second context starts without windows, so the card drawn above cannot be found in it by
  // mistake. It becomes the current one, and its destructor gives the place back to the first.
  BareGui other;
  HudInput practice = h.input();
  practice.practice = true;
  other.frames([&] { draw_hud(practice, flags); });
  // Looks the window up directly, without asking whether it is active: it must not have been
  // created at all.
  EXPECT_EQ(ImGui::FindWindowByName("Partie terminée — Stroke play###scorecard"), nullptr);
}

TEST(UiDrawHud, ScorecardBackToMenuClick) {
  Hud h;
  h.round.over = true;
  Scorecard card = scorecard_rows(h.round);
  const ScorecardView view = scorecard_view(card, true, nullptr, h.settings);
  BareGui gui;
  bool back = false;
  // The result is gathered with |= because a click is reported in a single frame.
  gui.frames([&] { back |= scorecard_window(view); });
  EXPECT_FALSE(back);
  ImGuiWindow* w = ImGui::FindWindowByName((view.title + "###scorecard").c_str());
  ASSERT_NE(w, nullptr);
  // A point just inside the padding at the bottom left, where the footer's button lies. It needs
  // the window's final size, hence the frames drawn first.
  const ImVec2 button(w->Pos.x + w->WindowPadding.x + 10.0f, w->Pos.y + w->Size.y - w->WindowPadding.y - 8.0f);
  // The button answers on release, so the pointer is pressed in one frame and let go over the same
  // point in the next.
  gui.frame([&] { back |= scorecard_window(view); }, button, true);
  gui.frame([&] { back |= scorecard_window(view); }, button, false);
  EXPECT_TRUE(back);
}

// The scorecard drawn smaller on a narrow screen still fits its contents:
// no scroll bar while they fit on the screen (eight players at 960×540).
TEST(UiDrawHud, ScaledScorecardShowsAllWithoutAScrollBar) {
  std::vector<PlayerSetup> eight;
  for (int i = 0; i < 8; ++i) eight.push_back(player("Jean-Baptiste Delacroix-Mo" + std::to_string(i)));
  RoundRes round = make_round({straight_hole(1, 3, 107.0), straight_hole(2, 4, 300.0), straight_hole(3, 3, 150.0)},
                              setup_with(Format::StrokePlay, eight));
  Settings settings;
  const ScorecardView view = scorecard_view(scorecard_rows(round), false, nullptr, settings);
  for (const ImVec2 display : {ImVec2(960, 540), ImVec2(1280, 720)}) {
    BareGui gui;
    // Replaces the size BareGui set, before the first frame. At 960 the card is scaled to
    // 940/1100, about 0.85; at 1280 it keeps its full size.
    ImGui::GetIO().DisplaySize = display;
    // ImGui sizes a window from the contents measured in earlier frames, so a few frames let size
    // and scroll range settle.
    for (int i = 0; i < 4; ++i) gui.frame([&] { scorecard_window(view); });
    const ImGuiWindow* w = BareGui::shown("###scorecard");
    ASSERT_NE(w, nullptr);
    EXPECT_LE(w->Size.y, display.y - 20.0f) << display.x;
    EXPECT_FALSE(w->ScrollbarY) << display.x;
    // No scroll range means that nothing is cut off, which a missing scroll bar alone would not
    // prove.
    EXPECT_EQ(w->ScrollMax.y, 0.0f) << display.x;
  }
}

}  // namespace
}  // namespace quorvane::ui
