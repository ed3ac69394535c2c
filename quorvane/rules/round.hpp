// The round in play: holes in play order, players, teams, the balls they play,
// strokes and scores, whose turn it is and the state some formats keep between
// shots, with a one-level undo. Plain records and functions; the rules that
// change a round after a shot live in shot_end.hpp and turn.hpp, the results
// it shows in scores.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ballflight/vocabulary.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::inline rules {

using ballflight::HoleSetup;
using ballflight::Point3;
using ballflight::ShotEnd;

// Aborts with the source location when a round invariant is broken.
[[noreturn]] void round_invariant_failed(const char* file, int line, const char* what);
#define QUORVANE_ROUND_CHECK(cond) \
  ((cond) ? (void)0 : ::quorvane::round_invariant_failed(__FILE__, __LINE__, #cond))

// Formats 4 to 7 (Scramble, BestBall, AlternateShot, Shamble) are played by teams.
inline bool team_format(Format f) { return static_cast<int>(f) >= 4; }

// A ball: a player's own ball or a team ball.
enum class BallKind : std::uint8_t { Player = 0, Team = 1 };
struct BallRef {
  BallKind kind = BallKind::Player;
  std::size_t index = 0;  // player index or team index

  static BallRef player(std::size_t i) { return {BallKind::Player, i}; }
  static BallRef team(std::size_t i) { return {BallKind::Team, i}; }
  friend bool operator==(const BallRef&, const BallRef&) = default;
};

// One try of a team shot: how it ended and who hit it.
struct TeamShot {
  ShotEnd end;
  std::size_t player = 0;
  friend bool operator==(const TeamShot&, const TeamShot&) = default;
};

// A team whose members have all hit and who must choose which try to keep.
struct PendingChoice {
  std::size_t team = 0;
  std::vector<TeamShot> shots;
  friend bool operator==(const PendingChoice&, const PendingChoice&) = default;
};

struct RoundPlayer {
  std::optional<std::uint64_t> tee;  // index into each hole's tees
  std::string name;
  std::vector<std::optional<std::uint32_t>> scores;  // one per hole
  double handicap = 0.0;
  std::size_t team = 0;  // index into teams (team formats), else 0
  Point3 ball{};
  std::int32_t playing_handicap = 0;
  std::int32_t strokes = 0;  // on the current hole, penalties included
  bool left_handed = false;
  bool holed = false;  // holed, given or picked up
  ballflight::Lie lie = ballflight::Lie::Tee;
  friend bool operator==(const RoundPlayer&, const RoundPlayer&) = default;
};

struct RoundTeam {
  std::string name;  // member names joined with " & "
  std::vector<std::size_t> members;  // player indices, in player order
  std::vector<std::optional<std::uint32_t>> scores;
  Point3 ball{};
  std::int32_t handicap = 0;
  std::int32_t strokes = 0;
  bool holed = false;
  ballflight::Lie lie = ballflight::Lie::Tee;
  friend bool operator==(const RoundTeam&, const RoundTeam&) = default;
};

struct RoundRes;

// The round as it was before the last shot or action, one level deep: a
// stored copy never holds an undo of its own. Copying a round copies it.
class UndoSlot {
 public:
  UndoSlot() = default;
  UndoSlot(const UndoSlot& other);
  UndoSlot(UndoSlot&&) noexcept = default;
  UndoSlot& operator=(const UndoSlot& other);
  UndoSlot& operator=(UndoSlot&&) noexcept;
  ~UndoSlot();

  bool has_value() const { return copy_ != nullptr; }
  const RoundRes* get() const { return copy_.get(); }
  void set(const RoundRes& round);  // stores a copy without its undo
  std::optional<RoundRes> take();   // empties the slot
  void reset();

  friend bool operator==(const UndoSlot& a, const UndoSlot& b);

 private:
  std::unique_ptr<RoundRes> copy_;
};

struct RoundRes {
  GameSetup setup;  // players as actually used: 1 to 8
  std::vector<HoleSetup> holes;  // play order, never empty
  std::vector<RoundPlayer> players;
  std::vector<RoundTeam> teams;  // team formats only
  std::vector<BallRef> order;  // honour order of the current hole
  std::vector<TeamShot> team_shots;  // tries of the team shot in progress
  std::vector<std::uint64_t> alternate_next;  // per team, AlternateShot
  std::vector<bool> drive_chosen;  // per team, Shamble
  std::optional<PendingChoice> pending_choice;
  std::size_t hole = 0;
  std::size_t player = 0;
  UndoSlot undo;
  bool over = false;
  bool match_decided = false;
  friend bool operator==(const RoundRes&, const RoundRes&) = default;
};

// The ball the current player plays.
struct CurrentBall {
  BallRef ball;
  Point3 pos{};
  std::int32_t strokes = 0;
  ballflight::Lie lie = ballflight::Lie::Tee;
  friend bool operator==(const CurrentBall&, const CurrentBall&) = default;
};

inline constexpr std::size_t max_round_players = 8;

// Builds the round from the holes in play and the game set-up. An empty hole
// list is refused with "une partie a au moins un trou". More than 8 players
// are cut to the first 8; no player gives the default player "Joueur 1".
std::expected<RoundRes, std::string> new_round(std::vector<HoleSetup> holes, const GameSetup& setup);

// The course holes kept by the hole selection, in course order. May be empty
// (the round start then plays every hole).
std::vector<HoleSetup> select_holes(std::span<const HoleSetup> course_holes, const HoleSelection& selection);

// Puts every ball on its tee for hole `h` and clears the team shot state.
void start_hole(RoundRes& round, std::size_t h);

// The balls played on the current hole.
std::vector<BallRef> balls_in_play(const RoundRes& round);

// Who plays that ball next.
std::size_t player_of_ball(const RoundRes& round, BallRef ball);

// The ball the current player plays.
CurrentBall current_ball(const RoundRes& round);

// Replaces the undo copy with the round as it is now.
void save_undo(RoundRes& round);

// Handicap strokes received on a hole for a playing handicap; negative for a
// plus handicap. Never overflows.
std::int32_t strokes_received(const RoundRes& round, std::int32_t playing_handicap, std::size_t hole);

// The hole's stroke index as the handicap allocation reads it: the hole's
// `handicap`, else (number mod 18) + 1, clamped to 1..18.
std::uint32_t stroke_index(const HoleSetup& hole);

// Tee of hole `hole` for a player's tee choice: the chosen entry of `tees`
// when it exists, else the hole's `tee`.
Point3 tee_for(const HoleSetup& hole, const std::optional<std::uint64_t>& choice);

// Read/write access to the state of one ball (player or team).
struct BallState {
  std::int32_t& strokes;
  bool& holed;
  Point3& pos;
  ballflight::Lie& lie;
};
BallState ball_state(RoundRes& round, BallRef ball);
bool ball_holed(const RoundRes& round, BallRef ball);
std::int32_t ball_strokes(const RoundRes& round, BallRef ball);
Point3 ball_pos(const RoundRes& round, BallRef ball);
ballflight::Lie ball_lie(const RoundRes& round, BallRef ball);
std::optional<std::uint32_t> ball_score(const RoundRes& round, BallRef ball, std::size_t hole);

// Horizontal distance between two course points (x and y only).
double horizontal_distance(const Point3& a, const Point3& b);

}  // namespace quorvane::rules
