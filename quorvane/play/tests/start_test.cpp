// Shot start: putt or full shot, the stored flight, the online hand-over and
// the classification of a shot's end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quorvane/play/start.hpp"
#include "quorvane/play/tests/test_util.hpp"

namespace quorvane {
namespace {

using ballflight::Lie;
using testing::fixture;
using testing::fixture_round;

// Cases come in pairs around each limit. From the fringe a measured speed of 11.175 is a putt and
// 11.176 is not; on the green a vertical angle of 6.0 or a NaN spin is enough to refuse one. The
// club column shows what decides: a measured launch putts with club 0 and is refused with club 26,
// so its numbers and lie count, while a keyboard launch putts with 26 even from the tee and does
// not with 22 on the green.
TEST(PlayStart, PuttDecision) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    PendingLaunch launch;
    Lie lie;
    std::uint8_t club;
    bool putt;
  };
  const Case cases[] = {
      {testing::measured(11.175, 5.9, 1499), Lie::Fringe, 0, true},
      {testing::measured(11.176, 5.9, 1499), Lie::Fringe, 26, false},
      {testing::measured(11.175, 5.9, 1499), Lie::Fairway, 26, false},
      {testing::measured(3.0, 6.0, 100), Lie::Green, 26, false},
      {testing::measured(3.0, 1.0, nan), Lie::Green, 26, false},
      {testing::keyboard_launch(3.0, 0.0, 0.0), Lie::Tee, 26, true},
      {testing::keyboard_launch(3.0, 0.0, 0.0), Lie::Green, 22, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_putt(c.launch, c.lie, c.club), c.putt) << c.launch.launch.ball_speed << " lie " << int(c.lie);
  }
}

// Each argument has its own bits: the first from bit 24, the second from bit 16, the fourth from
// bit 4 and the third at the bottom. Here that makes 0x02030051, where 0x51 is 5 * 16 + 1. In this
// layout a third argument of 16 or more would run into the bits of the fourth.
TEST(PlayStart, SeedPacksShotsHolePlayerAndStrokes) {
  EXPECT_EQ(shot_seed(2, 3, 1, 5), (2ULL << 24) | (3ULL << 16) | 1ULL | (5ULL << 4));
}

// Googletest builds a new fixture for each test, so changes to round or aim do not leak between
// tests. The order of the fields matters: aim is computed from round, which must be constructed
// before it.
struct StartFixture : ::testing::Test {
  RoundRes round = fixture_round();
  Settings settings;
  ShotState state;
  Wind wind;
  Toasts toasts;
  Aim aim = testing::aim_at_pin(round, 5);

  // Without arguments this is local play in the default mode; a test passes a PlayOnline to go
  // through the hand-over instead.
  void start(PlayOnline* online = nullptr, Mode mode = {}) {
    start_pending_shot(state, fixture(), round, aim, settings, mode, wind, toasts, online);
  }
};

// Tries the two reasons to wait one at a time, the pause and then a flight under way. Both times
// the launch must stay pending, and it starts on the first call after both are gone.
TEST_F(StartFixture, LaunchWaitsForFlightAndPause) {
  state.pending = testing::keyboard_launch(45.0, 14.0, 6000.0);
  state.pause = 0.5f;
  start();
  EXPECT_TRUE(state.pending);
  EXPECT_FALSE(state.flight);
  state.pause = 0.0f;
  // A default Flight is enough: its presence blocks the start, whatever it holds.
  state.flight = Flight{};
  start();
  EXPECT_TRUE(state.pending);
  state.flight.reset();
  start();
  EXPECT_FALSE(state.pending);
  ASSERT_TRUE(state.flight);
  const Flight& f = *state.flight;
  EXPECT_FALSE(f.shot.putt);
  EXPECT_EQ(f.shot.club, 5);
  EXPECT_GT(f.shot.carry_raw, 50.0);
  EXPECT_EQ(f.shot.launch.ball_speed, 45.0);
  EXPECT_EQ(f.shot.player, "Joueur 1");
  EXPECT_EQ(f.clock, 0.0);
  EXPECT_FALSE(f.landed);
  EXPECT_TRUE(f.shot.label.empty());
  // No wind system runs in this test, so the start itself must leave the wind set.
  EXPECT_TRUE(wind.set);
}

// A putt never leaves the ground, so its flight begins already landed with a carry of 0, unlike
// the full shot above, which begins with landed false.
TEST_F(StartFixture, KeyboardPuttFromTheTeeReportsPutter) {
  aim.club = 26;
  state.pending = testing::keyboard_launch(4.0, 0.0, 0.0);
  start();
  ASSERT_TRUE(state.flight);
  EXPECT_TRUE(state.flight->shot.putt);
  EXPECT_EQ(state.flight->shot.club, 26);
  EXPECT_EQ(state.flight->shot.carry_raw, 0.0);
  EXPECT_TRUE(state.flight->landed);
}

// With the assist on, an angle of 5 must end exactly where an angle of 2 ends without it, which
// puts the clamp at 2. The ball lies 4 and 3 short of the pin, 5 in all, and the speed and
// vertical angle are low enough for a measured putt from the green.
TEST_F(StartFixture, PuttAssistClampsTheAngle) {
  const auto& pin = round.holes[0].pin;
  testing::place_ball(round, pin[0] - 4.0, pin[1] - 3.0);
  ASSERT_EQ(current_ball(round).lie, Lie::Green);
  // The fixture aimed from the tee with club 5, so the aim has to be worked out again once the
  // ball has moved.
  aim = testing::aim_at_pin(round, 26);
  settings.putt_assist = true;
  state.pending = testing::measured(2.0, 0.0, 0.0, 5.0);
  start();
  ASSERT_TRUE(state.flight);
  const auto assisted = state.flight->result.final_position;
  // A second ShotState gives this run the same empty shot list as the first, so the angle and the
  // assist are the only differences and the positions can be compared for equality.
  ShotState plain;
  settings.putt_assist = false;
  plain.pending = testing::measured(2.0, 0.0, 0.0, 2.0);
  start_pending_shot(plain, fixture(), round, aim, settings, Mode{}, wind, toasts, nullptr);
  ASSERT_TRUE(plain.flight);
  EXPECT_EQ(assisted, plain.flight->result.final_position);
  EXPECT_EQ(state.flight->shot.launch.hla, 5.0);  // the launch as received
  // A positive angle rolls to the right of where a negative one rolls.
  ShotState left;
  left.pending = testing::measured(2.0, 0.0, 0.0, -2.0);
  start_pending_shot(left, fixture(), round, aim, settings, Mode{}, wind, toasts, nullptr);
  ASSERT_TRUE(left.flight);
  const auto l = left.flight->result.final_position;
  // Projects the gap between the two end points on the direction to the right of the aim. The aim
  // is (4, 3) / 5 = (0.8, 0.6), its right is (0.6, -0.8), and a positive sum means the assisted
  // putt ended further right.
  const double side = aim.dir[1] * (assisted.x - l.x) - aim.dir[0] * (assisted.y - l.y);
  EXPECT_GT(side, 0.0);
}

// Two refusals, a finished round and a turn owned by another id (3, not 7), must consume the
// launch without a flight. Clearing it matters: a launch left pending would be played later, when
// the state allows it again.
TEST_F(StartFixture, LaunchDroppedSilentlyWhenItMayNotBePlayed) {
  round.over = true;
  state.pending = testing::keyboard_launch(45.0, 14.0, 6000.0);
  start();
  EXPECT_FALSE(state.pending);
  EXPECT_FALSE(state.flight);
  round.over = false;

  PlayOnline online;
  online.game_running = true;
  online.my_id = 7;
  online.owners = {3};
  bool sent = false;
  online.send_shot = [&](const OnlineShot&) { return sent = true; };
  state.pending = testing::keyboard_launch(45.0, 14.0, 6000.0);
  start(&online);
  EXPECT_FALSE(state.pending);
  EXPECT_FALSE(sent);
  EXPECT_TRUE(toasts.list.empty());
}

TEST_F(StartFixture, OnlineShotIsSentNotPlayed) {
  PlayOnline online;
  online.game_running = true;
  online.my_id = 7;
  online.owners = {7};
  // Starts empty so that the comparison with 0 also proves that the callback ran.
  std::optional<std::uint64_t> hole;
  bool accept = true;
  online.send_shot = [&](const OnlineShot& s) {
    hole = s.hole;
    EXPECT_TRUE(s.result && s.shot);
    return accept;
  };
  state.pending = testing::keyboard_launch(45.0, 14.0, 6000.0);
  start(&online);
  EXPECT_EQ(hole, 0u);
  EXPECT_FALSE(state.flight);
  EXPECT_TRUE(toasts.list.empty());

  // A refusal by send_shot is the case that tells the player, with one toast asking for another
  // try.
  accept = false;
  state.pending = testing::keyboard_launch(45.0, 14.0, 6000.0);
  start(&online);
  ASSERT_EQ(toasts.list.size(), 1u);
  EXPECT_EQ(toasts.list[0].text, "Coup invalide (valeurs hors limites) : rejouez");

  // While the echo of the last shot is awaited the launch is kept, not dropped as it is when the
  // turn belongs to someone else.
  online.awaiting_echo = true;
  state.pending = testing::keyboard_launch(45.0, 14.0, 6000.0);
  start(&online);
  EXPECT_TRUE(state.pending);
}

// Builds a result with just the end kind and the place; both position fields get the same point,
// so a test does not depend on which one is read.
ballflight::SimResult ending(ballflight::SimEnd end, double x, double y) {
  ballflight::SimResult r;
  r.end = end;
  r.final_position = {x, y, 0.0};
  r.end_point = {x, y, 0.0};
  return r;
}

TEST(PlayShotEnd, ClassifiesTheSimulationEnd) {
  const RoundRes round = fixture_round();
  const Course& c = fixture();
  const Point3 from = round.holes[0].tee;
  const auto& pin = round.holes[0].pin;

  auto [holed, holed_text] = shot_end_of(c, round, Mode{}, ending(ballflight::SimEnd::Holed, pin[0], pin[1]), from);
  EXPECT_TRUE(std::holds_alternative<ballflight::HoledEnd>(holed));
  EXPECT_EQ(holed_text, "dans le trou");

  // Both ends are placed at the pin, so the out-of-bounds verdict has to come from the end kind
  // and not from the position.
  for (auto e : {ballflight::SimEnd::Invalid, ballflight::SimEnd::OutOfBounds}) {
    auto [end, text] = shot_end_of(c, round, Mode{}, ending(e, pin[0], pin[1]), from);
    EXPECT_TRUE(std::holds_alternative<ballflight::OutOfBoundsEnd>(end));
    EXPECT_EQ(text, "hors-limites : coup et distance");
  }
  // At rest outside the boundary: out of bounds.
  auto [far, far_text] = shot_end_of(c, round, Mode{}, ending(ballflight::SimEnd::Rest, 1e6, 1e6), from);
  EXPECT_TRUE(std::holds_alternative<ballflight::OutOfBoundsEnd>(far));

  // At rest on the green of the hole in play: its lie name.
  auto [rest, rest_text] = shot_end_of(c, round, Mode{}, ending(ballflight::SimEnd::Rest, pin[0] - 2, pin[1]), from);
  ASSERT_TRUE(std::holds_alternative<ballflight::RestEnd>(rest));
  EXPECT_EQ(std::get<ballflight::RestEnd>(rest).lie, Lie::Green);
  EXPECT_EQ(rest_text, "green");
}

// The ball rests at the second hole's pin while the first hole is in play. In the default mode it
// must be moved off that green and given another lie, which the text names; with mode 1 the same
// result stays a plain rest on the green.
TEST(PlayShotEnd, WrongGreenGetsReliefInARoundOnly) {
  const RoundRes round = fixture_round();
  ASSERT_GE(round.holes.size(), 2u);
  ASSERT_GE(round.holes[0].green.size(), 3u);
  const auto& other = round.holes[1].pin;
  // Guards the premise: if the course did not report a green here, the relief checks below would
  // prove nothing.
  ASSERT_EQ(fixture().lie_at(other[0], other[1]), Lie::Green);
  const auto sim = ending(ballflight::SimEnd::Rest, other[0], other[1]);

  auto [end, text] = shot_end_of(fixture(), round, Mode{}, sim, round.holes[0].tee);
  ASSERT_TRUE(std::holds_alternative<ballflight::RestEnd>(end));
  const auto& relief = std::get<ballflight::RestEnd>(end);
  EXPECT_NE(relief.lie, Lie::Green);
  EXPECT_NE(relief.pos[0], other[0]);
  EXPECT_EQ(text, std::string("mauvais green : dégagement (") + std::string(lie_name_fr(relief.lie)) + ")");

  auto [range_end, range_text] = shot_end_of(fixture(), round, Mode{1}, sim, round.holes[0].tee);
  EXPECT_EQ(std::get<ballflight::RestEnd>(range_end).lie, Lie::Green);
  EXPECT_EQ(range_text, "green");
}

}  // namespace
}  // namespace quorvane
