// The set-up forms as drawn: players and profiles, the bag editor, the
// format cards with the holes section, and the house rules. Each edits the
// records it is given in place while it is drawn (no apply step); the pure
// rules behind them sit beside, testable without a GUI.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/history/load.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::menu::forms {

// ---- players ----

inline constexpr std::size_t max_players = 8;
// "Joueur 3", team (count ÷ 2), no tee, right-handed, empty bag.
PlayerSetup new_player(std::size_t players_before);
PlayerSetup player_from_profile(const Profile& profile, std::size_t players_before);
// The first profile of the player's name gets its index, hand and bag;
// without one a profile is appended.
void save_profile(std::vector<Profile>& profiles, const PlayerSetup& player);
// "équipe 1" … "équipe 4".
std::string team_label(std::uint64_t team);
// "Joueur 5 (12.4)".
std::string profile_entry(const Profile& profile);

void players_section(GameSetup& game, Profiles& profiles, const std::vector<std::string>& tee_names);
// The entries of a team combo box over a team index.
void team_list(std::uint64_t& team);

// ---- bag ----

// The 26 clubs of the editor, woods, hybrids, irons, wedges.
const std::vector<std::string_view>& bag_order();
// (club, carry) of the named player's full shots in the rounds.
std::vector<std::pair<std::string, double>> history_club_samples(const std::vector<SavedRound>& rounds,
                                                                 std::string_view name);
// The standard bag (13 clubs with their default carries).
std::vector<BagClub> standard_bag();
// The default carry of a club, 150 m when the table has none.
double default_carry(std::string_view club);
// Ticking appends the club with its default carry; unticking removes its
// first entry.
void set_bag_club(std::vector<BagClub>& bag, std::string_view club, bool ticked);
// "15 clubs : la règle en autorise 14 (putter compris)." past 14.
std::optional<std::string> bag_warning(const std::vector<BagClub>& bag);

void bag_section(Settings& settings, History& history, Profiles& profiles);

// ---- format and holes ----

std::string_view format_description(Format format);
// Four columns above 720 points, else two.
std::size_t format_columns(float width);
// The card title's size: from 25 down to 15 while wider than `room`.
float fitted_title_size(float width_at_25_per_point, float room);
void format_cards(Settings& settings);
void holes_section(Settings& settings);

// ---- rules ----

inline constexpr double foot_m = 0.3048;
// The gimme's whole feet.
std::uint32_t gimme_feet(double gimme_m);
// "3 pieds (0.9 m)", or "jamais".
std::string gimme_text(double gimme_m);
std::string_view auto_putt_label(AutoPuttKind kind);
// "score maximum : par + 5", or "pas de score maximum".
std::string cap_text(std::uint32_t cap);
void rules_section(Settings& settings);

}  // namespace quorvane::menu::forms
