/*
 * Tests the JSON form of the settings records in both directions and the enumeration texts it
 * relies on. A table of small documents goes through read_both_ways, which feeds each one to the
 * text reader and to the reader of parsed values and demands the same record or the same error.
 * The writing tests compare with the golden default file or with exact fragments, then read the
 * output back. The last tests fix the order and spelling of the enumeration texts, because both
 * reading and writing depend on them.
 */
#include "quorvane/settings/settings_json.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <span>
#include <string>

#include "json/parse.hpp"
#include "json/write.hpp"

namespace quorvane {
namespace {

// Opened in binary mode so that the bytes arrive unchanged. If the file cannot be opened the
// result is an empty string, which makes the comparisons and parses that use it fail.
std::string golden_default() {
  std::ifstream in(QUORVANE_SOURCE_DIR "/quorvane/settings/tests/data/default_config.json", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads `settings_json` as the value of `settings` in a whole configuration
// text, and as an already parsed value through the buffered reader. Both
// roads must give the same record or the same error text.
json::Result<Settings> read_both_ways(const std::string& settings_json) {
  // The wrapper makes the record part of a full configuration, as the text reader takes only a
  // whole Config.
  auto from_text = read_config_text("{\"settings\": " + settings_json + "}");
  auto parsed = json::parse(settings_json);
  EXPECT_TRUE(parsed.has_value()) << settings_json;
  // EXPECT lets the function go on, and ASSERT cannot be used in a function that returns a value,
  // so this return keeps the dereference below from touching an absent result.
  if (!parsed) return std::unexpected(parsed.error());
  auto buffered = read_settings_buffered(*parsed);
  EXPECT_EQ(from_text.has_value(), buffered.has_value()) << settings_json;
  if (from_text && buffered) {
    EXPECT_EQ(from_text->settings, *buffered) << settings_json;
    EXPECT_TRUE(from_text->profiles.empty());
  }
  // Only the message has to match. The position differs by design: the text reader knows line and
  // column, while a parsed value no longer carries them.
  if (!from_text && !buffered) {
    EXPECT_EQ(from_text.error().message, buffered.error().message) << settings_json;
    EXPECT_TRUE(from_text.error().has_position()) << settings_json;
    EXPECT_FALSE(buffered.error().has_position()) << settings_json;
  }
  // Either result would do, since a difference between the two has already been recorded as a
  // failure.
  return buffered;
}

// One row of the table. An error of "*" means that the read must fail but the wording is left
// open.
struct EdgeCase {
  const char* settings_json;
  // Empty: the read succeeds and `check` holds; otherwise the error text.
  const char* error;
  // Left empty in rows that expect an error, where it is not called; calling an empty
  // std::function throws.
  std::function<bool(const Settings&)> check;
};

TEST(SettingsJson, EdgeCasesReadAlikeFromTextAndParsedValue) {
  // The reference for "nothing changed". The lambdas capture it by reference, so it must be
  // declared before the table and outlive it.
  const Settings d;
  // Limits are tested just past the edge: 65536 is one more than a u16 holds, and 4294967296 is
  // 2^32, one more than a u32 holds. An integer key refuses any number written as a fraction or
  // with an exponent, even a whole one: 1e2 is reported as 100.0. The other way round, a float key
  // takes 14 as 14.0. A number too large for a float is clamped: 1e39 lies beyond FLT_MAX, about
  // 3.4e38, and reads as FLT_MAX, so the field stays finite and can be written again.
  const EdgeCase cases[] = {
      {"{}", "", [&](const Settings& s) { return s == d; }},
      {R"({"game": {}})", "",
       [&](const Settings& s) { return s == d && s.game.players.at(0).name == "Joueur 1"; }},
      {R"({"sound": {}})", "", [&](const Settings& s) { return s.sound == SoundSettings{}; }},
      {R"({"sound": {"sfx": 0.5}})", "",
       [](const Settings& s) {
         // Only sfx was given; the other fields must keep the defaults of SoundSettings and not
         // become zero. The f suffix matters: 0.6 as a double differs from the stored float.
         return s.sound.sfx == 0.5f && s.sound.ambience == 0.6f && s.sound.voice == 0.9f &&
                s.sound.commentary && s.sound.reactions;
       }},
      {R"({"Metric": false})", "", [&](const Settings& s) { return s == d; }},
      {R"({"metric": false})", "",
       [&](const Settings& s) {
         // Pairs with the row before it, where "Metric" changes nothing: keys are matched with
         // their case, and one spelled differently is skipped as unknown.
         Settings want;
         want.metric = false;
         return s == want;
       }},
      {R"({"extra": [{"a": [1, {"b": null}]}, {}], "game": {"extra": {"x": [true]}}})", "",
       [&](const Settings& s) { return s == d; }},
      {R"({"tee_rank": 2, "tee_rank": 2})", "duplicate field `tee_rank`", {}},
      {R"({"game": {"max_over_par": null}})", "",
       [](const Settings& s) { return !s.game.max_over_par.has_value(); }},
      {R"({"game": {"max_over_par": 3}})", "",
       [](const Settings& s) { return s.game.max_over_par == 3u; }},
      {R"({"course": null, "elevation_override": null})", "",
       [&](const Settings& s) { return s == d; }},
      {R"({"course": 4, "elevation_override": 350})", "",
       [](const Settings& s) { return s.course == 4u && s.elevation_override == 350.0; }},
      // integer keys
      {R"({"port": 921})", "", [](const Settings& s) { return s.port == 921; }},
      {R"({"port": 921.0})", "invalid type: floating point `921.0`, expected u16", {}},
      {R"({"port": -1})", "invalid value: integer `-1`, expected u16", {}},
      {R"({"port": 65536})", "invalid value: integer `65536`, expected u16", {}},
      {R"({"port": "921"})", "invalid type: string \"921\", expected u16", {}},
      {R"({"tee_rank": 1.0})", "invalid type: floating point `1.0`, expected u64", {}},
      {R"({"tee_rank": 1e2})", "invalid type: floating point `100.0`, expected u64", {}},
      {R"({"game": {"max_over_par": 4294967296}})",
       "invalid value: integer `4294967296`, expected u32", {}},
      // number keys take integers
      {R"({"hour": 14, "stimp": 11})", "",
       [](const Settings& s) { return s.hour == 14.0f && s.stimp == 11.0; }},
      {R"({"stimp": null})", "invalid type: null, expected f64", {}},
      // an animation speed that would freeze the ball reads as the default
      {R"({"anim_speed": 0})", "", [&](const Settings& s) { return s.anim_speed == d.anim_speed; }},
      {R"({"anim_speed": -2.5})", "", [&](const Settings& s) { return s.anim_speed == d.anim_speed; }},
      {R"({"anim_speed": 0.25})", "", [](const Settings& s) { return s.anim_speed == 0.25f; }},
      {R"({"shadows": 1})", "invalid type: integer `1`, expected a boolean", {}},
      {R"({"relay": null})", "invalid type: null, expected a string", {}},
      // players, bags
      {R"({"game": {"players": [{"name": "A", "handicap": 5, "team": 1, "left_handed": true}]}})", "",
       [](const Settings& s) {
         // The keys tee and bag are absent here and read as no tee and an empty bag, while the
         // next row shows that a missing team is an error. A null is no substitute for a list, so
         // "bag": null fails.
         const auto& p = s.game.players.at(0);
         return s.game.players.size() == 1 && p.name == "A" && p.handicap == 5.0 && p.team == 1 &&
                !p.tee && p.left_handed && p.bag.empty();
       }},
      {R"({"game": {"players": [{"name": "A", "handicap": 5, "left_handed": true}]}})",
       "missing field `team`", {}},
      {R"({"game": {"players": [{"name": "A", "handicap": 5, "team": 0, "tee": null, "left_handed": false, "bag": null}]}})",
       "invalid type: null, expected a sequence", {}},
      {R"({"game": {"players": [{"name": "A", "handicap": 0, "team": 0, "left_handed": false, "bag": [{"club": "XYZ", "carry": 12}]}]}})",
       "",
       [](const Settings& s) {
         // The club text is taken as it stands: an unknown name such as XYZ is not refused at this
         // level.
         return s.game.players.at(0).bag == std::vector<BagClub>{{"XYZ", 12.0}};
       }},
      {R"({"game": {"players": [{"name": "A", "handicap": 0, "team": 0, "left_handed": false, "bag": [{"club": "DR"}]}]}})",
       "missing field `carry`", {}},
      {R"({"game": {"players": [["B", 2.5, 3, 1, false]]}})", "",
       [](const Settings& s) {
         // Array form, matched by position: name, handicap, team, tee, left_handed. The sixth
         // value, the bag, may be left off and reads as empty. Three values are too few, and a
         // seventh is reported as trailing characters.
         const auto& p = s.game.players.at(0);
         return p.name == "B" && p.handicap == 2.5 && p.team == 3 && p.tee == 1u && p.bag.empty();
       }},
      {R"({"game": {"players": [["B", 2.5, 3]]}})",
       "invalid length 3, expected struct PlayerSetup with 6 elements", {}},
      {R"({"game": {"players": [["B", 2.5, 3, 1, false, [], 7]]}})", "trailing characters", {}},
      {R"({"game": {"players": []}})", "", [](const Settings& s) { return s.game.players.empty(); }},
      {R"({"game": null})", "invalid type: null, expected struct GameSetup", {}},
      // enumerations
      {R"({"graphics": "Ultra"})", "",
       [](const Settings& s) { return s.graphics == GraphicsQuality::Ultra; }},
      {R"({"graphics": {"Ultra": null}})", "",
       [](const Settings& s) { return s.graphics == GraphicsQuality::Ultra; }},
      {R"({"graphics": "ultra"})",
       "unknown variant `ultra`, expected one of `Low`, `Medium`, `High`, `Ultra`", {}},
      {R"({"graphics": "ULTRA"})",
       "unknown variant `ULTRA`, expected one of `Low`, `Medium`, `High`, `Ultra`", {}},
      {R"({"graphics": " Ultra"})",
       "unknown variant ` Ultra`, expected one of `Low`, `Medium`, `High`, `Ultra`", {}},
      {R"({"graphics": 3})", "expected value", {}},
      {R"({"pin_day": "Thursday"})",
       "unknown variant `Thursday`, expected one of `thursday`, `friday`, `saturday`, `sunday`", {}},
      {R"({"pin_day": "sunday"})", "", [](const Settings& s) { return s.pin_day == PinDay::Sunday; }},
      {R"({"holes": {"Range": [10, 18]}})", "",
       [](const Settings& s) { return s.holes == HoleSelection::range(10, 18); }},
      {R"({"holes": "Back"})", "",
       [](const Settings& s) { return s.holes.kind == HoleSelectionKind::Back; }},
      {R"({"holes": "Range"})", "invalid type: unit variant, expected tuple variant", {}},
      {R"({"holes": {"Range": [10]}})",
       "invalid length 1, expected tuple variant HoleSelection::Range with 2 elements", {}},
      {R"({"holes": {"Range": [1, 2, 3]}})", "trailing characters", {}},
      {R"({"holes": {"Range": [-1, 9]}})", "invalid value: integer `-1`, expected u32", {}},
      {R"({"game": {"auto_putt": {"Fixed": {"one_m": 1.0, "two_m": 3.0}}}})", "",
       [](const Settings& s) { return s.game.auto_putt == AutoPutt::fixed(1.0, 3.0); }},
      {R"({"game": {"auto_putt": {"Fixed": {"two_m": 3.0, "one_m": 1.0}}}})", "",
       [](const Settings& s) { return s.game.auto_putt == AutoPutt::fixed(1.0, 3.0); }},
      {R"({"game": {"auto_putt": {"Fixed": [1.5, 4]}}})", "",
       [](const Settings& s) { return s.game.auto_putt == AutoPutt::fixed(1.5, 4.0); }},
      {R"({"game": {"auto_putt": {"Fixed": {"one_m": 1.0}}}})", "missing field `two_m`", {}},
      {R"({"game": {"auto_putt": {"Fixed": [1.0]}}})",
       "invalid length 1, expected struct variant AutoPutt::Fixed with 2 elements", {}},
      {R"({"game": {"auto_putt": "Fixed"}})", "invalid type: unit variant, expected struct variant", {}},
      {R"({"game": {"auto_putt": "Random"}})", "",
       [](const Settings& s) { return s.game.auto_putt.kind == AutoPuttKind::Random; }},
      {R"({"game": {"auto_putt": {"Off": null, "Random": null}}})", "*", {}},
      {R"({"tracer": "None", "wind_preset": "None"})", "",
       [](const Settings& s) {
         // Both enumerations have a None, at different numbers. The writer uses the number as an
         // index into the list of texts, so moving an enumerator without its text would store the
         // wrong word.
         return s.tracer == TracerColor::None && static_cast<int>(s.tracer) == 5 &&
                s.wind_preset == WindPreset::None && static_cast<int>(s.wind_preset) == 0;
       }},
      {R"({"travel": 1})", "expected value", {}},
      {R"({"travel": "Walk"})", "",
       [](const Settings& s) { return static_cast<int>(s.travel) == 1; }},
      {R"({"game": {"format": "Shamble", "rotation": "PuttOut"}})", "",
       [](const Settings& s) {
         return s.game.format == Format::Shamble && s.game.rotation == Rotation::PuttOut;
       }},
      {R"({"tiles": ["Lie", "BallSpeed", "Lie"]})", "",
       [](const Settings& s) {
         // The list is kept as given, with its order and the repeated Lie; it is not treated as a
         // set.
         return s.tiles == std::vector<HudTile>{HudTile::Lie, HudTile::BallSpeed, HudTile::Lie} &&
                static_cast<int>(s.tiles[0]) == 23;
       }},
      {R"({"tiles": []})", "", [](const Settings& s) { return s.tiles.empty(); }},
      {R"({"tiles": ["BallSpeed", "Speed"]})", "*", {}},
      // whole-record shapes
      {"[]", "", [&](const Settings& s) { return s == d; }},
      {R"([{"format": "Skins"}, 7])", "",
       [&](const Settings& s) {
         // In the array form of Settings the first place is game and the second tee_rank. The
         // fields after the last value given take their defaults, which is also why an empty array
         // equals a default record.
         Settings want;
         want.game.format = Format::Skins;
         want.tee_rank = 7;
         return s == want;
       }},
      {"null", "invalid type: null, expected struct Settings", {}},
      {"true", "invalid type: boolean `true`, expected struct Settings", {}},
      // a magnitude beyond the 32-bit range stays finite
      {R"({"hour": 1e39, "volume": -1e300})", "",
       [](const Settings& s) { return s.hour == FLT_MAX && s.volume == -FLT_MAX; }},
  };
  for (const auto& c : cases) {
    // All rows share the same check lines, so the document is added to each failure message to
    // tell which row failed.
    SCOPED_TRACE(c.settings_json);
    auto got = read_both_ways(c.settings_json);
    if (std::string(c.error).empty()) {
      // Has to stop here on failure, because the next line dereferences the result. This ends the
      // whole test, so later rows are not run.
      ASSERT_TRUE(got.has_value()) << got.error().text();
      EXPECT_TRUE(c.check(*got));
    } else {
      ASSERT_FALSE(got.has_value());
      if (std::string(c.error) != "*") {
        EXPECT_EQ(got.error().message, c.error);
      }
    }
  }
}

// Takes the values of the golden object in file order and sends them without their keys. This
// works only while the file lists the keys in declared order, as the array form goes by position
// alone.
TEST(SettingsJson, ArrayFormOfAllFieldsReadsLikeTheObject) {
  auto golden = json::parse(golden_default());
  ASSERT_TRUE(golden.has_value());
  const json::Value& settings = *golden->find("settings");
  json::Array values;
  for (const auto& m : settings.as_object()) values.push_back(m.value);
  // Must be raised when a field is added to Settings. A field added before metric also shifts the
  // index 23 used below.
  ASSERT_EQ(values.size(), 44u);
  // A copy, because the unmodified list is needed again for the case with one value too many.
  auto modified = values;
  modified[23] = false;  // metric
  auto as_array = read_both_ways(json::write_compact(modified));
  ASSERT_TRUE(as_array.has_value());
  Settings want;
  want.metric = false;
  EXPECT_EQ(*as_array, want);

  // The 45th value has no field to go to. It must be refused rather than ignored, unlike an
  // unknown key in an object.
  values.emplace_back(true);
  auto too_long = read_both_ways(json::write_compact(values));
  ASSERT_FALSE(too_long.has_value());
  EXPECT_EQ(too_long.error().message, "trailing characters");
}

TEST(SettingsJson, ConfigTextErrorsCarryPositions) {
  auto r = read_config_text("{\n  \"settings\": {\"port\": -1}\n}");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "invalid value: integer `-1`, expected u16");
  EXPECT_EQ(r.error().line, 2u);

  // anything but blanks after the value, a byte-order mark before it
  EXPECT_FALSE(read_config_text("{} x").has_value());
  EXPECT_TRUE(read_config_text("{} \t\r\n").has_value());
  EXPECT_FALSE(read_config_text("\xEF\xBB\xBF{}").has_value());
  // An empty text holds no value at all and is an error, whereas "{}" is a value with every key
  // absent and gives the defaults.
  EXPECT_FALSE(read_config_text("").has_value());

  auto empty = read_config_text("{}");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, Config{});

  // Both lists are empty and would give the same result, yet the repeated key alone is enough to
  // refuse the document.
  auto dup = read_config_text(R"({"profiles": [], "profiles": []})");
  ASSERT_FALSE(dup.has_value());
  EXPECT_EQ(dup.error().message, "duplicate field `profiles`");

  auto profile = read_config_text(R"({"profiles": [{"name": "A", "handicap": 1}]})");
  ASSERT_FALSE(profile.has_value());
  EXPECT_EQ(profile.error().message, "missing field `left_handed`");
}

// A change to a default, a key name, the field order or the layout shows up here, and the golden
// file then has to change with it. Reading the golden text back guards against writing something
// the reader refuses.
TEST(SettingsJson, DefaultConfigMatchesGoldenAndWritesBack) {
  const std::string golden = golden_default();
  EXPECT_EQ(write_config_text(Config{}), golden);
  auto back = read_config_text(golden);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, Config{});
}

// Fills the record with awkward values, reads the written text back and writes it again. The
// record must be equal and the second text identical; the fragments at the end then fix the exact
// spelling, which a round trip alone would not show.
TEST(SettingsJson, WrittenValuesReadBackUnchanged) {
  Config c;
  c.settings.game.format = Format::MatchPlay;
  c.settings.game.auto_putt = AutoPutt::fixed(1.0, 3.0);
  c.settings.game.max_over_par.reset();
  c.settings.game.players = {
      PlayerSetup{"Élodie \"la Fusée\"\t", 12.4, 2, 3, true, {{"DR", 230.5}, {"PT", 0.0}}},
      default_player(),
  };
  // The range runs backwards on purpose: the JSON layer keeps the two numbers as they are and
  // neither sorts nor checks them.
  c.settings.holes = HoleSelection::range(18, 10);
  c.settings.course = 7;
  c.settings.elevation_override = -12.5;
  c.settings.hour = 14.0f;
  // 0.1 has no exact float form. Widened to double it would print as 0.10000000149011612, so the
  // writer must use the short text that belongs to the float, as checked below.
  c.settings.clouds = 0.1f;
  c.settings.tiles = {HudTile::PuttSpeed, HudTile::Lie, HudTile::PuttSpeed};
  c.settings.port = 65535;
  c.profiles = {Profile{"Zoé", -1.5, true, {}}, Profile{"Max", 30.0, false, {{"W3", 190.25}}}};
  const std::string text = write_config_text(c);
  auto back = read_config_text(text);
  ASSERT_TRUE(back.has_value()) << back.error().text();
  EXPECT_EQ(*back, c);
  EXPECT_EQ(write_config_text(*back), text);
  EXPECT_NE(text.find(R"("name": "Élodie \"la Fusée\"\t")"), std::string::npos);
  EXPECT_NE(text.find("\"clouds\": 0.1,"), std::string::npos);
  // An empty optional is written as null and not left out, because an absent key would be read as
  // the default of the record.
  EXPECT_NE(text.find("\"max_over_par\": null,"), std::string::npos);
  // Each level adds two blanks, and even a pair of numbers is spread over several lines, unlike in
  // the compact layout.
  EXPECT_NE(text.find("\"holes\": {\n      \"Range\": [\n        18,\n        10\n      ]\n    },"),
            std::string::npos);
  EXPECT_NE(text.find("\"auto_putt\": {\n        \"Fixed\": {\n          \"one_m\": 1.0,\n"
                      "          \"two_m\": 3.0\n        }\n      },"),
            std::string::npos);
}

// Online messages use the same to_json records as the file and differ only in the final write
// step, which adds no blanks or line breaks. The result is read back through the parsed-value
// readers.
TEST(SettingsJson, CompactLayoutForOnlineMessages) {
  EXPECT_EQ(json::write_compact(to_json(BagClub{"DR", 230.5})), R"({"club":"DR","carry":230.5})");
  EXPECT_EQ(json::write_compact(to_json(HoleSelection::range(1, 9))), R"({"Range":[1,9]})");
  EXPECT_EQ(json::write_compact(to_json(AutoPutt::fixed(1.0, 2.5))),
            R"({"Fixed":{"one_m":1.0,"two_m":2.5}})");
  EXPECT_EQ(json::write_compact(to_json(std::vector<PlayerSetup>{default_player()})),
            R"([{"name":"Joueur 1","handicap":0.0,"team":0,"tee":null,"left_handed":false,"bag":[]}])");

  Settings s;
  s.hour = 14.0f;
  s.clouds = 0.3f;
  const std::string compact = json::write_compact(to_json(s));
  // "Joueur" has six letters, so the blank inside the default player's name lies six places after
  // its start. A blank after an earlier comma or colon would be found first and give a smaller
  // position.
  EXPECT_EQ(compact.find_first_of(" \n"), compact.find("Joueur 1") + 6);  // only the name's blank
  EXPECT_NE(compact.find(R"("hour":14.0,"clouds":0.3,)"), std::string::npos);
  auto parsed = json::parse(compact);
  ASSERT_TRUE(parsed.has_value());
  auto back = read_settings_buffered(*parsed);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, s);

  // The player list also travels by itself, as a bare array without the settings around it.
  auto players = read_players(*json::parse(json::write_compact(to_json(s.game.players))));
  ASSERT_TRUE(players.has_value());
  EXPECT_EQ(*players, s.game.players);
}

// JSON has no text for infinity or NaN, and a single unreadable value would make the next load
// drop the whole configuration. The writer therefore puts the default of the field in place of
// each such number, and the rest of the record is kept.
TEST(SettingsJson, NonFiniteNumbersAreNeverWritten) {
  Config c;
  c.settings.hour = std::numeric_limits<float>::infinity();
  c.settings.volume = std::nanf("");
  c.settings.stimp = -std::numeric_limits<double>::infinity();
  c.settings.elevation_override = std::nan("");
  c.settings.sound.voice = -std::numeric_limits<float>::infinity();
  c.settings.game.gimme_m = std::nan("");
  c.settings.game.auto_putt = AutoPutt::fixed(std::nan(""), 2.0);
  c.profiles = {Profile{"A", std::nan(""), false, {{"DR", std::numeric_limits<double>::infinity()}}}};
  const std::string text = write_config_text(c);
  // The default of this optional is empty, so its NaN turns into null and reads back as no value.
  EXPECT_NE(text.find("\"elevation_override\": null,"), std::string::npos);
  auto back = read_config_text(text);
  ASSERT_TRUE(back.has_value()) << back.error().text();
  const Settings d;
  EXPECT_EQ(back->settings.hour, d.hour);
  EXPECT_EQ(back->settings.volume, d.volume);
  EXPECT_EQ(back->settings.stimp, d.stimp);
  EXPECT_FALSE(back->settings.elevation_override.has_value());
  EXPECT_EQ(back->settings.sound.voice, d.sound.voice);
  EXPECT_EQ(back->settings.game.gimme_m, d.game.gimme_m);
  // Replacement goes number by number: the NaN becomes 0.0 while its neighbour 2.0 stays. Handicap
  // and carry below fall back to 0.0 in the same way.
  EXPECT_EQ(back->settings.game.auto_putt, AutoPutt::fixed(0.0, 2.0));
  EXPECT_EQ(back->profiles.at(0).handicap, 0.0);
  EXPECT_EQ(back->profiles.at(0).bag.at(0).carry, 0.0);
}

// Puts a blank after every name, the last one included, which is why the expected strings end with
// a blank. One comparison then covers spelling, order and number of names.
std::string joined(std::span<const std::string_view> names) {
  std::string out;
  for (auto n : names) out += std::string(n) + " ";
  return out;
}

// The order counts as much as the spelling, since an enumerator's number selects its text when it
// is written. The days of PinDay are in lower case, unlike the other lists here.
TEST(SettingsEnums, TextsBorrowedFromOtherModulesAreTheStoredOnes) {
  EXPECT_EQ(joined(enum_texts<Format>()),
            "StrokePlay MatchPlay Stableford Skins Scramble BestBall AlternateShot Shamble ");
  EXPECT_EQ(joined(enum_texts<Rotation>()), "Classic PlayOutHole PuttOut ");
  EXPECT_EQ(joined(enum_texts<Lie>()), "Tee Fairway Rough Fringe Green Bunker Woods Cartpath Other ");
  EXPECT_EQ(joined(enum_texts<PinDay>()), "thursday friday saturday sunday ");
}

// The template argument decides which list is searched, so "Green" can be a Lie or a TracerColor.
// Case must match, and the error names the rejected text and lists the accepted ones in the same
// wording as the JSON readers.
TEST(SettingsEnums, NameLookupIsExact) {
  EXPECT_EQ(from_name<TravelMode>("Walk"), TravelMode::Walk);
  EXPECT_EQ(from_name<Lie>("Green"), Lie::Green);
  EXPECT_EQ(from_name<TracerColor>("Green"), TracerColor::Green);
  EXPECT_EQ(from_name<HudTile>("PuttSpeed"), HudTile::PuttSpeed);
  // Goes up with each new tile; a tile added before Lie also moves the number 23 expected in the
  // table of edge cases.
  EXPECT_EQ(enum_count<HudTile>(), 28u);
  EXPECT_EQ(enum_text(HudTile::ImpactV), "ImpactV");
  auto bad = from_name<Rotation>("classic");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), "unknown variant `classic`, expected one of `Classic`, `PlayOutHole`, `PuttOut`");
}

}  // namespace
}  // namespace quorvane
