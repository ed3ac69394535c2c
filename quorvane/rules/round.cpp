/*
 * Creates a round from holes and a game setup, resets it for each hole, and answers whose ball is
 * played and how many handicap strokes a hole gives. Players and teams each carry a ball of their
 * own, and a BallRef says which of the two lists an index belongs to; the format decides which
 * kind is in play. new_round fills players, then teams, then the per-team state, because the ball
 * order and the first player are worked out from them. The undo slot keeps one earlier copy of the
 * whole round.
 */
#include "quorvane/rules/round.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numeric>

#include "common/saturating_cast.hpp"

namespace quorvane::inline rules {

using ballflight::Lie;

void round_invariant_failed(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: invariant de la partie rompu : %s\n", file, line, what);
  std::abort();
}

// ---- Undo slot ----------------------------------------------------------------

UndoSlot::UndoSlot(const UndoSlot& other)
    : copy_(other.copy_ ? std::make_unique<RoundRes>(*other.copy_) : nullptr) {}

UndoSlot& UndoSlot::operator=(const UndoSlot& other) {
  // The stored round is copied, not shared, so changing or taking one slot leaves the other
  // intact.
  if (this != &other) copy_ = other.copy_ ? std::make_unique<RoundRes>(*other.copy_) : nullptr;
  return *this;
}

// Defaulted here, where RoundRes is complete: deleting the round held by the pointer needs the
// full type.
UndoSlot& UndoSlot::operator=(UndoSlot&&) noexcept = default;
UndoSlot::~UndoSlot() = default;

// Each field is copied by hand, so a field added to RoundRes must be added here too, or an undo
// will bring it back with its default value. The new copy is complete before it replaces the old
// one.
void UndoSlot::set(const RoundRes& round) {
  auto copy = std::make_unique<RoundRes>();
  // Copy every field but the undo itself: the stored round never holds one.
  copy->setup = round.setup;
  copy->holes = round.holes;
  copy->players = round.players;
  copy->teams = round.teams;
  copy->order = round.order;
  copy->team_shots = round.team_shots;
  copy->alternate_next = round.alternate_next;
  copy->drive_chosen = round.drive_chosen;
  copy->pending_choice = round.pending_choice;
  copy->hole = round.hole;
  copy->player = round.player;
  copy->over = round.over;
  copy->match_decided = round.match_decided;
  copy_ = std::move(copy);
}

// Empties the slot, so a second call returns nullopt until set() runs again.
std::optional<RoundRes> UndoSlot::take() {
  if (!copy_) return std::nullopt;
  std::optional<RoundRes> out(std::move(*copy_));
  copy_.reset();
  return out;
}

void UndoSlot::reset() { copy_.reset(); }

bool operator==(const UndoSlot& a, const UndoSlot& b) {
  // Two empty slots are equal, and an empty one differs from a filled one; the rounds are compared
  // only when both exist.
  if (!a.copy_ || !b.copy_) return !a.copy_ && !b.copy_;
  return *a.copy_ == *b.copy_;
}

// ---- Helpers ------------------------------------------------------------------

double horizontal_distance(const Point3& a, const Point3& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1]);
}

Point3 tee_for(const HoleSetup& hole, const std::optional<std::uint64_t>& choice) {
  // With three tees the choices 0 to 2 are accepted; a choice of 3, or none, falls back to the
  // hole's default tee.
  if (choice && *choice < hole.tees.size()) return hole.tees[*choice];
  return hole.tee;
}

std::uint32_t stroke_index(const HoleSetup& hole) {
  // Without a handicap the index comes from the hole number: hole 1 gives 2, hole 17 gives 18 and
  // hole 18 gives 1. The clamp then brings a given value such as 0 or 25 to 1 or 18.
  const std::uint32_t i = hole.handicap ? *hole.handicap : (hole.number % 18) + 1;
  return std::clamp<std::uint32_t>(i, 1, 18);
}

BallState ball_state(RoundRes& round, BallRef ball) {
  if (ball.kind == BallKind::Player) {
    QUORVANE_ROUND_CHECK(ball.index < round.players.size());
    auto& p = round.players[ball.index];
    return {p.strokes, p.holed, p.ball, p.lie};
  }
  QUORVANE_ROUND_CHECK(ball.index < round.teams.size());
  auto& t = round.teams[ball.index];
  return {t.strokes, t.holed, t.ball, t.lie};
}

namespace {

// Runs `f` on the player or the team behind the reference. It works because both types name their
// ball fields alike, and `f` must return the same type for both.
template <class F>
auto with_ball(const RoundRes& round, BallRef ball, F f) {
  if (ball.kind == BallKind::Player) {
    QUORVANE_ROUND_CHECK(ball.index < round.players.size());
    return f(round.players[ball.index]);
  }
  QUORVANE_ROUND_CHECK(ball.index < round.teams.size());
  return f(round.teams[ball.index]);
}

// A player's handicap as the arithmetic reads it: NaN counts as 0.
double clean_handicap(double h) { return std::isnan(h) ? 0.0 : h; }

}  // namespace

bool ball_holed(const RoundRes& round, BallRef ball) {
  return with_ball(round, ball, [](const auto& b) { return b.holed; });
}
std::int32_t ball_strokes(const RoundRes& round, BallRef ball) {
  return with_ball(round, ball, [](const auto& b) { return b.strokes; });
}
Point3 ball_pos(const RoundRes& round, BallRef ball) {
  return with_ball(round, ball, [](const auto& b) { return b.ball; });
}
Lie ball_lie(const RoundRes& round, BallRef ball) {
  return with_ball(round, ball, [](const auto& b) { return b.lie; });
}
std::optional<std::uint32_t> ball_score(const RoundRes& round, BallRef ball, std::size_t hole) {
  return with_ball(round, ball, [hole](const auto& b) -> std::optional<std::uint32_t> {
    // A hole past the end reads the same as a hole with no score yet.
    return hole < b.scores.size() ? b.scores[hole] : std::nullopt;
  });
}

// ---- Round set-up -------------------------------------------------------------

std::expected<RoundRes, std::string> new_round(std::vector<HoleSetup> holes, const GameSetup& setup) {
  // The only input refused. A player list that is too long is cut and an empty one gets the
  // default player, so at least one player exists from here on.
  if (holes.empty()) return std::unexpected(std::string("une partie a au moins un trou"));

  RoundRes r;
  r.setup = setup;
  if (r.setup.players.size() > max_round_players) r.setup.players.resize(max_round_players);
  if (r.setup.players.empty()) r.setup.players.push_back(default_player());
  r.holes = std::move(holes);

  const Format format = r.setup.format;
  const bool teams = team_format(format);
  const std::size_t n_holes = r.holes.size();

  for (const auto& ps : r.setup.players) {
    RoundPlayer p;
    p.tee = ps.tee;
    p.name = ps.name;
    p.scores.assign(n_holes, std::nullopt);
    p.handicap = ps.handicap;
    // Holds the team number from the setup for now; it becomes an index into `teams` once the
    // teams are built.
    p.team = teams ? static_cast<std::size_t>(ps.team) : 0;
    p.ball = tee_for(r.holes[0], ps.tee);
    p.playing_handicap = common::saturating_round<std::int32_t>(ps.handicap);
    p.left_handed = ps.left_handed;
    r.players.push_back(std::move(p));
  }

  if (teams) {
    // Team numbers may have gaps, so they are sorted and made unique, and a number's position
    // becomes the team's index. Players with teams 7, 2, 7 give {2, 7} and end up with indices 1,
    // 0, 1.
    std::vector<std::uint64_t> numbers;
    for (const auto& ps : r.setup.players) numbers.push_back(ps.team);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (std::uint64_t number : numbers) {
      RoundTeam t;
      for (std::size_t i = 0; i < r.players.size(); ++i) {
        if (r.setup.players[i].team != number) continue;
        if (!t.members.empty()) t.name += " & ";
        t.name += r.players[i].name;
        t.members.push_back(i);
      }
      t.scores.assign(n_holes, std::nullopt);
      // Provisional: start_hole moves the ball to the first member's tee.
      t.ball = r.holes[0].tee;
      r.teams.push_back(std::move(t));
    }
    for (std::size_t i = 0; i < r.players.size(); ++i) {
      // The search finds an exact match, since `numbers` was collected from these same players.
      const auto it = std::lower_bound(numbers.begin(), numbers.end(), r.setup.players[i].team);
      r.players[i].team = static_cast<std::size_t>(it - numbers.begin());
    }

    for (auto& t : r.teams) {
      std::vector<double> hcp;
      // NaN is replaced before sorting because it breaks the ordering std::sort requires, and it
      // would also spoil the sum.
      for (std::size_t m : t.members) hcp.push_back(clean_handicap(r.players[m].handicap));
      std::sort(hcp.begin(), hcp.end());
      double sum = 0.0;
      if (format == Format::Scramble) {
        // Weights apply from the lowest handicap up: a pair of 8 and 20 gives 2.8 + 3.0 = 5.8,
        // rounded to 6. In larger teams, members after the fourth lowest count for nothing.
        static constexpr double pair_weights[] = {0.35, 0.15};
        static constexpr double group_weights[] = {0.25, 0.20, 0.15, 0.10};
        if (hcp.size() <= 2) {
          for (std::size_t k = 0; k < hcp.size(); ++k) sum += pair_weights[k] * hcp[k];
        } else {
          for (std::size_t k = 0; k < std::min<std::size_t>(hcp.size(), 4); ++k) sum += group_weights[k] * hcp[k];
        }
        t.handicap = common::saturating_round<std::int32_t>(sum);
      } else if (format == Format::AlternateShot) {
        for (double h : hcp) sum += h;
        // Half the combined handicap: 9 and 15 give 12.
        t.handicap = common::saturating_round<std::int32_t>(0.5 * sum);
      }
    }
  }

  if (format == Format::BestBall || format == Format::Shamble) {
    // Here each player has an allowance in place of a team handicap: 20 becomes 17. It starts from
    // the exact handicap, not the playing handicap rounded earlier, to avoid rounding twice.
    for (auto& p : r.players) p.playing_handicap = common::saturating_round<std::int32_t>(0.85 * p.handicap);
  }

  r.alternate_next.assign(r.teams.size(), 0);
  r.drive_chosen.assign(r.teams.size(), false);
  r.hole = 0;
  // balls_in_play reads the teams and `drive_chosen`, so both must be ready. The first player is
  // looked up only after start_hole has set the alternation and cleared the tries.
  r.order = balls_in_play(r);
  start_hole(r, 0);
  r.player = player_of_ball(r, r.order.front());
  return r;
}

std::vector<HoleSetup> select_holes(std::span<const HoleSetup> course_holes, const HoleSelection& selection) {
  // The bounds may come in either order: 14 to 10 selects the same holes as 10 to 14.
  const std::uint32_t lo = std::min(selection.first, selection.last);
  const std::uint32_t hi = std::max(selection.first, selection.last);
  std::vector<HoleSetup> kept;
  for (const auto& h : course_holes) {
    bool keep = false;
    switch (selection.kind) {
      case HoleSelectionKind::All: keep = true; break;
      case HoleSelectionKind::Front: keep = h.number <= 9; break;
      case HoleSelectionKind::Back: keep = h.number >= 10; break;
      case HoleSelectionKind::Range: keep = h.number >= lo && h.number <= hi; break;
    }
    if (keep) kept.push_back(h);
  }
  // Course order is kept. The result can be empty, which new_round refuses.
  return kept;
}

// Resets the balls and the per-hole team state but leaves `round.hole`, `round.order`,
// `round.player` and the scores alone; the caller has to update those.
void start_hole(RoundRes& round, std::size_t h) {
  QUORVANE_ROUND_CHECK(h < round.holes.size());
  const HoleSetup& hole = round.holes[h];
  for (auto& p : round.players) {
    p.strokes = 0;
    p.holed = false;
    p.lie = Lie::Tee;
    p.ball = tee_for(hole, p.tee);
  }
  // The loop below writes both lists by team index, so they must first be as long as `teams`.
  round.alternate_next.resize(round.teams.size(), 0);
  round.drive_chosen.resize(round.teams.size(), false);
  for (std::size_t t = 0; t < round.teams.size(); ++t) {
    auto& team = round.teams[t];
    QUORVANE_ROUND_CHECK(!team.members.empty());
    team.strokes = 0;
    team.holed = false;
    team.lie = Lie::Tee;
    team.ball = tee_for(hole, round.players[team.members.front()].tee);
    // The member who tees off rotates with the hole's position in the round: in a pair, member 0
    // starts at h = 0, member 1 at h = 1.
    round.alternate_next[t] = h % team.members.size();
    round.drive_chosen[t] = false;
  }
  round.team_shots.clear();
  round.pending_choice.reset();
}

// In a Shamble the answer changes during the hole: each team has one ball until its drive is
// chosen, then one per member. A list taken before that choice no longer fits after it.
std::vector<BallRef> balls_in_play(const RoundRes& round) {
  std::vector<BallRef> balls;
  switch (round.setup.format) {
    case Format::Scramble:
    case Format::AlternateShot:
      for (std::size_t t = 0; t < round.teams.size(); ++t) balls.push_back(BallRef::team(t));
      break;
    case Format::BestBall:
    case Format::Shamble:
      for (std::size_t t = 0; t < round.teams.size(); ++t) {
        const bool own = round.setup.format == Format::BestBall ||
                         (t < round.drive_chosen.size() && round.drive_chosen[t]);
        if (own) {
          for (std::size_t m : round.teams[t].members) balls.push_back(BallRef::player(m));
        } else {
          balls.push_back(BallRef::team(t));
        }
      }
      break;
    default:
      for (std::size_t i = 0; i < round.players.size(); ++i) balls.push_back(BallRef::player(i));
      break;
  }
  return balls;
}

std::size_t player_of_ball(const RoundRes& round, BallRef ball) {
  if (ball.kind == BallKind::Player) {
    QUORVANE_ROUND_CHECK(ball.index < round.players.size());
    return ball.index;
  }
  QUORVANE_ROUND_CHECK(ball.index < round.teams.size());
  const auto& members = round.teams[ball.index].members;
  QUORVANE_ROUND_CHECK(!members.empty());
  if (round.setup.format == Format::AlternateShot) {
    const std::uint64_t next = ball.index < round.alternate_next.size() ? round.alternate_next[ball.index] : 0;
    // The modulo wraps the counter within the team: a value of 3 in a pair means member 1.
    return members[next % members.size()];
  }
  // In the other team formats members hit in list order, so the next is the first without an entry
  // in `team_shots`. Once all have hit, the first member stands for the team.
  for (std::size_t m : members) {
    const bool has_try = std::any_of(round.team_shots.begin(), round.team_shots.end(),
                                     [m](const TeamShot& s) { return s.player == m; });
    if (!has_try) return m;
  }
  return members.front();
}

// Goes from the current player to the ball, the reverse of player_of_ball. Its choice between team
// and player ball must agree with balls_in_play, including the Shamble's switch after the drive.
CurrentBall current_ball(const RoundRes& round) {
  QUORVANE_ROUND_CHECK(round.player < round.players.size());
  const auto& p = round.players[round.player];
  bool team_ball = false;
  switch (round.setup.format) {
    case Format::Scramble:
    case Format::AlternateShot: team_ball = true; break;
    case Format::Shamble: team_ball = !(p.team < round.drive_chosen.size() && round.drive_chosen[p.team]); break;
    default: break;
  }
  const BallRef ref = team_ball ? BallRef::team(p.team) : BallRef::player(round.player);
  return {ref, ball_pos(round, ref), ball_strokes(round, ref), ball_lie(round, ref)};
}

// Keeps the round as it stands at this call and drops any earlier copy, so it has to run before
// the change that may be undone.
void save_undo(RoundRes& round) { round.undo.set(round); }

// ---- Handicap strokes ---------------------------------------------------------

namespace {

// Strokes of a handicap `a` spread over `n` holes, on the hole of rank `i`
// (1 the hardest). 64-bit arithmetic: |a| may be 2^31.
std::int64_t spread(std::int64_t a, std::int64_t n, std::int64_t i) {
  // Everyone gets the whole share and the remainder goes to the hardest holes: 20 over 18 holes
  // gives 2 strokes on ranks 1 and 2, and 1 elsewhere.
  if (a >= 0) return a / n + (a % n >= i ? 1 : 0);
  const std::int64_t m = -a;
  // A negative handicap gives strokes back starting from the easiest holes: -2 over 18 gives -1 on
  // ranks 17 and 18 and 0 elsewhere.
  return -(m / n) - (n - (m % n) < i ? 1 : 0);
}

}  // namespace

std::int32_t strokes_received(const RoundRes& round, std::int32_t playing_handicap, std::size_t hole) {
  const std::size_t n = round.holes.size();
  if (hole >= n) return 0;
  std::int64_t result = 0;
  if (n >= 18) {
    // With 18 holes or more the stroke index itself serves as the rank, so holes that share an
    // index receive the same number of strokes.
    result = spread(playing_handicap, 18, stroke_index(round.holes[hole]));
  } else {
    // Rank of this hole among the round's holes by stroke index, ties by position.
    const std::uint32_t own = stroke_index(round.holes[hole]);
    // Ranks run from 1 to n without repeats, so the strokes add up to exactly the scaled handicap.
    // Indices 3, 7, 3 give ranks 1, 3, 2.
    std::int64_t rank = 1;
    for (std::size_t j = 0; j < n; ++j) {
      const std::uint32_t other = stroke_index(round.holes[j]);
      if (other < own || (other == own && j < hole)) ++rank;
    }
    // The handicap is reduced to the holes played: 10 over 9 holes becomes 5, one stroke on each
    // of ranks 1 to 5.
    const double scaled = static_cast<double>(playing_handicap) * static_cast<double>(n) / 18.0;
    const std::int32_t e = common::saturating_round<std::int32_t>(scaled);
    result = spread(e, static_cast<std::int64_t>(n), rank);
  }
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(result, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()));
}

}  // namespace quorvane::rules
