#include "common/visible_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VisibleText, KeepFirstCharsDropsControlsThenCuts) {
    EXPECT_EQ(common::keep_first_chars("a\x01\x1f" "b\x7f" "c\xC2\x85\xC2\x9F" "déf", 4), "abcd");
    EXPECT_EQ(common::keep_first_chars("\x01\x02", 32), "");
    EXPECT_EQ(common::keep_first_chars("ééé", 2), "éé");
    EXPECT_EQ(common::keep_first_chars("\xC2\xA0x", 1), "\xC2\xA0");  // no-break space is not a control
}

TEST(VisibleText, InvisibleCharactersAreDroppedFromNames) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        // Bidirectional overrides, embeddings, isolates and marks.
        {"Salon\u202Egnp.exe", "Salongnp.exe"},
        {"\u202A\u202B\u202C\u202DA\u2066\u2067\u2068\u2069B\u200E\u200F\u061C", "AB"},
        // Zero-width characters and the byte order mark.
        {"Sa\u200Blon\u200C\u200D\u2060", "Salon"},
        {"\uFEFFSalon", "Salon"},
        // Line and paragraph separators, and the other controls.
        {"Sa\u2028lo\u2029n\t\r\n", "Salon"},
        // Blanks around the name go, also those a hidden character kept inside.
        {"  \u200B Salon \u200B  ", "Salon"},
        {"Le  Salon", "Le  Salon"},
        // Nothing visible: empty, to be refused.
        {"\u200B\u202E \u3000\u2028", ""},
        {"", ""},
        // What is visible stays: accents, other scripts, emoji, the no-break space inside.
        {"Clé\u00A0d'été 北京 ⛳", "Clé\u00A0d'été 北京 ⛳"},
        {"\u05E9\u05DC\u05D5\u05DD", "\u05E9\u05DC\u05D5\u05DD"},
    };
    for (const Case& c : cases) EXPECT_EQ(common::clean_name(c.in, 40), c.out) << c.in;
}

TEST(VisibleText, NamesAreCutAfterCleaningAndNeverEndInABlank) {
    EXPECT_EQ(common::clean_name("\u200Babcdef", 3), "abc");
    EXPECT_EQ(common::clean_name("   abc def", 4), "abc");  // "abc " loses its blank
    EXPECT_EQ(common::clean_name("ééééé", 2), "éé");
}

}  // namespace
