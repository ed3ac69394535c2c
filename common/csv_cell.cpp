/*
 * Turns one text into one export cell, bare when possible, otherwise quoted by the same helper
 * that disarms formula-like openings.
 */
#include "common/csv_cell.hpp"

namespace common {

bool csv_formula_lead(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

std::string csv_quoted(std::string_view text) {
  std::string out = "\"";
  if (csv_formula_lead(text)) out += '\'';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string csv_cell(std::string_view text, char separator) {
  // The final zero ends the list for find_first_of and is not itself searched for.
  const char specials[] = {separator, '"', '\n', '\r', '\0'};
  if (!csv_formula_lead(text) && text.find_first_of(specials) == std::string_view::npos) return std::string(text);
  return csv_quoted(text);
}

}  // namespace common
