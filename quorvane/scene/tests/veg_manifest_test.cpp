/*
 * Feeds JSON text to parse_manifest and checks either the parsed fields or the error message.
 * Valid input is assembled from string pieces: model() builds one tree around the shared card and
 * impostor objects, and wrap() puts it in a manifest. Most failure cases are that same text with
 * one fragment swapped or a field left out, so the pieces' exact spelling matters to the tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "quorvane/scene/treemodels_manifest.hpp"

namespace quorvane::scene::treemodels {
namespace {

const std::string cards = R"({"color":"c.png","normal":"n.png","alpha":"a.png"})";
// Failures searches for "frames":8 and [0,5.5,0] exactly as spelled here. With other spacing or
// values, find returns npos and replace throws std::out_of_range.
const std::string imp =
    R"({"color":"ic.png","normal_depth":"ind.png","alpha":"ia.png","frames":8,"center":[0,5.5,0],"radius":7})";

// The argument is the whole wood array, brackets included, and takes the place of the default one.
std::string model(const std::string& extra_wood = R"([{"color":"bark.png","normal":"bn.png"}])") {
  return R"({"id":"oak1","species":"oak","height":12,"crown_radius":4.5,"mesh":"oak1.bin","cards":)" +
         cards + R"(,"impostor":)" + imp + R"(,"wood":)" + extra_wood + "}";
}

std::string wrap(const std::string& m) { return R"({"models":[)" + m + "]}"; }

std::string error_of(const std::string& text) {
  auto r = parse_manifest(text);
  // Not fatal: if the text parses after all, the failure is recorded and an empty string goes back
  // to the caller.
  EXPECT_FALSE(r.has_value()) << text;
  return r ? std::string() : r.error();
}

TEST(SceneVegManifest, ReadsAFullModel) {
  auto r = parse_manifest(wrap(model()));
  ASSERT_TRUE(r.has_value()) << r.error();
  ASSERT_EQ(r->models.size(), 1u);
  const ModelDesc& m = r->models[0];
  EXPECT_EQ(m.id, "oak1");
  EXPECT_EQ(m.height, 12.0f);
  EXPECT_EQ(m.crown_radius, 4.5f);
  EXPECT_EQ(m.cards.alpha, "a.png");
  EXPECT_EQ(m.impostor.frames, 8u);
  EXPECT_EQ(m.impostor.center[1], 5.5f);
  ASSERT_EQ(m.wood.size(), 1u);
  EXPECT_EQ(m.wood[0].normal, std::optional<std::string>("bn.png"));
}

TEST(SceneVegManifest, KeyOrderAndUnknownKeysDoNotMatter) {
  // Unknown keys sit at three depths, with an object, a null and a number as values, so skipping
  // has to consume nested values too.
  const std::string shuffled =
      R"({"_comment":{"x":[1,2]},"models":[{"wood":[],"mesh":"m.bin","note":null,"impostor":)" + imp +
      R"(,"cards":{"alpha":"a.png","normal":"n.png","color":"c.png","extra":1},"crown_radius":4.5,"height":12,"species":"oak","id":"oak1"}]})";
  auto a = parse_manifest(shuffled);
  ASSERT_TRUE(a.has_value()) << a.error();
  EXPECT_EQ(a->models[0].cards.color, "c.png");
  EXPECT_TRUE(a->models[0].wood.empty());
  EXPECT_EQ(a->models[0].height, 12.0f);
}

TEST(SceneVegManifest, WoodNormalMayBeAbsentOrNullButNotTwice) {
  auto absent = parse_manifest(wrap(model(R"([{"color":"b.png"}])")));
  ASSERT_TRUE(absent.has_value()) << absent.error();
  EXPECT_FALSE(absent->models[0].wood[0].normal.has_value());
  auto null = parse_manifest(wrap(model(R"([{"color":"b.png","normal":null}])")));
  ASSERT_TRUE(null.has_value()) << null.error();
  EXPECT_FALSE(null->models[0].wood[0].normal.has_value());
  // The search stops before the column number, which depends on the length of the surrounding
  // text.
  EXPECT_NE(error_of(wrap(model(R"([{"color":"b.png","normal":"x","normal":"y"}])")))
                .find("duplicate field `normal` at line 1 column"),
            std::string::npos);
}

TEST(SceneVegManifest, Failures) {
  struct Case {
    std::string text;
    std::string starts;
  };
  // Both height and mesh are absent; the expected message names height, the earlier of the two in
  // field order.
  const std::string no_height_mesh =
      R"({"id":"a","species":"oak","crown_radius":1,"cards":)" + cards + R"(,"impostor":)" + imp +
      R"(,"wood":[]})";
  const std::string no_wood = R"({"id":"a","species":"oak","height":1,"crown_radius":1,"mesh":"m","cards":)" +
                              cards + R"(,"impostor":)" + imp + "}";
  std::string bad_frames = model();
  // The count 10 is the length of "frames":8, so the result reads "frames":8.5.
  bad_frames.replace(bad_frames.find("\"frames\":8"), 10, "\"frames\":8.5");
  std::string neg_frames = model();
  neg_frames.replace(neg_frames.find("\"frames\":8"), 10, "\"frames\":-1");
  std::string two_centre = model();
  two_centre.replace(two_centre.find("[0,5.5,0]"), 9, "[0,5.5]");
  std::string four_centre = model();
  four_centre.replace(four_centre.find("[0,5.5,0]"), 9, "[0,5.5,0,1]");
  std::string cards_string = model();
  cards_string.replace(cards_string.find(cards), cards.size(), "\"cards.png\"");
  // An empty prefix matches any message, so those cases check only that parsing fails and that a
  // position is given.
  const Case cases[] = {
      {wrap(no_height_mesh), "missing field `height` at line"},
      {wrap(no_wood), "missing field `wood` at line"},
      {wrap(bad_frames), "invalid type: "},
      {wrap(neg_frames), "invalid"},
      {wrap(two_centre), "invalid length 2"},
      {wrap(four_centre), ""},
      {wrap(cards_string), "invalid type: "},
      {wrap(model()) + " x", ""},
      {"{}", "missing field `models` at line 1 column 2"},
      {"[]", "invalid length 0, expected struct Manifest with 1 element at line"},
      {R"({"models":[["a"]]})", "invalid length 1, expected struct ModelDesc with 8 elements"},
  };
  for (const Case& c : cases) {
    const std::string e = error_of(c.text);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(e.rfind(c.starts, 0), 0u) << c.text << " -> " << e;
    EXPECT_NE(e.find(" at line "), std::string::npos) << e;
  }
  EXPECT_NE(error_of(wrap(cards_string)).find("expected struct CardsDesc"), std::string::npos);
}

TEST(SceneVegManifest, EmptyModelsAndArrayForm) {
  auto empty = parse_manifest(" {\"models\": []}\n\t ");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->models.empty());
  // Arrays fill fields by position: the outermost is the manifest, then the model list, then a
  // model of eight values. The 4 is fourth in the impostor's array, hence frames.
  auto arr = parse_manifest(
      R"([[["a","pine",10,2,"m.bin",["c","n","al"],["ic","ind","ia",4,[0,1,2],3],[["b",null]]]]])");
  ASSERT_TRUE(arr.has_value()) << arr.error();
  EXPECT_EQ(arr->models[0].species, "pine");
  EXPECT_EQ(arr->models[0].impostor.frames, 4u);
  EXPECT_EQ(arr->models[0].wood[0].color, "b");
}

}  // namespace
}  // namespace quorvane::scene::treemodels
