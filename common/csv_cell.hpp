// Cells of the comma- or semicolon-separated exports, safe to open in a
// spreadsheet: a text that begins like a formula is kept as text.
#pragma once

#include <string>
#include <string_view>

namespace common {

// True when a spreadsheet would run the text as a formula: it begins with
// "=", "+", "-", "@", a tab or a carriage return.
bool csv_formula_lead(std::string_view text);

// Always in double quotes, inner double quotes doubled, and an apostrophe
// right after the opening quote when the text begins like a formula.
std::string csv_quoted(std::string_view text);

// The text bare when it holds none of the separator, double quote, line
// feed and carriage return and does not begin like a formula; otherwise
// `csv_quoted`. Numbers are written bare by their callers, never through
// here.
std::string csv_cell(std::string_view text, char separator);

}  // namespace common
