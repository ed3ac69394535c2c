/*
 * Reads JSON into the package's record types and writes those records back, comparing exact error
 * texts and exact output. Most reads go from text through a typed reader, while the package root
 * is also read from an already parsed value. Records are accepted as objects or as arrays in field
 * order. The tests also fix which fields may be absent, which may be null, and which are left out
 * when written.
 */
#include "vask/records_json.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "json/parse.hpp"
#include "json/write.hpp"
#include "vask/tests/sample_package.hpp"

namespace vask {
namespace {

// The reader type is chosen by T, so a test names the record it wants and gets either that record
// or an error with a position.
template <class T>
json::Result<T> read(std::string_view text) {
  return json::read_text(text, json::Reads<T>{});
}

// The error text of reading `text` as T, or "ok".
template <class T>
std::string error_of(std::string_view text) {
  auto r = read<T>(text);
  return r ? std::string("ok") : r.error().text();
}

// Keys come out in the order the record writer added them; sorted order has to be asked for, as
// the terrain test does.
std::string compact(const json::Value& v) { return json::write_compact(v); }

// These two valid texts are also spliced into the hole text further down, so a change here changes
// that hole too.
const char* pin_ok = R"({"day":"friday","position":[1,2,3],"source":"osm"})";
const char* tee_ok = R"({"name":"blanc","position":[0,0,100],"length_m":150,"source":"manual"})";

// The full message is compared, wording and position alike, so a change in how far the reader has
// got when it notices a fault shows up here.
TEST(RecordsJson, ErrorTextsWithPositions) {
  struct Case {
    // The record type differs from row to row, so each row wraps its own instantiation of error_of
    // in a callable.
    std::function<std::string()> run;
    std::string expected;
  };
  // Columns count from 1 and name the character where the fault was noticed. In the first row the
  // second "day" key fills columns 17 to 21, so the duplicate is reported at 21, its closing
  // quote. A missing field is reported at the closing brace, and a short array at its closing
  // bracket. An array that is too long gives trailing characters at the first extra element. Whole
  // numbers reject any fraction or exponent form, so 1e2 is refused as 100.0, and 4294967296 is
  // one past the largest u32.
  const Case cases[] = {
      {[] { return error_of<Pin>("{\"day\":\"friday\",\"day\":\"sunday\"}"); },
       "duplicate field `day` at line 1 column 21"},
      {[] { return error_of<Pin>("{\"day\": \"friday\",\n \"source\": \"osm\"\n}"); },
       "missing field `position` at line 3 column 1"},
      {[] { return error_of<Pin>(R"({"day":"Friday","position":[1,2,3],"source":"osm"})"); },
       "unknown variant `Friday`, expected one of `thursday`, `friday`, `saturday`, `sunday` at line 1 column 15"},
      {[] { return error_of<Pin>(R"({"day":null,"position":[1,2,3],"source":"osm"})"); },
       "expected value at line 1 column 8"},
      {[] { return error_of<Pin>(R"([null,[1,2,3],"osm"])"); }, "expected value at line 1 column 2"},
      {[] { return error_of<Pin>(R"({"day":"friday","position":[1,2],"source":"osm"})"); },
       "invalid length 2, expected an array of length 3 at line 1 column 32"},
      {[] { return error_of<Pin>(R"({"day":"friday","position":[1,2,3],"source":"OSM"})"); },
       "unknown variant `OSM`, expected one of `osm`, `lidar`, `inferred`, `estimated`, `procedural`, `default`, `manual` at line 1 column 49"},
      {[] { return error_of<Pin>(R"({"day":"friday","position":[1,2,3],"source":{"osm":1}})"); },
       "invalid type: integer `1`, expected unit at line 1 column 52"},
      {[] { return error_of<Green>(R"({"centroid":[0,0,0],"polygon":[[1,2,3]],"source":"osm"})"); },
       "trailing characters at line 1 column 37"},
      {[] { return error_of<Green>(R"({"centroid":[0,0,0],"polygon":[[1]],"source":"osm"})"); },
       "invalid length 1, expected an array of length 2 at line 1 column 34"},
      {[] { return error_of<Tee>(R"({"name":"a","position":[0,0,0],"length_m":null,"source":"osm"})"); },
       "invalid type: null, expected f64 at line 1 column 46"},
      {[] { return error_of<Hazard>(R"({"id":3.0,"kind":"bunker","polygon":[],"drop_zone":null,"source":"osm"})"); },
       "invalid type: floating point `3.0`, expected u32 at line 1 column 9"},
      {[] { return error_of<Hazard>(R"({"id":-1,"kind":"bunker","polygon":[],"drop_zone":null,"source":"osm"})"); },
       "invalid value: integer `-1`, expected u32 at line 1 column 8"},
      {[] { return error_of<Hazard>(R"([1,"bunker",[],null])"); },
       "invalid length 4, expected struct Hazard with 6 elements at line 1 column 20"},
      {[] { return error_of<SurfaceDef>(R"({"id":256,"name":"x","physics":[0,0,0,0,false]})"); },
       "invalid value: integer `256`, expected u8 at line 1 column 9"},
      {[] { return error_of<SurfaceDef>(R"({"id":2,"name":"x","physics":{"restitution":0,"friction":0,"rolling_resistance":0,"spin_retention":0}})"); },
       "missing field `calibrated` at line 1 column 101"},
      {[] { return error_of<Terrain>(R"({"heightmap":"h","surface_map":"s","width":2.5})"); },
       "invalid type: floating point `2.5`, expected u32 at line 1 column 46"},
      {[] { return error_of<OutOfBounds>(R"({"polygon":[],"source":"osm","exclusions":null})"); },
       "invalid type: null, expected a sequence at line 1 column 46"},
      {[] { return error_of<Conditions>("[10,\"medium\",\"medium\",0,0,0,1]"); },
       "trailing characters at line 1 column 29"},
      {[] { return error_of<Conditions>("\"x\""); },
       "invalid type: string \"x\", expected struct Conditions at line 1 column 3"},
      {[] { return error_of<Generator>(R"({"name":"a","name":"b","version":"1","generated_at":"t"})"); },
       "duplicate field `name` at line 1 column 18"},
      {[] { return error_of<CourseInfo>(R"(["n","p",null,null,null,null,1,3,null])"); },
       "invalid type: null, expected a sequence at line 1 column 37"},
      {[] { return error_of<CourseInfo>(R"(["n","p",null,null,null,null,1])"); },
       "invalid length 7, expected struct CourseInfo with 9 elements at line 1 column 31"},
      {[] { return error_of<TeeRating>(R"({"tee":"a","slope":113.0})"); },
       "invalid type: floating point `113.0`, expected u32 at line 1 column 24"},
      {[] { return error_of<TeeRating>(R"({"tee":"a","slope":1e2})"); },
       "invalid type: floating point `100.0`, expected u32 at line 1 column 22"},
      {[] { return error_of<TeeRating>(R"({"tee":"a","slope":4294967296})"); },
       "invalid value: integer `4294967296`, expected u32 at line 1 column 29"},
      {[] { return error_of<Pin>(std::string("{\"day\":\"friday\",\"x\":[1,}")); },
       "expected value at line 1 column 24"},
  };
  // Hazard needs at least five array elements although its message speaks of six: four fail here,
  // while the writer test below reads five.
  for (const Case& c : cases) EXPECT_EQ(c.run(), c.expected);
}

TEST(RecordsJson, NullableRequiredAndDefaultEmpty) {
  // A hole without name and handicap reads both as none and writes them as null.
  const std::string hole_text = std::string(R"({"number":1,"par":4,"par_source":"osm","handicap_source":"default","tees":[)") +
                                tee_ok + R"(],"green":{"centroid":[0,0,0],"polygon":[],"source":"osm"},"pins":[)" +
                                pin_ok + R"(],"aim_points":[],"path":[],"path_source":"osm","hazards":[4294967295]})";
  // The text omits name and handicap altogether. Both have to read as none rather than as missing
  // fields.
  auto hole = read<Hole>(hole_text);
  ASSERT_TRUE(hole) << hole.error().text();
  EXPECT_FALSE(hole->name);
  EXPECT_FALSE(hole->handicap);
  // 4294967295 is 2^32 - 1, the largest id a u32 can hold, so it must be accepted.
  EXPECT_EQ(hole->hazards, std::vector<std::uint32_t>{4294967295u});
  EXPECT_EQ(hole->tees[0].length_m, 150.0);
  // On writing, the two keys are present with null. A dropped key would make find return a null
  // pointer instead.
  const json::Value written = to_json(*hole);
  EXPECT_TRUE(written.find("name")->is_null());
  EXPECT_TRUE(written.find("handicap")->is_null());
  // Of the absent fields, the first required one is reported; name and handicap are not. Column 20
  // is the closing brace.
  EXPECT_EQ(error_of<Hole>(R"({"number":1,"par":4})"), "missing field `par_source` at line 1 column 20");

  // Extension keys in hole and tee objects are skipped like any unknown key.
  std::string with_ext = hole_text;
  // Position 1 is just after the opening brace. The added values are an array, a nested array and
  // a null, and each has to be skipped whole for the rest to read the same.
  with_ext.insert(1, R"("green_front":[1,2,3],"layups":[[1,2,3]],"green_back":null,)");
  auto ext_hole = read<Hole>(with_ext);
  ASSERT_TRUE(ext_hole);
  EXPECT_EQ(*ext_hole, *hole);
  // Column 47 is the last character of the text, which shows that the reader got past the nested
  // unknown value before the input ended.
  EXPECT_EQ(error_of<Hole>(R"({"number":1,"extra":{"a":[1,{"b":null}]},"par":)"),
            "EOF while parsing a value at line 1 column 47");

  // Point kinds and pin day forms.
  auto pin = read<Pin>(R"({"source":"osm","position":[1,2,3],"day":{"friday":null},"other":[1,2]})");
  ASSERT_TRUE(pin);
  EXPECT_EQ(pin->day, PinDay::Friday);
  auto pin2 = read<Pin>(R"({"day":"friday","position":[1,2,3],"source":{"osm":null}})");
  ASSERT_TRUE(pin2);
  EXPECT_EQ(pin2->source, Provenance::Osm);
}

TEST(RecordsJson, HazardAndBoundaryWriters) {
  // The array form may stop after five elements; the water level is then none.
  auto five = read<Hazard>(R"([7,"penalty_yellow",[[0,0],[1,0],[1,1]],null,"lidar"])");
  ASSERT_TRUE(five) << five.error().text();
  EXPECT_FALSE(five->water_level);
  // The two optionals are written differently: an absent drop zone becomes null, while an absent
  // water level leaves no key at all.
  EXPECT_EQ(compact(to_json(*five)),
            R"({"id":7,"kind":"penalty_yellow","polygon":[[0.0,0.0],[1.0,0.0],[1.0,1.0]],"drop_zone":null,"source":"lidar"})");
  auto null_level = read<Hazard>(R"({"id":1,"kind":"bunker","polygon":[],"drop_zone":[1,2,3],"source":"osm","water_level":null})");
  ASSERT_TRUE(null_level);
  EXPECT_FALSE(null_level->water_level);
  // A null read from the text is not written back as null: the key disappears.
  EXPECT_EQ(to_json(*null_level).find("water_level"), nullptr);
  Hazard with_level = *null_level;
  with_level.water_level = 312.5;
  EXPECT_EQ(compact(*to_json(with_level).find("water_level")), "312.5");

  // The two empty lists at the end are left out of the output and read back as empty, so the round
  // trip still compares equal.
  OutOfBounds oob{{{0, 0}, {1, 0}, {1, 1}}, Provenance::Inferred, {}, {}};
  const json::Value v = to_json(oob);
  EXPECT_EQ(compact(v), R"({"polygon":[[0.0,0.0],[1.0,0.0],[1.0,1.0]],"source":"inferred"})");
  auto back = json::read_as<OutOfBounds>(v);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, oob);
  // Polygon and source are enough in array form. An object may omit the lists too, but an explicit
  // null for exclusions is refused by a row above.
  auto short_form = read<OutOfBounds>(R"([[[0,0]],"osm"])");
  ASSERT_TRUE(short_form);
  EXPECT_TRUE(short_form->lines.empty());
}

TEST(RecordsJson, TerrainWriterKeepsEveryKey) {
  auto t = read<Terrain>(R"({"heightmap":"h.png","surface_map":"s.png","width":2,"height":3,"cell_size":1,"min_x":-5,"max_y":5,"min_z":0,"max_z":1e-7})");
  ASSERT_TRUE(t) << t.error().text();
  // An absent ortho reads as none, yet the writer still emits ortho and mesh as null, unlike the
  // hazard's water level.
  EXPECT_FALSE(t->ortho);
  // Sorting the keys makes the text independent of the writer's order. Whole doubles keep their
  // .0, while width and height stay integers.
  EXPECT_EQ(json::write_compact(to_json(*t), json::KeyOrder::sorted),
            R"({"cell_size":1.0,"height":3,"heightmap":"h.png","max_y":5.0,"max_z":1e-7,"mesh":null,"min_x":-5.0,"min_z":0.0,"ortho":null,"surface_map":"s.png","width":2})");
  EXPECT_EQ(error_of<Terrain>(R"({"heightmap":"h","surface_map":"s","ortho":null,"mesh":null,"width":2,"height":2,"min_x":0,"max_y":0,"min_z":0,"max_z":0})"),
            "missing field `cell_size` at line 1 column 121");
  // The range check fires while the value is read, before the many missing fields could be
  // reported.
  EXPECT_EQ(error_of<Terrain>(R"({"width":-1})"), "invalid value: integer `-1`, expected u32 at line 1 column 11");
}

TEST(RecordsJson, PackageRootForms) {
  const CoursePackage p = testing::sample_package();
  const json::Value v = to_json(p);
  auto back = json::read_as<CoursePackage>(v);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(*back, p);

  // Array form of the 15 fields, with null for out_of_bounds and vegetation.
  json::Array fields;
  // This works because the writer emits members in declared field order, so the bare values
  // already form a valid array.
  for (const json::Member& m : v.as_object()) fields.push_back(m.value);
  auto from_array = json::read_as<CoursePackage>(json::Value(fields));
  ASSERT_TRUE(from_array);
  EXPECT_EQ(*from_array, p);
  // Reading from a parsed value has no text position, so these messages end without a line and
  // column.
  fields.pop_back();
  EXPECT_EQ(json::read_as<CoursePackage>(json::Value(fields)).error().message,
            "invalid length 14, expected struct CoursePackage with 15 elements");

  // Missing keys are named in declared order; hazards may be empty but not absent.
  json::Value root = v;
  // Edits root in place, so root has to be reset from v before each new case.
  auto drop = [&](std::string_view key) {
    auto& obj = root.as_object();
    std::erase_if(obj, [&](const json::Member& m) { return m.key == key; });
  };
  // Terrain is dropped first but format is named, so the report follows declaration order and not
  // the order of removal.
  drop("terrain");
  drop("format");
  EXPECT_EQ(json::read_as<CoursePackage>(root).error().message, "missing field `format`");
  root = v;
  drop("hazards");
  EXPECT_EQ(json::read_as<CoursePackage>(root).error().message, "missing field `hazards`");
  root = v;
  drop("vegetation");
  drop("out_of_bounds");
  // tee_sets belongs to the extensions, so the package reader has to skip it like an unknown key.
  root.as_object().emplace_back("tee_sets", json::Value(json::Array{}));
  auto lean = json::read_as<CoursePackage>(root);
  ASSERT_TRUE(lean);
  EXPECT_FALSE(lean->vegetation);
  // An absent key and a null both read as none, and the writer turns both into null.
  EXPECT_EQ(json::write_compact(*to_json(*lean).find("vegetation")), "null");

  // Other format texts read; the reader checks no relation between fields.
  root = v;
  *root.find("format") = json::Value("autre");
  EXPECT_TRUE(json::read_as<CoursePackage>(root));
}

}  // namespace
}  // namespace vask
