/*
 * Draws the wizard's condition forms with immediate-mode widgets that edit the caller's Settings
 * directly, so there is no apply step and no state of its own. The two block functions are the
 * entry points, and each wraps a form that can also be drawn alone. Fields that matter only in a
 * manual mode are drawn only while that mode is on.
 */
#include "quorvane/menu/conditions.hpp"

#include <imgui.h>

#include <string>
#include <vector>

#include "engine/gfx/gui.hpp"

#include "quorvane/menu/forms.hpp"
#include "quorvane/menu/slider.hpp"
#include "quorvane/menu/widgets.hpp"

namespace quorvane::menu {

namespace {

// A slider over a whole-number level shown by its name.
void firmness_slider(const char* label, std::uint64_t& level) {
  // A stored level above 4 is shown as 4, but the setting itself changes only when the slider
  // reports an edit.
  double v = static_cast<double>(std::min<std::uint64_t>(level, 4));
  if (slider_f64(label, v, 0.0, 4.0, forms::firmness_name(v), 1.0)) level = static_cast<std::uint64_t>(v);
}

}  // namespace

void greens_air_form(Settings& s) {
  section_title("Greens");
  // Both firmness sliders carry the same label, so each section needs its own id scope to keep
  // their ImGui ids apart.
  ImGui::PushID("greens");
  slider_f64("vitesse (stimp)", s.stimp, 6.0, 14.0, std::nullopt, 0.5);
  firmness_slider("fermeté", s.green_firmness);
  ImGui::PopID();
  section_title("Fairways");
  ImGui::PushID("fairways");
  firmness_slider("fermeté", s.fairway_firmness);
  ImGui::PopID();
  section_title("Air");
  bool manual = s.elevation_override.has_value();
  if (ImGui::Checkbox("Altitude manuelle (sinon celle du parcours)", &manual)) forms::set_manual_altitude(s, manual);
  // Tested again after the checkbox, so the slider follows a tick in the same frame.
  if (s.elevation_override) slider_f64("altitude (m)", *s.elevation_override, 0.0, 3000.0);
  slider_f64("température (°C)", s.temperature_c, -5.0, 40.0);
}

void conditions_course_block(const std::optional<Recommendation>& recommendation, Settings& s) {
  if (recommendation) {
    section_title("Conseillé par le parcours");
    recommended_conditions_row(s, *recommendation);
  }
  greens_air_form(s);
}

void wind_light_form(Settings& s) {
  section_title("Vent");
  std::vector<std::string> winds;
  for (const auto& entry : forms::wind_choices()) winds.emplace_back(entry.label);
  ImGui::SetNextItemWidth(engine::gui_combo_width(280, winds));
  if (ImGui::BeginCombo("##wind", std::string(forms::wind_label(s.wind_preset)).c_str())) {
    for (const auto& entry : forms::wind_choices()) {
      if (ImGui::Selectable(std::string(entry.label).c_str(), s.wind_preset == entry.value)) s.wind_preset = entry.value;
    }
    ImGui::EndCombo();
  }
  if (s.wind_preset == WindPreset::Manual) {
    slider_f64("vitesse (m/s)", s.wind_mps, 0.0, 15.0);
    // The label changes with the direction; the id stays.
    const std::string label = forms::wind_direction_text(s.wind_from_deg) + "###wind_from";
    // The range stops at 359 because 360 would be north a second time.
    slider_f64(label.c_str(), s.wind_from_deg, 0.0, 359.0);
  }
  section_title("Lumière et ciel");
  slider_f32("heure", s.hour, 6.0, 20.5, forms::clock(s.hour));
  slider_f32("nuages", s.clouds, 0.0, 1.0, forms::percent(s.clouds));
  hint(forms::light_hint);
}

void conditions_weather_block(Settings& s) { wind_light_form(s); }

}  // namespace quorvane::menu
