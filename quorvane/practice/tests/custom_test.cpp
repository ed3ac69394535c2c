/*
 * Checks how a player's own test file is parsed, turned into stations and listed from its folder.
 * Text goes through parse_custom_test, which returns either a test or a French error, and
 * custom_test_stations then applies units, limits and defaults. The folder cases work on real
 * files and show that one bad file is listed with its error instead of hiding the others.
 */
#include <gtest/gtest.h>

#include "common/format.hpp"
#include "quorvane/practice/custom_tests.hpp"
#include "quorvane/settings/tests/temp_home.hpp"

namespace quorvane::practice {
namespace {

using quorvane::testing::write_bytes;

// Builds an array of n equal shots, with a comma before each one but the first, to reach the shot
// limit from both sides.
std::string shots_json(int n) {
  std::string s = "[";
  for (int i = 0; i < n; ++i) s += (i ? "," : "") + std::string(R"({"distance":10})");
  return s + "]";
}

// Only the name and one distance are given, so unit, measure, lie, attempts and label all come
// from defaults. 30 yd * 0.9144 is 27.432 m.
TEST(PracticeCustomTests, MinimalFileGetsDefaults) {
  const auto t = parse_custom_test(R"({"name":"T","shots":[{"distance":30}]})");
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_EQ(t->unit, "yd");
  EXPECT_EQ(t->measure, ShotMeasure::Total);
  const auto st = custom_test_stations(*t);
  ASSERT_EQ(st.size(), 1u);
  EXPECT_NEAR(st[0].distance_m, 27.432, 1e-12);
  EXPECT_EQ(st[0].label, "30 yd (fairway)");
  EXPECT_EQ(st[0].attempts, 1u);
  EXPECT_EQ(st[0].lie, StationLie::Fairway);
}

TEST(PracticeCustomTests, ValidationErrors) {
  struct Case {
    std::string text;
    std::string error;
  };
  // These files are well formed but break a rule of the content, so each message is compared in
  // full. The unit is quoted as written, and its leading blank is not trimmed away.
  for (const Case& c : {
           Case{R"({"name":"T","shots":[]})", "aucun coup dans « shots »"},
           Case{R"({"name":"T","shots":[{"distance":0}]})", "distance invalide : 0"},
           Case{R"({"name":"T","shots":[{"distance":-5}]})", "distance invalide : -5"},
           Case{R"({"name":"T","unit":" yd","shots":[{"distance":5}]})", "unité inconnue «  yd » (yd, m ou ft)"},
           Case{R"({"name":"T","unit":"pied","shots":[{"distance":5}]})", "unité inconnue « pied » (yd, m ou ft)"},
           Case{R"({"name":"T","shots":)" + shots_json(201) + "}", "trop de coups (200 au plus)"},
       }) {
    const auto t = parse_custom_test(c.text);
    ASSERT_FALSE(t.has_value()) << c.text;
    EXPECT_EQ(t.error(), c.error);
  }
  // 200 shots is the last accepted count; 201 failed above.
  EXPECT_TRUE(parse_custom_test(R"({"name":"T","shots":)" + shots_json(200) + "}").has_value());
  // A repeated key, a null measure for the whole test, an unknown lie and a missing name count as
  // JSON errors. The last text also has no shots, so the missing name is reported first.
  for (const char* bad : {R"({"name":"T","name":"U","shots":[{"distance":5}]})",
                          R"({"name":"T","measure":null,"shots":[{"distance":5}]})",
                          R"({"name":"T","shots":[{"distance":5,"lie":"sable"}]})", R"({"shots":[]})"}) {
    const auto t = parse_custom_test(bad);
    ASSERT_FALSE(t.has_value()) << bad;
    // rfind from position 0 succeeds only when the message starts with the prefix; the rest of the
    // text is left open.
    EXPECT_EQ(t.error().rfind("JSON invalide : ", 0), 0u) << t.error();
  }
}

TEST(PracticeCustomTests, UnitsAttemptsAndOverrides) {
  // A null measure is allowed on a shot and takes the test's own, here carry, while the second
  // shot overrides it. Attempts are held to 1 to 20, so 0 becomes 1 and 50 becomes 20.
  const auto t = parse_custom_test(
      R"({"name":"T","unit":"Yards","measure":"carry","shots":[{"distance":40.5,"attempts":0,"measure":null},)"
      R"({"distance":10,"attempts":50,"measure":"total","lie":"green","label":"x"}]})");
  ASSERT_TRUE(t.has_value()) << t.error();
  const auto st = custom_test_stations(*t);
  // The unit is matched without regard to case and shown in small letters; the distance keeps its
  // decimal.
  EXPECT_EQ(st[0].label, "40.5 yards (fairway)");
  EXPECT_EQ(st[0].attempts, 1u);
  EXPECT_EQ(st[0].measure, ShotMeasure::Carry);
  EXPECT_EQ(st[1].label, "x");
  EXPECT_EQ(st[1].attempts, 20u);
  EXPECT_EQ(st[1].measure, ShotMeasure::Total);
  EXPECT_EQ(st[1].lie, StationLie::Green);
  // Case folding has to cover accented letters too, or the capital È would make the unit unknown.
  EXPECT_EQ(custom_unit_factor("MÈTRES").value(), 1.0);
  EXPECT_EQ(custom_unit_factor("ft").value(), 0.3048);
}

TEST(PracticeCustomTests, SamplesReadBack) {
  const auto samples = sample_custom_tests();
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0].first, "wedges-40-100yd.json");
  EXPECT_EQ(samples[1].first, "petit-jeu.json");
  const auto wedges = parse_custom_test(samples[0].second);
  ASSERT_TRUE(wedges.has_value());
  EXPECT_EQ(wedges->shots.size(), 7u);
  // The sample texts are meant to be edited by hand, so their written form matters too: whole
  // distances keep ".0" and an unset label is written as null.
  EXPECT_NE(samples[0].second.find("\"distance\": 40.0"), std::string::npos);
  EXPECT_NE(samples[0].second.find("\"label\": null"), std::string::npos);
  const auto pj = parse_custom_test(samples[1].second);
  ASSERT_TRUE(pj.has_value());
  const auto st = custom_test_stations(*pj);
  ASSERT_EQ(st.size(), 6u);
  EXPECT_EQ(st[5].label, "Pitch de 40 m (carry)");
  EXPECT_EQ(st[5].measure, ShotMeasure::Carry);
  EXPECT_EQ(st[0].measure, ShotMeasure::Total);
  EXPECT_EQ(st[3].lie, StationLie::Bunker);
}

class PracticeCustomFolderTest : public quorvane::testing::TempHomeTest {};

// Before the first call the folder is missing and the list is simply empty; the call then creates
// it with both samples.
TEST_F(PracticeCustomFolderTest, EnsureAndList) {
  const auto dir = custom_tests_dir();
  EXPECT_EQ(dir, data_dir() / "custom-tests");
  EXPECT_TRUE(list_custom_tests().empty());
  ensure_custom_tests();
  auto list = list_custom_tests();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].key, "custom:petit-jeu");
  EXPECT_TRUE(std::holds_alternative<CustomTest>(list[0].test));
  // a deleted sample is not brought back while the folder exists
  std::filesystem::remove(dir / "petit-jeu.json");
  ensure_custom_tests();
  EXPECT_EQ(list_custom_tests().size(), 1u);

  // One good file, one that breaks a rule, one with a capital extension and one that is not valid
  // UTF-8. With the remaining sample, four entries are expected: where file names are
  // case-sensitive, a.JSON is a file of its own and is not listed.
  write_bytes(dir / "A.json", R"({"name":"A","shots":[{"distance":5}]})");
  write_bytes(dir / "b.json", R"({"name":"B","shots":[]})");
  write_bytes(dir / "a.JSON", R"({"name":"a","shots":[{"distance":5}]})");
  write_bytes(dir / "c.json", std::string("\xff\xfe", 2));
  list = list_custom_tests();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].key, "custom:A");
  EXPECT_EQ(list[1].key, "custom:b");
  // An entry holds either the parsed test or the error text, so a file that cannot be used still
  // keeps its key and its place in name order.
  EXPECT_EQ(std::get<std::string>(list[1].test), "aucun coup dans « shots »");
  EXPECT_TRUE(std::holds_alternative<std::string>(list[2].test));
  EXPECT_EQ(list[3].key, "custom:wedges-40-100yd");
}

// A plain file under the folder's name is neither replaced nor reported as an exception; the list
// just stays empty.
TEST_F(PracticeCustomFolderTest, PlainFileInPlaceOfTheFolder) {
  write_bytes(custom_tests_dir(), "x");
  ensure_custom_tests();
  EXPECT_TRUE(std::filesystem::is_regular_file(custom_tests_dir()));
  EXPECT_TRUE(list_custom_tests().empty());
}

}  // namespace
}  // namespace quorvane::practice
