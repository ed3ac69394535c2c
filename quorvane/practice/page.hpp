// The practice page of the main menu: for the mode chosen in the page's
// rail, its title and description, its settings (edited in `PracticeSetup`
// in place), the players who will play, their records and a launch button
// that hands the practice start to the menu. The texts and rules the page
// shows are the pure functions below; `practice_menu_page` lays them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs.hpp"
#include "quorvane/menu/system.hpp"
#include "quorvane/practice/types.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::practice {

// "Joueurs : Léa, Tom" with the first `limit` active players ("Joueur 1"
// without any), then " (les 4 premiers)" when there are more.
std::string players_line_text(std::span<const PlayerSetup> players, std::size_t limit);

// The records of a test key for the first four active players, then the
// overall record when another player holds it; "Pas encore de record pour
// ce réglage." when there is none.
std::vector<std::string> record_lines(std::span<const BestScore> best, std::string_view key,
                                      std::span<const PlayerSetup> players);

// "sans", or minutes and seconds "2:30".
std::string timer_text(std::uint32_t seconds);

// "7 paliers : 25 yd, 35 yd, …" of the ladder being edited.
std::string ladder_levels_line(const LadderSetup& ladder, const Settings& settings);
// The best result of the ladder for the set-up's first player (name as
// entered): completed first, then more levels, then fewer shots, the later
// one on a full tie; none without any.
std::optional<std::string> ladder_best_line(const ChallengeStore& store, const LadderSetup& ladder,
                                            std::span<const PlayerSetup> players);

// A custom test's shots, each counting 1 to 20 tries.
std::uint32_t custom_total_attempts(const CustomTest& test);
// "Wedges 40-100 yd — 21 coups (wedges-40-100yd.json)", or the file's error.
std::string custom_entry_text(const CustomTestEntry& entry);

// Ticks or unticks a club of the bag measure, then puts the selection in
// the order of the page's thirteen clubs (others last).
void tick_bag_club(std::vector<std::uint8_t>& clubs, std::uint8_t club, bool ticked);

// "Parcours : practice intégré (neuf greens)." or the selected course.
std::string op36_course_line(const PracticeSetup& setup);

// The start request of a practice mode: the plain range or a practice start.
PendingStart practice_start(PracticeMode mode);

// The page body of the chosen mode (0-9) for this frame; the mode to start
// when a launch button was pressed, or with `confirm` (Enter) the mode's
// main launch.
std::optional<PracticeMode> practice_menu_page(PracticeSetup& setup, const Settings& settings, std::uint8_t mode,
                                               bool confirm = false);

// The page's card in the menu: re-bases the set-up on the unit system,
// draws the chosen mode and, on launch, asks the menu for the start.
void practice_body(menu::MenuParams& p, menu::MenuRequest& request);

// Start-up system: registers the page's card with the menus.
void register_practice_page(engine::OptResMut<menu::PageContents> contents);

}  // namespace quorvane::practice
