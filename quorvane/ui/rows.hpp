// A caption over its value, as the HUD's result table draws each entry.
#pragma once

#include <string>
#include <string_view>

namespace quorvane::ui {

// The caption in small text, then the value at size 18, strong.
void hud_value_pair(std::string_view caption, const std::string& value);

}  // namespace quorvane::ui
