/*
 * Checks the names, numeric values and JSON forms of the game's vocabulary: formats, rotations,
 * lies, shot ends and hole setups. Values are written with to_json and compared with exact text,
 * then parsed back through the read helper and compared with the original. Key order and number
 * formatting are therefore part of what is tested. Input with unknown names or missing parts must
 * give an error, not a default.
 */
#include "ballflight/vocabulary.hpp"

#include <gtest/gtest.h>

#include "ballflight/vocabulary_json.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace {

using namespace ballflight;

// The wanted type is passed as an empty tag argument, because overloads of from_json cannot be
// told apart by return type alone.
template <class T>
json::Result<T> read(std::string_view text) {
    return json::read_text(text, [](const json::Value& v) { return from_json(v, std::type_identity<T>{}); });
}

TEST(Vocabulary, NamesAndValues) {
    // Pins the number behind the name; inserting a format before this one would shift it.
    EXPECT_EQ(static_cast<int>(Format::Shamble), 7);
    EXPECT_EQ(format_name(Format::AlternateShot), "AlternateShot");
    EXPECT_EQ(format_title(Format::AlternateShot), "Alternate shot (foursome)");
    EXPECT_EQ(format_title(Format::BestBall), "Best ball");
    EXPECT_TRUE(is_team_format(Format::Scramble));
    EXPECT_FALSE(is_team_format(Format::Skins));
    EXPECT_EQ(rotation_from_name("PuttOut"), Rotation::PuttOut);
    EXPECT_EQ(lie_from_name("Cartpath"), Lie::Cartpath);
    // Lookup is case-sensitive, and an unknown name gives an empty optional.
    EXPECT_FALSE(lie_from_name("cartpath").has_value());
    EXPECT_EQ(static_cast<int>(Lie::Other), 8);
    // Casting the index assumes the formats are numbered from 0 without gaps, in step with the
    // name table.
    for (std::size_t i = 0; i < FORMAT_NAMES.size(); ++i) {
        const auto f = static_cast<Format>(i);
        EXPECT_EQ(json::write_compact(to_json(f)), "\"" + std::string(format_name(f)) + "\"");
        EXPECT_EQ(read<Format>(json::write_compact(to_json(f))).value(), f);
    }
    EXPECT_EQ(read<Rotation>("\"PlayOutHole\"").value(), Rotation::PlayOutHole);
    EXPECT_FALSE(read<Lie>("\"Sand\"").has_value());
}

TEST(Vocabulary, ShotEndJson) {
    struct Case {
        ShotEnd end;
        std::string text;
    };
    // Ends without data are written as bare strings, the others as an object with one key named
    // after the end. Whole coordinates keep a decimal, as in -2.0.
    const Case cases[] = {
        {HoledEnd{}, R"("Holed")"},
        {OutOfBoundsEnd{}, R"("OutOfBounds")"},
        {RestEnd{{1.5, -2.0, 3.0}, Lie::Green}, R"({"Rest":{"pos":[1.5,-2.0,3.0],"lie":"Green"}})"},
        {WaterEnd{{0.0, 10.0, 1.25}, Lie::Rough}, R"({"Water":{"drop":[0.0,10.0,1.25],"lie":"Rough"}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json::write_compact(to_json(c.end)), c.text);
        const auto back = read<ShotEnd>(c.text);
        // Stops before the dereference below; the error text is read only when the check fails.
        ASSERT_TRUE(back.has_value()) << c.text << " " << back.error().message;
        EXPECT_EQ(*back, c.end);
    }
    // The object form with null is accepted on reading too, though writing gives the bare string.
    // An end that carries data must have all of it: neither a bare "Rest" nor one without a lie is
    // readable.
    EXPECT_TRUE(read<ShotEnd>(R"({"Holed":null})").has_value());
    EXPECT_FALSE(read<ShotEnd>(R"("Rest")").has_value());
    EXPECT_FALSE(read<ShotEnd>(R"({"Rest":{"pos":[1,2,3]}})").has_value());
    EXPECT_FALSE(read<ShotEnd>(R"("Lost")").has_value());
}

TEST(Vocabulary, HoleSetupJson) {
    HoleSetup h;
    h.number = 3;
    h.par = 5;
    h.handicap = 1;
    h.tee = {1, 2, 3};
    h.tees = {{1, 2, 3}, {4, 5, 6}};
    h.pin = {400, 20, 8.5};
    h.green = {{0, 0}, {1, 0}, {1, 1}};
    h.lengths = {480.5, 455};
    h.length = 480.5;
    const std::string text = json::write_compact(to_json(h));
    // Whole lengths and coordinates gain ".0" while number, par and handicap stay integers.
    EXPECT_EQ(text,
              R"({"number":3,"par":5,"handicap":1,"tee":[1.0,2.0,3.0],"tees":[[1.0,2.0,3.0],[4.0,5.0,6.0]],)"
              R"("pin":[400.0,20.0,8.5],"green":[[0.0,0.0],[1.0,0.0],[1.0,1.0]],"lengths":[480.5,455.0],"length":480.5})");
    EXPECT_EQ(read<HoleSetup>(text).value(), h);

    // Absent handicap, lengths and length.
    const auto minimal =
        read<HoleSetup>(R"({"number":1,"par":3,"tee":[0,0,0],"tees":[],"pin":[100,0,0],"green":[]})");
    ASSERT_TRUE(minimal.has_value()) << minimal.error().message;
    EXPECT_FALSE(minimal->handicap.has_value());
    EXPECT_TRUE(minimal->lengths.empty());
    EXPECT_EQ(minimal->length, 0.0);
    HoleSetup no_index = h;
    no_index.handicap.reset();
    // A missing handicap is written as an explicit null, not left out, although reading accepts
    // its absence.
    EXPECT_NE(json::write_compact(to_json(no_index)).find(R"("handicap":null)"), std::string::npos);

    // A missing required key makes the record unreadable.
    const auto missing = read<HoleSetup>(R"({"number":1,"par":3,"tee":[0,0,0],"tees":[],"green":[]})");
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().message.find("missing field `pin`"), std::string::npos);
    // All required keys are present here, so the negative hole number alone makes it fail.
    EXPECT_FALSE(read<HoleSetup>(R"({"number":-1,"par":3,"tee":[0,0,0],"tees":[],"pin":[0,0,0],"green":[]})"));
}

}  // namespace
