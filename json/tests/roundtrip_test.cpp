/*
 * Checks the JSON parser and writers against each other, with nlohmann as an independent second
 * reader. Text goes through json::parse, the tree is written out, and the result is compared with
 * the starting text or value, or with nlohmann's reading of the same text. splitmix feeds the
 * random number test from one running seed, and expect_same walks two trees side by side.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "json/parse.hpp"
#include "json/write.hpp"

namespace {

TEST(RoundTrip, NumbersKeepTheirKindAndValue) {
    // The written text must equal the text read, so these spellings are already the shortest. The
    // two longest integers are the largest unsigned and the smallest signed 64-bit values.
    const std::pair<const char*, json::Kind> cases[] = {
        {"10", json::Kind::unsigned_integer},
        {"10.0", json::Kind::floating},
        {"18446744073709551615", json::Kind::unsigned_integer},
        {"-9223372036854775808", json::Kind::signed_integer},
        {"-0.0", json::Kind::floating},
        {"1e-7", json::Kind::floating},
        {"0.065", json::Kind::floating},
        {"2.5e16", json::Kind::floating},
        {"-1.5", json::Kind::floating},
        {"0", json::Kind::unsigned_integer},
        {"-42", json::Kind::signed_integer},
    };
    for (const auto& [text, kind] : cases) {
        SCOPED_TRACE(text);
        auto v = json::parse(text);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->kind(), kind);
        std::string written = json::write_compact(*v);
        EXPECT_EQ(written, text);
        auto again = json::parse(written);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(*again, *v);
    }
    // Spellings that are not the shortest come back in the shortest form.
    EXPECT_EQ(json::write_compact(*json::parse("[1E2, 0.10, -0, 1e-07, 100e-2]")), "[100.0,0.1,-0.0,1e-7,1.0]");
}

// Adds an odd constant to the caller's state, then mixes a copy with shifts and multiplications
// modulo 2^64. Successive calls give new bits, and a fixed seed repeats the same sequence on each
// run.
std::uint64_t splitmix(std::uint64_t& s) {
    std::uint64_t z = (s += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

TEST(RoundTrip, EveryFiniteDoubleAndFloatReadsBackExactly) {
    std::uint64_t seed = 20240611;
    for (int i = 0; i < 20000; ++i) {
        // Random bits, rather than a scaled random number, can reach any exponent, subnormals
        // included. An infinity or NaN skips the float half of the pass too, since it would be
        // written as null.
        double d = std::bit_cast<double>(splitmix(seed));
        if (!std::isfinite(d)) continue;
        std::string text = json::format_double(d);
        auto v = json::parse(text);
        ASSERT_TRUE(v.has_value()) << text;
        // The bits are compared because == would accept 0.0 for -0.0.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(v->as_double()), std::bit_cast<std::uint64_t>(d)) << text;
        // nlohmann agrees on the value of our text.
        ASSERT_EQ(nlohmann::json::parse(text).get<double>(), d) << text;

        float f = std::bit_cast<float>(static_cast<std::uint32_t>(splitmix(seed)));
        if (!std::isfinite(f)) continue;
        std::string ftext = json::format_float(f);
        auto fv = json::parse(ftext);
        ASSERT_TRUE(fv.has_value()) << ftext;
        // The double parsed from a 32-bit shortest text need not equal f widened: 0.3f is written
        // 0.3, whose double is not 0.30000001192092896. Narrowing first gives back f.
        ASSERT_EQ(static_cast<float>(fv->as_double()), f) << ftext;
    }
}

const char* document = R"({
  "name": "Golf de l'\u00c9tang \"nord\"",
  "holes": [
    {"number": 1, "par": 4, "tees": [[0.5, -12.25], [1e3, 2e-3]], "water": null},
    {"number": 18, "par": 5, "tees": [], "flags": [true, false], "big": 18446744073709551615, "neg": -9223372036854775808}
  ],
  "nested": {"a": {"b": {"c": [[], {}, [{}], "\t\n\u0001 \ud83d\ude00"]}}},
  "empty": ""
})";

// Compares our tree with nlohmann's, member by member.
void expect_same(const json::Value& ours, const nlohmann::ordered_json& theirs) {
    switch (ours.kind()) {
        case json::Kind::null: EXPECT_TRUE(theirs.is_null()); break;
        case json::Kind::boolean: EXPECT_EQ(ours.as_bool(), theirs.get<bool>()); break;
        case json::Kind::signed_integer: EXPECT_EQ(ours.as_i64(), theirs.get<std::int64_t>()); break;
        case json::Kind::unsigned_integer: EXPECT_EQ(ours.as_u64(), theirs.get<std::uint64_t>()); break;
        case json::Kind::floating:
            EXPECT_TRUE(theirs.is_number_float());
            EXPECT_EQ(ours.as_double(), theirs.get<double>());
            break;
        case json::Kind::string: EXPECT_EQ(ours.as_string(), theirs.get<std::string>()); break;
        case json::Kind::array: {
            ASSERT_TRUE(theirs.is_array());
            // A failed ASSERT returns from this call alone, which keeps the loop from indexing
            // past our array; the outer calls go on comparing.
            ASSERT_EQ(ours.as_array().size(), theirs.size());
            for (std::size_t i = 0; i < theirs.size(); ++i) expect_same(ours.as_array()[i], theirs[i]);
            break;
        }
        case json::Kind::object: {
            ASSERT_TRUE(theirs.is_object());
            ASSERT_EQ(ours.as_object().size(), theirs.size());
            std::size_t i = 0;
            // Members are paired by position, so their order is checked too. This needs
            // ordered_json, as nlohmann's default object type sorts its keys.
            for (auto it = theirs.begin(); it != theirs.end(); ++it, ++i) {
                EXPECT_EQ(ours.as_object()[i].key, it.key());
                expect_same(ours.as_object()[i].value, it.value());
            }
            break;
        }
        case json::Kind::raw: FAIL() << "raw value"; break;
    }
}

TEST(RoundTrip, TreesMatchNlohmannAndSurviveBothWriters) {
    auto ours = json::parse(document);
    ASSERT_TRUE(ours.has_value()) << ours.error().text();
    auto theirs = nlohmann::ordered_json::parse(document);
    expect_same(*ours, theirs);

    for (const std::string& text : {json::write_compact(*ours), json::write_pretty(*ours)}) {
        auto back = json::parse(text);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, *ours);
        expect_same(*back, nlohmann::ordered_json::parse(text));
    }
    // Our pretty layout is nlohmann's two-space layout, less the escapes of control characters.
    auto simple = nlohmann::ordered_json::parse(R"({"a":[1,2,{"b":null,"c":"x"}],"d":{},"e":[],"f":true})");
    EXPECT_EQ(json::write_pretty(*json::parse(simple.dump())), simple.dump(2));
    EXPECT_EQ(json::write_compact(*json::parse(simple.dump())), simple.dump());
}

TEST(RoundTrip, InvalidDocumentsAreRefusedLikeNlohmannDoes) {
    // Among these are trailing commas, a leading zero, a stray UTF-8 byte, a lone surrogate, a
    // second top-level value and a raw line break in a string. nlohmann must refuse the same text,
    // which confirms the case itself.
    const char* bad[] = {"", "[1,]", "{\"a\":1,}", "01", "[1 2]", "\"\\x\"", "tru", "{\"a\" 1}", "1.", "-", "[\"\x80\"]",
                         "\"\\ud800\"", "{} {}", "[\"a\nb\"]", "nan", "+1", ".5", "[1e]"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(json::parse(text).has_value());
        EXPECT_FALSE(nlohmann::json::accept(text));
    }
}

}  // namespace
