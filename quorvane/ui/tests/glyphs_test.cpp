// Every text of the game draws with glyphs the GUI fonts bake: the string
// literals of every game source (tests left out) are read and each of their
// characters must fall inside the glyph ranges.
#include "quorvane/ui/glyphs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/utf8.hpp"

namespace quorvane::ui {
namespace {

namespace fs = std::filesystem;

// The contents of the string literals of a C++ source, comments skipped.
std::vector<std::string> string_literals(const std::string& src) {
  std::vector<std::string> out;
  std::size_t i = 0;
  const std::size_t n = src.size();
  while (i < n) {
    if (src.compare(i, 2, "//") == 0) {
      i = src.find('\n', i);
      if (i == std::string::npos) break;
    } else if (src.compare(i, 2, "/*") == 0) {
      i = src.find("*/", i + 2);
      if (i == std::string::npos) break;
      i += 2;
    } else if (src[i] == '\'') {
      ++i;
      while (i < n && src[i] != '\'') i += src[i] == '\\' ? 2 : 1;
      ++i;
    } else if (src[i] == 'R' && i + 1 < n && src[i + 1] == '"') {
      const std::size_t open = src.find('(', i);
      const std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
      const std::size_t end = src.find(close, open);
      out.push_back(src.substr(open + 1, end - open - 1));
      i = end + close.size();
    } else if (src[i] == '"') {
      std::string text;
      ++i;
      while (i < n && src[i] != '"') {
        if (src[i] == '\\') {
          i += 2;  // escapes are ASCII
          continue;
        }
        text += src[i++];
      }
      ++i;
      out.push_back(std::move(text));
    } else {
      ++i;
    }
  }
  return out;
}

TEST(Glyphs, EveryTextOfTheGameIsCovered) {
  const fs::path root = fs::path(QUORVANE_SOURCE_DIR) / "quorvane";
  std::size_t files = 0;
  std::vector<std::string> missing;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    const fs::path& p = item.path();
    // A folder named "tests" inside the game's sources, not above them (the
    // checkout itself may sit in one).
    const fs::path inside = p.lexically_relative(root);
    if (std::find(inside.begin(), inside.end(), fs::path("tests")) != inside.end()) continue;
    if (p.extension() != ".cpp" && p.extension() != ".hpp") continue;
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    ++files;
    for (const std::string& text : string_literals(ss.str())) {
      for (std::size_t at = 0; at < text.size();) {
        const common::Utf8Step step = common::decode_utf8_at(text, at);
        if (!glyph_covered(step.code_point)) missing.push_back(p.filename().string() + ": \"" + text + "\"");
        at += step.length;
      }
    }
  }
  EXPECT_GT(files, 100u);
  EXPECT_TRUE(missing.empty()) << missing.size() << " textes hors des glyphes, dont "
                               << (missing.empty() ? std::string() : missing.front());
}

TEST(Glyphs, TheToolkitFormHoldsEveryRange) {
  const std::vector<ImWchar> pairs = toolkit_glyph_ranges();
  ASSERT_EQ(pairs.size(), text_glyph_ranges().size() * 2 + 1);
  EXPECT_EQ(pairs.back(), 0);
  for (char32_t c : {U'é', U'œ', U'←', U'↓', U'−', U'«', U'·', U'…', U'€'}) EXPECT_TRUE(glyph_covered(c));
  EXPECT_FALSE(glyph_covered(U'日'));
}

TEST(Glyphs, LiteralsAreReadOutsideComments) {
  const auto found = string_literals("// \"a\"\n/* \"b\" */ f(\"c\\\"d\", 'x', R\"(e)\");");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], "cd");
  EXPECT_EQ(found[1], "e");
}

}  // namespace
}  // namespace quorvane::ui
