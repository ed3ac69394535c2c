#include "common/rounding.hpp"

#include <cmath>

namespace common {

double round_half_away(double v) noexcept { return std::round(v); }

double round_half_even(double v) noexcept {
    const double r = std::round(v);  // halves away from zero
    if (std::fabs(r - v) == 0.5) {
        // An exact half: step back toward zero when r is odd.
        return 2.0 * std::round(v / 2.0);
    }
    return r;
}

double round_hundredth(double v) noexcept { return std::round(v * 100.0) / 100.0; }

}  // namespace common
