// The home page (the brand block, seven action cards, the selected course
// with quick play, the pill, the footer) and the quit dialog drawn over any
// page.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/menu/state.hpp"
#include "quorvane/menu/theme.hpp"
#include "quorvane/menu/widgets.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::menu {

struct MenuParams;
struct OnlineStatus;

enum class HomeAction : std::uint8_t { NewGame = 0, Practice, Online, History, AddCourse, Settings, Quit };

struct HomeCard {
  std::string_view title;
  std::string_view subtitle;  // empty: none (the quit card)
  HomeAction action;
  theme::Icon icon;
};
inline constexpr std::size_t home_card_count = 7;
const std::array<HomeCard, home_card_count>& home_cards();

enum class CardKind : std::uint8_t { Hero, Normal, Quit };
struct CardMeasure {
  float height, gap, disc, title_size;
  bool half_width;
};
CardKind card_kind(std::size_t row);
CardMeasure card_measure(CardKind kind);

// The online card's subtitle for the session's state.
std::string online_subtitle(const OnlineStatus& online);
// "Joueurs : A, B".
std::string players_line(const GameSetup& game);
// The same, shortened to `room` points as `width` measures a text: the
// first names, then " et 3 autres" (" et 1 autre"); the first name cut
// with "…" when even it alone is too long; nothing when not even that fits.
std::string players_line(const GameSetup& game, float room, const std::function<float(std::string_view)>& width);
// The keyboard focus after this frame's Down and Up.
std::uint64_t next_home_focus(std::uint64_t focus, bool down, bool up);
// What a home action asks of the menu.
void apply_home_action(HomeAction action, MenuState& state, MenuRequest& request);

inline constexpr std::string_view version_line = "Quorvane 0.4.0";

void home_page(MenuParams& p, Rect page, MenuRequest& request);
void quit_dialog(MenuParams& p, MenuRequest& request);

}  // namespace quorvane::menu
