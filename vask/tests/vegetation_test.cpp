/*
 * Pins the exact text the vegetation writer prints and the exact messages the reader gives. One
 * test writes records, compares the text, reads it back and compares the records, then feeds the
 * same trees in a loose layout. The other runs a table of broken texts through the reader, with
 * line and column as part of the expected message.
 */
#include "vask/vegetation_json.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vask {
namespace {

TEST(Vegetation, CompactTextAndReadBack) {
  VegetationFile empty{"vask-vegetation", "0.2.0", {}};
  EXPECT_EQ(write_vegetation_text(empty), R"({"format":"vask-vegetation","format_version":"0.2.0","instances":[]})");
  auto back = read_vegetation_text(write_vegetation_text(empty));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, empty);

  // These values cover the printed forms: -2 becomes -2.0 and 12 becomes 12.0, while 1e-7 and
  // 2.5e16 keep an exponent. The kind holds an accent, which stays as it is, and quotes and a line
  // break, which come out escaped.
  VegetationFile trees{"autre", "9", {TreeInstance{{1.5, -2, 100}, 12, 3.25, "chêne \"vieux\"\n", Provenance::Lidar},
                                       TreeInstance{{0, 0, 0}, 1e-7, 2.5e16, "tree", Provenance::Procedural}}};
  const std::string text = write_vegetation_text(trees);
  EXPECT_EQ(text,
            R"({"format":"autre","format_version":"9","instances":[{"position":[1.5,-2.0,100.0],"height":12.0,"crown_radius":3.25,"kind":"chêne \"vieux\"\n","source":"lidar"},)"
            R"({"position":[0.0,0.0,0.0],"height":1e-7,"crown_radius":2.5e16,"kind":"tree","source":"procedural"}]})");
  back = read_vegetation_text(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, trees);

  // Any layout and key order reads the same.
  auto loose = read_vegetation_text(
      "{\n  \"instances\": [ {\"source\": \"lidar\", \"kind\": \"chêne \\\"vieux\\\"\\n\", \"extra\": [1],\n"
      "  \"crown_radius\": 3.25, \"height\": 12, \"position\": [1.5, -2, 100]},\n"
      "  [[0,0,0], 1e-7, 2.5e16, \"tree\", \"procedural\"] ],\n  \"format_version\": \"9\", \"format\": \"autre\"\n}");
  ASSERT_TRUE(loose) << loose.error().text();
  EXPECT_EQ(*loose, trees);

  // NaN is not equal to itself, so a record holding one could not be compared after a round trip;
  // only the written text is checked.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::string out;
  write_tree(out, TreeInstance{{nan, 0, 0}, 1, 1, "t", Provenance::Osm});
  EXPECT_EQ(out, R"({"position":[null,0.0,0.0],"height":1.0,"crown_radius":1.0,"kind":"t","source":"osm"})");
}

TEST(Vegetation, ReadErrors) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // The column is that of the last character read: in the second case the empty tree fills columns
  // 49 and 50, and its missing position is reported at the closing brace, column 50.
  const Case cases[] = {
      {R"({"format":"a","format_version":"b","instances":[{"position":[0,0,0],"height":1,"crown_radius":1}]})",
       "missing field `kind` at line 1 column 96"},
      {R"({"format":"a","format_version":"b","instances":[{}]})", "missing field `position` at line 1 column 50"},
      {R"({"format":"a","format_version":"b","instances":[[[0,0,0],1,1,"tree"]]})",
       "invalid length 4, expected struct TreeInstance with 5 elements at line 1 column 68"},
      {R"({"format":"a","format_version":"b","instances":[[[0,0,0],null,1,"tree","osm"]]})",
       "invalid type: null, expected f64 at line 1 column 61"},
      {R"(["a","b"])", "invalid length 2, expected struct VegetationFile with 3 elements at line 1 column 9"},
      {R"({"format":"a","format":"a"})", "duplicate field `format` at line 1 column 22"},
  };
  for (const Case& c : cases) {
    auto r = read_vegetation_text(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().text(), c.expected);
  }
}

}  // namespace
}  // namespace vask
