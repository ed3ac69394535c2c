/*
 * Tests the extension layer: its merge into a package, its writers, its readers and the round trip
 * through course.json text. Many expected results are exact texts, so a change in number format,
 * key handling or error wording shows up here. The helpers parse and merged feed the merge cases;
 * the later tests build an Extensions value, merge its JSON over that of the sample package and
 * read the text back both as a layer and as a package.
 */
#include "vask/extensions_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "json/parse.hpp"
#include "json/write.hpp"
#include "vask/records_json.hpp"
#include "vask/tests/sample_package.hpp"

namespace vask {
namespace {

// EXPECT is used because ASSERT macros need a void function; on malformed text the failure is
// recorded and a default Value returned, so the test goes on.
json::Value parse(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : json::Value();
}

// Sorted keys make the expected text independent of where the merge puts a new key.
std::string merged(std::string_view base, std::string_view overlay) {
  json::Value b = parse(base);
  merge_json(b, parse(overlay));
  return json::write_compact(b, json::KeyOrder::sorted);
}

TEST(MergeJson, Cases) {
  struct Case {
    const char* base;
    const char* overlay;
    const char* expected;
  };
  // Objects merge key by key and arrays by position, keeping the longer tail; a null overlay value
  // replaces, and so does a value of another kind. [1,2,3] with [{"x":1}] gives [{"x":1},2,3].
  const Case cases[] = {
      {R"({"a":1,"b":{"c":2}})", R"({"b":{"d":3},"e":null})", R"({"a":1,"b":{"c":2,"d":3},"e":null})"},
      {R"({"a":{"b":1}})", R"({"a":null})", R"({"a":null})"},
      {R"({"a":[1,2]})", R"({"a":{"x":1}})", R"({"a":{"x":1}})"},
      {R"({"a":{"x":1}})", R"({"a":[1,2]})", R"({"a":[1,2]})"},
      {R"([{"a":1}])", R"([{"b":2},{"c":3}])", R"([{"a":1,"b":2},{"c":3}])"},
      {R"([1,2,3])", R"([{"x":1}])", R"([{"x":1},2,3])"},
      {R"([1,2])", R"([])", R"([1,2])"},
      {R"({"z":1})", R"({"a":2,"m":3})", R"({"a":2,"m":3,"z":1})"},
      {R"("text")", R"(5)", R"(5)"},
  };
  for (const Case& c : cases) EXPECT_EQ(merged(c.base, c.overlay), c.expected) << c.base << " + " << c.overlay;
}

TEST(ExtensionsJson, WritersLeaveOutEmptyValues) {
  EXPECT_EQ(json::write_compact(to_json(Extensions{})), "{}");
  Extensions only_sets;
  // No colour leaves no key, and the length 5000 is written as 5000.0.
  only_sets.tee_sets = {TeeSet{"Jaunes", std::nullopt, {1, 0}, 5000}};
  EXPECT_EQ(json::write_compact(to_json(only_sets)),
            R"({"tee_sets":[{"name":"Jaunes","holes":[1,0],"total_length_m":5000.0}]})");

  const json::Value package = to_json(testing::sample_package());
  json::Value target = package;
  merge_json(target, to_json(Extensions{}));
  EXPECT_EQ(target, package);
  merge_json(target, to_json(only_sets));
  // emplace_back puts tee_sets last, so both sides are written with sorted keys to compare content
  // and not position.
  json::Value expected = package;
  expected.as_object().emplace_back("tee_sets", *to_json(only_sets).find("tee_sets"));
  EXPECT_EQ(json::write_pretty(target, json::KeyOrder::sorted),
            json::write_pretty(expected, json::KeyOrder::sorted));

  HoleExtensions hole;
  hole.green_back = Point3{1, 2, 3};
  // The first tee is written as {} rather than dropped, which keeps "red" at the second place for
  // a merge by position.
  hole.tees = {TeeExtensions{}, TeeExtensions{"red"}};
  EXPECT_EQ(json::write_compact(to_json(hole)), R"({"green_back":[1.0,2.0,3.0],"tees":[{},{"color":"red"}]})");
}

TEST(ExtensionsJson, ReadingForms) {
  auto set = json::read_text(R"({"name":"A","color":null,"holes":[0,2],"total_length_m":10})", json::Reads<TeeSet>{});
  ASSERT_TRUE(set);
  EXPECT_FALSE(set->color);
  EXPECT_EQ(set->holes, (std::vector<std::uint64_t>{0, 2}));
  // Tee sets read alone.
  const std::pair<const char*, const char*> set_cases[] = {
      {R"({"name":"A","holes":[0,-2],"total_length_m":1})", "invalid value: integer `-2`, expected u64 at line 1 column 25"},
      {R"({"name":"A","holes":[0,1.5],"total_length_m":1})", "invalid type: floating point `1.5`, expected u64 at line 1 column 26"},
      {R"(["A",null,[0]])", "invalid length 3, expected struct TeeSet with 4 elements at line 1 column 14"},
      {R"({"name":"A","total_length_m":1})", "missing field `holes` at line 1 column 31"},
  };
  // A short array or a missing field is known at the closing bracket: ["A",null,[0]] is 14
  // characters long and fails at column 14.
  for (const auto& [text, expected] : set_cases) {
    auto r = json::read_text(text, json::Reads<TeeSet>{});
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().text(), expected);
  }
  // The whole layer.
  const std::pair<const char*, const char*> layer_cases[] = {
      {R"({"tee_sets":[{"name":"A","holes":[0,-2],"total_length_m":1}]})", "invalid value: integer `-2`, expected u64 at line 1 column 38"},
      {R"({"course":{"recommended":{"stimp":9,"green_firmness":"a","fairway_firmness":"b","source":"osm"}}})",
       "missing field `elevation_m` at line 1 column 95"},
      {R"({"course":{"recommended":[9,"a","b",1,"Osm"]}})",
       "unknown variant `Osm`, expected one of `osm`, `lidar`, `inferred`, `estimated`, `procedural`, `default`, `manual` at line 1 column 43"},
      {R"({"holes":null})", "invalid type: null, expected a sequence at line 1 column 13"},
      {R"({"holes":[{"layups":null}]})", "invalid type: null, expected a sequence at line 1 column 24"},
      {R"({"tee_sets":[],"tee_sets":[]})", "duplicate field `tee_sets` at line 1 column 25"},
  };
  // A null list is refused, though a null recommended reads as absent below.
  for (const auto& [text, expected] : layer_cases) {
    auto r = read_extensions_text(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().text(), expected);
  }

  // In the array form a hole may stop early: [[1,2,3]] sets green_back alone, and [] leaves the
  // defaults.
  auto none = read_extensions_text(R"({"course":{"recommended":null},"holes":[[[1,2,3]],[]]})");
  ASSERT_TRUE(none) << none.error().text();
  EXPECT_FALSE(none->course.recommended);
  ASSERT_EQ(none->holes.size(), 2u);
  EXPECT_EQ(none->holes[0], (HoleExtensions{Point3{1, 2, 3}, std::nullopt, {}, {}}));
  EXPECT_EQ(none->holes[1], HoleExtensions{});
}

TEST(ExtensionsJson, LayerReadBackFromTheMergedPackage) {
  const CoursePackage package = testing::sample_package();
  Extensions ext;
  ext.course.recommended = Recommended{9.5, "firm", "links", 120.0, Provenance::Estimated};
  HoleExtensions second;
  second.layups = {{50, 70, 100}};
  second.tees = {TeeExtensions{"white"}};
  // The empty first entry is a placeholder, so the layups reach the second hole.
  ext.holes = {HoleExtensions{}, second};
  json::Value v = to_json(package);
  merge_json(v, to_json(ext));
  const std::string text = json::write_pretty(v, json::KeyOrder::sorted);
  // The tee colour lands first in its tee object.
  EXPECT_NE(text.find("{\n          \"color\": \"white\",\n          \"length_m\""), std::string::npos);

  auto back = read_extensions_text(text);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(back->course, ext.course);
  ASSERT_EQ(back->holes.size(), 2u);
  // The sample's two tees per hole read back as empty entries, so the result has more tees than
  // ext.
  EXPECT_EQ(back->holes[0], (HoleExtensions{{}, {}, {}, {TeeExtensions{}, TeeExtensions{}}}));
  EXPECT_EQ(back->holes[1], (HoleExtensions{{}, {}, {{50, 70, 100}}, {TeeExtensions{"white"}, TeeExtensions{}}}));
  auto package_back = read_package_text(text);
  ASSERT_TRUE(package_back);
  EXPECT_EQ(*package_back, package);

  // More hole extensions than holes: the merged text no longer reads as a package.
  ext.holes.push_back(HoleExtensions{{Point3{1, 1, 1}}, {}, {}, {}});
  // The sample has two holes, so the third entry is appended as an object with green_back alone
  // and no number.
  json::Value broken = to_json(package);
  merge_json(broken, to_json(ext));
  auto fails = json::read_as<CoursePackage>(broken);
  ASSERT_FALSE(fails);
  EXPECT_EQ(fails.error().message, "missing field `number`");
}

}  // namespace
}  // namespace vask
