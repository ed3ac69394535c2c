/*
 * Pins down what json::parse and json::validate do with literal texts: which ones are refused and
 * at what position, and what the accepted ones turn into. An error's message, line and column are
 * compared exactly, so a change of wording or counting shows up here. Later tests pass
 * ParseOptions to change how bad UTF-8, repeated keys and raw or left-out members are treated.
 * They check the outcome through the Value accessors or by writing the value back as text.
 */
#include "json/parse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "json/write.hpp"

namespace {

// Lines count from 1. The column says how far into the line the reader got, so 0 means that
// nothing on that line has been read yet.
struct SyntaxCase {
    std::string text;
    std::string message;
    std::size_t line;
    std::size_t column;
};

// Every syntax error text of the reader, with the line and column where it stops.
TEST(Parse, SyntaxErrorTextsWithPositions) {
    const SyntaxCase cases[] = {
        {"", "EOF while parsing a value", 1, 0},
        {"   \n  ", "EOF while parsing a value", 2, 2},
        {"\xEF\xBB\xBF{}", "expected value", 1, 1},
        {"[1, 2", "EOF while parsing a list", 1, 5},
        {"[", "EOF while parsing a list", 1, 1},
        {"[1,", "EOF while parsing a value", 1, 3},
        {"{\"a\": 1", "EOF while parsing an object", 1, 7},
        {"{", "EOF while parsing an object", 1, 1},
        {"{\"a\"", "EOF while parsing an object", 1, 4},
        {"\"abc", "EOF while parsing a string", 1, 4},
        {"{\"a\" 1}", "expected `:`", 1, 6},
        {"[1 2]", "expected `,` or `]`", 1, 4},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}`", 1, 8},
        {"tru", "EOF while parsing a value", 1, 3},
        {"trux", "expected ident", 1, 4},
        {"nul", "EOF while parsing a value", 1, 3},
        {"fals3", "expected ident", 1, 5},
        {"x", "expected value", 1, 1},
        {"[1,\n  x\n]", "expected value", 2, 3},
        {"\"\\q\"", "invalid escape", 1, 3},
        {"01", "invalid number", 1, 2},
        {"-", "invalid number", 1, 1},
        {"-a", "invalid number", 1, 2},
        {"1.x", "invalid number", 1, 3},
        {"1e+", "invalid number", 1, 3},
        {"1e400", "number out of range", 1, 5},
        {"[-1.5e99999]", "number out of range", 1, 11},
        {"\"\xff\"", "invalid unicode code point", 1, 2},
        {"\"a\xc3\"", "invalid unicode code point", 1, 3},
        {"\"\\udc00\"", "invalid unicode code point", 1, 7},
        {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string", 1, 3},
        {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string", 2, 0},
        {"{1:2}", "key must be a string", 1, 2},
        {"{\"a\":1,2:3}", "key must be a string", 1, 8},
        {"\"\\ud800x\"", "lone leading surrogate in hex escape", 1, 7},
        {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape", 1, 13},
        {"[1,]", "trailing comma", 1, 4},
        {"{\"a\":1,}", "trailing comma", 1, 8},
        {"{} x", "trailing characters", 1, 4},
        {"{}{}", "trailing characters", 1, 3},
        {"\"\\u12\"", "unexpected end of hex escape", 1, 6},
    };
    for (const SyntaxCase& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = json::parse(c.text);
        // Calling error() on a result that holds a value is undefined, so a text that is wrongly
        // accepted has to end the test here.
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message, c.message);
        EXPECT_EQ(r.error().line, c.line);
        EXPECT_EQ(r.error().column, c.column);
        EXPECT_EQ(r.error().text(), c.message + " at line " + std::to_string(c.line) + " column " +
                                        std::to_string(c.column));
    }
}

// nested(3) gives "[[[]]]", and a depth of 0 gives an empty text.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(Parse, NestingLimitCountsTheTopLevelAsFirst) {
    EXPECT_TRUE(json::parse(nested(127)).has_value());
    // The reader stops at the opening bracket that breaks the limit, the 128th, so the column is
    // the same for depth 128 and for 5000.
    for (std::size_t depth : {128u, 129u, 5000u}) {
        auto r = json::parse(nested(depth));
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().text(), "recursion limit exceeded at line 1 column 128");
    }
    std::string objects;
    for (int i = 0; i < 128; ++i) objects += "{\"a\":";
    // Objects count towards the same limit as arrays; here 128 of them surround a single 1.
    objects += "1" + std::string(128, '}');
    EXPECT_EQ(json::parse(objects).error().message, "recursion limit exceeded");
    // Nesting is counted per path, not in total.
    std::string wide = "[" + nested(126) + "," + nested(126) + "]";
    // The outer array and the 126 inside it reach depth 127 twice, although the text opens 253
    // arrays in total.
    EXPECT_TRUE(json::parse(wide).has_value());
}

TEST(Parse, NumbersKeepIntegersApartFromFractions) {
    // The long numbers sit on both sides of the integer ranges: 2^64-1 and -2^63 stay integers,
    // and one step further out turns them into floats. A fraction or an exponent makes a number
    // floating even when its value is whole, as with 10.0 and 1e2.
    auto v = json::parse("[0, 10, 10.0, -3, -0, 18446744073709551615, 18446744073709551616, "
                         "-9223372036854775808, -9223372036854775809, 1e2, 1E-2, 1e-400]");
    ASSERT_TRUE(v.has_value());
    const json::Array& a = v->as_array();
    EXPECT_EQ(a[0].kind(), json::Kind::unsigned_integer);
    EXPECT_EQ(a[1].as_u64(), 10u);
    EXPECT_EQ(a[2].kind(), json::Kind::floating);
    EXPECT_EQ(a[3].as_i64(), -3);
    EXPECT_EQ(a[4].kind(), json::Kind::floating);  // "-0" is the float -0.0
    // -0.0 compares equal to 0.0, so a lost sign would slip past a plain comparison.
    EXPECT_TRUE(std::signbit(a[4].as_double()));
    EXPECT_EQ(a[5].as_u64(), UINT64_MAX);
    EXPECT_EQ(a[6].kind(), json::Kind::floating);  // beyond u64
    EXPECT_EQ(a[7].as_i64(), INT64_MIN);
    EXPECT_EQ(a[8].kind(), json::Kind::floating);
    EXPECT_EQ(a[9].kind(), json::Kind::floating);
    EXPECT_EQ(a[9].as_double(), 100.0);
    EXPECT_EQ(a[10].as_double(), 0.01);
    EXPECT_EQ(a[11].as_double(), 0.0);  // underflow reads as zero
}

TEST(Parse, StringsDecodeEscapesAndKeepUtf8) {
    // The raw literal hands the backslashes over untouched, so the reader does the decoding and
    // not C++.
    auto v = json::parse(R"(["a\"b\\c\/d\b\f\n\r\t", "\u00e9\u20ac", "\ud83d\ude00", "été"])");
    ASSERT_TRUE(v.has_value());
    const json::Array& a = v->as_array();
    EXPECT_EQ(a[0].as_string(), "a\"b\\c/d\b\f\n\r\t");
    EXPECT_EQ(a[1].as_string(), "\xc3\xa9\xe2\x82\xac");
    // The two surrogates join into one code point: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, which
    // takes four bytes in UTF-8.
    EXPECT_EQ(a[2].as_string(), "\xf0\x9f\x98\x80");
    EXPECT_EQ(a[3].as_string(), "été");
}

TEST(Parse, LossyUtf8ReplacesBadBytes) {
    json::ParseOptions o;
    o.lossy_utf8 = true;
    // The literal is split after \xff because a hex escape takes in all hex digits that follow,
    // and b is one.
    auto v = json::parse("[\"a\xff" "b\xe2\x82\"]", o);
    ASSERT_TRUE(v.has_value());
    // The cut-off sequence E2 82 becomes a single replacement character, not one for each byte.
    EXPECT_EQ(v->as_array()[0].as_string(), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    EXPECT_FALSE(json::parse("[\"a\xff\"]").has_value());
}

TEST(Parse, RepeatedKeysAreKeptOrLastWins) {
    const char* text = R"({"b":1,"a":2,"b":3})";
    auto all = json::parse(text);
    ASSERT_TRUE(all.has_value());
    ASSERT_EQ(all->as_object().size(), 3u);
    // With repeats kept, find returns the first match, so b is 1 and not 3.
    EXPECT_EQ(all->find("b")->as_u64(), 1u);

    json::ParseOptions o;
    o.duplicates = json::DuplicateKeys::last_wins;
    o.sort_keys = true;
    auto map = json::parse(text, o);
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(json::write_compact(*map), R"({"a":2,"b":3})");
}

TEST(Parse, RawMemberKeepsItsExactText) {
    const char* text = "{ \"t\" : \"msg\", \"data\" :  {\"k\": [1, 2.50, \"\\u00e9\"] , \"x\":{}}  , \"to\":7}";
    json::ParseOptions o;
    o.raw_members = {"data"};
    auto v = json::parse(text, o);
    ASSERT_TRUE(v.has_value());
    const json::Value* data = v->find("data");
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->is_raw());
    // The raw text runs from the opening to the closing brace. Spaces around the value are
    // dropped, while the inner spaces, the 2.50 and the undecoded escape stay.
    EXPECT_EQ(data->as_raw().text, "{\"k\": [1, 2.50, \"\\u00e9\"] , \"x\":{}}");
    // Written back unchanged.
    EXPECT_EQ(json::write_compact(*v), "{\"t\":\"msg\",\"data\":{\"k\": [1, 2.50, \"\\u00e9\"] , \"x\":{}},\"to\":7}");
}

TEST(Parse, RawAndSkippedMembersHaveNoNestingLimitButAreChecked) {
    // Well past the 127 levels that a value being built may have.
    std::string deep = nested(200);
    json::ParseOptions o;
    o.raw_members = {"data"};
    auto v = json::parse("{\"t\":\"msg\",\"data\":" + deep + "}", o);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->find("data")->as_raw().text, deep);
    // Other members are still built with the limit...
    EXPECT_EQ(json::parse("{\"t\":\"create\",\"x\":" + deep + "}", o).error().message, "recursion limit exceeded");
    // ...unless they are left out.
    json::ParseOptions head;
    head.only_members = std::vector<std::string>{"t"};
    auto h = json::parse("{\"x\":" + deep + ",\"t\":\"create\"}", head);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(json::write_compact(*h), R"({"t":"create"})");
    // Skipped values must still be well-formed.
    auto bad = json::parse(R"({"x":[1,],"t":"a"})", head);
    ASSERT_FALSE(bad.has_value());
    // Column 9 is the bracket after the comma, inside the member that is being skipped.
    EXPECT_EQ(bad.error().text(), "trailing comma at line 1 column 9");
    EXPECT_EQ(json::parse(R"({"data":{"a" 1}})", o).error().message, "expected `:`");
}

TEST(Parse, ValidateChecksWithoutBuilding) {
    // validate returns the error, if there is one, so an empty result means that the text is
    // well-formed.
    EXPECT_FALSE(json::validate(" {\"a\": [1, {\"b\": null}]} ").has_value());
    EXPECT_FALSE(json::validate(nested(3000)).has_value());
    auto e = json::validate("[1, 2");
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->text(), "EOF while parsing a list at line 1 column 5");
}

TEST(Parse, ValuesRememberWhereTheyStand) {
    auto v = json::parse("{\"a\": [1, true]}");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->begin, 0u);
    // Positions are byte offsets from 0, and an end lies one past the last byte: the text has 16
    // bytes, so the outer value spans 0 to 16.
    EXPECT_EQ(v->end, 16u);
    const json::Member& m = v->as_object()[0];
    // One past the key's closing quote, which is also where the colon stands.
    EXPECT_EQ(m.key_end, 4u);
    EXPECT_EQ(m.value.begin, 6u);
    EXPECT_EQ(m.value.as_array()[1].begin, 10u);
    EXPECT_EQ(m.value.as_array()[1].end, 14u);
}

}  // namespace
