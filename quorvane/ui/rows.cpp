/*
 * Draws a caption at 0.78 of the current font size, then its value in opaque white.
 */
#include "quorvane/ui/rows.hpp"

#include <imgui.h>

#include "quorvane/ui/toasts.hpp"

namespace quorvane::ui {

void hud_value_pair(std::string_view caption, const std::string& value) {
  sized_text(caption, ImGui::GetFontSize() * 0.78f);
  sized_text(value, 18.0f, Rgba{255, 255, 255, 255});
}

}  // namespace quorvane::ui
