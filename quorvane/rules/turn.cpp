/*
 * Chooses who plays next and moves the round on once a hole is finished. `turn_order` lists the
 * balls in play, leaves out the holed ones and applies the rotation rule to the rest; with none
 * left it hands over to `close_hole`. That function settles team scores, skins and the match, then
 * either ends the round or starts the next hole with a new order. Both rely on `round.order` to
 * break ties, and both set `round.player` unless the round is over.
 */
#include "quorvane/rules/turn.hpp"

#include <algorithm>
#include <cmath>

#include "quorvane/rules/scores.hpp"

namespace quorvane::inline rules {
namespace {

using ballflight::Lie;

bool contains(const std::vector<BallRef>& list, BallRef b) {
  return std::find(list.begin(), list.end(), b) != list.end();
}

// `preferred` entries that are in `balls`, then the balls missing from it.
std::vector<BallRef> ordered_balls(const std::vector<BallRef>& preferred, const std::vector<BallRef>& balls) {
  std::vector<BallRef> out;
  for (const BallRef& b : preferred) {
    if (contains(balls, b) && !contains(out, b)) out.push_back(b);
  }
  for (const BallRef& b : balls) {
    if (!contains(out, b)) out.push_back(b);
  }
  return out;
}

void close_hole(RoundRes& round, RoundEvents& events) {
  const std::size_t h = round.hole;
  const Format format = round.setup.format;
  emit(events, event::HoleDone{h});

  if (format == Format::BestBall || format == Format::Shamble) {
    for (auto& team : round.teams) {
      // Stays empty when no member has a score, so the team gets none rather than zero.
      std::optional<std::uint32_t> best;
      for (std::size_t m : team.members) {
        const auto& s = round.players[m].scores[h];
        if (s && (!best || *s < *best)) best = s;
      }
      team.scores[h] = best;
    }
  }
  if (format == Format::Skins) {
    const SkinsResult skins = skins_for_hole(round, h);
    if (skins.won) emit(events, event::SkinWon{skins.skins, skins.winner, h});
  }
  if (format == Format::MatchPlay && !round.match_decided) {
    MatchStatus status = match_status(round);
    if (status.decided) {
      round.match_decided = true;
      emit(events, event::MatchDecided{std::move(status.text)});
    }
  }

  if (h + 1 >= round.holes.size() || (format == Format::MatchPlay && round.match_decided)) {
    round.over = true;
    emit(events, event::RoundOver{});
    return;
  }

  // Copied before `start_hole`, which gets the round to modify; the honour sort needs the old
  // order for its ties.
  const std::vector<BallRef> previous = round.order;
  round.hole = h + 1;
  start_hole(round, h + 1);
  std::vector<BallRef> order = ordered_balls(previous, balls_in_play(round));
  // Honour: lowest score on the hole just played first, no score last; ties
  // keep the previous order.
  std::stable_sort(order.begin(), order.end(), [&](const BallRef& a, const BallRef& b) {
    const auto sa = ball_score(round, a, h);
    const auto sb = ball_score(round, b, h);
    // Two missing scores compare as equal. Scores 4, none, 3, 4 come out as 3, 4, 4, none, with
    // the two fours in their earlier order.
    if (!sa || !sb) return sa.has_value() && !sb.has_value();
    return *sa < *sb;
  });
  round.order = std::move(order);
  round.player = player_of_ball(round, round.order.front());
}

}  // namespace

void turn_order(RoundRes& round, RoundEvents& events) {
  const std::vector<BallRef> balls = balls_in_play(round);
  // An empty list would pass the all-holed test below and close a hole nobody played.
  QUORVANE_ROUND_CHECK(!balls.empty());
  if (std::all_of(balls.begin(), balls.end(), [&](const BallRef& b) { return ball_holed(round, b); })) {
    close_hole(round, events);
    return;
  }

  std::vector<BallRef> open;
  for (const BallRef& b : ordered_balls(round.order, balls)) {
    if (!ball_holed(round, b)) open.push_back(b);
  }

  BallRef chosen = open.front();
  if (round.setup.rotation == Rotation::PlayOutHole) {
    const BallRef current = current_ball(round).ball;
    chosen = contains(open, current) ? current : open.front();
  } else {
    // Each ball gets its first stroke, in order, before distance to the pin matters.
    const auto unplayed = std::find_if(open.begin(), open.end(),
                                       [&](const BallRef& b) { return ball_strokes(round, b) == 0; });
    if (unplayed != open.end()) {
      chosen = *unplayed;
    } else {
      std::vector<BallRef> candidates = open;
      if (round.setup.rotation == Rotation::PuttOut) {
        std::vector<BallRef> off_green;
        for (const BallRef& b : open) {
          if (ball_lie(round, b) != Lie::Green) off_green.push_back(b);
        }
        // With every open ball on the green, the full list stays in use.
        if (!off_green.empty()) candidates = std::move(off_green);
      }
      const Point3 pin = round.holes[round.hole].pin;
      chosen = candidates.front();
      double best = horizontal_distance(ball_pos(round, chosen), pin);
      for (std::size_t k = 1; k < candidates.size(); ++k) {
        const double d = horizontal_distance(ball_pos(round, candidates[k]), pin);
        // Distances within 1e-6 count as equal and go to the ball with fewer strokes, else to the
        // earlier one: at 12, 12 and 9 with 2, 1 and 1 strokes, the second ball plays.
        const bool farther = d > best + 1e-6;
        const bool same_fewer = std::abs(d - best) <= 1e-6 &&
                                ball_strokes(round, candidates[k]) < ball_strokes(round, chosen);
        if (farther || same_fewer) {
          chosen = candidates[k];
          best = d;
        }
      }
    }
  }
  round.player = player_of_ball(round, chosen);
}

}  // namespace quorvane::rules
