#include "openconnect/framer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/write.hpp"

namespace openconnect {
namespace {

using Texts = std::vector<std::string>;

// Each item as text: the compact JSON of a value, or "!" and an error text.
Texts texts(const std::vector<FramedItem>& items) {
    Texts out;
    for (const auto& item : items) out.push_back(item ? json::write_compact(*item) : "!" + item.error());
    return out;
}

const std::string stray = "!unexpected data outside a JSON object: ";

TEST(JsonFramer, BackToBackAndSeparatedObjects) {
    JsonFramer f;
    EXPECT_EQ(texts(f.push(R"({"a":1}{"b":2})")), (Texts{R"({"a":1})", R"({"b":2})"}));
    EXPECT_EQ(texts(f.push("{\"a\":1}\r\n{\"b\":2}\n")), (Texts{R"({"a":1})", R"({"b":2})"}));
    const std::string separators("\xEF\xBB\xBF\0\t \r\n", 8);
    EXPECT_EQ(texts(f.push(separators + "{}" + separators)), (Texts{"{}"}));
}

TEST(JsonFramer, ObjectSplitOverChunks) {
    JsonFramer f;
    EXPECT_TRUE(f.push(R"({"Ball)").empty());
    EXPECT_TRUE(f.push(R"(Data":{"Speed")").empty());
    EXPECT_EQ(texts(f.push(R"(:1}} )")), (Texts{R"({"BallData":{"Speed":1}})"}));
}

TEST(JsonFramer, StringsHideBracesAndEscapedQuotes) {
    JsonFramer f;
    EXPECT_EQ(texts(f.push(R"({"a":"}"})")), (Texts{R"({"a":"}"})"}));
    EXPECT_EQ(texts(f.push(R"({"a":"\"}[{","b":"\\"})")), (Texts{R"({"a":"\"}[{","b":"\\"})"}));
}

TEST(JsonFramer, InvalidObjects) {
    JsonFramer f;
    auto items = f.push("{]");
    ASSERT_EQ(items.size(), 1u);
    ASSERT_FALSE(items[0]);
    EXPECT_TRUE(items[0].error().starts_with("invalid JSON object: ")) << items[0].error();
    // Invalid text encoding inside a string.
    items = f.push("{\"a\":\"\xFF\"}");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FALSE(items[0]);
    // The framer carries on after an invalid object.
    EXPECT_EQ(texts(f.push("{\"a\" 1}{}")).back(), "{}");
}

TEST(JsonFramer, NestingBeyondTheLimitIsAnInvalidObject) {
    JsonFramer f;
    const std::size_t deep = 500000;  // about 1 MB of brackets
    const std::string nested = "{\"a\":" + std::string(deep, '[') + std::string(deep, ']') + "}";
    auto items = f.push(nested);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_FALSE(items[0]);
    EXPECT_TRUE(items[0].error().starts_with("invalid JSON object: recursion limit exceeded")) << items[0].error();
    // Ordinary nesting is still read.
    const std::string ok = "{\"a\":" + std::string(100, '[') + std::string(100, ']') + "}";
    items = f.push(ok);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0]) << items[0].error();
}

TEST(JsonFramer, StrayData) {
    JsonFramer f;
    EXPECT_EQ(texts(f.push(R"(hello{"a":1})")), (Texts{stray + "hello", R"({"a":1})"}));
    EXPECT_EQ(texts(f.push(std::string(100, 'x'))), (Texts{stray + std::string(40, 'x') + "..."}));

    JsonFramer g;
    EXPECT_EQ(texts(g.push(std::string(40, 'y'))), (Texts{stray + std::string(40, 'y')}));

    // Spaces and line ends belong to an open run; a top-level array is stray.
    JsonFramer h;
    EXPECT_EQ(texts(h.push("ab cd\n{}")), (Texts{stray + "ab cd\n", "{}"}));
    EXPECT_EQ(texts(h.push("[1,2]")), (Texts{stray + "[1,2]"}));
}

TEST(JsonFramer, StrayRunOverTwoChunksIsReportedOnce) {
    JsonFramer f;
    EXPECT_EQ(texts(f.push("abc")), (Texts{stray + "abc"}));
    EXPECT_TRUE(f.push("def").empty());
    EXPECT_EQ(texts(f.push("{}")), (Texts{"{}"}));
    EXPECT_EQ(texts(f.push("zz")), (Texts{stray + "zz"}));
}

TEST(JsonFramer, StrayExcerptIsDecodedLossily) {
    JsonFramer f;
    EXPECT_EQ(texts(f.push("a\xC3\xA9\xFFz{}")), (Texts{stray + "a\xC3\xA9\xEF\xBF\xBDz", "{}"}));
}

TEST(JsonFramer, SizeCap) {
    JsonFramer f;
    // Exactly at the cap: framed.
    const std::string head = "{\"a\":\"";
    const std::string exact = head + std::string(max_object_bytes - head.size() - 2, 'x') + "\"}";
    ASSERT_EQ(exact.size(), max_object_bytes);
    auto items = f.push(exact);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0]);

    // 2 MB: one oversize item, then the remainder reported once as stray data.
    const std::string big = head + std::string(2 * max_object_bytes, 'x') + "\"}";
    EXPECT_EQ(texts(f.push(big)), (Texts{"!JSON object larger than 1048576 bytes, discarded",
                                        stray + std::string(40, 'x') + "..."}));
    EXPECT_EQ(texts(f.push("{}")), (Texts{"{}"}));
    // What a client can make the framer hold: the cap and one byte, not the
    // twice-the-cap a doubling buffer would reach.
    EXPECT_LE(f.object.capacity(), max_object_bytes + 1);
}

TEST(JsonFramer, OversizeSplitOverChunksAndABraceInTheRemainder) {
    JsonFramer f;
    std::string chunk(8192, 'x');
    f.push("{\"a\":\"");
    std::vector<FramedItem> items;
    for (int i = 0; i < 129; ++i) {
        for (auto& item : f.push(chunk)) items.push_back(std::move(item));
    }
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].error(), "JSON object larger than 1048576 bytes, discarded");
    EXPECT_TRUE(items[1].error().starts_with(stray.substr(1)));
    // A brace inside the remainder starts a new object.
    EXPECT_EQ(texts(f.push("xx\"}{\"b\":1}")), (Texts{R"({"b":1})"}));
}

}  // namespace
}  // namespace openconnect
