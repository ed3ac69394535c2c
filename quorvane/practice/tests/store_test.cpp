/*
 * Checks how challenge results are kept: the JSON file they are saved to and read from, and the
 * rules that decide which records stay in the store. The file tests work in a temporary home
 * folder and go through the real save and load functions, while the rule tests change a store in
 * memory and never touch the disk. A file that breaks the reader's rules loads as an empty store,
 * and a save that fails must leave the previous file as it was.
 */
#include <gtest/gtest.h>

#include "quorvane/practice/store.hpp"
#include "quorvane/settings/tests/temp_home.hpp"

namespace quorvane::practice {
namespace {

using quorvane::testing::read_bytes;
using quorvane::testing::write_bytes;

class PracticeStoreTest : public quorvane::testing::TempHomeTest {
 protected:
  std::filesystem::path file() const { return data_dir() / "challenges.json"; }
  // Overwrites the records file and loads it through the normal path, so each call is independent
  // of the text loaded before it.
  ChallengeStore load_text(const std::string& text) {
    write_bytes(file(), text);
    return load_store(file());
  }
};

// One record in each list, with accented letters and embedded quotes, so that a round trip covers
// every list as well as escaping and UTF-8.
ChallengeStore sample_store() {
  ChallengeStore s;
  s.best.push_back({"sixty:50yd:10yd:total", "Test de 60 coups", "Léa", 320.5, 6000.0, "2025-06-14 09:05"});
  s.distance.push_back({3, "Léa", 1003.0, 8.0, 5, "2025-06-14 09:05"});
  s.ladder.push_back({"Short Game", "Léa", 3, 7, false, 12, "2025-06-14 09:06"});
  s.long_drive.push_back({"Tom \"big\"", 290.0, 45.72, "2025-06-14 09:07"});
  s.op36.push_back({"Léa", 2, {{1, 35, 9, "Practice", "2025-06-14 09:08"}}});
  s.bag.push_back({"Léa", "2025-06-14 09:09", {{"DR", 230.25, 250.0, 5}}});
  return s;
}

TEST_F(PracticeStoreTest, MissingFileIsEmptyAndSaveCreatesFolderAndRoundTrips) {
  EXPECT_EQ(load_store(file()), ChallengeStore{});
  const ChallengeStore s = sample_store();
  ASSERT_TRUE(save_store(s, file()).has_value());
  EXPECT_EQ(load_store(file()), s);
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "challenges.json.tmp"));
  const std::string text = read_bytes(file());
  // These 14 characters fix the two-space indent and put the best scores first in the file.
  EXPECT_EQ(text.substr(0, 14), "{\n  \"best\": [\n");
  // A whole number held as a double keeps its decimal part in the text, so 290 is written as
  // 290.0.
  EXPECT_NE(text.find("\"total_m\": 290.0"), std::string::npos);
  EXPECT_NE(text.find("Léa"), std::string::npos);
  EXPECT_NE(text.back(), '\n');
}

TEST_F(PracticeStoreTest, ReaderRules) {
  EXPECT_EQ(load_text("{}"), ChallengeStore{});
  // Lists that are absent load as empty, and an unknown key at the top level is skipped even when
  // its value is null.
  auto only_best = load_text(R"({"best": [{"test":"t","name":"n","player":"p","score":1,"max":100,"date":"d"}], "x": null})");
  ASSERT_EQ(only_best.best.size(), 1u);
  EXPECT_EQ(only_best.best[0].score, 1.0);
  // records as arrays, store as array of lists
  auto arrays = load_text(R"([[], [[2, "p", 900.5, 3.0, 4, "d"]]])");
  // Position replaces the key names here: the second inner list is the distance list, and its
  // record reads challenge 2, player p, rating 900.5, miss 3.0, 4 shots, date d.
  ASSERT_EQ(arrays.distance.size(), 1u);
  EXPECT_EQ(arrays.distance[0].challenge, 2u);
  // unknown keys in a record are skipped
  EXPECT_EQ(load_text(R"({"long_drive":[{"player":"p","total_m":1,"width_m":2,"date":"d","extra":[1]}]})").long_drive.size(), 1u);

  // One bad part empties the whole store; no partial result is kept. Besides the two marked cases,
  // these are a string where a number belongs, a fraction where an integer belongs, null in place
  // of a list, and text after the closing brace.
  for (const char* bad : {
           R"({"distance":[{"challenge":1,"player":"p","rating":1,"avg_miss_m":1,"date":"d"}]})",  // no shots
           R"({"best":[],"best":[]})",                                                            // key twice
           R"({"distance":[{"challenge":"1","player":"p","rating":1,"avg_miss_m":1,"shots":1,"date":"d"}]})",
           R"({"distance":[{"challenge":1.5,"player":"p","rating":1,"avg_miss_m":1,"shots":1,"date":"d"}]})",
           R"({"best":null})",
           R"({} x)",
       }) {
    EXPECT_EQ(load_text(bad), ChallengeStore{}) << bad;
  }
}

TEST_F(PracticeStoreTest, FailedTemporaryWriteKeepsTheOldFile) {
  ASSERT_TRUE(save_store(sample_store(), file()).has_value());
  const std::string before = read_bytes(file());
  std::filesystem::create_directories(data_dir() / "challenges.json.tmp");  // a folder blocks the temporary file
  auto r = save_store(ChallengeStore{}, file());
  EXPECT_FALSE(r.has_value());
  // The new content goes to the temporary name first, so a failure there happens before the real
  // file is touched.
  EXPECT_EQ(read_bytes(file()), before);
}

TEST(PracticeStoreRules, BestScore) {
  ChallengeStore s;
  EXPECT_TRUE(record_best(s, {"k", "n", "p", 320, 600, "d1"}));
  // An equal score does not replace the record, so the date of the first time it was reached
  // survives.
  EXPECT_FALSE(record_best(s, {"k", "n", "p", 320, 600, "d2"}));
  EXPECT_EQ(s.best[0].date, "d1");
  EXPECT_TRUE(record_best(s, {"k", "n2", "p", 321, 700, "d3"}));
  ASSERT_EQ(s.best.size(), 1u);
  // A better score replaces the whole record, including the test's name and maximum, not just the
  // score.
  EXPECT_EQ(s.best[0], (BestScore{"k", "n2", "p", 321, 700, "d3"}));
  // Key and player together identify a record: changing either one starts a new entry, and a first
  // score of 0 still counts.
  EXPECT_TRUE(record_best(s, {"k", "n", "q", 0, 600, "d"}));
  EXPECT_TRUE(record_best(s, {"k2", "n", "p", 0, 600, "d"}));
  EXPECT_EQ(s.best.size(), 3u);
}

TEST(PracticeStoreRules, DistanceBoardKeepsTenBestPerChallenge) {
  ChallengeStore s;
  record_distance(s, {7, "other", 500, 1, 1, "d"});
  for (int i = 0; i < 10; ++i) record_distance(s, {3, "p" + std::to_string(i), 900.0 + i, 5, 1, "d"});
  // worse than all ten: not kept
  EXPECT_EQ(record_distance(s, {3, "bad", 100, 5, 1, "d"}), std::nullopt);
  // equal rating, smaller miss ranks first among equals; equal both: older first
  EXPECT_EQ(record_distance(s, {3, "a", 905, 4, 1, "d"}), 5u);
  // The result is a rank counted from 1. Ratings 909 to 906 stand above a, which makes it fifth; b
  // ties with it on rating and miss and follows as sixth; p5 has the same rating but a larger
  // miss, so it drops to seventh.
  EXPECT_EQ(record_distance(s, {3, "b", 905, 4, 1, "d"}), 6u);
  const auto board = distance_board(s, 3);
  ASSERT_EQ(board.size(), 10u);
  EXPECT_EQ(board[0]->rating, 909);
  EXPECT_EQ(board[4]->player, "a");
  EXPECT_EQ(board[5]->player, "b");
  EXPECT_EQ(board[6]->player, "p5");
  // the other challenge keeps its place, challenge 3 moved to the end
  EXPECT_EQ(s.distance.front().challenge, 7u);
  // The limit of ten applies to each challenge separately: a and b pushed p0 and p1 out, and the
  // record of challenge 7 makes eleven.
  EXPECT_EQ(s.distance.size(), 11u);
}

TEST(PracticeStoreRules, LongDriveBoardOpLadderAndBag) {
  ChallengeStore s;
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(record_long_drive(s, {"p", 200.0 + i, 45.72, "d"}).has_value());
  EXPECT_EQ(record_long_drive(s, {"q", 200.0, 45.72, "d"}), std::nullopt);  // equal to the tenth: cut
  EXPECT_EQ(record_long_drive(s, {"q", 300.0, 45.72, "d"}), 1u);
  EXPECT_EQ(s.long_drive.size(), 10u);

  // The result is the player's level after the round. With the flag true the player moves one
  // above the level played, so 2 gives 3; a lower round does not bring the level down, and the
  // last argument caps it at 5.
  EXPECT_EQ(record_op36(s, "new", {2, 40, 9, "c", "d"}, false, 5), 2u);
  EXPECT_EQ(record_op36(s, "new2", {2, 30, 9, "c", "d"}, true, 5), 3u);
  EXPECT_EQ(record_op36(s, "new2", {1, 30, 9, "c", "d"}, true, 5), 3u);
  EXPECT_EQ(record_op36(s, "top", {5, 30, 9, "c", "d"}, true, 5), 5u);
  EXPECT_EQ(s.op36[1].rounds.size(), 2u);

  for (int i = 0; i < 51; ++i) record_ladder(s, {"L", "p", 0, 1, false, static_cast<std::uint32_t>(i), "d"});
  EXPECT_EQ(s.ladder.size(), 50u);
  // Only the latest 50 runs are kept. The run with 0 shots was the oldest and is dropped, so the
  // list now starts at 1.
  EXPECT_EQ(s.ladder.front().shots, 1u);

  record_bag(s, {"p", "d1", {}});
  record_bag(s, {"q", "d1", {}});
  record_bag(s, {"p", "d2", {}});
  ASSERT_EQ(s.bag.size(), 2u);
  // A player has one bag entry. The second one for p removes the first and goes to the end, which
  // moves q to the front.
  EXPECT_EQ(s.bag[0].player, "q");
  EXPECT_EQ(s.bag[1].date, "d2");
}

TEST(PracticeStoreRules, DateText) {
  EXPECT_EQ(practice_date_text(0), "1970-01-01 00:00");
  // The text is in UTC whatever the machine's time zone: this moment lies 32,700 seconds after
  // midnight, which is 9 h 05 min.
  EXPECT_EQ(practice_date_text(1749891900), "2025-06-14 09:05");
}

}  // namespace
}  // namespace quorvane::practice
