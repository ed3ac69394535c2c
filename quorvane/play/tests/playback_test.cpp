// Shot playback: timing, the records of a finished shot, the pause and the
// end applied to the round, the announcements and the display lines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/format.hpp"
#include "quorvane/play/playback.hpp"
#include "quorvane/play/tests/test_util.hpp"
#include "quorvane/rules/tests/round_test_util.hpp"

namespace quorvane {
namespace {

using testing::fixture;
using testing::fixture_round;

TEST(PlayPlayback, ScoreWords) {
  const std::pair<int, const char*> cases[] = {{1, "trou en un"}, {2, "eagle"},        {3, "birdie"},
                                               {4, "par"},        {5, "bogey"},        {6, "double bogey"},
                                               {7, "triple bogey"}, {8, ""}};
  // Par is fixed at 4, so the strokes run from three under to three over. Eight strokes, four
  // over, have no word and give an empty string.
  for (auto [strokes, word] : cases) EXPECT_EQ(score_word(strokes, 4), word) << strokes;
  EXPECT_EQ(score_word(2, 5), "albatros");
  // One stroke on a par 3 is two under, which would otherwise read as an eagle; the hole in one
  // takes precedence.
  EXPECT_EQ(score_word(1, 3), "trou en un");
}

// A straight flight of `duration` s sampled every 0.02 s, north from the tee.
ballflight::SimResult straight_flight(const Point3& from, double duration, ballflight::SimEnd end = ballflight::SimEnd::Rest) {
  ballflight::SimResult r;
  r.end = end;
  // Time is computed from the index, so rounding errors do not add up, and the small margin keeps
  // the sample at the duration itself: 1.0 s gives i = 0 to 50, or 51 samples. A duration of 0
  // still gives one, which back() below relies on.
  for (int i = 0; i * 0.02 <= duration + 1e-9; ++i) {
    const double t = i * 0.02;
    // Moves at a constant 10 m/s and stays 1 m above the start, so the expected y is simply ten
    // times the time.
    r.trajectory.push_back({t, from[0], from[1] + 10.0 * t, from[2] + 1.0, 0});
  }
  r.flight_time = duration;
  const auto& last = r.trajectory.back();
  r.final_position = {last.x, last.y, last.z};
  return r;
}

TEST(PlayPlayback, PositionAndFinishedTrace) {
  const auto r = straight_flight({0, 0, 0}, 1.0);
  const Point3 mid = flight_position(r, 0.51);
  // 0.51 s falls between the samples at 0.50 s (5.0 m) and 0.52 s (5.2 m), so 5.1 m proves the
  // position is interpolated and not snapped to a sample.
  EXPECT_NEAR(mid[1], 5.1, 1e-9);
  // Times outside the flight are clamped: before the start the first sample counts, past the end
  // the final position.
  EXPECT_EQ(flight_position(r, -1.0), (Point3{0, 0, 1}));
  EXPECT_EQ(flight_position(r, 99.0)[1], r.final_position.y);
  // With no samples there is nothing to interpolate, so the final position is the answer at any
  // time.
  ballflight::SimResult empty;
  empty.final_position = {1, 2, 3};
  EXPECT_EQ(flight_position(empty, 0.3), (Point3{1, 2, 3}));

  const auto trace = finished_trace(r);
  // One second thinned to points at least 0.1 s apart leaves about ten, plus the start and the
  // end. The range allows for a sample that falls just short of a step.
  ASSERT_GE(trace.size(), 10u);
  ASSERT_LE(trace.size(), 12u);
  EXPECT_EQ(trace[0][1], 0.0f);
  // The last pair is left out, because the end point is added however close it lies to the one
  // before it.
  for (std::size_t i = 1; i + 1 < trace.size(); ++i) {
    EXPECT_GE(trace[i][1] - trace[i - 1][1], 0.99f) << i;  // 10 m/s: at least 0.1 s apart
  }
  EXPECT_EQ(trace.back()[1], static_cast<float>(r.final_position.y));
}

// Drives the playback step by step without an app. The origin is not zero, so a forgotten shift
// from course to display coordinates would show up.
struct PlaybackFixture : ::testing::Test {
  RoundRes round = fixture_round();
  Settings settings;
  ShotState state;
  Toasts toasts;
  Aim aim;
  Oc oc;
  ClubTable clubs = testing::default_clubs();
  Origin origin{10.0, 20.0, 5.0};
  Mode mode{};

  PlaybackStep frame(float dt) {
    PlaybackContext ctx{state, round, fixture(), settings, mode, origin, toasts, aim, oc, clubs};
    return advance_playback(ctx, dt);
  }

  // Puts a shot in the air directly, without the simulation. The end and its text are chosen
  // freely and need not match the trajectory, which lets a test combine any outcome with any
  // duration.
  void fly(ShotEnd end, std::string text, double duration = 6.0) {
    Flight f;
    f.from = current_ball(round).pos;
    f.result = straight_flight(f.from, duration);
    f.shot.player = "Joueur 1";
    f.end = std::move(end);
    f.end_text = std::move(text);
    state.flight = std::move(f);
  }
};

TEST_F(PlaybackFixture, FastPlaybackThenPauseThenEndApplied) {
  settings.anim_speed = 8.0f;
  const Point3 rest_pos{round.holes[0].tee[0], round.holes[0].tee[1] + 60.0, 0.0};
  fly(ballflight::RestEnd{rest_pos, ballflight::Lie::Fairway}, "fairway");
  // At speed 8 the 6 s flight takes 0.75 s of real time. Seven frames of 0.1 s reach only 5.6 s of
  // flight, and the extra 0.05 s completes 6.0 s.
  for (int i = 0; i < 7; ++i) {
    const auto s = frame(0.1f);
    EXPECT_FALSE(s.finished) << i;
    ASSERT_TRUE(s.ball_at);
  }
  const auto end = frame(0.05f);  // 0.75 s of real time
  ASSERT_TRUE(end.finished);
  EXPECT_FALSE(state.flight);
  EXPECT_EQ(end.finished->shot.label, "fairway");
  EXPECT_NEAR(*end.finished->shot.to_pin_after, horizontal_distance(rest_pos, round.holes[0].pin), 1e-9);
  EXPECT_EQ(state.shots.size(), 1u);
  ASSERT_TRUE(state.last);
  EXPECT_EQ(state.last->label, "fairway");
  ASSERT_FALSE(state.trace.empty());
  const auto& p0 = state.flight ? state.trace[0] : state.trace[0];
  // The trace is kept relative to the origin, so its first x is the tee's x minus 10.
  EXPECT_NEAR(p0[0], static_cast<float>(round.holes[0].tee[0] - origin.x), 1e-3);
  EXPECT_FLOAT_EQ(state.pause, shot_pause_seconds);
  EXPECT_TRUE(state.placement.set);

  // The pause counts real time, not the animation speed.
  for (int i = 0; i < 15; ++i) {
    // Fifteen frames make 1.5 s, still inside the pause. Scaled by the animation speed they would
    // count as 12 s and end it early.
    const auto s = frame(0.1f);
    ASSERT_TRUE(s.ball_at);
    EXPECT_EQ(*s.ball_at, state.placement.pos);
  }
  // Still 0 although the shot was recorded when the flight ended: the round changes only once the
  // pause has run out.
  EXPECT_EQ(round.players[0].strokes, 0);
  const auto after = frame(0.2f);
  EXPECT_EQ(state.pause, 0.0f);
  EXPECT_FALSE(state.pending_end);
  EXPECT_EQ(round.players[0].strokes, 1);
  EXPECT_EQ(round.players[0].ball, rest_pos);
  EXPECT_EQ(aim.target, round.holes[0].pin) << "the next shot is aimed";
  EXPECT_FALSE(after.ready_sound);  // no launch monitor connected
  ASSERT_TRUE(after.ball_at);
  EXPECT_EQ((*after.ball_at)[1], rest_pos[1]);
}

TEST_F(PlaybackFixture, SkippedFlightEndsNextFrameWithTheSameRecords) {
  fly(ballflight::HoledEnd{}, "dans le trou");
  std::optional<ShotFinished> played;
  while (!played) played = frame(0.1f).finished;
  // The first shot is still in its pause, so the round has not moved the ball and this flight
  // starts from the same point. Without that the two records could not be equal.
  fly(ballflight::HoledEnd{}, "dans le trou");
  state.pause = 0.0f;
  frame(0.1f);
  // The same value the space key sets. However short the next frame is, the flight must finish in
  // it, with records equal to those of the shot played in full.
  state.flight->clock = std::numeric_limits<double>::infinity();
  const auto s = frame(0.016f);
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(*s.finished->shot.to_pin_after, 0.0);
  EXPECT_EQ(s.finished->trace, played->trace);
  EXPECT_EQ(s.finished->final_pos, played->final_pos);
  EXPECT_EQ(s.finished->shot.label, played->shot.label);
}

TEST_F(PlaybackFixture, OutOfBoundsMeasuresFromTheStartAndAnnouncesAfterThePause) {
  // A duration of 0 leaves a single sample, so the flight is over in the first frame.
  fly(ballflight::OutOfBoundsEnd{}, "hors-limites : coup et distance", 0.0);
  const auto s = frame(0.016f);
  ASSERT_TRUE(s.finished);
  // The ball goes back to where it was played from, so the distance left is that of the start and
  // not of the point where the flight ended.
  EXPECT_NEAR(*s.finished->shot.to_pin_after, horizontal_distance(current_ball(round).pos, round.holes[0].pin), 1e-9);
  EXPECT_TRUE(toasts.list.empty());
  // Two seconds outlast the whole pause in one frame; only then is the end applied and announced.
  frame(2.0f);
  ASSERT_FALSE(toasts.list.empty());
  EXPECT_EQ(toasts.list.back().text, "hors-limites : coup et distance");
  // One for the shot and one as the penalty, which makes 2.
  EXPECT_EQ(round.players[0].strokes, 2);  // stroke and distance
}

TEST_F(PlaybackFixture, WrongGreenTextIsToastedWhenTheShotEnds) {
  fly(ballflight::RestEnd{{0, 0, 0}, ballflight::Lie::Rough}, "mauvais green : dégagement (rough)", 0.0);
  frame(0.016f);
  // This text appears at once, during the pause, whereas the out-of-bounds text has to wait for
  // the end to be applied.
  ASSERT_EQ(toasts.list.size(), 1u);
  EXPECT_EQ(toasts.list[0].text, "mauvais green : dégagement (rough)");
}

TEST_F(PlaybackFixture, PracticeRangeLeavesTheRoundAlone) {
  mode = Mode{1};
  fly(ballflight::RestEnd{{0, 50, 0}, ballflight::Lie::Fairway}, "fairway", 0.0);
  frame(0.016f);
  // Copied after the flight but before the pause ends, the moment at which a normal round would
  // aim the next shot.
  const Aim before = aim;
  frame(2.0f);
  EXPECT_EQ(round.players[0].strokes, 0);
  EXPECT_EQ(aim, before);
}

TEST_F(PlaybackFixture, TheThousandAndFirstShotDropsTheFirst) {
  for (int i = 0; i < 1000; ++i) {
    ShotInfo s;
    // The carry serves as a serial number from 0 to 999, so the first remaining value tells which
    // entry was dropped.
    s.carry = i;
    state.shots.push_back(s);
  }
  fly(ballflight::RestEnd{{0, 50, 0}, ballflight::Lie::Fairway}, "fairway", 0.0);
  frame(0.016f);
  // The list is capped at 1000: the new shot goes in at the back and the one numbered 0 leaves the
  // front.
  ASSERT_EQ(state.shots.size(), 1000u);
  EXPECT_EQ(state.shots.front().carry, 1.0);
}

TEST(PlayAnnounce, EventsBecomeToasts) {
  RoundRes round = fixture_round(testing::setup_with(Format::Skins, {testing::player("Ana"), testing::player("Bo")}));
  Toasts toasts;
  // Eight events but only seven texts: a plain stroke says nothing. The order of the toasts must
  // follow that of the events.
  const RoundEvents events = {event::Stroke{1, false, 0}, event::HoledOut{1, 0}, event::Given{5, 1},
                              event::PickedUp{7, 1},    event::SkinWon{2, 0, 0}, event::MatchDecided{"Ana gagne 3&2"},
                              event::HoleDone{0},       event::RoundOver{}};
  announce_round_events(events, round, toasts);
  std::vector<std::string> texts;
  for (const auto& t : toasts.list) texts.push_back(t.text);
  // Par is read from the round so that the word for five strokes fits whatever the fixture's first
  // hole is. The hole in one needs no such care, as it does not depend on par.
  const std::uint32_t par = round.holes[0].par;
  const std::vector<std::string> expected = {
      "Ana : 1 coups  trou en un",
      "Bo : 5 coups (donné)  " + std::string(score_word(5, static_cast<int>(par))),
      "Bo ramasse (7 coups)",
      common::format("Ana gagne 2 skin(s) au trou {}", round.holes[0].number),
      "Ana gagne 3&2",
      common::format("Trou {} terminé", round.holes[0].number),
      "Partie terminée !"};
  EXPECT_EQ(texts, expected);
}

TEST(PlayGizmos, LinesToDraw) {
  RoundRes round = fixture_round();
  Settings settings;
  ShotState state;
  const Origin origin{};
  const Aim aim = testing::aim_at_pin(round, 5);
  state.trace = {{0, 0, 0}, {1, 1, 1}};
  auto lines = shot_gizmo_lines(state, settings, origin, aim, round, fixture());
  // The order is relied on below, where the lines are told apart by index.
  ASSERT_EQ(lines.size(), 3u);  // last trace, pin marker, aim line
  EXPECT_EQ(lines[0].colour, (Rgba{1.0f, 0.85f, 0.2f, 1.0f}));
  EXPECT_EQ(lines[1].colour, pin_marker_colour);
  // Index 1 is the height in display coordinates, so this asks for a marker at least 2.2 m tall.
  EXPECT_GE(lines[1].points[1][1] - lines[1].points[0][1], 2.2f);
  EXPECT_EQ(lines[2].points.size(), 41u);

  settings.tracer = TracerColor::None;
  lines = shot_gizmo_lines(state, settings, origin, aim, round, fixture());
  // Turning the tracer off removes the trace alone; the pin marker and the aim line stay.
  EXPECT_EQ(lines.size(), 2u);

  settings.tracer = TracerColor::Red;
  Flight f;
  f.result.trajectory = {{0.0, 0, 0, 0, 0}, {0.1, 0, 1, 1, 0}, {0.2, 0, 2, 2, 0}};
  // At 0.15 s the samples at 0.0 and 0.1 s have been passed and the one at 0.2 s has not, so the
  // line has two points.
  f.clock = 0.15;
  state.flight = f;
  lines = shot_gizmo_lines(state, settings, origin, aim, round, fixture());
  // During a flight its own tracer is the only line: the previous trace is still stored but not
  // drawn, and the pin marker and aim line are hidden.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].points.size(), 2u);
  EXPECT_EQ(tracer_line_width(settings), 2.0f);
}

}  // namespace
}  // namespace quorvane
