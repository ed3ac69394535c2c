// The in-round windows at the window sizes players use: the scorecard
// shrinks to the screen instead of running off its edges, the minimap's
// picture shrinks so that its lines stay above the bottom panel, the online
// overlay stays above that panel, the wizard's step bar keeps clear of the
// launch-monitor pill.
#include <gtest/gtest.h>

#include <vector>

#include "quorvane/menu/leave_round.hpp"
#include "quorvane/menu/wizard.hpp"
#include "quorvane/minimap/ui.hpp"
#include "quorvane/online/hud.hpp"
#include "quorvane/ui/scorecard.hpp"

namespace quorvane::ui {
namespace {

TEST(LayoutSizes, ScorecardFitsEveryWidth) {
  for (float width : {960.0f, 1280.0f, 1920.0f, 2560.0f, 300.0f}) {
    const float s = scorecard_scale(width);
    EXPECT_GT(s, 0.0f) << width;
    EXPECT_LE(s, 1.0f) << width;
    EXPECT_LE(scorecard_min_width * s, width - 20.0f + 0.01f) << width;
  }
  EXPECT_EQ(scorecard_scale(1120.0f), 1.0f);
  EXPECT_EQ(scorecard_scale(1920.0f), 1.0f);
  EXPECT_NEAR(scorecard_scale(960.0f), 940.0f / 1100.0f, 1e-6);
}

TEST(LayoutSizes, MinimapShrinksAboveTheBottomPanel) {
  // Tall screen: the picture keeps its size.
  EXPECT_EQ(minimap::minimap_scale(1080.0f, 80.0f), 1.0f);
  // 540 high with a 120-point panel: the window ends above the panel.
  const float bottom = 540.0f - 120.0f;
  const float s = minimap::minimap_scale(bottom, 80.0f);
  EXPECT_LT(s, 1.0f);
  EXPECT_LE(84.0f + s * static_cast<float>(minimap::picture_height) + 80.0f, bottom - 10.0f + 0.01f);
  // Never smaller than 0.3, whatever the room.
  EXPECT_EQ(minimap::minimap_scale(100.0f, 80.0f), 0.3f);
}

TEST(LayoutSizes, OnlineOverlayStaysAboveTheShotPanel) {
  struct Case {
    ImVec2 display;
    float panel_top;
    float y;
  };
  const std::vector<Case> cases{
      {ImVec2(960, 540), 0.0f, 490.0f},     // no panel: its usual place
      {ImVec2(960, 540), 400.0f, 390.0f},   // two rows of tiles
      {ImVec2(1280, 720), 640.0f, 630.0f},  // one row
      {ImVec2(2560, 1440), 1420.0f, 1390.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(online::net_hud_anchor(c.display, c.panel_top).y, c.y) << c.panel_top;
}

TEST(LayoutSizes, StepBarKeepsClearOfThePill) {
  EXPECT_EQ(menu::step_bar_centre(800.0f, 1400.0f), 800.0f);  // room enough
  EXPECT_EQ(menu::step_bar_centre(800.0f, 1160.0f), 718.0f);  // moved left: "Lancer" ends 12 before the pill
}

// Between a long page title and the pill: the steps come closer together
// (never overlapping the title nor the pill) instead of running into them.
TEST(LayoutSizes, StepBarKeepsClearOfTheTitle) {
  struct Case {
    float cx, title_right, pill_left;
  };
  const std::vector<Case> cases = {
      {640.0f, 422.0f, 984.0f},    // 960×540: "Format & règles" on a 1 280-point page
      {640.0f, 230.0f, 984.0f},    // same page, a short title
      {800.0f, 422.0f, 1304.0f},   // 1 600 points: room enough
      {640.0f, 600.0f, 984.0f},    // hardly any room: the closest spacing
  };
  for (const Case& c : cases) {
    const menu::StepBarPlace p = menu::step_bar_place(c.cx, c.title_right, c.pill_left);
    const float first_label = p.centre - 1.6f * p.spacing - 70.0f;
    const float last_label = p.centre + 2.4f * p.spacing + 70.0f;
    EXPECT_GE(p.spacing, 60.0f) << c.title_right;
    EXPECT_LE(p.spacing, 150.0f) << c.title_right;
    if (p.spacing > 60.0f) {
      EXPECT_GE(first_label, c.title_right + 24.0f - 0.01f) << c.title_right;
      EXPECT_LE(last_label, c.pill_left - 12.0f + 0.01f) << c.title_right;
    }
  }
  // With room to spare the bar keeps its usual place and spacing.
  const menu::StepBarPlace wide = menu::step_bar_place(800.0f, 422.0f, 1304.0f);
  EXPECT_EQ(wide.spacing, 150.0f);
  EXPECT_EQ(wide.centre, menu::step_bar_centre(800.0f, 1304.0f));
}

TEST(LayoutSizes, LeaveRoundTextNamesTheRoom) {
  menu::OnlineStatus offline;
  EXPECT_EQ(menu::leave_round_text(offline), "La partie en cours sera abandonnée.");
  menu::OnlineStatus online;
  online.connected = true;
  online.room = "Club";
  EXPECT_EQ(menu::leave_round_text(online), "Vous quitterez aussi le salon « Club ».");
}

}  // namespace
}  // namespace quorvane::ui
