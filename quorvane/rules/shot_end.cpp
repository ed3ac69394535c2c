/*
 * Turns the end of a shot, or an in-round action, into strokes, ball position, scores, events and
 * the next turn. apply_shot_end saves an undo copy, looks up the current ball and sends the shot
 * down one of three paths: a player's own ball, an alternate-shot team ball, or one try among a
 * team's tries. A shot that counts goes through play_stroke, which settles the ball before team
 * members are synced and turn_order runs. Tries wait in round.team_shots until each member has
 * hit; they may then become a pending choice, which holds back other shots and actions until
 * choose_team_shot answers it.
 */
#include "quorvane/rules/shot_end.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "common/saturating_cast.hpp"

namespace quorvane::inline rules {

using ballflight::HoledEnd;
using ballflight::Lie;
using ballflight::OutOfBoundsEnd;
using ballflight::RestEnd;
using ballflight::WaterEnd;

namespace {

// Adds in 64 bits and clamps, so a count at the int32 limit stays there instead of overflowing.
// `more` may be negative or a full uint32.
std::int32_t add_strokes(std::int32_t strokes, std::int64_t more) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{strokes} + more,
                                                            std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Scores are unsigned: a negative count becomes 0 here, where a plain cast would wrap to a huge
// score.
std::uint32_t as_score(std::int32_t strokes) { return static_cast<std::uint32_t>(std::max(strokes, 0)); }

// The maximum score on the current hole: par + max_over_par, when set.
std::optional<std::int32_t> score_cap(const RoundRes& round) {
  if (!round.setup.max_over_par) return std::nullopt;
  // Summed in 64 bits, then limited to int32. Par 4 with max_over_par 3 gives 7.
  const std::int64_t cap = std::int64_t{round.holes[round.hole].par} + std::int64_t{*round.setup.max_over_par};
  return static_cast<std::int32_t>(std::min<std::int64_t>(cap, std::numeric_limits<std::int32_t>::max()));
}

// Only ever lowers the count; without a maximum score it comes back unchanged.
std::int32_t capped(const RoundRes& round, std::int32_t strokes) {
  const auto cap = score_cap(round);
  return cap ? std::min(strokes, *cap) : strokes;
}

// Weight on the distance left when team tries are ranked: 100 m from a bunker counts as 135, from
// the fairway as 105.
double lie_factor(Lie lie) {
  switch (lie) {
    case Lie::Tee: return 1.05;
    case Lie::Fairway: return 1.05;
    case Lie::Rough: return 1.2;
    case Lie::Fringe: return 1.05;
    case Lie::Green: return 1.0;
    case Lie::Bunker: return 1.35;
    case Lie::Woods: return 1.6;
    case Lie::Cartpath: return 1.12;
    case Lie::Other: return 1.6;
  }
  return 1.6;
}

enum class Finish { None, Holed, Gimme, PickedUp };

// One stroke on a ball, up to and including its finish (holed, given,
// automatic putts or the maximum score). Raises the `Stroke` event.
Finish play_stroke(RoundRes& round, BallRef ref, std::size_t hitter, const ShotEnd& end, RoundEvents& events) {
  const HoleSetup& hole = round.holes[round.hole];
  const GameSetup& setup = round.setup;
  // Nothing writes `b` back, so the code relies on its members reaching into the round's own ball,
  // be it a player's or a team's.
  BallState b = ball_state(round, ref);

  b.strokes = add_strokes(b.strokes, 1);
  bool penalty = false;
  if (std::holds_alternative<HoledEnd>(end)) {
    b.holed = true;
  } else if (const auto* water = std::get_if<WaterEnd>(&end)) {
    // One more stroke on top of the shot itself: a first shot into water makes 2. The ball moves
    // to the drop point.
    b.strokes = add_strokes(b.strokes, 1);
    b.pos = water->drop;
    b.lie = water->lie;
    penalty = true;
  } else if (std::holds_alternative<OutOfBoundsEnd>(end)) {
    b.strokes = add_strokes(b.strokes, 1);  // stroke and distance: the ball stays
    penalty = true;
  } else if (const auto* rest = std::get_if<RestEnd>(&end)) {
    b.pos = rest->pos;
    b.lie = rest->lie;
  }
  // Reports the count without the penalty stroke: a first shot into water sends 1 while the ball
  // stands at 2. Gimme, automatic putts and the maximum come later and are not in this number
  // either.
  emit(events, event::Stroke{add_strokes(b.strokes, penalty ? -1 : 0), penalty, hitter});

  // Measured after the ball has moved, so a water ball counts from its drop point.
  const double d = horizontal_distance(b.pos, hole.pin);
  std::int32_t putts = 0;
  if (b.lie == Lie::Green) {
    switch (setup.auto_putt.kind) {
      case AutoPuttKind::Off: break;
      // Both limits are exclusive: with one_m 2 and two_m 10, 1.9 m takes 1 putt, 2 m takes 2 and
      // 10 m takes 3.
      case AutoPuttKind::Fixed: putts = d < setup.auto_putt.one_m ? 1 : (d < setup.auto_putt.two_m ? 2 : 3); break;
      case AutoPuttKind::Random: putts = random_putts(round.hole, ref.index, ref.kind == BallKind::Team, d); break;
    }
  }

  Finish finish = Finish::None;
  // The order matters: a holed shot gets no extra stroke, and a ball inside the gimme distance
  // costs one stroke even when the automatic putts would be 2 or 3.
  if (b.holed) {
    finish = Finish::Holed;
  } else if (setup.gimme_m > 0.0 && b.lie == Lie::Green && d <= setup.gimme_m) {
    b.strokes = add_strokes(b.strokes, 1);
    finish = Finish::Gimme;
  } else if (b.lie == Lie::Green && putts > 0) {
    b.strokes = add_strokes(b.strokes, putts);
    finish = Finish::Holed;
  }

  // With a maximum of 7, an unfinished ball at 7 is picked up. A ball on 6 that needs 2 automatic
  // putts would reach 8: it stays Holed but is lowered to 7.
  if (const auto cap = score_cap(round)) {
    if (finish == Finish::None && b.strokes >= *cap) {
      b.strokes = *cap;
      finish = Finish::PickedUp;
    } else if (b.strokes > *cap) {
      b.strokes = *cap;
    }
  }

  // `holed` means that the ball is done with the hole, picked-up balls included. The callers write
  // the score on that flag.
  if (finish != Finish::None) {
    b.holed = true;
    b.pos = hole.pin;
    b.lie = Lie::Green;
  }
  return finish;
}

// Members take the team ball; a holed team ball records the hole's score for
// the team and its members.
void sync_team_ball(RoundRes& round, std::size_t team) {
  RoundTeam& t = round.teams[team];
  // Overwrites the position and lie that a member's own try left behind. Scores are written only
  // once the team ball is holed.
  for (std::size_t m : t.members) {
    RoundPlayer& p = round.players[m];
    p.ball = t.ball;
    p.lie = t.lie;
    p.strokes = t.strokes;
    p.holed = t.holed;
    if (t.holed) p.scores[round.hole] = as_score(t.strokes);
  }
  if (t.holed) t.scores[round.hole] = as_score(t.strokes);
}

// Shamble: once the drive is chosen the members play their own balls from it.
void release_shamble_team(RoundRes& round, std::size_t team) {
  // The flag makes a second call do nothing; otherwise later calls would pull members' own balls
  // back to the team ball.
  if (round.setup.format != Format::Shamble || round.drive_chosen[team]) return;
  round.drive_chosen[team] = true;
  const RoundTeam& t = round.teams[team];
  for (std::size_t m : t.members) {
    RoundPlayer& p = round.players[m];
    p.ball = t.ball;
    p.lie = t.lie;
    p.strokes = t.strokes;
    p.holed = t.holed;
  }
}

void apply_team_shot(RoundRes& round, std::size_t team, std::size_t hitter, const ShotEnd& end,
                     RoundEvents& events) {
  // play_stroke must come first: the event reads the final team strokes, and the sync copies the
  // settled ball to the members.
  const Finish finish = play_stroke(round, BallRef::team(team), hitter, end, events);
  if (finish != Finish::None) emit(events, event::TeamDone{round.teams[team].strokes, team});
  sync_team_ball(round, team);
}

// Callers test this before save_undo, so an ignored shot or action does not replace the undo copy.
bool blocked(const RoundRes& round) { return round.over || round.pending_choice.has_value(); }

void own_ball_shot(RoundRes& round, const ShotEnd& end, RoundEvents& events) {
  const std::size_t player = round.player;
  const Finish finish = play_stroke(round, BallRef::player(player), player, end, events);
  RoundPlayer& p = round.players[player];
  switch (finish) {
    case Finish::None: break;
    case Finish::Holed: emit(events, event::HoledOut{p.strokes, player}); break;
    case Finish::Gimme: emit(events, event::Given{p.strokes, player}); break;
    case Finish::PickedUp: emit(events, event::PickedUp{p.strokes, player}); break;
  }
  // True for a holed, given or picked-up ball alike. The score is stored before turn_order runs.
  if (p.holed) p.scores[round.hole] = as_score(p.strokes);
  turn_order(round, events);
}

// A member's try from the team ball (Scramble, Shamble drive).
void team_try(RoundRes& round, std::size_t team, const ShotEnd& end, RoundEvents& events) {
  const std::size_t hitter = round.player;
  // A holed try counts at once: earlier tries are dropped and the remaining members do not hit.
  if (std::holds_alternative<HoledEnd>(end)) {
    round.team_shots.clear();
    apply_team_shot(round, team, hitter, end, events);
    release_shamble_team(round, team);
  } else {
    // Only the hitter's own record moves; the team ball stays for the next try. No stroke is
    // counted until a try is chosen, so a set of tries costs one stroke plus the chosen try's
    // penalty.
    if (const auto* rest = std::get_if<RestEnd>(&end)) {
      round.players[hitter].ball = rest->pos;
      round.players[hitter].lie = rest->lie;
    } else if (const auto* water = std::get_if<WaterEnd>(&end)) {
      round.players[hitter].ball = water->drop;
      round.players[hitter].lie = water->lie;
    }
    round.team_shots.push_back({end, hitter});

    const auto& members = round.teams[team].members;
    // Checked member by member, so two tries by one member cannot stand in for a missing one.
    const bool all_hit = std::all_of(members.begin(), members.end(), [&](std::size_t m) {
      return std::any_of(round.team_shots.begin(), round.team_shots.end(),
                         [m](const TeamShot& s) { return s.player == m; });
    });
    if (all_hit) {
      std::vector<TeamShot> shots = std::move(round.team_shots);
      // A moved-from vector has no guaranteed content; clearing it makes the emptiness test
      // further down reliable.
      round.team_shots.clear();
      // A single try leaves nothing to choose, so it is applied at once even when automatic
      // picking is off.
      if (!round.setup.auto_pick && shots.size() >= 2) {
        round.pending_choice = PendingChoice{team, std::move(shots)};
        emit(events, event::ChoicePending{team});
        return;
      }
      const Point3 pin = round.holes[round.hole].pin;
      const Point3 team_ball = round.teams[team].ball;
      std::size_t best = 0;
      double best_score = std::numeric_limits<double>::infinity();
      for (std::size_t k = 0; k < shots.size(); ++k) {
        const double s = team_try_score(shots[k].end, team_ball, pin);
        // The strict comparison keeps the earlier try on a tie. Rough at 110 m scores 132 and
        // beats a bunker at 100 m, which scores 135.
        if (k == 0 || s < best_score) {
          best = k;
          best_score = s;
        }
      }
      emit(events, event::TeamChose{team, shots[best].player});
      apply_team_shot(round, team, shots[best].player, shots[best].end, events);
      release_shamble_team(round, team);
    }
  }

  if (round.pending_choice) return;
  if (!round.team_shots.empty()) {
    if (round.teams[team].holed) {
      turn_order(round, events);
    } else {
      // Tries are still open, so the turn stays with this team instead of going through
      // turn_order.
      round.player = player_of_ball(round, BallRef::team(team));
    }
    return;
  }
  turn_order(round, events);
}

}  // namespace

double team_try_score(const ShotEnd& end, const Point3& team_ball, const Point3& pin) {
  if (const auto* water = std::get_if<WaterEnd>(&end)) {
    // The 60 stands for the cost of the penalty: a drop in the rough 100 m from the pin scores
    // 180, behind a bunker ball at 130 m with 175.5.
    return horizontal_distance(water->drop, pin) * lie_factor(water->lie) + 60.0;
  }
  if (const auto* rest = std::get_if<RestEnd>(&end)) return horizontal_distance(rest->pos, pin) * lie_factor(rest->lie);
  // The large constant ranks out of bounds behind tries at ordinary distances; the ball would be
  // replayed from team_ball.
  if (std::holds_alternative<OutOfBoundsEnd>(end)) return horizontal_distance(team_ball, pin) + 1'000'000.0;
  return 0.0;  // holed: never compared, the best there is
}

std::int32_t random_putts(std::size_t hole, std::size_t index, bool team_ball, double d) {
  // The product wraps modulo 2^64, which is defined for unsigned types. The + 1 keeps hole 0 from
  // giving zero.
  std::uint64_t x = (static_cast<std::uint64_t>(hole) + 1) * 0x9E3779B97F4A7C15ull;
  x ^= team_ball ? static_cast<std::uint64_t>(index) + 104729u : static_cast<std::uint64_t>(index) * 7919u;
  // Distance enters the mix in thousandths of a metre; the saturating cast covers values that do
  // not fit.
  x ^= common::saturating_cast<std::uint64_t>(1000.0 * d);
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  // Keeps the top 53 bits, which a double holds exactly, giving a value from 0 up to but not
  // including 1.
  const double u = static_cast<double>(x >> 11) * 0x1p-53;
  // The chance of one putt is 1 at the pin and one half at 2.1 m, and falls with distance.
  if (1.0 / (1.0 + std::pow(d / 2.1, 2.3)) > u) return 1;
  // Three putts take the upper end of the range: no chance up to 6 m, 0.2 at 12 m, and 0.35 from
  // 16.5 m on.
  if (u > 1.0 - std::min(0.35, std::max(0.0, (d - 6.0) / 30.0))) return 3;
  return 2;
}

RoundEvents apply_shot_end(RoundRes& round, const ShotEnd& end) {
  RoundEvents events;
  if (blocked(round)) return events;
  // Taken before anything changes, so rehit_last_shot returns to the state before this shot.
  save_undo(round);
  const CurrentBall cb = current_ball(round);
  if (cb.ball.kind == BallKind::Player) {
    own_ball_shot(round, end, events);
    return events;
  }
  const std::size_t team = cb.ball.index;
  if (round.setup.format == Format::AlternateShot) {
    apply_team_shot(round, team, round.player, end, events);
    const auto count = round.teams[team].members.size();
    // Passes the next stroke to the following member: with two members the index runs 0, 1, 0. The
    // modulo needs a team with at least one member.
    round.alternate_next[team] = (round.alternate_next[team] + 1) % count;
    turn_order(round, events);
  } else {
    team_try(round, team, end, events);
  }
  return events;
}

RoundEvents choose_team_shot(RoundRes& round, std::size_t index) {
  RoundEvents events;
  if (!round.pending_choice) return events;
  // Moved out and reset first, so the round is no longer blocked. No undo copy is saved here: a
  // rehit goes back to before the last try.
  PendingChoice choice = std::move(*round.pending_choice);
  round.pending_choice.reset();
  if (choice.shots.empty()) {
    turn_order(round, events);
    return events;
  }
  // With three tries, index 5 picks the third. The empty list was handled above, so size() - 1
  // cannot wrap.
  const std::size_t k = std::min(index, choice.shots.size() - 1);
  const TeamShot& shot = choice.shots[k];
  emit(events, event::TeamChose{choice.team, shot.player});
  apply_team_shot(round, choice.team, shot.player, shot.end, events);
  release_shamble_team(round, choice.team);
  turn_order(round, events);
  return events;
}

bool rehit_last_shot(RoundRes& round) {
  // The copy lives inside the round it replaces, so it is taken out before the assignment.
  // blocked() is not asked: a rehit also works when the shot ended the round or opened a choice.
  std::optional<RoundRes> before = round.undo.take();
  if (!before) return false;
  round = std::move(*before);
  const CurrentBall cb = current_ball(round);
  BallState b = ball_state(round, cb.ball);
  // From 2 strokes before the shot, the restored ball stands at 3 and the replay makes it 4.
  b.strokes = add_strokes(b.strokes, 1);
  if (cb.ball.kind == BallKind::Team) sync_team_ball(round, cb.ball.index);
  return true;
}

namespace {

// Concession and pick-up: the ball is holed at the pin with `strokes`.
void finish_by_action(RoundRes& round, const CurrentBall& cb, std::int32_t strokes, bool picked,
                      RoundEvents& events) {
  BallState b = ball_state(round, cb.ball);
  b.strokes = strokes;
  // Set before sync_team_ball, which writes the team's and members' scores only for a holed ball.
  b.holed = true;
  b.pos = round.holes[round.hole].pin;
  b.lie = Lie::Green;
  if (cb.ball.kind == BallKind::Player) {
    round.players[cb.ball.index].scores[round.hole] = as_score(strokes);
    if (picked) {
      emit(events, event::PickedUp{strokes, cb.ball.index});
    } else {
      emit(events, event::Given{strokes, cb.ball.index});
    }
  } else {
    round.team_shots.clear();
    sync_team_ball(round, cb.ball.index);
    if (picked) release_shamble_team(round, cb.ball.index);
    emit(events, event::TeamDone{strokes, cb.ball.index});
  }
  turn_order(round, events);
}

}  // namespace

RoundEvents concede_putt(RoundRes& round) {
  RoundEvents events;
  if (blocked(round)) return events;
  save_undo(round);
  const CurrentBall cb = current_ball(round);
  // Penalties may already have taken the ball to the maximum score.
  finish_by_action(round, cb, capped(round, add_strokes(cb.strokes, 1)), false, events);
  return events;
}

RoundEvents pick_up(RoundRes& round) {
  RoundEvents events;
  if (blocked(round)) return events;
  save_undo(round);
  const CurrentBall cb = current_ball(round);
  const auto cap = score_cap(round);
  // With a maximum score a picked-up ball scores exactly that maximum, even
  // when penalty strokes had taken it beyond.
  const std::int32_t strokes = cap ? *cap : add_strokes(cb.strokes, 2);
  finish_by_action(round, cb, strokes, true, events);
  return events;
}

void drop_ball(RoundRes& round, const Point3& pos, Lie lie, std::uint32_t penalty) {
  if (blocked(round)) return;
  save_undo(round);
  const CurrentBall cb = current_ball(round);
  BallState b = ball_state(round, cb.ball);
  b.pos = pos;
  b.lie = lie;
  // No event and no turn_order here: the same player goes on from the new spot. The undo copy
  // above lets a rehit take the drop back.
  b.strokes = add_strokes(b.strokes, penalty);
  if (cb.ball.kind == BallKind::Team) sync_team_ball(round, cb.ball.index);
}

}  // namespace quorvane::rules
