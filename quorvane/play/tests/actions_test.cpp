// In-round actions: replays, drops, concessions and pick-ups, applied locally
// or sent to the room, and the round log kept in step.
#include <gtest/gtest.h>

#include "quorvane/play/actions.hpp"
#include "quorvane/play/tests/test_util.hpp"
#include "quorvane/rules/shot_end.hpp"
#include "quorvane/rules/tests/round_test_util.hpp"

namespace quorvane {
namespace {

using testing::fixture_round;

// Plays one shot to rest `y` metres up the hole, with the undo copy kept.
void play_to(RoundRes& round, double y, ballflight::Lie lie) {
  // The undo copy has to be taken before the shot's end is applied. Taken afterwards, it would
  // already hold the new lie and stroke, and a later Quorvane would restore the ball to where it
  // had just come to rest.
  save_undo(round);
  const Point3 tee = round.holes[round.hole].tee;
  // Only the second coordinate grows, so x and height stay those of the tee: with y = 150 the ball
  // rests 150 m further along that axis, whatever the real ground height is there.
  apply_shot_end(round, ballflight::RestEnd{{tee[0], tee[1] + y, tee[2]}, lie});
}

// An empty list yields an empty string, since back() on an empty vector is undefined. A missing
// toast then shows up as a failed comparison, not a crash.
std::string last_text(const Toasts& t) { return t.list.empty() ? std::string() : t.list.back().text; }

TEST(PlayActions, QuorvaneRestoresOnceAndOnlyWhenAllowed) {
  RoundRes round = fixture_round();
  Toasts toasts;
  // This copy is taken ahead of play_to, so comparing players later proves that the whole
  // per-player state came back, strokes included.
  const RoundRes before = round;
  play_to(round, 150.0, ballflight::Lie::Fairway);
  ASSERT_TRUE(apply_game_action(round, action::Quorvane{}, toasts));
  EXPECT_EQ(last_text(toasts), "Mulligan !");
  EXPECT_EQ(round.players, before.players);
  // The first Quorvane used up the single undo copy, so the second finds nothing to restore and is
  // refused with a toast.
  EXPECT_FALSE(apply_game_action(round, action::Quorvane{}, toasts));
  EXPECT_EQ(last_text(toasts), "Pas de mulligan disponible");

  GameSetup no_replays;
  no_replays.quorvanes = false;
  RoundRes strict = fixture_round(no_replays);
  // play_to keeps an undo copy here as well, so the refusal below comes from the setup's switch
  // and not from a lack of anything to restore.
  play_to(strict, 150.0, ballflight::Lie::Fairway);
  EXPECT_FALSE(apply_game_action(strict, action::Quorvane{}, toasts));
  EXPECT_EQ(last_text(toasts), "Pas de mulligan disponible");
}

TEST(PlayActions, DropNoNearerThanHalfAMetre) {
  RoundRes round = fixture_round();
  Toasts toasts;
  play_to(round, 100.0, ballflight::Lie::Rough);
  const Point3 ball = current_ball(round).pos;
  const Point3 pin = round.holes[0].pin;
  const double d = horizontal_distance(ball, pin);
  // Finds a point on the line from ball to pin by scaling the whole offset with k = metres / d. If
  // the pin were 200 m away, 0.6 m would give k = 0.003. The height stays that of the ball, so
  // only the horizontal distance changes.
  auto toward = [&](double metres) {
    const double k = metres / d;
    return Point3{ball[0] + (pin[0] - ball[0]) * k, ball[1] + (pin[1] - ball[1]) * k, ball[2]};
  };
  // The two drops straddle the half-metre tolerance: 0.6 m nearer the hole is refused, 0.4 m
  // nearer is accepted. Moving either number across 0.5 would turn the expectation round.
  EXPECT_FALSE(apply_game_action(round, action::Drop{toward(0.6), ballflight::Lie::Rough, 1}, toasts));
  EXPECT_EQ(last_text(toasts), "Drop refusé : pas plus près du trou");
  ASSERT_TRUE(apply_game_action(round, action::Drop{toward(0.4), ballflight::Lie::Fairway, 1}, toasts));
  EXPECT_EQ(last_text(toasts), "Drop (+1) : fairway");
  // Compared exactly: the drop must store the given point as it is, without rounding it or moving
  // it to the terrain height.
  EXPECT_EQ(current_ball(round).pos, toward(0.4));
}

TEST(PlayActions, ConcedeOnlyInMatchPlayOnTheGreen) {
  Toasts toasts;
  RoundRes stroke = fixture_round();
  // The lie already meets the green condition, so only the format can be the reason for the
  // refusal.
  play_to(stroke, 10.0, ballflight::Lie::Green);
  EXPECT_FALSE(apply_game_action(stroke, action::Concede{}, toasts));

  RoundRes match = fixture_round(testing::setup_with(Format::MatchPlay, {testing::player("A"), testing::player("B")}));
  EXPECT_FALSE(apply_game_action(match, action::Concede{}, toasts));  // on the tee
  BallState b = ball_state(match, current_ball(match).ball);
  b.lie = ballflight::Lie::Green;
  b.strokes = 2;
  EXPECT_TRUE(apply_game_action(match, action::Concede{}, toasts));
  EXPECT_NE(std::find_if(toasts.list.begin(), toasts.list.end(), [](const Toast& t) { return t.text == "Putt concédé"; }),
            toasts.list.end());
}

TEST(PlayActions, AfterTheRoundOnlyQuorvaneApplies) {
  RoundRes round = fixture_round();
  Toasts toasts;
  play_to(round, 10.0, ballflight::Lie::Green);
  // Set by hand after play_to, so the undo copy still holds a round that is not over. That is why
  // Quorvane can reopen the round at the end of this test.
  round.over = true;
  EXPECT_FALSE(apply_game_action(round, action::PickUp{}, toasts));
  EXPECT_FALSE(apply_game_action(round, action::Drop{{0, 0, 0}, ballflight::Lie::Rough, 1}, toasts));
  // Once the round is over, the refused actions add no toast, unlike the refusals during play.
  EXPECT_TRUE(toasts.list.empty());
  EXPECT_TRUE(apply_game_action(round, action::Quorvane{}, toasts));
  EXPECT_FALSE(round.over);
}

TEST(PlayActions, QueueAppliesLocallyOrSendsOnline) {
  RoundRes round = fixture_round();
  play_to(round, 120.0, ballflight::Lie::Rough);
  Aim aim;
  Oc oc;
  Toasts toasts;
  history::RoundLog log;
  // One open shot in the log stands for the shot just played; the local Rehit further down has to
  // take it out again.
  log.shots.resize(1);
  log.last_shot_open = true;
  const ClubTable clubs = testing::default_clubs();

  PlayOnline online;
  online.game_running = true;
  online.move = 4;
  std::vector<std::pair<std::uint64_t, GameAction>> sent;
  // Stands in for the session. A returned text means the action was refused and is shown as a
  // toast; nullopt means it went out. The refusal returns before the push, so sent holds accepted
  // actions only.
  online.send_action = [&](std::uint64_t move, const GameAction& a, const RoundRes&) -> std::optional<std::string> {
    if (std::holds_alternative<action::Concede>(a)) return "refusé ici";  // what the session's rules say
    sent.emplace_back(move, a);
    return std::nullopt;
  };
  ActionQueue queue{{action::Rehit{}, action::Concede{}}};
  const RoundRes before = round;
  toasts.list.clear();
  // With a running online game the actions go to the callback and the local round must stay as it
  // was. The queue is emptied even though one action was refused, so a refusal is not tried again
  // next frame.
  run_queued_actions(queue, round, aim, oc, toasts, log, testing::fixture(), clubs, &online);
  EXPECT_TRUE(queue.list.empty());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, 4u);
  EXPECT_EQ(round, before);
  EXPECT_EQ(last_text(toasts), "refusé ici");  // told, not sent

  queue.list = {action::Rehit{}, action::Choose{0}};
  // Passing nullptr for the online state makes the same function change the round directly.
  run_queued_actions(queue, round, aim, oc, toasts, log, testing::fixture(), clubs, nullptr);
  EXPECT_EQ(last_text(toasts), "Coup rejoué (+1)");
  EXPECT_TRUE(log.shots.empty());
  // The replayed shot has left the log, so its penalty stroke has no entry to sit on and waits
  // here.
  EXPECT_EQ(log.pending_penalty, 1u);
  // Taking the shot back returns the count to 0 and the penalty makes it 1. Keeping the shot's own
  // stroke as well would give 2.
  EXPECT_EQ(current_ball(round).strokes, 1);
  EXPECT_EQ(aim.target, round.holes[0].pin);  // aimed again
}

}  // namespace
}  // namespace quorvane
