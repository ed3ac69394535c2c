// The in-round windows at the window sizes players use: the scorecard
// shrinks to the screen instead of running off its edges, the minimap's
// picture shrinks so that its lines stay above the bottom panel, the online
// overlay stays above that panel, the wizard's step bar keeps clear of the
// launch-monitor pill, the in-round GUI keeps to the narrow screen's square
// and is drawn smaller under 640 pixels wide or 540 high, larger beyond full
// HD, and the round's messages keep clear of every window.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "quorvane/menu/launch.hpp"
#include "quorvane/menu/leave_round.hpp"
#include "quorvane/menu/wizard.hpp"
#include "quorvane/minimap/ui.hpp"
#include "quorvane/online/hud.hpp"
#include "quorvane/ui/area.hpp"
#include "quorvane/ui/layout.hpp"
#include "quorvane/ui/scorecard.hpp"
#include "quorvane/ui/toasts.hpp"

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

// Item 2 of the class: the overlay's chat list shortens so that the window
// keeps below the hole panel's score lines; when even two lines leave no
// room there, the overlay goes beside that panel.
TEST(LayoutSizes, OnlineOverlayKeepsBelowTheHolePanel) {
  struct Case {
    const char* what;
    float bottom;
    std::optional<Box> hole;
    online::OverlayPlace place;
  };
  const float fixed = 110.0f, two_lines = 34.0f;
  const std::vector<Case> cases{
      {"no hole panel", 490.0f, std::nullopt, {10.0f, 120.0f}},
      {"a short panel (one player, 1280×720)", 630.0f, Box{10, 10, 335, 176}, {10.0f, 120.0f}},
      {"eight players at 960×540: a shorter list", 470.0f, Box{10, 10, 335, 290}, {10.0f, 60.0f}},
      {"no room below: beside it", 470.0f, Box{10, 10, 335, 340}, {345.0f, 120.0f}},
      {"a panel elsewhere is not in the way", 470.0f, Box{400, 10, 600, 460}, {10.0f, 120.0f}},
  };
  for (const Case& c : cases) {
    const online::OverlayPlace p = online::overlay_place(c.bottom, fixed, two_lines, c.hole);
    EXPECT_EQ(p, c.place) << c.what;
    const Box overlay{p.x, c.bottom - fixed - p.chat_height, p.x + 330.0f, c.bottom};
    if (c.hole) EXPECT_FALSE(overlay.overlaps(*c.hole)) << c.what;
  }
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

// The round's GUI at each window size, wide and on the narrow 1:1 screen:
// the area it is kept to and the zoom that lays it out on at least 640
// points (the top panels side by side without overlapping).
TEST(LayoutSizes, HudAreaAndZoomAtEverySize) {
  struct Case {
    glm::vec2 window;
    bool narrow;
    HudArea area;
    float zoom;
  };
  const std::vector<Case> cases{
      {{1920, 1080}, false, {}, 1.0f},
      {{2560, 1440}, false, {}, 2560.0f / 1920.0f},  // text as large as on full HD
      {{3840, 1080}, false, {}, 1.0f},               // wide but not taller
      {{960, 540}, false, {}, 1.0f},
      {{640, 540}, false, {}, 1.0f},
      {{640, 480}, false, {}, 480.0f / 540.0f},   // under 540 high: smaller too
      {{1280, 500}, false, {}, 500.0f / 540.0f},
      {{480, 360}, false, {}, 360.0f / 540.0f},   // the smaller of the two
      {{320, 240}, false, {}, hud_min_zoom},           // never below the floor
      {{1920, 1080}, true, {{420, 0}, {1080, 1080}}, 1.0f},
      {{960, 540}, true, {{210, 0}, {540, 540}}, 540.0f / 640.0f},
      {{2560, 1440}, true, {{560, 0}, {1440, 1440}}, 1.0f},
      {{800, 1000}, true, {{0, 100}, {800, 800}}, 1.0f},  // a tall window: bars above and below
      {{0, 0}, true, {{0, 0}, {1, 1}}, hud_min_zoom},     // minimised
  };
  for (const Case& c : cases) {
    const HudArea area = hud_area(c.window, c.narrow);
    EXPECT_EQ(area, c.area) << c.window.x << "x" << c.window.y << " narrow " << c.narrow;
    engine::GuiZoom zoom{.factor = 0.8f};  // what the menu left
    Settings settings;
    settings.narrow = c.narrow;
    apply_hud_area(zoom, c.window, settings);
    EXPECT_NEAR(zoom.factor, c.zoom, 1e-6) << c.window.x << "x" << c.window.y << " narrow " << c.narrow;
    EXPECT_EQ(zoom.area_origin, c.area.origin);
    EXPECT_EQ(zoom.area_size, c.area.size);
    // The points the HUD lays out on: never narrower than 640 while the
    // zoom is above its floor.
    const float width = (c.area.size.x > 0.0f ? c.area.size.x : c.window.x) / zoom.factor;
    if (zoom.factor > hud_min_zoom) EXPECT_GE(width, hud_min_width - 0.01f) << c.window.x;
  }
  // Narrow turned off: the whole window again.
  engine::GuiZoom zoom;
  Settings settings;
  settings.narrow = true;
  apply_hud_area(zoom, {960, 540}, settings);
  settings.narrow = false;
  apply_hud_area(zoom, {960, 540}, settings);
  EXPECT_EQ(zoom.area_size, glm::vec2(0.0f));
  EXPECT_EQ(zoom.factor, 1.0f);
}

// The round's messages between the two top panels, centred, as wide as the
// room between them; in the room left beside a wide panel; below the panels
// when no room at their height is wide enough; and never over the minimap
// or any other window, nor off the screen.
TEST(LayoutSizes, ToastsKeepClearOfEveryWindow) {
  struct Case {
    const char* what;
    ImVec2 display;
    std::vector<Box> windows;
    float y, max_width, offset_x;
  };
  const Box demo_left{10, 10, 335, 176};
  const Box demo_lm{705, 10, 950, 66}, demo_map{704, 84, 950, 515};
  const std::vector<Case> cases{
      {"960×540, panels of the demo course", ImVec2(960, 540), {demo_left, demo_lm, demo_map}, 16.0f, 270.0f, 0.0f},
      {"full HD", ImVec2(1920, 1080), {demo_left, {1665, 10, 1910, 66}, {1664, 84, 1910, 515}}, 16.0f, 1230.0f, 0.0f},
      {"a wide left panel: the room beside it", ImVec2(960, 540), {{10, 10, 420, 330}, demo_lm, demo_map}, 16.0f,
       264.0f, 82.0f},
      {"wider still: below it, clear of the minimap", ImVec2(960, 540), {{10, 10, 500, 330}, demo_lm, demo_map},
       340.0f, 428.0f, 0.0f},
      {"the minimap alone on the right (1280×720)", ImVec2(1280, 720),
       {{10, 10, 520, 330}, {1025, 10, 1270, 66}, {1024, 84, 1270, 515}}, 16.0f, 484.0f, 132.0f},
      // Centred, the room is narrower: the message would wrap to three rows
      // and reach the window below; in the whole room beside, two rows do.
      {"a window close below: the whole room, not the centred part", ImVec2(960, 540),
       {{10, 10, 327, 110}, {686, 10, 950, 86}, {10, 120, 648, 323}}, 16.0f, 339.0f, 26.5f},
  };
  // A message of 600 points, wrapped in the width it gets.
  const auto height_for = [](float width) { return 30.0f * std::ceil(600.0f / std::max(width, 1.0f)) + 16.0f; };
  for (const Case& c : cases) {
    const ToastsLane lane = hud_toasts_lane(c.display, c.windows, height_for);
    EXPECT_EQ(lane.anchor.pivot.x, 0.5f) << c.what;
    EXPECT_EQ(lane.anchor.pivot.y, 0.0f) << c.what;
    EXPECT_NEAR(lane.anchor.offset.y, c.y, 1e-3) << c.what;
    EXPECT_NEAR(lane.max_width, c.max_width, 1e-3) << c.what;
    EXPECT_NEAR(lane.anchor.offset.x, c.offset_x, 1e-3) << c.what;
    // The widest the messages may be: on the screen, on none of the windows.
    const float cx = c.display.x * 0.5f + lane.anchor.offset.x;
    const Box area{cx - lane.max_width * 0.5f, lane.anchor.offset.y, cx + lane.max_width * 0.5f,
                   lane.anchor.offset.y + height_for(lane.max_width)};
    EXPECT_GE(area.x0, 0.0f) << c.what;
    EXPECT_LE(area.x1, c.display.x) << c.what;
    EXPECT_LE(area.y1, c.display.y) << c.what;
    for (const Box& w : c.windows) EXPECT_FALSE(area.overlaps(w)) << c.what;
  }
}

// The launch step's summary never runs under the "Jouer" button: on a short
// page (a 960×540 window lays out 720 points) the button is lower and the
// rows closer together.
TEST(LayoutSizes, SummaryKeepsAboveThePlayButton) {
  struct Case {
    float natural, room;
    menu::SummaryFit fit;
  };
  const std::vector<Case> cases{
      {377.0f, 500.0f, {9.0f, 84.0f}},   // tall page: as usual
      {377.0f, 377.0f, {9.0f, 84.0f}},   // just fits
      {377.0f, 370.0f, {9.0f, 64.0f}},   // a lower button is enough
      {377.0f, 290.0f, {9.0f - 67.0f / 13.0f, 64.0f}},  // 960×540: rows closer too
      {377.0f, 100.0f, {2.0f, 64.0f}},   // no room at all: the closest spacing
  };
  for (const Case& c : cases) {
    const menu::SummaryFit fit = menu::summary_fit(c.natural, 13, c.room);
    EXPECT_NEAR(fit.gap, c.fit.gap, 1e-4) << c.room;
    EXPECT_EQ(fit.button_height, c.fit.button_height) << c.room;
    // Whenever the spacing is above its floor, the rows end above the button.
    if (fit.gap > 2.0f) EXPECT_LE(c.natural - 13 * (9.0f - fit.gap), c.room + 84.0f - fit.button_height + 1e-3f);
  }
}

}  // namespace
}  // namespace quorvane::ui
