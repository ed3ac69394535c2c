/*
 * Wraps ImGui's scalar slider so that a field is written only on a change, snapped to its step and
 * kept in range; the float version edits a double through the form adapter.
 */
#include "quorvane/menu/slider.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "quorvane/menu/forms.hpp"

namespace quorvane::menu {

std::string verbatim_format(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// With lo 5 and step 2, 7.3 becomes 5 + round(1.15) × 2 = 7. A zero, negative or NaN step leaves
// the value alone.
double snap_to_step(double value, double lo, double step) {
  if (!(step > 0.0)) return value;
  return lo + std::round((value - lo) / step) * step;
}

bool slider_f64(const char* label, double& value, double lo, double hi, const std::optional<std::string>& text,
                double step) {
  std::string format = "%.3f";
  if (text) format = verbatim_format(*text);
  else if (step >= 1.0) format = "%.0f";
  else if (step > 0.0) format = "%.1f";
  double v = value;
  if (!ImGui::SliderScalar(label, ImGuiDataType_Double, &v, &lo, &hi, format.c_str(), ImGuiSliderFlags_AlwaysClamp)) {
    return false;
  }
  // Clamped again because snapping can overshoot: 10 in 0 to 10 with step 4 snaps to 12.
  value = std::clamp(snap_to_step(v, lo, step), lo, hi);
  return true;
}

bool slider_f32(const char* label, float& value, double lo, double hi, const std::optional<std::string>& text) {
  const forms::F32Value field = forms::f32_value(value);
  double v = field.get();
  if (!slider_f64(label, v, lo, hi, text)) return false;
  field.set(v);
  return true;
}

}  // namespace quorvane::menu
