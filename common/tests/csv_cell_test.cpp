/*
 * Checks how text becomes a CSV cell, through a table of inputs, separators and expected cells.
 * Text starting like a spreadsheet formula gains an apostrophe and quotes.
 */
#include <gtest/gtest.h>

#include "common/csv_cell.hpp"

namespace common {
namespace {

TEST(CsvCell, FormulasStayTextAndSpecialsAreQuoted) {
  struct Case {
    std::string_view text;
    char separator;
    std::string_view cell;
  };
  // `=1+2` is altered but `a=b` is not: only the first character marks a formula. `a,b` needs
  // quotes only when the comma is the separator.
  const Case cases[] = {
      {"Marie", ',', "Marie"},
      {"", ',', ""},
      {"=cmd|' /C calc'!A0", ',', "\"'=cmd|' /C calc'!A0\""},
      {"=1+2", ',', "\"'=1+2\""},
      {"+33 6", ',', "\"'+33 6\""},
      {"-2", ';', "\"'-2\""},
      {"@SUM(A1)", ';', "\"'@SUM(A1)\""},
      {"\tx", ',', "\"'\tx\""},
      {"\rx", ',', "\"'\rx\""},
      {"a,b", ',', "\"a,b\""},
      {"a,b", ';', "a,b"},
      {"a;b", ';', "\"a;b\""},
      {"dit \"oui\"", ',', "\"dit \"\"oui\"\"\""},
      {"=\"x\"", ',', "\"'=\"\"x\"\"\""},
      {"deux\nlignes", ';', "\"deux\nlignes\""},
      {"a=b", ',', "a=b"},
  };
  for (const Case& c : cases) EXPECT_EQ(csv_cell(c.text, c.separator), c.cell) << c.text;
  // Unlike csv_cell, csv_quoted adds quotes even around plain text.
  EXPECT_EQ(csv_quoted("Marie"), "\"Marie\"");
  EXPECT_EQ(csv_quoted("=1+2"), "\"'=1+2\"");
}

}  // namespace
}  // namespace common
