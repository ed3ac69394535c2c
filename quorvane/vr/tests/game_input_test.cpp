// VR presses applied to the round: pointing aim, club flicks, automatic aim
// and test shots, only between shots and on this peer's turn.
#include <gtest/gtest.h>

#include <cmath>

#include "quorvane/course/scene_data.hpp"
#include "quorvane/play/online.hpp"
#include "quorvane/play/tests/test_util.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/vr/game_input.hpp"

namespace quorvane::vr {
namespace {

TEST(VrClubCycle, WrapsThroughTheBagAndThePutter) {
  std::vector<std::uint8_t> bag{0, 2, 13};  // DR, W3, I7
  auto cycle = club_cycle(bag);
  EXPECT_EQ(cycle, (std::vector<std::uint8_t>{0, 2, 13, 26}));
  EXPECT_EQ(step_club(cycle, 13, true), 26);
  EXPECT_EQ(step_club(cycle, 26, true), 0);
  EXPECT_EQ(step_club(cycle, 0, false), 26);
  EXPECT_EQ(step_club(cycle, 5, true), 2);   // not in the list: from the first position
  EXPECT_EQ(step_club(cycle, 5, false), 26);
  EXPECT_EQ(club_cycle({}), std::vector<std::uint8_t>{26});
  std::vector<std::uint8_t> with_putter{0, 26};
  EXPECT_EQ(club_cycle(with_putter), with_putter);  // the putter once
}

struct VrGameFixture : ::testing::Test {
  RoundRes round = testing::fixture_round();
  Aim aim = testing::aim_at_pin(round, 5);
  ShotState shot;
  Oc oc;
  Settings settings;
  Rng rng;
  ClubTable clubs = testing::default_clubs();
  Origin origin{};
  PlayOnline online;
  const PlayOnline* net = nullptr;

  void press(const VrInput& in) {
    apply_input(in, origin, testing::fixture(), round, clubs, settings, net, aim, oc, shot, rng);
  }
};

TEST_F(VrGameFixture, TestShotOnlyBetweenShotsAndOnOwnTurn) {
  VrInput in;
  in.test_shot = true;
  shot.pause = 0.5f;
  press(in);
  EXPECT_FALSE(shot.pending);
  shot.pause = 0.0f;
  online.game_running = true;
  online.my_id = 7;
  online.owners = {8};
  net = &online;
  press(in);
  EXPECT_FALSE(shot.pending);
  online.owners = {7};
  press(in);
  ASSERT_TRUE(shot.pending);
  EXPECT_FALSE(shot.pending->lm);
  EXPECT_TRUE(rng.seeded);
  auto first = shot.pending->launch;
  press(in);  // a launch pending: nothing more
  EXPECT_EQ(shot.pending->launch, first);

  shot.pending.reset();
  round.over = true;
  press(in);
  EXPECT_FALSE(shot.pending);
}

TEST_F(VrGameFixture, ClubFlickSetsAManualClubAndPointingKeepsIt) {
  aim.club = 26;
  VrInput next;
  next.club_next = true;
  press(next);
  EXPECT_TRUE(aim.manual_club);
  std::uint8_t first = aim.club;
  EXPECT_NE(first, 26);
  VrInput prev;
  prev.club_prev = true;
  press(prev);
  EXPECT_EQ(aim.club, 26);
  press(next);
  EXPECT_EQ(aim.club, first);

  // Point straight down at a spot 60 m toward the pin: the aim turns, the club stays.
  auto ball = current_ball(round).pos;
  const auto& pin = round.holes[round.hole].pin;
  double d = std::hypot(pin[0] - ball[0], pin[1] - ball[1]);
  double tx = ball[0] + (pin[0] - ball[0]) / d * 60.0 + 5.0, ty = ball[1] + (pin[1] - ball[1]) / d * 60.0;
  double h = testing::fixture().height_at(tx, ty);
  VrInput point;
  point.aim = true;
  point.right_ray = VrRay{{static_cast<float>(tx), static_cast<float>(h + 30.0), static_cast<float>(-ty)}, {0, -1, 0}};
  Aim before = aim;
  press(point);
  EXPECT_EQ(aim.club, first);
  EXPECT_NE(aim.dir, before.dir);
  EXPECT_NEAR(aim.target[0], tx, 0.05);
  EXPECT_NEAR(aim.target[1], ty, 0.05);

  // Automatic aim afterwards.
  VrInput reset;
  reset.reset_aim = true;
  press(reset);
  EXPECT_GT(std::hypot(aim.target[0] - tx, aim.target[1] - ty), 1.0);
}

}  // namespace
}  // namespace quorvane::vr
