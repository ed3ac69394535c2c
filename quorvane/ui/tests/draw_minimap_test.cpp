/*
 * Checks the minimap from drawing to clicking, without a picture texture or a renderer. The Map
 * fixture prepares a flat course, a round and the view of its hole. The window test draws shapes
 * and lines made from them and reads back the clicked pixel; the click test passes pixels straight
 * to apply_click and looks at the aim, the queued actions and the toasts. Pixels count from the
 * picture's top left corner, whose centre is at 115, 165.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/minimap/ui.hpp"
#include "quorvane/play/tests/test_util.hpp"
#include "quorvane/rules/tests/round_test_util.hpp"
#include "quorvane/ui/draw.hpp"
#include "quorvane/ui/tests/draw_test_util.hpp"

namespace quorvane::minimap {
namespace {

using testing::BareGui;

struct Map {
  Course course = testing::flat_course(200, 500, 1.0, -100.0, 450.0, 1);
  RoundRes round = testing::make_round({testing::straight_hole(1, 4, 300.0)}, GameSetup{});
  Aim aim;
  Settings settings;
  MapView view;
  Map() {
    // Paints a patch beyond x 50 and below y 0, away from the line of play; the refused drop lands
    // in it.
    testing::paint(course, 6, [](double x, double y) { return x > 50.0 && y < 0.0; });
    round.holes[0].green = {{-10, 290}, {10, 290}, {10, 310}, {-10, 310}};
    round.players[0].ball = {0.0, 150.0, 0.0};
    aim.target = {0.0, 250.0, 0.0};
    // Worked out last, so that it sees the green and the ball set above.
    view = hole_view(course, round);
  }
};

TEST(UiDrawMinimap, WindowShowsPictureOverlayAndLinesAndReportsTheClickedPixel) {
  Map m;
  const std::vector<Shape> shapes = overlay(m.course, m.round, m.aim, m.view);
  const std::vector<std::string> lines = info_lines(m.course, m.round, m.aim, m.settings);
  BareGui gui;
  std::optional<std::array<double, 2>> clicked;
  // Keeps the last click, since frames without one return nothing.
  auto draw = [&] {
    if (auto c = minimap::minimap_window(nullptr, shapes, lines)) clicked = c;
  };
  gui.frames(draw);
  ImGuiWindow* w = BareGui::shown("Carte");
  ASSERT_NE(w, nullptr);
  // 1270 is the 1280-point screen less the 10-point margin.
  EXPECT_NEAR(w->Pos.x + w->Size.x, 1270.0f, 0.5f);
  EXPECT_NEAR(w->Pos.y, 84.0f, 0.5f);
  EXPECT_GE(w->Size.x, 230.0f);
  EXPECT_GE(w->Size.y, 330.0f);
  // Every shape adds vertices on top of the frame and texts.
  EXPECT_GT(w->DrawList->VtxBuffer.Size, 4 * static_cast<int>(shapes.size()));
  EXPECT_FALSE(clicked);

  // The content's start is the picture's corner, so adding 115 and 165 must return those same
  // numbers.
  const ImVec2 origin = w->DC.CursorStartPos;
  const ImVec2 at(origin.x + 115.0f, origin.y + 165.0f);
  gui.frame(draw, at, true);
  gui.frame(draw, at, false);
  ASSERT_TRUE(clicked);
  EXPECT_NEAR((*clicked)[0], 115.0, 0.5);
  EXPECT_NEAR((*clicked)[1], 165.0, 0.5);
}

TEST(UiDrawMinimap, PremultipliedShapeColoursBecomeStraight) {
  // Each channel is divided by the alpha: 90 * 255 / 90 is 255. Zero alpha must not lead to a
  // division and stays all zero.
  EXPECT_EQ(minimap::shape_colour({90, 90, 90, 90}), IM_COL32(255, 255, 255, 90));
  EXPECT_EQ(minimap::shape_colour({230, 40, 40, 255}), IM_COL32(230, 40, 40, 255));
  EXPECT_EQ(minimap::shape_colour({0, 0, 0, 0}), IM_COL32(0, 0, 0, 0));
}

TEST(UiDrawMinimap, ClicksAimDropOrRefuse) {
  Map m;
  const ClubTable clubs = testing::default_clubs();
  Oc oc;
  ShotState shot;
  ActionQueue actions;
  Toasts toasts;
  Aim aim = m.aim;
  // The picture centre is the view centre.
  ASSERT_TRUE(apply_click(m.view, {115.0, 165.0}, false, m.course, m.round, shot, nullptr, clubs, aim, oc, actions,
                          toasts));
  EXPECT_NEAR(aim.target[0], m.view.cx, 1e-6);
  EXPECT_NEAR(aim.target[1], m.view.cy, 1e-6);
  EXPECT_TRUE(actions.list.empty());

  const auto rough = to_pixel(m.view, -20.0, 100.0);
  ASSERT_TRUE(apply_click(m.view, rough, true, m.course, m.round, shot, nullptr, clubs, aim, oc, actions, toasts));
  ASSERT_EQ(actions.list.size(), 1u);
  EXPECT_EQ(std::get<action::Drop>(actions.list[0]).penalty, 1u);

  // This point is in the painted patch: the click is still handled, but it adds a toast and leaves
  // the queue at the one earlier drop.
  const auto water = to_pixel(m.view, 60.0, -10.0);
  ASSERT_TRUE(apply_click(m.view, water, true, m.course, m.round, shot, nullptr, clubs, aim, oc, actions, toasts));
  EXPECT_EQ(actions.list.size(), 1u);
  ASSERT_EQ(toasts.list.size(), 1u);
  EXPECT_EQ(toasts.list[0].text, "Drop impossible à cet endroit");

  // During the post-shot pause nothing happens.
  shot.pause = 0.5f;
  // A copy to compare with, because a refused click must leave the whole aim alone, not just
  // return false.
  const Aim before = aim;
  EXPECT_FALSE(apply_click(m.view, {10.0, 10.0}, false, m.course, m.round, shot, nullptr, clubs, aim, oc, actions,
                           toasts));
  EXPECT_EQ(aim, before);
}

}  // namespace
}  // namespace quorvane::minimap
