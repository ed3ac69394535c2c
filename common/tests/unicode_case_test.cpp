#include "common/unicode_case.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ToLower, FullUnicodeMapping) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"ÉLEVÉ", "élevé"},
        {"élevé", "élevé"},
        {"StrokePlay", "strokeplay"},
        {"ÀÂÄÇÈÊËÎÏÔÖÙÛÜŸŒÆ", "àâäçèêëîïôöùûüÿœæ"},   // French capitals, Ÿ from Latin Extended-A
        {"ŁÓDŹ ŽĎÁR ŐŰ", "łódź žďár őű"},               // Latin Extended-A
        {"ǄǅǆǇ ȘȚ Ɓ Ʃ", "ǆǆǆǉ șț ɓ ʃ"},                  // Latin Extended-B, title-case digraph
        {"ΑΒΓΔ ΆΈΉ", "αβγδ άέή"},                        // Greek
        {"ΟΔΥΣΣΕΥΣ", "οδυσσευς"},                         // final sigma only at the end of a word
        {"ΣΑΣ ΣΑΣ.", "σας σας."},
        {"Σ", "σ"},                                       // alone: not final
        {"ΜΟΣΚΒΑ МОСКВА ЁЖ Ї", "μοσκβα москва ёж ї"},   // Cyrillic
        {"ẞ Ẁ", "ß ẁ"},                                  // Latin Extended Additional
        {"ＡＢＣ 𐐀", "ａｂｃ 𐐨"},                          // full width, Deseret (4-byte)
        {"İ", "i\xCC\x87"},                              // I with dot: i + combining dot above
        {"ß 1-2 ø", "ß 1-2 ø"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(common::to_lower(c.in), c.out) << c.in;
    }
}

TEST(ToLower, IllFormedBytesAreKept) {
    EXPECT_EQ(common::to_lower(std::string("A\xFF" "B\xC3", 4)), std::string("a\xFF" "b\xC3", 4));
    EXPECT_EQ(common::to_lower(std::string("\xED\xA0\x80X", 4)), std::string("\xED\xA0\x80x", 4));
}

TEST(ToLower, CodePointsAndProperties) {
    EXPECT_EQ(common::to_lower(U'É'), U'é');
    EXPECT_EQ(common::to_lower(U'\u0130'), U'i');
    EXPECT_EQ(common::to_lower(U'\u0131'), U'\u0131');  // dotless i is already lower case
    EXPECT_EQ(common::to_lower(U'\u0100'), U'\u0101');
    EXPECT_EQ(common::to_lower(U'\u0101'), U'\u0101');  // odd member of an alternating run
    EXPECT_TRUE(common::is_cased(U'a'));
    EXPECT_TRUE(common::is_cased(U'Σ'));
    EXPECT_FALSE(common::is_cased(U'1'));
    EXPECT_TRUE(common::is_case_ignorable(U'\''));
    EXPECT_TRUE(common::is_case_ignorable(U'\u0301'));  // combining acute
    EXPECT_FALSE(common::is_case_ignorable(U' '));
}

TEST(AsciiCase, OnlyAToZ) {
    EXPECT_EQ(common::ascii_lower("TRUE Élevé"), "true Élevé");
    EXPECT_TRUE(common::equals_ignore_ascii_case("ballData", "BallData"));
    EXPECT_TRUE(common::equals_ignore_ascii_case("", ""));
    EXPECT_FALSE(common::equals_ignore_ascii_case("Speed", "Speeds"));
    EXPECT_FALSE(common::equals_ignore_ascii_case("É", "é"));
    EXPECT_FALSE(common::equals_ignore_ascii_case("[", "{"));  // not a bit trick
}

}  // namespace
