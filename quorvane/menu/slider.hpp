// The sliders of the settings and conditions forms: horizontal over a
// closed range, clamped to it, the label on the right, the value shown by
// default or as a given text; continuous unless a step is given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::menu {

// The value text as a format the toolkit prints verbatim ('%' doubled).
std::string verbatim_format(std::string_view text);

// A value kept on the step grid from `lo`: lo + round((v − lo) / step) × step.
double snap_to_step(double value, double lo, double step);

// True when the value changed this frame.
bool slider_f64(const char* label, double& value, double lo, double hi,
                const std::optional<std::string>& text = std::nullopt, double step = 0.0);
// Over a single-precision field, through the form's adapter.
bool slider_f32(const char* label, float& value, double lo, double hi,
                const std::optional<std::string>& text = std::nullopt);

}  // namespace quorvane::menu
