/*
 * Draws the five steps of the new-game wizard and turns clicks and keys into fields of the frame's
 * request. Each call of setup_screen paints the header, step bar and pill, then the current step's
 * body, then the footer; a later write to request.go_to replaces an earlier one. Steps 1 to 3 edit
 * p.settings in place and go through two_panels, whose height comes from what the panels stored on
 * the previous frame. Small helpers supply the labels, the step bar's geometry, the recommended
 * conditions and the round start.
 */
#include "quorvane/menu/wizard.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "common/format.hpp"
#include "engine/gfx/gui_report.hpp"
#include "quorvane/menu/conditions.hpp"
#include "quorvane/menu/forms.hpp"
#include "quorvane/menu/forms_ui.hpp"
#include "quorvane/menu/system.hpp"
#include "vask/files.hpp"

namespace quorvane::menu {

namespace {

constexpr theme::Color gold = theme::opaque(theme::gold);
constexpr theme::Color light = theme::opaque(theme::text_light);
constexpr theme::Color muted = theme::opaque(theme::muted);

// The step bar; the step clicked, if any.
std::optional<std::uint8_t> step_bar(std::uint8_t step, StepBarPlace place, float y0) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const float y = y0 + 52;
  // The bar is four spacings long and `centre` lies 1.6 of them after the first step, so 2.4
  // before the last. With centre 640 and spacing 150 the circles run from x = 400 to x = 1000.
  const float s = place.spacing, first = place.centre - 1.6f * s;
  const float label_size = s >= 130.0f ? 14.5f : 12.0f;
  list->AddLine(ImVec2(first, y), ImVec2(first + 4 * s, y), theme::pm(31, 31, 31, 31), 2);
  if (step > 0) list->AddLine(ImVec2(first, y), ImVec2(first + s * step, y), theme::pm(theme::opaque(theme::green)), 2);
  std::optional<std::uint8_t> clicked;
  for (std::uint8_t i = 0; i < wizard_steps; ++i) {
    const float x = first + s * i;
    // At most half a spacing on each side, so the click areas of neighbouring steps never overlap
    // when the bar is squeezed.
    const float half = std::min(70.0f, s / 2);
    const theme::Response r = theme::interact(theme::id_of("step", i), ImVec2(x - half, y0 + 37), ImVec2(x + half, y0 + 95));
    const ImVec2 c(x, y);
    if (i == step) {
      engine::gui_mark_box("assistant/étape " + std::to_string(i + 1), ImVec2(x - 15, y - 15), ImVec2(x + 15, y + 15));
      list->AddCircleFilled(c, 15, theme::pm(gold), 32);
      list->AddCircle(c, 15, theme::pm(gold), 32, 1.5f);
      theme::bold_text(std::to_string(i + 1), 17, {30, 22, 6, 255}, 0).paint_centred(list, c);
    } else if (i < step) {
      list->AddCircleFilled(c, 15, theme::pm(22, 128, 74), 32);
      list->AddCircle(c, 15, theme::pm(theme::opaque(theme::green)), 32, 1.5f);
      theme::icon(list, ImVec2(x - 8, y - 8), ImVec2(x + 8, y + 8), theme::Icon::Check, theme::white);
    } else {
      list->AddCircleFilled(c, 15, theme::pm(14, 20, 18, 230), 32);
      list->AddCircle(c, 15, r.hovered ? theme::pm(128, 128, 128, 128) : theme::pm(51, 51, 51, 51), 32, 1.5f);
      theme::bold_text(std::to_string(i + 1), 17, muted, 0).paint_centred(list, c);
    }
    theme::bold_text(step_label(i), label_size, i == step ? light : muted, 0).paint_centred(list, ImVec2(x, y0 + 74));
    // A click counts for every step, including later ones and the current one; the caller turns it
    // into a page change.
    if (r.clicked) clicked = i;
  }
  return clicked;
}

// The two panels of steps 1 to 3, sharing the taller content's height.
void two_panels(MenuParams& p, Rect content, std::uint8_t step, std::string_view left_id,
                const std::function<void()>& left, std::string_view right_id, const std::function<void()>& right) {
  const float W = content.width(), A = content.height();
  const float lw = (W - 24) * left_panel_share(step);
  // Both heights date from the previous frame, because a panel stores its content's height only
  // once it has been laid out.
  const auto a = stored_panel_height(left_id), b = stored_panel_height(right_id);
  std::optional<float> both;
  // One missing height counts as 0, so the known one decides. With neither known, `both` stays
  // empty and panel_height has to choose from the available height and the 300 passed with it.
  if (a || b) both = std::max(a.value_or(0.0f), b.value_or(0.0f));
  const float h = panel_height(both, A, 300);
  panel(left_id, {content.x0, content.y0, content.x0 + lw, content.y0 + h}, 16, left);
  panel(right_id, {content.x0 + lw + 24, content.y0, content.x1, content.y0 + h}, 16, right);
  (void)p;
}

}  // namespace

// 430 is the reach to the right of the centre at full spacing: 2.4 * 150 to the last circle plus
// 70 for half its label. It must follow the 1.6 offset used in step_bar.
float step_bar_centre(float cx, float pill_left) { return std::min(cx, pill_left - 12.0f - 430.0f); }

StepBarPlace step_bar_place(float cx, float title_right, float pill_left) {
  StepBarPlace place{step_bar_centre(cx, pill_left), 150.0f};
  // The first label reaches 1.6 spacings + 70 left of the centre.
  const float left = title_right + 24.0f;
  // The full spacing stays only if the first label also clears the title. With cx 700, title_right
  // 400 and pill_left 1000, the centre is 558 and the label starts at 248, left of the required
  // 424, so the bar is squeezed.
  if (place.centre - 1.6f * 150.0f - 70.0f >= left) return place;
  const float room = (pill_left - 12.0f) - left;
  // 140 is the outer half-labels, 70 at each end, and the rest is shared by the four gaps. In the
  // same example room is 564, giving a spacing of 106.
  place.spacing = std::clamp((room - 140.0f) / 4.0f, 60.0f, 150.0f);
  // Puts the first circle 70 right of `left`. In the example the centre becomes 663.6, the last
  // circle 918, and its label ends at 988, 12 short of the pill.
  place.centre = left + 70.0f + 1.6f * place.spacing;
  return place;
}

std::string_view step_label(std::uint8_t step) {
  static constexpr std::array<std::string_view, wizard_steps> labels = {"Parcours", "Joueurs", "Format & règles",
                                                                        "Conditions", "Lancer"};
  // A step past the end gets the last label instead of reading beyond the array.
  return labels[std::min<std::size_t>(step, wizard_steps - 1)];
}

std::string_view wizard_kicker(bool online_host) {
  return online_host ? "Partie en ligne · réglages de l'hôte" : "Nouvelle partie";
}

// Meant for steps 0 to 3. On the last step the clamp in step_label would name that same step
// again, and setup_screen does not ask for it there.
std::string next_label(std::uint8_t step) { return "Suivant : " + std::string(step_label(step + 1)); }

// From step 0 the way back leaves the wizard, to the online page for a host and to the home page
// otherwise.
MenuGoto wizard_back(std::uint8_t step, bool online_host) {
  if (step > 0) return {MenuScreen::Setup, static_cast<std::uint8_t>(step - 1)};
  return online_host ? MenuGoto{MenuScreen::Online, no_screen_byte} : MenuGoto{MenuScreen::Home, no_screen_byte};
}

// The share applies to the width left after the 24 px gap: a content 1024 wide on step 2 gives
// panels of 620 and 380.
float left_panel_share(std::uint8_t step) {
  if (step == 1) return 0.56f;
  if (step == 2) return 0.62f;
  return 0.5f;
}

// Empty both when the extension data cannot be loaded and when it holds no recommendation.
// Firmness values are converted to levels here, so they can be compared with and copied into the
// settings directly.
std::optional<Recommendation> read_recommendation(const std::filesystem::path& folder) {
  auto ext = vask::load_extensions(folder);
  if (!ext || !ext->course.recommended) return std::nullopt;
  const vask::Recommended& r = *ext->course.recommended;
  return Recommendation{r.stimp, forms::firmness_level(r.green_firmness), forms::firmness_level(r.fairway_firmness)};
}

std::string recommendation_text(const Recommendation& r) {
  return common::format("stimp {:.1} · greens {} · fairways {}", r.stimp,
                        forms::firmness_name(static_cast<double>(r.green)),
                        forms::firmness_name(static_cast<double>(r.fairway)));
}

// The stimp tolerance is half of the one decimal shown: 10.46 matches 10.5, while 10.4 does not.
// The firmness levels must be equal.
bool recommendation_applied(const Settings& s, const Recommendation& r) {
  return std::abs(s.stimp - r.stimp) < 0.05 && s.green_firmness == r.green && s.fairway_firmness == r.fairway;
}

void recommended_conditions_row(Settings& settings, const Recommendation& r) {
  ImGui::TextUnformatted(recommendation_text(r).c_str());
  ImGui::SameLine();
  // Taken once before the button, so the label and the disabled state agree for the whole frame
  // even when the click below changes the settings.
  const bool applied = recommendation_applied(settings, r);
  ImGui::BeginDisabled(applied);
  if (ImGui::Button(applied ? "Appliqué" : "Appliquer") && !applied) {
    settings.stimp = r.stimp;
    settings.green_firmness = r.green;
    settings.fairway_firmness = r.fairway;
  }
  ImGui::EndDisabled();
}

// Empty when no course is selected or when the index no longer fits the library's list, so a
// caller must test the result before filling the request.
std::optional<PendingStart> wizard_start(const MenuParams& p) {
  const auto i = p.selected_index();
  if (!i || *i >= p.lib.courses.size()) return std::nullopt;
  return PendingStart{PendingStart::CourseFolder{p.lib.courses[*i].second}};
}

void setup_screen(MenuParams& p, Rect page, std::uint8_t step, MenuRequest& request) {
  // The clamp keeps an out-of-range step on the launch page, and the `step + 1` of the footer
  // within the wizard.
  step = std::min<std::uint8_t>(step, wizard_steps - 1);
  const float x0 = page.x0, y0 = page.y0, x1 = page.x1, y1 = page.y1;
  const float cx = (x0 + x1) / 2;
  const bool selected = p.selected_index().has_value();
  const bool host = p.state.online_host;

  if (back_button(x0, y0, wizard_kicker(host), step_label(step))) request.go_to = wizard_back(step, host);
  // Without a pill the step bar may extend up to the page's right edge.
  const float pill_left = p.oc ? x1 - 56 - launch_monitor_pill_width(*p.oc) : x1;
  // The wider of title and kicker sets the limit, since a short step name can be narrower than the
  // kicker above it.
  const float title_right =
      x0 + 122 + std::max(theme::display_text(step_label(step), 40).measure().x,
                          theme::bold_text(wizard_kicker(host), 13, light, 2.2f).measure().x);
  if (auto s = step_bar(step, step_bar_place(cx, title_right, pill_left), y0))
    request.go_to = MenuGoto{MenuScreen::Setup, *s};
  if (p.oc && launch_monitor_pill(x1 - 56, y0 + 40, *p.oc).clicked) request.go_to = MenuGoto{MenuScreen::Settings, 6};

  // The 100 px kept at the bottom hold the footer buttons, which start 78 px above the page's end
  // and so leave a 22 px gap.
  const Rect content{x0 + 56, y0 + 138, x1 - 56, y1 - 100};
  // A copy of the key state: course_step receives it by reference and can change it before the
  // footer reads it.
  bool confirm = p.nav.confirm;
  switch (step) {
    case 0: course_step(p, content, request, confirm); break;
    case 1: {
      // Keyboard: → adds a player, as "+ Ajouter un joueur" does.
      if (p.nav.right && p.settings.game.players.size() < forms::max_players) {
        // The list's size before the insertion is passed as the new player's index. This runs
        // before the panels are drawn, so they already include the new player.
        p.settings.game.players.push_back(forms::new_player(p.settings.game.players.size()));
      }
      // Stays empty when no course is selected. The panel callbacks capture it by reference, so it
      // has to outlive the two_panels call.
      std::vector<std::string> tees;
      if (const library::CourseEntry* entry = p.selected_entry()) {
        for (const library::TeeChoice& t : entry->tees) tees.push_back(t.label);
      }
      two_panels(p, content, step, "players", [&] { forms::players_section(p.settings.game, p.profiles, tees); },
                 "bag", [&] { forms::bag_section(p.settings, p.history, p.profiles); });
      break;
    }
    case 2: {
      // Keyboard: the arrows walk the format cards as they do the courses.
      const float inner = (content.width() - 24) * left_panel_share(2) - 52 - 4;
      std::vector<std::size_t> formats(8);
      // course_key_move works on a list of shown indices. All eight formats are shown in order, so
      // each entry equals its own position and the result converts straight to a Format.
      for (std::size_t i = 0; i < 8; ++i) formats[i] = i;
      if (auto moved = course_key_move(formats, static_cast<std::size_t>(p.settings.game.format),
                                       forms::format_columns(inner), p.nav)) {
        p.settings.game.format = static_cast<Format>(*moved);
      }
      two_panels(p, content, step, "format", [&] { forms::format_cards(p.settings); }, "rules",
                 [&] { forms::rules_section(p.settings); });
      break;
    }
    case 3: {
      std::optional<Recommendation> rec;
      if (const auto i = p.selected_index(); i && *i < p.lib.courses.size()) {
        rec = read_recommendation(p.lib.courses[*i].second);
      }
      two_panels(p, content, step, "cond_course", [&] { conditions_course_block(rec, p.settings); }, "cond_weather",
                 [&] { conditions_weather_block(p.settings); });
      break;
    }
    default: launch_step(p, content, request); break;
  }

  // Footer.
  const bool back = theme::action_button("foot_back", ImVec2(x0 + 56, y1 - 78), ImVec2(x0 + 256, y1 - 22), "Retour",
                                         24, theme::ButtonTone::Neutral, true, false)
                        .clicked;
  // Written before the next button is handled, so if back and confirm arrive in the same frame,
  // going forward wins.
  if (back || p.nav.back) request.go_to = wizard_back(step, host);
  if (step < 4) {
    const float nr = x1 - 56, nl = nr - 320;
    if (theme::action_button("foot_next", ImVec2(nl, y1 - 78), ImVec2(nr, y1 - 22), next_label(step), 24,
                             theme::ButtonTone::Primary, selected, false)
            .clicked ||
        (confirm && selected)) {
      request.go_to = MenuGoto{MenuScreen::Setup, static_cast<std::uint8_t>(step + 1)};
    }
    // An online host gets no shortcut to a round start here and walks through the steps.
    if (!host) {
      const theme::Response play = theme::action_button("foot_play", ImVec2(nl - 16 - 220, y1 - 78),
                                                        ImVec2(nl - 16, y1 - 22), "Jouer", 26,
                                                        theme::ButtonTone::Accent, selected, false);
      if (play.hovered) ImGui::SetTooltip("Lancer maintenant avec les réglages actuels");
      if (play.clicked && selected) {
        if (auto start = wizard_start(p)) request.start = std::move(start);
      }
    }
  }
  std::vector<KeyHint> hints = {{"Entrée", "Étape suivante"}, {"Échap", "Étape précédente"}};
  if (step == 1) hints.push_back({"→", "Ajouter un joueur"});
  if (step == 2) hints.push_back({"← ↑ → ↓", "Format"});
  // The hints sit between "Retour" and the next buttons; on a narrow page
  // the general ones go first, the step's own hint stays.
  const float hints_left = x0 + 256 + 16;
  // 236 is the play button's 220 plus its 16 px gap, which a host's page does not have. On a page
  // from 0 to 1280, hints_left is 272 and this is 652, or 888 for a host.
  const float hints_right = step < 4 ? x1 - 56 - 320 - (host ? 0.0f : 236.0f) - 16 : x1 - 56;
  while (hints.size() > 1 && key_hints_width(hints) > hints_right - hints_left) hints.erase(hints.begin());
  // Measured again after the loop, because removing hints changes the row's width.
  const float half = key_hints_width(hints) / 2;
  // std::clamp needs its lower bound not above the upper one, which holds only when the row fits.
  // A last hint that is still too wide is centred in the gap and overflows evenly.
  const float hints_cx = half * 2 <= hints_right - hints_left
                             ? std::clamp(cx - 60, hints_left + half, hints_right - half)
                             : (hints_left + hints_right) / 2;
  key_hints(ImGui::GetWindowDrawList(), hints_cx, y1 - 50, hints);
}

}  // namespace quorvane::menu
