/*
 * Makes the cells, colours and short texts that the practice tables are built from. Results depend
 * on the arguments alone, with no state kept between calls. Distances stay in metres until the
 * moment they are turned into text, so callers pass metres plus the unit flag and must not convert
 * first.
 */
#include "quorvane/practice/view_cells.hpp"

#include <array>

#include "common/format.hpp"

namespace quorvane::practice::view {

namespace {
constexpr double yard = 0.9144;

// Display value of metres: metres, or yards.
double in_unit(double metres, bool metric) { return metric ? metres : metres / yard; }
}  // namespace

Cell plain(std::string text) { return Cell{std::move(text), std::nullopt, false, false}; }
Cell strong(std::string text) { return Cell{std::move(text), std::nullopt, true, false}; }
Cell tinted(std::string text, Rgb colour) { return Cell{std::move(text), colour, false, false}; }

Row header(std::initializer_list<std::string_view> texts) {
  Row row;
  for (std::string_view t : texts) row.push_back(strong(std::string(t)));
  return row;
}

Rgb club_colour(std::string_view club) {
  // One colour per group of neighbouring clubs: woods, long irons and
  // hybrids share theirs, every short iron and wedge has its own.
  static constexpr std::array<Rgb, 14> palette{{
      {230, 57, 70},    // DR
      {244, 162, 97},   // woods
      {233, 196, 106},  // I1-I5
      {138, 201, 38},   // I6
      {42, 157, 143},   // I7
      {69, 123, 157},   // I8
      {80, 110, 230},   // I9
      {155, 93, 229},   // hybrids
      {241, 91, 181},   // PW
      {0, 187, 249},    // GW
      {0, 245, 212},    // SW
      {254, 228, 64},   // LW
      {255, 255, 255},  // PT
      no_club_grey,
  }};
  // The ranges below rely on the order of club_order_index, and the palette must follow it. For
  // example I7 has index 13 and takes slot 13 - 9 = 4, PW has 22 and takes 22 - 14 = 8. An index
  // above 26 keeps slot 13, the grey.
  const unsigned i = club_order_index(club);
  std::size_t slot = 13;
  if (i == 0) slot = 0;
  else if (i <= 6) slot = 1;
  else if (i <= 11) slot = 2;
  else if (i <= 15) slot = i - 9;  // I6 … I9
  else if (i <= 21) slot = 7;
  else if (i <= 26) slot = i - 14;  // PW … PT
  return palette[slot];
}

Cell club_cell(std::string_view club) { return tinted(std::string(club), club_colour(club)); }

std::string dist_stat_text(const ValueStats& s, bool metric) {
  if (s.n == 0) return std::string(missing);
  if (s.n == 1) return common::format("{:.0}", in_unit(s.mean, metric));
  return common::format("{:.0} ({:.0}-{:.0})", in_unit(s.mean, metric), in_unit(s.min, metric),
                        in_unit(s.max, metric));
}

namespace {
// Metres keep one decimal and yards none: 2.7432 m reads "2.7 m" or "3 yd".
std::string window_distance(double metres, bool metric) {
  return metric ? common::format("{:.1} m", metres) : common::format("{:.0} yd", metres / yard);
}
}  // namespace

std::string ladder_window_label(const LadderWindow& window, bool metric) {
  if (const auto* fixed = std::get_if<LadderFixed>(&window))
    return "±" + window_distance(fixed->half_m, metric);
  // std::get throws if the window holds another type, so a new kind of window needs its own branch
  // before this.
  const auto& pct = std::get<LadderPercent>(window);
  return common::format("±{:.0} % (au moins ±{})", pct.pct, window_distance(pct.min_m, metric));
}

double mean_of(const std::vector<double>& values) {
  // Without this an empty list would divide 0 by 0 and return NaN.
  if (values.empty()) return 0.0;
  double sum = 0.0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

}  // namespace quorvane::practice::view
