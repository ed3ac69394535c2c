/*
 * Checks script loading, the scoring rules and the choice of lines as plain function calls,
 * without an engine app. The loading tests write small scripts to a temporary folder and look at
 * the resulting indexes, links and log. The choice tests fix the exact keys, priorities and
 * probabilities, so a change of tuning in the rules has to be made here as well. Times are passed
 * in as numbers and the random generator has a fixed seed, so no result depends on the clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "quorvane/commentary/choice.hpp"
#include "quorvane/commentary/script.hpp"

namespace quorvane::commentary {
namespace {

namespace fs = std::filesystem;

// Extra keys pass at both levels. The refusals cover an absent `lines`, a repeated `id` and an
// `id` that is a number, and the error names the absent field.
TEST(CommentaryScript, ReadsLinesAndRefusesBadFiles) {
  const auto ok = read_script(R"({"extra": 1, "lines": [
    {"id": "a", "situation": "birdie", "voice": "v", "text": "t", "next": null},
    {"id": "b", "situation": "reponse", "voice": "v", "text": "t", "next": "a", "other": 2}]})");
  ASSERT_TRUE(ok) << ok.error().text();
  ASSERT_EQ(ok->lines.size(), 2u);
  EXPECT_FALSE(ok->lines[0].next.has_value());
  EXPECT_EQ(ok->lines[1].next, "a");
  EXPECT_FALSE(read_script(R"({"other": []})"));
  EXPECT_EQ(read_script(R"({"other": []})").error().message, "missing field `lines`");
  EXPECT_FALSE(read_script(R"({"lines": [{"id": "a", "id": "b", "situation": "s", "voice": "v", "text": "t"}]})"));
  EXPECT_FALSE(read_script(R"({"lines": [{"id": 3, "situation": "s", "voice": "v", "text": "t"}]})"));
}

TEST(CommentaryScript, LoadsLinesWithRecordingsAndResolvesFollowUps) {
  // The process id keeps test runs that overlap in separate folders, and `remove_all` clears what
  // an earlier run with the same id may have left.
  const fs::path root = fs::temp_directory_path() / ("quorvane-voices-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "voices");
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // `load_script` reads it.
  std::ofstream(root / "voices" / "script.json") << R"({"lines": [
    {"id": "b1", "situation": "birdie", "voice": "v", "text": "un", "next": "r"},
    {"id": "gone", "situation": "birdie", "voice": "v", "text": "x"},
    {"id": "r", "situation": "reponse", "voice": "w", "text": "deux"},
    {"id": "b1", "situation": "par", "voice": "v", "text": "trois", "next": "gone"}]})";
  // Three bytes of text are enough, because loading does not require the recording to be valid
  // audio.
  for (const char* id : {"b1", "r"}) std::ofstream(root / "voices" / (std::string(id) + ".ogg")) << "ogg";
  const ScriptLoad load = load_script(root);
  const Commentary& c = load.commentary;
  // "gone" has no recording and takes no index, so "b1", "r" and the second "b1" become 0, 1 and
  // 2. Both "b1" lines share one recording.
  ASSERT_EQ(c.lines.size(), 3u);
  EXPECT_EQ(c.lines[0].next_index, 1u);  // "r"
  EXPECT_FALSE(c.lines[2].next_index.has_value());  // recording of "gone" missing
  EXPECT_EQ(c.by_situation.size(), 2u);
  EXPECT_EQ(c.by_situation.at("birdie"), (std::vector<std::size_t>{0}));
  EXPECT_EQ(c.by_situation.at("par"), (std::vector<std::size_t>{2}));
  EXPECT_EQ(c.by_situation.count("reponse"), 0u);
  // A line dropped for want of its recording adds no entry of its own; the summary is the only
  // one.
  ASSERT_EQ(load.log.size(), 1u);
  EXPECT_EQ(load.log[0], "[commentaire] 3 répliques chargées, 2 situations (" + (root / "voices").string() + ")");

  fs::remove(root / "voices" / "script.json");
  const ScriptLoad none = load_script(root);
  EXPECT_TRUE(none.commentary.lines.empty());
  ASSERT_EQ(none.log.size(), 1u);
  EXPECT_TRUE(none.log[0].starts_with("[commentaire] pas de script : "));
  // No root at all is a normal case and stays silent, unlike a folder without a script.
  EXPECT_TRUE(load_script(std::nullopt).log.empty());
  fs::remove_all(root);
}

// A script from the asset folder can neither keep the voice talking for ever
// through follow-ups that loop, nor read recordings from outside its folder.
TEST(CommentaryScript, LoopingFollowUpsAndEscapingNamesAreRefused) {
  const fs::path root = fs::temp_directory_path() / ("quorvane-voices-loop-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "voices");
  std::ofstream(root / "voices" / "script.json") << R"({"lines": [
    {"id": "a", "situation": "birdie", "voice": "v", "text": "un", "next": "b"},
    {"id": "b", "situation": "reponse", "voice": "w", "text": "deux", "next": "c"},
    {"id": "c", "situation": "reponse", "voice": "v", "text": "trois", "next": "b"},
    {"id": "s", "situation": "par", "voice": "v", "text": "soi", "next": "s"},
    {"id": "../secret", "situation": "par", "voice": "v", "text": "dehors"}]})";
  for (const char* id : {"a", "b", "c", "s"}) std::ofstream(root / "voices" / (std::string(id) + ".ogg")) << "ogg";
  // The file really exists outside `voices`, so the line can only be refused because of its name,
  // not because the recording cannot be found.
  std::ofstream(root / "secret.ogg") << "ogg";
  const ScriptLoad load = load_script(root);
  const Commentary& c = load.commentary;
  ASSERT_EQ(c.lines.size(), 4u);
  EXPECT_EQ(c.lines[0].next_index, 1u);
  EXPECT_EQ(c.lines[1].next_index, 2u);
  EXPECT_FALSE(c.lines[2].next_index.has_value());  // c -> b closed the loop
  EXPECT_FALSE(c.lines[3].next_index.has_value());  // s -> s
  // Every chain now ends.
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    std::size_t steps = 0;
    // With four lines a chain takes at most four steps. The bound makes a remaining loop fail the
    // test instead of hanging it.
    for (auto j = std::optional<std::size_t>(i); j; j = c.lines[*j].next_index) ASSERT_LT(++steps, 10u);
  }
  const auto has = [&](std::string_view start) {
    return std::ranges::any_of(load.log, [&](const std::string& l) { return l.starts_with(start); });
  };
  EXPECT_TRUE(has("[commentaire] réplique ignorée : "));
  EXPECT_TRUE(has("[commentaire] boucle de répliques coupée : c → b"));
  EXPECT_TRUE(has("[commentaire] boucle de répliques coupée : s → s"));
  fs::remove_all(root);
}

TEST(CommentaryChoice, ScoreAndOpeningKeys) {
  struct Case {
    std::uint32_t strokes, par;
    const char* key;
    std::uint8_t priority;
    float probability;
  };
  // The edges matter here: 1 on a par 3 is two under but counts as a hole in one, 2 on a par 5 is
  // three under and still "eagle", and both 6 and 9 on a par 4 give "double_bogey". Results of par
  // or worse are voiced only part of the time.
  const Case cases[] = {{1, 3, "trou_en_un", 100, 1.0f}, {2, 5, "eagle", 90, 1.0f}, {3, 5, "eagle", 90, 1.0f},
                        {3, 4, "birdie", 70, 1.0f},      {4, 4, "par", 40, 0.6f},   {5, 4, "bogey", 35, 0.6f},
                        {6, 4, "double_bogey", 38, 0.7f}, {9, 4, "double_bogey", 38, 0.7f}};
  for (const Case& c : cases) {
    const Proposal p = score_proposal(c.strokes, c.par);
    EXPECT_EQ(p.key, c.key) << c.strokes << "/" << c.par;
    EXPECT_EQ(p.priority, c.priority);
    EXPECT_FLOAT_EQ(p.probability, c.probability);
  }
  // Pars outside 3 to 5 are drawn to the nearest opening: 6 uses the par 5 key and 2 the par 3
  // key.
  EXPECT_EQ(opening_key(6), "debut_par5");
  EXPECT_EQ(opening_key(2), "debut_par3");
  EXPECT_EQ(opening_key(4), "debut_par4");
}

TEST(CommentaryChoice, ShotRules) {
  ShotFacts drive;
  drive.club = 2;  // W3
  drive.lie = static_cast<std::uint8_t>(Lie::Fairway);
  drive.total = 230.0;
  drive.to_cup_end = 150.0;
  drive.to_cup_start = 380.0;
  EXPECT_EQ(shot_proposal(drive).key, "drive_superbe");
  // Only the club differs from `drive`, so the club alone decides that this shot earns no line.
  ShotFacts iron = drive;
  iron.club = 8;
  EXPECT_FALSE(shot_proposal(iron).key.has_value());

  ShotFacts long_putt;
  long_putt.end = 1;
  long_putt.putt = true;
  long_putt.to_cup_start = 6.0;
  const Proposal holed = shot_proposal(long_putt);
  EXPECT_EQ(holed.key, "putt_long_rentre");
  EXPECT_EQ(holed.reaction, SfxKind::Applause);

  // `strokes` does not yet include the shot being judged: 2 + 1 is under par 4 and earns applause,
  // 3 + 1 equals par and does not. No key is proposed, as the score event names the result.
  ShotFacts chip_in;
  chip_in.end = 1;
  chip_in.strokes = 2;
  chip_in.par = 4;
  EXPECT_FALSE(shot_proposal(chip_in).key.has_value());
  EXPECT_EQ(shot_proposal(chip_in).reaction, SfxKind::Applause);
  chip_in.strokes = 3;
  EXPECT_FALSE(shot_proposal(chip_in).reaction.has_value());

  ShotFacts close;
  close.strokes = 1;
  close.to_cup_end = 0.8;
  close.to_cup_start = 90.0;
  close.lie = static_cast<std::uint8_t>(Lie::Green);
  const Proposal near = shot_proposal(close);
  EXPECT_EQ(near.key, "approche_pres");
  EXPECT_EQ(near.reaction, SfxKind::Ooh);

  ShotFacts lip;
  lip.putt = true;
  lip.to_cup_end = 0.2;
  EXPECT_EQ(shot_proposal(lip).key, "putt_rate_de_peu");
  ShotFacts water;
  water.end = 2;
  EXPECT_EQ(shot_proposal(water).key, "eau");
}

TEST(CommentaryChoice, LinesAvoidTheLastOnes) {
  Commentary c;
  c.by_situation["one"] = {0};
  c.by_situation["two"] = {1, 2};
  c.by_situation["many"] = {3, 4, 5, 6};
  audio::AudioRng rng{42};
  EXPECT_FALSE(choose_line(c, "none", rng).has_value());
  // With a single recording, repeating it is preferred to saying nothing.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(choose_line(c, "one", rng), 0u);
  // 99 is not an index in use, so the first choice always passes the comparison.
  std::size_t last = 99;
  for (int i = 0; i < 10; ++i) {
    const std::size_t now = *choose_line(c, "two", rng);
    EXPECT_NE(now, last);
    last = now;
  }
  // With four recordings the last two choices are both avoided; with two, only the last one can
  // be.
  std::vector<std::size_t> seen;
  for (int i = 0; i < 30; ++i) {
    const std::size_t now = *choose_line(c, "many", rng);
    if (seen.size() >= 1) {
      EXPECT_NE(now, seen[seen.size() - 1]);
    }
    if (seen.size() >= 2) {
      EXPECT_NE(now, seen[seen.size() - 2]);
    }
    seen.push_back(now);
  }
}

TEST(CommentaryChoice, CandidateSelection) {
  Commentary c;
  // "a" and "b" are ready from 10.1 to 15.1, "later" from 13.0 to 18.0. At 10.5 only the first two
  // can be chosen.
  c.propose(10.0, "a", 50, 0.1, 5.0);
  c.propose(10.0, "b", 50, 0.1, 5.0);
  c.propose(10.0, "later", 90, 3.0, 5.0);
  // The first 6 s of the application: nothing.
  EXPECT_FALSE(take_candidate(c, 5.0, false).has_value());
  // During a flight only priority 100 counts.
  EXPECT_FALSE(take_candidate(c, 10.5, true).has_value());
  // A refusal during a flight must leave the candidates waiting.
  EXPECT_EQ(c.candidates.size(), 3u);
  const auto taken = take_candidate(c, 10.5, false);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->key, "b");  // equal priority: the later proposal wins
  // Taking "b" also discards "a", which was ready at the same moment. "later" was not ready yet
  // and survives.
  ASSERT_EQ(c.candidates.size(), 1u);
  EXPECT_EQ(c.candidates[0].key, "later");
  // "later" is ready and not expired at 14.0, so the quiet time is what holds it back.
  c.quiet_until = 20.0;
  EXPECT_FALSE(take_candidate(c, 14.0, false).has_value());
}

TEST(CommentaryChoice, EventListKeepsTheLast64WithTheHolePar) {
  RoundRes round;
  round.holes.resize(3);
  round.holes[0].par = 4;
  round.holes[1].par = 5;
  round.hole = 0;
  EventList list;
  // Both events come in one batch and take the par of the hole named by `HoleDone`, here 5,
  // although `round.hole` still points to a par 4. Without a `HoleDone` the current hole's par is
  // used.
  list.push({RoundEvent{event::HoledOut{4, 0}}, RoundEvent{event::HoleDone{1}}}, round);
  auto taken = list.take();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].par, 5u);
  list.push({RoundEvent{event::RoundOver{}}}, round);
  EXPECT_EQ(list.take()[0].par, 4u);
  list.push({RoundEvent{event::HoleDone{7}}}, round);
  EXPECT_EQ(list.take()[0].par, 4u);  // outside the holes: 4
  // Pushing 70 events leaves 64, and `take` empties the list, so the second call returns nothing.
  std::vector<RoundEvent> many(70, RoundEvent{event::RoundOver{}});
  list.push(many, round);
  EXPECT_EQ(list.take().size(), 64u);
  EXPECT_TRUE(list.take().empty());
}

}  // namespace
}  // namespace quorvane::commentary
