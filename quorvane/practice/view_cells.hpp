// The cells of the practice tables and the texts they share: a table is a
// list of rows of cells (text, colour, strong or small), built each frame
// from the practice resources by pure functions and drawn by one grid
// helper; the club palette, the distance statistic and the ladder window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/menu/theme.hpp"
#include "quorvane/practice/stats.hpp"
#include "quorvane/practice/types.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::practice::view {

using menu::theme::Rgb;

inline constexpr Rgb turn_gold{255, 205, 80};       // the player to shoot, the last message
inline constexpr Rgb good_green{120, 220, 120};     // a success, a hole in 4 or fewer
inline constexpr Rgb bad_red{240, 120, 110};        // a miss, an invalid custom test
inline constexpr Rgb no_club_grey{180, 180, 180};   // a text that is no club code
inline constexpr Rgb hidden_grey{160, 160, 160};    // a club hidden from the dispersion plot

// "—": a missing value.
inline constexpr std::string_view missing = "\xE2\x80\x94";

struct Cell {
  std::string text;
  std::optional<Rgb> colour;  // none: the theme's text colour
  bool strong = false;
  bool small = false;  // secondary text
  friend bool operator==(const Cell&, const Cell&) = default;
};
using Row = std::vector<Cell>;
using Rows = std::vector<Row>;

// How a line of text is drawn.
struct LineStyle {
  float size = 0.0f;  // points; 0: the current font's size
  std::optional<Rgb> colour;
  bool bold = false;
  bool muted = false;  // the secondary text colour
  bool italic = false;
  bool mono = false;  // the fixed-width face
  friend bool operator==(const LineStyle&, const LineStyle&) = default;
};
struct TextLine {
  std::string text;
  LineStyle style;
  friend bool operator==(const TextLine&, const TextLine&) = default;
};

Cell plain(std::string text);
Cell strong(std::string text);
Cell tinted(std::string text, Rgb colour);
// A header row: every cell strong.
Row header(std::initializer_list<std::string_view> texts);

// The club's palette colour (grey for a text that is no club code).
Rgb club_colour(std::string_view club);
// The club text in its colour.
Cell club_cell(std::string_view club);

// "—" for no value, the whole mean for one, else "mean (min-max)", in
// whole metres or yards.
std::string dist_stat_text(const ValueStats& stats, bool metric);

// A ladder's success window: "±3 yd", "±2.7 m", "±10 % (au moins ±3 yd)".
std::string ladder_window_label(const LadderWindow& window, bool metric);

// The mean of a list of numbers (sum in list order / count); 0 when empty.
double mean_of(const std::vector<double>& values);

}  // namespace quorvane::practice::view
