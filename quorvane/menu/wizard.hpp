// The new-game wizard (the `Setup` page): five steps from the choice of a
// course to the launch, with the step bar, the footer and the panels of
// the players, format and conditions steps. Its step is the menu state's
// sub-page; it changes pages and starts rounds only through the frame's
// request.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/menu/nav.hpp"
#include "quorvane/menu/state.hpp"
#include "quorvane/menu/widgets.hpp"

namespace quorvane::menu {

struct MenuParams;

inline constexpr std::uint8_t wizard_steps = 5;
// "Parcours", "Joueurs", "Format & règles", "Conditions", "Lancer".
std::string_view step_label(std::uint8_t step);
// "Nouvelle partie", or the online host's kicker.
std::string_view wizard_kicker(bool online_host);
// "Suivant : Joueurs".
std::string next_label(std::uint8_t step);

// The step bar's centre: the page's centre `cx`, moved left when the last
// step's label (up to cx + 430) would run into the launch-monitor pill
// starting at `pill_left` (12 points kept between them).
float step_bar_centre(float cx, float pill_left);

// The step bar between the page title (ending at `title_right`) and the
// pill: its centre and the distance between two steps (150 when there is
// room; closer, with smaller labels, on a narrow page).
struct StepBarPlace {
  float centre = 0;
  float spacing = 150;
};
StepBarPlace step_bar_place(float cx, float title_right, float pill_left);

// Where the header's back button (and Escape) leads from a step.
MenuGoto wizard_back(std::uint8_t step, bool online_host);

// Split of the content width between the left and right panels of steps
// 1 to 3 (the share of the left one).
float left_panel_share(std::uint8_t step);

// The course's recommended conditions, read from its extension data.
struct Recommendation {
  double stimp = 10.0;
  std::uint64_t green = 1;
  std::uint64_t fairway = 1;
};
std::optional<Recommendation> read_recommendation(const std::filesystem::path& folder);
// "stimp 10.5 · greens Ferme · fairways Moyen".
std::string recommendation_text(const Recommendation& r);
// The settings already match the recommendation ("Appliqué").
bool recommendation_applied(const Settings& settings, const Recommendation& r);
// The row under "Conseillé par le parcours": the text and the button.
void recommended_conditions_row(Settings& settings, const Recommendation& r);

// The round start of the played folder (the launch of the wizard).
std::optional<PendingStart> wizard_start(const MenuParams& p);

void setup_screen(MenuParams& p, Rect page, std::uint8_t step, MenuRequest& request);

// The search needle of the course step: trimmed, lower-cased.
std::string search_needle(std::string_view search);
// The course the arrow keys select among the shown ones (none: no arrow, or
// nothing shown): Right and Left move by one, Down and Up by a row.
std::optional<std::size_t> course_key_move(const std::vector<std::size_t>& shown, std::optional<std::size_t> selected,
                                           std::size_t columns, const MenuNav& nav);

// Step 0: the search field, the course grid and the course detail.
void course_step(MenuParams& p, Rect content, MenuRequest& request, bool& confirm);
// Step 4: the summary and the launch button.
void launch_step(MenuParams& p, Rect content, MenuRequest& request);

}  // namespace quorvane::menu
