// The dispersion window's content: where the session's shots came down,
// seen from above, each club in its colour, with on request each club's
// mean point and its one-standard-deviation ellipse; the club chips that
// hide or show a club, and the legend. The plot's geometry is computed in
// metres by the pure functions below.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "quorvane/practice/actions.hpp"
#include "quorvane/practice/types.hpp"
#include "quorvane/practice/view_tables.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::practice::view {

// The plotted range, metres: distances from `bottom` to `top`, sideways
// ± `half`.
struct PlotExtents {
  double top = 43.2;
  double half = 15.0 * 1.15;
  double bottom = 0.0;
  friend bool operator==(const PlotExtents&, const PlotExtents&) = default;
};
PlotExtents plot_extents(std::span<const DispersionPoint> points);

// The spacing of the distance lines in display units (`unit` metres each):
// 5, 10, 25 or 50 for at most eight lines, else 100.
double distance_step(const PlotExtents& e, double unit);
// The spacing of the lateral lines: 5, 10 or 20 for at most four a side, else 50.
double lateral_step(const PlotExtents& e, double unit);

// A club's spread: semi-axes a ≥ b (one standard deviation, metres) and the
// orientation of a, radians from the lateral axis.
struct Spread {
  double a = 0.0;
  double b = 0.0;
  double theta = 0.0;
};
// From three points on; none for fewer.
std::optional<Spread> club_spread(std::span<const std::array<double, 2>> points);
// The 48 points (lateral, distance) of the ellipse round `centre`.
std::vector<std::array<double, 2>> spread_outline(std::array<double, 2> centre, const Spread& spread);

// Draws the window's content for this frame; writes the options and the
// hidden clubs of `view`.
void dispersion_ui(const PracticeLog& log, PracticeView& view, const Settings& settings);

}  // namespace quorvane::practice::view
