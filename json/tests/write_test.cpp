/*
 * Pins the exact bytes the JSON writers produce: number notation at its limits, string escapes,
 * and the pretty and compact layouts with both key orders. Most expectations are full literal
 * strings, so a change of spacing or notation fails here even if the text still parses. sample
 * builds the tree that the layout tests share, afresh on each call.
 */
#include "json/write.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json/build.hpp"
#include "json/parse.hpp"

namespace {

TEST(Write, DoubleForms) {
    // The values near the limits matter most: 1e15 and 1e-5 are the last powers of ten in plain
    // notation, while 1e16 and 1.5e-6 fall past them. The infinities and NaN have no JSON number,
    // hence null.
    const std::pair<double, const char*> cases[] = {
        {10.0, "10.0"},
        {0.065, "0.065"},
        {1e-7, "1e-7"},
        {2.5e16, "2.5e16"},
        {1e16, "1e16"},
        {1e15, "1000000000000000.0"},
        {1e-5, "0.00001"},
        {1.5e-6, "1.5e-6"},
        {0.1, "0.1"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {-270.0, "-270.0"},
        {123.456, "123.456"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
        {std::nan(""), "null"},
    };
    for (const auto& [d, text] : cases) EXPECT_EQ(json::format_double(d), text) << d;
}

TEST(Write, FloatFormsAreShortestFor32Bits) {
    // Floats change notation at other limits than doubles: 1e-6f and 1e12f are still plain, 1e-7f
    // and 1e13f take an exponent.
    const std::pair<float, const char*> cases[] = {
        {0.3f, "0.3"}, {3000.0f, "3000.0"}, {14.0f, "14.0"}, {0.9f, "0.9"},
        {1e-6f, "0.000001"}, {1e-7f, "1e-7"}, {1e12f, "1000000000000.0"}, {1e13f, "1e13"},
        {std::numeric_limits<float>::infinity(), "null"},
    };
    for (const auto& [f, text] : cases) EXPECT_EQ(json::format_float(f), text) << f;
    // The Value remembers a 32-bit float.
    EXPECT_EQ(json::write_compact(json::Value(0.3f)), "0.3");
    // Widening first picks the double constructor, which leaves single false, so the shortest
    // digits of the widened value appear.
    EXPECT_EQ(json::write_compact(json::Value(static_cast<double>(0.3f))), "0.30000001192092896");
}

TEST(Write, StringEscapes) {
    std::string s = "q\"b\\s/\b\f\n\r\t\x01\x1f\x7f é€";
    // 0x7f and the UTF-8 bytes pass unchanged because control escapes stop below 0x20, and the
    // slash needs no escape.
    EXPECT_EQ(json::write_compact(json::Value(s)), "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f é€\"");
    auto back = json::parse(json::write_compact(json::Value(s)));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->as_string(), s);
}

json::Value sample() {
    // Keys are added out of alphabetical order at both levels, so declared and sorted output
    // differ inside inner as well.
    return json::ObjectWriter{}
        .field("name", "Golf")
        .field("holes", std::vector<std::uint32_t>{4, 3})
        .add("empty_list", json::Array{})
        .add("empty_object", json::Object{})
        .add("inner", json::ObjectWriter{}.field("b", true).field("a", nullptr).finish())
        .field("stimp", 10.0)
        .finish();
}

TEST(Write, PrettyLayoutInDeclaredOrder) {
    EXPECT_EQ(json::write_pretty(sample()),
              "{\n"
              "  \"name\": \"Golf\",\n"
              "  \"holes\": [\n"
              "    4,\n"
              "    3\n"
              "  ],\n"
              "  \"empty_list\": [],\n"
              "  \"empty_object\": {},\n"
              "  \"inner\": {\n"
              "    \"b\": true,\n"
              "    \"a\": null\n"
              "  },\n"
              "  \"stimp\": 10.0\n"
              "}");
}

TEST(Write, PrettyLayoutWithKeysSorted) {
    EXPECT_EQ(json::write_pretty(sample(), json::KeyOrder::sorted),
              "{\n"
              "  \"empty_list\": [],\n"
              "  \"empty_object\": {},\n"
              "  \"holes\": [\n"
              "    4,\n"
              "    3\n"
              "  ],\n"
              "  \"inner\": {\n"
              "    \"a\": null,\n"
              "    \"b\": true\n"
              "  },\n"
              "  \"name\": \"Golf\",\n"
              "  \"stimp\": 10.0\n"
              "}");
    // Byte order: upper case before lower case, and UTF-8 after ASCII.
    json::Value v = json::ObjectWriter{}.field("é", 1).field("b", 2).field("B", 3).field("a_b", 4).field("ab", 5).finish();
    // '_' (0x5f) lies between 'B' (0x42) and 'a' (0x61), so a_b comes before ab; é starts with
    // byte 0xC3 and goes last.
    EXPECT_EQ(json::write_compact(v, json::KeyOrder::sorted), "{\"B\":3,\"a_b\":4,\"ab\":5,\"b\":2,\"é\":1}");
}

TEST(Write, CompactLayout) {
    EXPECT_EQ(json::write_compact(sample()),
              R"({"name":"Golf","holes":[4,3],"empty_list":[],"empty_object":{},"inner":{"b":true,"a":null},"stimp":10.0})");
    EXPECT_EQ(json::write_compact(json::ObjectWriter{}.field("club", "DR").field("carry", 230.5).finish()),
              R"({"club":"DR","carry":230.5})");
    EXPECT_EQ(json::write_pretty(json::Value(json::Array{})), "[]");
    EXPECT_EQ(json::write_pretty(json::Value(3u)), "3");
}

TEST(Write, OptionalKeysLeftOutWhenAsked) {
    std::optional<double> none;
    std::vector<int> empty;
    // field_if drops an absent optional and field_unless_empty an empty list, while plain field
    // keeps the key and writes null.
    json::Value v = json::ObjectWriter{}.field_if("a", none).field_unless_empty("b", empty).field("c", none).finish();
    EXPECT_EQ(json::write_compact(v), R"({"c":null})");
}

TEST(Write, PointsAndTokenWriters) {
    EXPECT_EQ(json::write_compact(json::point3({1.0, -2.5, std::nan("")})), "[1.0,-2.5,null]");
    // The token writers append their own token and no punctuation, so the braces, colon and commas
    // are added by hand.
    std::string out = "{";
    json::append_string(out, "k");
    out += ':';
    json::append_integer(out, INT64_MIN);
    out += ',';
    json::append_unsigned(out, UINT64_MAX);
    out += ',';
    json::append_float(out, 0.1f);
    out += '}';
    EXPECT_EQ(out, "{\"k\":-9223372036854775808,18446744073709551615,0.1}");
}

}  // namespace
