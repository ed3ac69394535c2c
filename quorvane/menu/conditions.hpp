// The conditions step of the new-game wizard: the course's recommendation,
// greens, fairways and air on the left; wind, light and sky on the right.
// Like the settings tabs they write `Settings` in place; the round reads the
// values when it starts, and the backdrop shows the hour and clouds at once.
#pragma once

#include <optional>

#include "quorvane/menu/wizard.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::menu {

// The recommendation block (with one), then the greens and air form.
void conditions_course_block(const std::optional<Recommendation>& recommendation, Settings& settings);
void greens_air_form(Settings& settings);
// The wind, light and sky form.
void conditions_weather_block(Settings& settings);
void wind_light_form(Settings& settings);

}  // namespace quorvane::menu
