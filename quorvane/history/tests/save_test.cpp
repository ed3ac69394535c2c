#include "quorvane/history/save.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "quorvane/history/file.hpp"
#include "quorvane/history/tests/test_util.hpp"
#include "quorvane/rules/shot_end.hpp"
#include "quorvane/rules/tests/round_test_util.hpp"

namespace quorvane::history {
namespace {

namespace fs = std::filesystem;
using quorvane::testing::holed;
using quorvane::testing::oob;
using quorvane::testing::rest;
using quorvane::testing::water;

FinishedShot finished(ShotEnd end, std::uint8_t club = 0, Point3 from = {0.0, 0.0, 0.0}) {
  FinishedShot s;
  s.club = club;
  s.ball_speed = 60.5;
  s.carry = 100.0;
  s.total = 110.0;
  s.offline = -2.0;
  s.putt = club == 26;
  s.trace = {TracePoint{0.0f, 0.0f, 0.0f}, TracePoint{1.0f, 2.0f, 3.0f}};
  s.end = std::move(end);
  s.from = from;
  return s;
}

RoundRes one_player_round(std::uint32_t holes = 1) {
  return quorvane::testing::make_round(quorvane::testing::holes_n(holes),
                                       quorvane::testing::setup_with(Format::StrokePlay, {quorvane::testing::player("Ana")}));
}

// Logs the shot, then applies its end to the round, in the order the game does.
void play(RoundLog& log, RoundRes& round, const FinishedShot& shot) {
  log_shot(log, shot, round);
  apply_shot_end(round, shot.end);
}

TEST(HistoryLog, EachEndIsLogged) {
  RoundRes round = one_player_round();
  RoundLog log;
  const Point3 from{1.0, 2.0, 3.0};
  log_shot(log, finished(rest(200.0, Lie::Rough), 0, from), round);
  log_shot(log, finished(holed(), 26, from), round);
  log_shot(log, finished(water(150.0, Lie::Fringe), 14, from), round);
  log_shot(log, finished(oob(), 1, from), round);
  ASSERT_EQ(log.shots.size(), 4u);

  const ShotLog& r = log.shots[0];
  EXPECT_EQ(r.club, "DR");
  EXPECT_EQ(r.lie_before, Lie::Tee);
  EXPECT_EQ(r.lie_after, Lie::Rough);
  EXPECT_FALSE(r.holed);
  EXPECT_EQ(r.penalty, 0u);
  EXPECT_EQ(r.to, (HistoryPoint{0.0, 200.0, 0.0}));
  EXPECT_EQ(r.from, from);
  EXPECT_EQ(r.ball_speed, 60.5);
  EXPECT_EQ(r.carry, 100.0);
  EXPECT_EQ(r.total, 110.0);
  EXPECT_EQ(r.offline, -2.0);
  EXPECT_EQ(r.trace.size(), 2u);
  EXPECT_EQ(r.hole, 0u);
  EXPECT_EQ(r.player, 0u);

  const ShotLog& h = log.shots[1];
  EXPECT_EQ(h.club, "PT");
  EXPECT_TRUE(h.putt);
  EXPECT_TRUE(h.holed);
  EXPECT_FALSE(h.lie_after.has_value());
  EXPECT_EQ(h.to, round.holes[0].pin);
  EXPECT_EQ(h.penalty, 0u);

  const ShotLog& w = log.shots[2];
  EXPECT_EQ(w.club, "I8");
  EXPECT_EQ(w.penalty, 1u);
  EXPECT_EQ(w.lie_after, Lie::Fringe);
  EXPECT_EQ(w.to, (HistoryPoint{0.0, 150.0, 0.0}));

  const ShotLog& o = log.shots[3];
  EXPECT_EQ(o.penalty, 1u);
  EXPECT_FALSE(o.lie_after.has_value());
  EXPECT_EQ(o.to, from);
  EXPECT_TRUE(log.last_shot_open);
}

TEST(HistoryLog, ReplaysWithdrawTheOpenShot) {
  RoundRes round = one_player_round();
  RoundLog log;
  log_shot(log, finished(rest(200.0, Lie::Fairway)), round);

  // A re-hit of a shot in the rough: withdrawn, and the replay carries its stroke.
  log_shot(log, finished(rest(180.0, Lie::Rough)), round);
  note_action(log, action::Rehit{});
  EXPECT_EQ(log.shots.size(), 1u);
  EXPECT_FALSE(log.last_shot_open);
  log_shot(log, finished(water(150.0, Lie::Rough)), round);
  EXPECT_EQ(log.shots.back().penalty, 2u);  // its own water stroke and the re-hit's
  EXPECT_EQ(log.pending_penalty, 0u);

  // A quorvane: withdrawn, no penalty for the replay.
  note_action(log, action::Quorvane{});
  EXPECT_EQ(log.shots.size(), 1u);
  log_shot(log, finished(rest(190.0, Lie::Green)), round);
  EXPECT_EQ(log.shots.back().penalty, 0u);

  // A choice changes nothing; a pick-up closes the shot, so a quorvane after it
  // removes nothing.
  note_action(log, action::Choose{1});
  EXPECT_TRUE(log.last_shot_open);
  note_action(log, action::PickUp{});
  note_action(log, action::Quorvane{});
  EXPECT_EQ(log.shots.size(), 2u);
  note_action(log, action::Rehit{});  // nothing open: only the stroke waits
  EXPECT_EQ(log.shots.size(), 2u);
  EXPECT_EQ(log.pending_penalty, 1u);

  // Concede and drop close the shot too.
  for (const GameAction& a : {GameAction{action::Concede{}}, GameAction{action::Drop{{0, 0, 0}, Lie::Rough, 1}}}) {
    log_shot(log, finished(rest(10.0, Lie::Green)), round);
    note_action(log, a);
    note_action(log, action::Quorvane{});
    EXPECT_FALSE(log.shots.empty());
  }
  EXPECT_EQ(log.shots.size(), 4u);
}

class HistorySave : public quorvane::testing::TempHomeTest {};

TEST_F(HistorySave, SavesOnceWhenOverThenAgainAfterAReplay) {
  RoundRes round = one_player_round();
  RoundLog log;
  const std::uint64_t t0 = 1773479100;  // 2026-03-14 09:05:00 UTC
  play(log, round, finished(rest(290.0, Lie::Green)));
  save_finished_round(log, round, "Golf du Lac", t0, rounds_dir());  // not over yet
  EXPECT_FALSE(log.saved);
  EXPECT_FALSE(fs::exists(rounds_dir()));

  play(log, round, finished(holed(), 26, {0.0, 290.0, 0.0}));
  ASSERT_TRUE(round.over);
  save_finished_round(log, round, "Golf du Lac", t0, rounds_dir());
  const fs::path path = data_dir() / "rounds" / "1773479100_golf-du-lac.json";
  ASSERT_TRUE(log.saved);
  ASSERT_EQ(log.path, path);
  ASSERT_TRUE(log.record.has_value());

  const RoundRecord& rec = *log.record;
  EXPECT_EQ(rec.date, "2026-03-14 09:05");
  EXPECT_EQ(rec.course, "Golf du Lac");
  EXPECT_EQ(rec.format, Format::StrokePlay);
  EXPECT_EQ(rec.pars, (std::vector<std::uint32_t>{4}));
  EXPECT_EQ(rec.hole_numbers, (std::vector<std::uint32_t>{1}));
  ASSERT_EQ(rec.players.size(), 1u);
  EXPECT_EQ(rec.players[0].scores, (std::vector<std::optional<std::uint32_t>>{2}));
  EXPECT_EQ(rec.players[0].to_par, -2);
  EXPECT_EQ(rec.players[0].stats.gir, 1u);
  EXPECT_EQ(rec.shots, log.shots);
  EXPECT_EQ(read_round_file(path), rec);

  // Saved once per ending.
  fs::remove(path);
  save_finished_round(log, round, "Golf du Lac", t0 + 60, rounds_dir());
  EXPECT_FALSE(fs::exists(path));

  // The last putt replayed (the round taken back from its undo, as the game
  // does): the same file is written again with a new date.
  round = *round.undo.take();
  note_action(log, action::Quorvane{});
  EXPECT_FALSE(log.saved);
  EXPECT_EQ(log.shots.size(), 1u);
  play(log, round, finished(holed(), 26, {0.0, 290.0, 0.0}));
  save_finished_round(log, round, "Golf du Lac", t0 + 3600, rounds_dir());
  EXPECT_EQ(log.path, path);
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(read_round_file(path)->date, "2026-03-14 10:05");
  EXPECT_FALSE(fs::exists(rounds_dir() / "1773482700_golf-du-lac.json"));

  // A second round on the same course gets its own file.
  RoundRes second = one_player_round();
  second.players[0].scores = {7};
  second.over = true;
  RoundLog fresh;
  save_finished_round(fresh, second, "Golf du Lac", t0 + 7200, rounds_dir());
  EXPECT_EQ(fresh.path, rounds_dir() / "1773486300_golf-du-lac.json");
  auto saved = read_round_file(*fresh.path);
  ASSERT_TRUE(saved.has_value());
  EXPECT_TRUE(saved->shots.empty());  // picked up without a shot
  EXPECT_EQ(saved->players[0].stats.holes, 1u);
}

TEST_F(HistorySave, WriteFailureKeepsTheRecord) {
  quorvane::testing::write_bytes(rounds_dir(), "not a folder");
  RoundRes round = one_player_round();
  round.players[0].scores = {4};
  round.over = true;
  RoundLog log;
  save_finished_round(log, round, "", 0, rounds_dir());
  EXPECT_TRUE(log.saved);
  ASSERT_TRUE(log.record.has_value());
  EXPECT_EQ(log.record->date, "1970-01-01 00:00");
  EXPECT_EQ(log.path, rounds_dir() / "0_.json");
}

// A save that cannot be written (here the temporary file's place is taken by
// a folder, as a full disk or a crash mid-write would leave things) must leave
// the round saved before it whole, tell why in French, and never show a
// half-written round to the history.
TEST_F(HistorySave, FailedSaveKeepsThePreviousFileAndSaysWhy) {
  RoundRes round = one_player_round();
  round.players[0].scores = {4};
  round.over = true;
  RoundLog log;
  ASSERT_TRUE(save_finished_round(log, round, "Golf du Lac", 1773479100, rounds_dir()));
  const fs::path path = rounds_dir() / "1773479100_golf-du-lac.json";
  const std::string first = quorvane::testing::read_bytes(path);
  ASSERT_FALSE(first.empty());

  fs::create_directories(fs::path(path.string() + ".tmp") / "x");
  log.saved = false;
  round.players[0].scores = {5};
  auto failed = save_finished_round(log, round, "Golf du Lac", 1773482700, rounds_dir());
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Partie non enregistrée : ")) << failed.error();
  EXPECT_EQ(quorvane::testing::read_bytes(path), first);
  EXPECT_EQ(read_round_file(path)->players[0].scores[0], 4u);
}

}  // namespace
}  // namespace quorvane::history
