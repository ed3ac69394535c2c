/*
 * Checks the JSON form of a round record in both directions, the slugs, file names and date texts
 * derived for it, and writing to and reading from disk. A golden file fixes the exact bytes, and
 * small JSON pieces joined by round_json cover what the reader accepts. UnreadableFiles starts
 * from one readable text and spoils it in one way per case. The pieces are matched by their
 * literal text, so editing them can affect cases further down.
 */
#include "quorvane/history/file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvane/history/tests/test_util.hpp"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;

// Found through the source folder given at build time, so the tests do not depend on the directory
// they are run from.
const fs::path data = fs::path(QUORVANE_SOURCE_DIR) / "quorvane/history/tests/data";

// The record kept in the golden file: a rest with a two-point trace, a ball
// holed, a ball out of bounds, a hole without score, texts that need escapes.
RoundRecord golden_record() {
  RoundRecord r;
  r.date = "2026-03-14 09:05";
  r.course = "Golf de l'Étang \"Sud\"";
  r.format = Format::Stableford;
  r.pars = {4, 3};
  r.hole_numbers = {10, 11};

  PlayerRecord a;
  a.name = "Zoé\ttab";
  a.handicap = 18.0;
  a.scores = {5, std::nullopt};
  a.total = 5;
  a.to_par = 1;
  a.stats = {1, 1, 0, 1, 1, 1, 231.5, 231.5};
  PlayerRecord b;
  // A control character without a short escape in JSON, next to the tab and the quotes in the
  // other texts.
  b.name = "Luc\x01";
  b.handicap = 0.1;
  b.scores = {2, 3};
  b.total = 5;
  b.to_par = -2;
  b.stats = {0, 1, 1, 2, 0, 0, 0.0, 0.0};
  r.players = {a, b};

  ShotLog rest;
  rest.hole = 0;
  rest.player = 0;
  rest.club = "DR";
  rest.lie_before = Lie::Tee;
  rest.lie_after = Lie::Fairway;
  rest.ball_speed = 67.25;
  rest.carry = 210.0;
  rest.total = 231.5;
  rest.offline = -3.125;
  rest.from = HistoryPoint{0.0, 0.0, 12.5};
  rest.to = HistoryPoint{-3.1, 231.4, 10.0};
  // Floats such as 0.3f have no exact binary form, so the round trip holds only if enough digits
  // are written to get the same float back.
  rest.trace = {TracePoint{0.0f, 0.0f, 12.5f}, TracePoint{0.3f, 20.1f, 14.2f}};

  ShotLog holed;
  holed.hole = 0;
  holed.player = 1;
  holed.club = "PT";
  holed.lie_before = Lie::Green;
  holed.putt = true;
  // A holed ball has no lie_after, so this shot also covers the empty optional.
  holed.holed = true;
  holed.ball_speed = 2.0;
  holed.total = 3.5;
  holed.from = HistoryPoint{1.0, 2.0, 3.0};
  holed.to = HistoryPoint{1.0, 5.5, 3.0};

  ShotLog oob;
  oob.hole = 1;
  oob.player = 0;
  oob.club = "I7";
  oob.lie_before = Lie::Tee;
  oob.penalty = 1;
  oob.ball_speed = 50.0;
  oob.carry = 140.0;
  oob.total = 150.0;
  oob.offline = 40.0;
  oob.from = HistoryPoint{5.0, 5.0, 0.0};
  // The same shape log_shot gives an ending with neither rest, hole nor water: back at the start,
  // one penalty stroke, no lie_after.
  oob.to = oob.from;
  oob.trace = {TracePoint{5.0f, 5.0f, 0.0f}};

  r.shots = {rest, holed, oob};
  return r;
}

TEST(HistoryFile, GoldenFileRoundTrip) {
  const RoundRecord record = golden_record();
  const std::string golden = read_bytes(data / "round_golden.json");
  ASSERT_FALSE(golden.empty());
  // Compared byte for byte, so a change of key order, indentation or number format fails here even
  // if the record still reads back.
  EXPECT_EQ(write_round_record(record), golden);

  auto back = read_round_record(golden);
  ASSERT_TRUE(back.has_value()) << back.error().text();
  EXPECT_EQ(*back, record);
}

TEST(HistoryFile, EmptyListsAndNulls) {
  RoundRecord r;
  r.date = "1970-01-01 00:00";
  r.course = "";
  const std::string text = write_round_record(r);
  // Empty lists are written as [] and their keys kept, although the reader also accepts a record
  // without hole_numbers or shots. The text ends at the brace with no newline.
  EXPECT_EQ(text,
            "{\n  \"date\": \"1970-01-01 00:00\",\n  \"course\": \"\",\n  \"format\": \"StrokePlay\",\n"
            "  \"pars\": [],\n  \"hole_numbers\": [],\n  \"players\": [],\n  \"shots\": []\n}");
  auto back = read_round_record(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, r);
}

// Minimal valid pieces for the reading cases below.
const std::string stats_json =
    R"({"fairways_hit":0,"fairway_chances":0,"gir":0,"holes":1,"putts":0,"penalties":0,"drive_avg":0,"drive_max":0.0})";
const std::string player_json =
    R"({"name":"A","handicap":7,"scores":[4],"total":4,"to_par":0,"stats":)" + stats_json + "}";
// This piece and the player's each have a total, with different values, so a replacement aimed at
// "total":4 changes the player and not the shot.
const std::string shot_json =
    R"({"hole":0,"player":0,"club":"XX","lie_before":"Tee","putt":false,"penalty":0,"holed":false,)"
    R"("ball_speed":60,"carry":1.5,"total":2,"offline":-1})";

// `extra` goes in just before the closing brace, so it must be empty or begin with a comma.
std::string round_json(const std::string& players, const std::string& extra = "") {
  return R"({"date":"d","course":"c","format":"StrokePlay","pars":[4],"players":[)" + players + "]" + extra + "}";
}

// An unknown key may even appear twice, while a repeated known key is refused in UnreadableFiles.
TEST(HistoryFile, OptionalKeysAndExtraKeys) {
  // No hole_numbers, no shots; extra keys anywhere; integers where numbers go.
  auto r = read_round_record(
      "\r\n\t " +
      round_json(R"({"x":[1,{"y":2}],"name":"A","handicap":7,"scores":[4],"total":4,"to_par":0,"stats":)" +
                     stats_json + "}",
                 R"(,"extra":null,"extra":1)") +
      " \n");
  ASSERT_TRUE(r.has_value()) << r.error().text();
  EXPECT_TRUE(r->shots.empty());
  EXPECT_TRUE(r->hole_numbers.empty());
  EXPECT_EQ(r->players.at(0).handicap, 7.0);

  // A shot with no lie_after, from, to, trace; a club text that is no code.
  r = read_round_record(round_json(player_json, ",\"shots\":[" + shot_json + "]"));
  ASSERT_TRUE(r.has_value()) << r.error().text();
  const ShotLog& s = r->shots.at(0);
  EXPECT_EQ(s.club, "XX");
  EXPECT_FALSE(s.lie_after.has_value());
  EXPECT_FALSE(s.from.has_value());
  EXPECT_FALSE(s.to.has_value());
  EXPECT_TRUE(s.trace.empty());
  EXPECT_EQ(s.ball_speed, 60.0);

  // Explicit nulls where allowed, a one-point trace.
  std::string with_nulls = shot_json;
  // Inserted before the final brace, so the added text starts with a comma.
  with_nulls.insert(with_nulls.size() - 1, R"(,"lie_after":null,"from":null,"to":null,"trace":[[1,2,3.5]])");
  r = read_round_record(round_json(player_json, ",\"shots\":[" + with_nulls + "]"));
  ASSERT_TRUE(r.has_value()) << r.error().text();
  EXPECT_EQ(r->shots.at(0).trace, (std::vector<TracePoint>{{1.0f, 2.0f, 3.5f}}));
}

TEST(HistoryFile, UnreadableFiles) {
  // Changes the first match only. A piece that is not found is reported by its own text, which
  // points to a case that no longer fits the JSON above.
  auto replace = [](std::string s, const std::string& from, const std::string& to) {
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  };
  const std::string good = round_json(player_json, ",\"shots\":[" + shot_json + "]");
  // The starting text must be readable, or the refusals below would prove nothing about the single
  // change in each case.
  ASSERT_TRUE(read_round_record(good).has_value());

  // Counts must be plain integers: 4.0 and 4e0 are refused although they equal 4, and 4294967296
  // is one past the 32-bit maximum. hole_numbers and trace may be left out but not be null, unlike
  // lie_after, from and to, which accept both.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"not JSON", "round"},
      {"truncated", good.substr(0, good.size() - 1)},
      {"trailing text", good + "x"},
      {"two values", good + good},
      {"byte-order mark", "\xEF\xBB\xBF" + good},
      {"not an object", "[" + good + "]"},
      {"record as array", R"(["d","c","StrokePlay",[4],[],[],[]])"},
      {"missing stats", replace(good, ",\"stats\":" + stats_json, "")},
      {"missing drive_max", replace(good, ",\"drive_max\":0.0", "")},
      {"missing date", replace(good, "\"date\":\"d\",", "")},
      {"missing shot offline", replace(good, ",\"offline\":-1", "")},
      {"repeated key", replace(good, "\"course\":\"c\"", "\"course\":\"c\",\"course\":\"e\"")},
      {"repeated nested key", replace(good, "\"total\":4", "\"total\":4,\"total\":4")},
      {"unknown format", replace(good, "StrokePlay", "strokeplay")},
      {"format as object", replace(good, "\"StrokePlay\"", "{\"StrokePlay\":null}")},
      {"unknown lie", replace(good, "\"Tee\"", "\"Teeing\"")},
      {"negative count", replace(good, "\"total\":4", "\"total\":-4")},
      {"fraction count", replace(good, "\"total\":4", "\"total\":4.0")},
      {"exponent count", replace(good, "\"total\":4", "\"total\":4e0")},
      {"count beyond u32", replace(good, "\"total\":4", "\"total\":4294967296")},
      {"negative index", replace(good, "\"hole\":0", "\"hole\":-1")},
      {"to_par fraction", replace(good, "\"to_par\":0", "\"to_par\":-1.5")},
      {"text for number", replace(good, "\"carry\":1.5", "\"carry\":\"1.5\"")},
      {"null hole_numbers", replace(good, "\"pars\":[4]", "\"pars\":[4],\"hole_numbers\":null")},
      {"null lie_before", replace(good, "\"lie_before\":\"Tee\"", "\"lie_before\":null")},
      {"two-number position", replace(good, "\"offline\":-1", "\"offline\":-1,\"from\":[1,2]")},
      {"four-number position", replace(good, "\"offline\":-1", "\"offline\":-1,\"to\":[1,2,3,4]")},
      {"trace null", replace(good, "\"offline\":-1", "\"offline\":-1,\"trace\":null")},
      {"invalid UTF-8", replace(good, "\"c\"", "\"\xff\"")},
  };
  for (const auto& [what, text] : cases) {
    EXPECT_FALSE(read_round_record(text).has_value()) << what;
  }
}

TEST(HistoryFile, SlugsAndNames) {
  // Each character outside a-z and 0-9 becomes one dash after lowering, and dashes at the ends are
  // dropped. The apostrophe and É therefore give two dashes, though É takes two bytes, and a name
  // without usable characters gives an empty slug. The last literal is split because b is a hex
  // digit and would otherwise join the escape.
  const std::vector<std::pair<std::string, std::string>> slugs = {
      {"Golf du Lac", "golf-du-lac"},
      {"Golf de l'Étang", "golf-de-l--tang"},
      {" Lac !", "lac"},
      {" !", ""},
      {"PGA 18 — Nord", "pga-18---nord"},
      {"日本", ""},
      {"a\xff" "b", "a-b"},
  };
  for (const auto& [name, slug] : slugs) EXPECT_EQ(course_slug(name), slug) << name;

  EXPECT_EQ(round_file_name(1700000000, "Golf du Lac"), "1700000000_golf-du-lac.json");
  // An empty slug keeps the underscore, so the time still stands apart in the name.
  EXPECT_EQ(round_file_name(12, " !"), "12_.json");

  EXPECT_EQ(round_date_text(0), "1970-01-01 00:00");
  EXPECT_EQ(round_date_text(1773479100), "2026-03-14 09:05");
  // 2000 is a leap year because it divides by 400, unlike other century years.
  EXPECT_EQ(round_date_text(951782400), "2000-02-29 00:00");  // leap day
  // The last second of the year 9999; the seconds are cut off, not rounded up.
  EXPECT_EQ(round_date_text(253402300799), "9999-12-31 23:59");
}

class HistoryFileWrite : public testing::TempHomeTest {};

TEST_F(HistoryFileWrite, WritesIntoRoundsFolderAndReadsBack) {
  EXPECT_EQ(rounds_dir(), data_dir() / "rounds");
  const fs::path path = rounds_dir() / "1_x.json";
  ASSERT_TRUE(write_round_file(path, golden_record()).has_value());  // creates the folders
  EXPECT_EQ(read_bytes(path), write_round_record(golden_record()));
  EXPECT_EQ(read_round_file(path), golden_record());

  // Shorter than the record already in the file, so any bytes left from the first write would
  // follow the end of the JSON and make the read fail.
  RoundRecord shorter;
  shorter.date = "d";
  ASSERT_TRUE(write_round_file(path, shorter).has_value());  // truncated, then written whole
  EXPECT_EQ(read_round_file(path), shorter);
  EXPECT_FALSE(fs::exists(path.string() + ".tmp"));

  EXPECT_FALSE(read_round_file(rounds_dir() / "missing.json").has_value());
  // A plain file stands where a parent folder is needed, so the write has to report an error.
  testing::write_bytes(data_dir() / "blocker", "x");
  EXPECT_FALSE(write_round_file(data_dir() / "blocker" / "r.json", shorter).has_value());
}

}  // namespace
}  // namespace quorvane
