/*
 * Checks how a saved round is turned into a ghost opponent, replayed shot by shot and summed up
 * against par. `shot` and `record` build one fixed round, and the replay and HUD tests take their
 * ghost from it through `ghost_of`; `FromTheFile` passes the same round through the disk. The
 * replay tests call `ghost_step` several times on one `Ghost`, whose `progress` carries over
 * between calls, so the order and time steps of the calls matter.
 */
#include "quorvane/ghost/ghost.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "quorvane/history/file.hpp"
#include "quorvane/rules/tests/round_test_util.hpp"

namespace quorvane::ghost {
namespace {

namespace fs = std::filesystem;

// The path runs straight north in three points with its middle 5 m up: `shot(0, 0, 200, 280)`
// passes y = 200, 240, 280. `to` repeats the last point, so the end of the trace and the rest
// point agree.
ShotLog shot(std::uint64_t hole, std::uint64_t player, float y0, float y1, bool holed = false) {
  ShotLog s;
  s.hole = hole;
  s.player = player;
  s.trace = {{0.0f, y0, 0.0f}, {0.0f, (y0 + y1) / 2, 5.0f}, {0.0f, y1, 0.0f}};
  s.to = HistoryPoint{0.0, y1, 0.0};
  s.holed = holed;
  return s;
}

// Player 0 has four shots on hole index 0, ending at y = 200, 280, 295 and 300 (holed). Player 1's
// single shot is logged between the first two, so a replay that failed to filter by player would
// show its end at 150 as the second one.
RoundRecord record() {
  RoundRecord r;
  r.date = "2026-03-01 14:05";
  r.course = "Les Trois Chênes";
  r.pars = {4, 3, 5};
  r.hole_numbers = {1, 2};  // the third position stands for hole 3
  PlayerRecord a;
  a.name = "Alice";
  a.scores = {4, std::nullopt, 7};
  PlayerRecord b;
  b.name = "Bruno";
  b.scores = {5, 3, 5};
  r.players = {a, b};
  r.shots = {shot(0, 0, 0, 200), shot(0, 1, 0, 150), shot(0, 0, 200, 280), shot(0, 0, 280, 295),
             shot(0, 0, 295, 300, true)};
  return r;
}

// The round must hold `player` and keep its course name: the optional is dereferenced without a
// check.
Ghost ghost_of(RoundRecord r, std::uint64_t player = 0) {
  GhostStart s = ghost_from_record(std::move(r), player, "Les Trois Chênes");
  return std::move(*s.ghost);
}

TEST(GhostStartTest, LabelsAndToasts) {
  GhostStart s = ghost_from_record(record(), 0, "Les Trois Chênes");
  ASSERT_TRUE(s.ghost);
  EXPECT_EQ(s.ghost->label, "Alice (2026-03-01)");
  EXPECT_EQ(*s.toast, "Vous jouez contre le fantôme de Alice (2026-03-01)");
  EXPECT_FLOAT_EQ(s.ghost->progress, 1.0f);
  EXPECT_FALSE(s.ghost->last_hole);

  s = ghost_from_record(record(), 0, "Autre parcours");
  EXPECT_FALSE(s.ghost);
  EXPECT_EQ(*s.toast, "Fantôme ignoré : il a joué « Les Trois Chênes »");

  // The round has players 0 and 1 only; an index past them gives neither a ghost nor a toast.
  s = ghost_from_record(record(), 2, "Les Trois Chênes");
  EXPECT_FALSE(s.ghost);
  EXPECT_FALSE(s.toast);

  RoundRecord old = record();
  // Only the rest points go, the traces stay: that alone is enough for the toast about an old
  // round, and the ghost is still made.
  for (auto& sh : old.shots) sh.to.reset();
  s = ghost_from_record(old, 0, "Les Trois Chênes");
  ASSERT_TRUE(s.ghost);
  EXPECT_EQ(*s.toast, "Fantôme sans trajectoires (partie ancienne) : seule sa carte de score est affichée");
}

TEST(GhostStartTest, DatePart) {
  EXPECT_EQ(date_part("2026-03-01 14:05"), "2026-03-01");
  EXPECT_EQ(date_part("2026-03-01"), "2026-03-01");
  EXPECT_EQ(date_part("hier"), "hier");
  EXPECT_EQ(date_part("123456789\xC3\xA9 x"), "123456789\xC3\xA9 x");  // the cut would split é
}

TEST(GhostStartTest, FromTheFile) {
  const fs::path dir = fs::temp_directory_path() / ("quorvane-ghost-" + std::to_string(::getpid()));
  // The name carries the process id, so parallel runs keep apart; a leftover folder from an
  // earlier run with the same id is removed first.
  fs::remove_all(dir);
  const fs::path file = dir / "partie.json";
  // Must come first: it also creates `dir`, which `bad.json` needs further down.
  ASSERT_TRUE(write_round_file(file, record()));
  const std::optional<std::string> course = "Les Trois Chênes";
  EXPECT_TRUE(start_ghost({file, 1}, course, false).ghost);
  EXPECT_FALSE(start_ghost({file, 1}, course, true).toast);                   // practice range
  EXPECT_FALSE(start_ghost({file, 1}, std::nullopt, false).toast);            // no course
  EXPECT_FALSE(start_ghost({std::nullopt, 0}, course, false).toast);          // no choice
  EXPECT_EQ(start_ghost({dir / "absent.json", 0}, course, false).toast, "Fantôme illisible");
  {
    std::FILE* f = std::fopen((dir / "bad.json").c_str(), "wb");
    // Unreadable on two counts: text follows the JSON object, and the object lacks the required
    // keys.
    std::fputs("{} x", f);
    std::fclose(f);
  }
  EXPECT_EQ(start_ghost({dir / "bad.json", 0}, course, false).toast, "Fantôme illisible");
  fs::remove_all(dir);
}

TEST(GhostReplayTest, FollowsThePlayersShotCount) {
  Ghost g = ghost_of(record());
  const Origin o{};
  // On a fresh ghost two logged shots show complete at once, with no growing trace. North becomes
  // -z, so the rest point y = 280 is expected at z = -280.
  GhostFrame f = ghost_step(g, 0, 1, 0, 2, o, 0.016f);
  ASSERT_EQ(f.lines.size(), 2u);
  EXPECT_EQ(f.lines[1].size(), 3u);
  ASSERT_TRUE(f.ball);
  EXPECT_NEAR(f.ball->z, -280.0f, 1e-4f);
  EXPECT_NEAR(f.ball->y, 0.021335f, 1e-6f);

  // The third shot is logged: its trace starts and grows over 2 s.
  f = ghost_step(g, 0, 1, 0, 3, o, 0.5f);
  // 0.5 s of the 2 s gives 0.25. The line then ends on a whole trace point, 280 then 287.5, and
  // the ball sits on that second point rather than a quarter of the way along at 283.75.
  EXPECT_FLOAT_EQ(g.progress, 0.25f);
  ASSERT_EQ(f.lines.size(), 3u);
  EXPECT_EQ(f.lines[2].size(), 2u);
  EXPECT_NEAR(f.ball->z, -(280.0f + 295.0f) / 2, 1e-3f);
  // 2 s more would bring the progress to 1.25; it stops at 1.
  f = ghost_step(g, 0, 1, 0, 3, o, 2.0f);
  EXPECT_EQ(f.lines[2].size(), 3u);
  EXPECT_FLOAT_EQ(g.progress, 1.0f);

  // More shots than the ghost played: it stays at its last.
  f = ghost_step(g, 0, 1, 0, 9, o, 0.1f);
  EXPECT_EQ(f.lines.size(), 4u);
}

TEST(GhostReplayTest, HoledBallHidesOnceTheTraceIsComplete) {
  Ghost g = ghost_of(record());
  const Origin o{};
  ghost_step(g, 0, 1, 0, 3, o, 0.0f);
  // Half of the last trace is done here, so the ball still shows; the next second completes it,
  // and the ball goes while the four lines stay.
  GhostFrame f = ghost_step(g, 0, 1, 0, 4, o, 1.0f);
  EXPECT_TRUE(f.ball);
  f = ghost_step(g, 0, 1, 0, 4, o, 1.0f);
  EXPECT_FALSE(f.ball);
  EXPECT_EQ(f.lines.size(), 4u);
}

TEST(GhostReplayTest, PlayerSwitchShowsAtOnceAndSkippedHole) {
  Ghost g = ghost_of(record());
  const Origin o{};
  ghost_step(g, 0, 1, 0, 1, o, 0.0f);
  // One more shot by the same player restarts the progress at 0; the time step of 0 keeps it
  // there, so the jump to 1 below can only come from the change of player.
  ghost_step(g, 0, 1, 0, 2, o, 0.0f);
  EXPECT_FLOAT_EQ(g.progress, 0.0f);
  GhostFrame f = ghost_step(g, 0, 1, 1, 3, o, 0.0f);
  EXPECT_FLOAT_EQ(g.progress, 1.0f);
  EXPECT_EQ(f.lines.size(), 3u);
  f = ghost_step(g, 1, 2, 0, 2, o, 0.0f);  // the ghost has no shot on hole 2
  EXPECT_FALSE(f.ball);
  EXPECT_TRUE(f.lines.empty());
}

TEST(GhostReplayTest, OnePointTraceUsesTheRestPoint) {
  RoundRecord r = record();
  r.shots = {shot(0, 0, 0, 200)};
  // A single point makes no line, so the ball must come from `to`: y = 200 less the origin's 10
  // gives z = -190.
  r.shots[0].trace.resize(1);
  Ghost g = ghost_of(r);
  const GhostFrame f = ghost_step(g, 0, 1, 0, 1, Origin{0.0, 10.0, 0.0}, 0.0f);
  EXPECT_TRUE(f.lines.empty());
  ASSERT_TRUE(f.ball);
  EXPECT_NEAR(f.ball->z, -190.0f, 1e-4f);
}

TEST(GhostHudTest, ComparesWithPar) {
  std::vector<HoleSetup> holes{testing::straight_hole(1, 4, 300.0), testing::straight_hole(2, 3, 150.0),
                               testing::straight_hole(3, 5, 450.0)};
  RoundRes round = testing::make_round(holes, testing::setup_with(Format::StrokePlay, {testing::player("A")}));
  Ghost alice = ghost_of(record(), 0);
  // The hole in play is left out of the balance until the round is over, hence 0 holes although
  // Alice has a score here.
  EXPECT_EQ(ghost_hud_text(alice, round), "Fantôme · Alice (2026-03-01) · 4 coups ici · E après 0 trou(s)");
  round.hole = 1;
  EXPECT_EQ(ghost_hud_text(alice, round), "Fantôme · Alice (2026-03-01) · pas joué ce trou · E après 1 trou(s)");
  round.hole = 2;
  round.over = true;
  // Alice scored 4 on a par 4 and 7 on a par 5, so +2; the hole without a score counts neither in
  // the sum nor in the 2 holes.
  EXPECT_EQ(ghost_hud_text(alice, round), "Fantôme · Alice (2026-03-01) · 7 coups ici · +2 après 2 trou(s)");
  Ghost bruno = ghost_of(record(), 1);
  // Shows that par is taken from the round in play, not from the record: 5, 3, 5 against 4, 3, 7
  // is -1, while the record's own par of 5 would give +1.
  round.holes[2].par = 7;
  EXPECT_EQ(ghost_hud_text(bruno, round), "Fantôme · Bruno (2026-03-01) · 5 coups ici · -1 après 3 trou(s)");
}

}  // namespace
}  // namespace quorvane::ghost
