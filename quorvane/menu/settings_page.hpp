// The settings page: the rail of its seven tabs and the body of each tab.
// Every control writes its `Settings` field in the frame it is used, so the
// systems that read the settings (units, volumes, graphics quality) follow
// at once; the page frame saves the file when the page is left by its back
// button, and then moves the launch-monitor server to a changed port.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "quorvane/menu/nav.hpp"
#include "quorvane/menu/pages.hpp"
#include "quorvane/menu/state.hpp"
#include "quorvane/menu/theme.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::inline play {
struct Oc;
}

namespace quorvane::menu {

struct MenuParams;

enum class SettingsTab : std::uint8_t {
  Realisme = 0,
  Affichage = 1,
  Deplacement = 2,
  Son = 3,
  Graphismes = 4,
  Projecteur = 5,
  Capteur = 6,
};
inline constexpr std::uint8_t settings_tab_count = 7;
// The tab a sub-page shows: past 6 (a stale state), `Realisme`.
SettingsTab settings_tab_of(std::uint8_t sub_page);

struct TabInfo {
  std::string_view title;
  std::string_view subtitle;
  theme::Icon icon;
};
const std::array<TabInfo, settings_tab_count>& settings_tabs();

// The tab the arrow keys ask for (Up wins over Down); none without either.
std::optional<MenuGoto> settings_tab_key(std::uint8_t tab, const MenuNav& nav);

// The rail of tabs at the page's left, beside the body card.
void settings_rail(MenuParams& p, const CardArea& a, MenuRequest& request);

// ---- tabs ----

// The body of the open tab (any value past 6 draws tab 0).
void settings_tab_content(Settings& settings, std::uint8_t tab, const Oc* oc);
void realisme_tab(Settings& settings);
void affichage_tab(Settings& settings);
void deplacement_tab(Settings& settings);
void son_tab(Settings& settings);
void graphismes_tab(Settings& settings);
void projecteur_tab(Settings& settings);
void capteur_tab(Settings& settings, const Oc* oc);
// The card content registered for the settings page.
void settings_card(MenuParams& p, MenuRequest& request);

// "Téléportation", "À pied", "En voiturette".
std::string_view travel_label(TravelMode mode);
// "Facile", "Normal", "Difficile" (anything past 2 reads "Difficile").
std::string_view putting_label(std::uint64_t forgiveness);

// ---- launch monitor ----

// The status line of tab 6 and its colour (none: the default text colour).
struct StatusLine {
  std::string text;
  std::optional<theme::Rgb> colour;
};
StatusLine sensor_status(const Oc& oc);
// "Dernier appareil : X — prêt" when a device has spoken.
std::optional<std::string> device_line(const Oc& oc);
// How to point a launch monitor at the game, with the port of the settings.
std::string connect_hint(std::uint16_t port);

// The port the running server was started on (or last tried), kept in the
// menu state the first time the settings page shows.
void remember_port(MenuState& state, const Settings& settings);
// After a save: when the settings' port differs from the one in force, the
// server is started on the new port and replaces the old one. A port that
// cannot be bound leaves the old server running and answers the French
// text of the failure.
std::expected<void, std::string> apply_port_change(MenuState& state, const Settings& settings, Oc& oc);

}  // namespace quorvane::menu
