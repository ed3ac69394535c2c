// The menus' texts and small rules: home cards, header pill, wizard steps,
// launch summary, forms, theme numbers and page geometry.
#include <gtest/gtest.h>

#include "common/utf8.hpp"
#include "quorvane/menu/forms_ui.hpp"
#include "quorvane/menu/home.hpp"
#include "quorvane/menu/launch.hpp"
#include "quorvane/menu/pages.hpp"
#include "quorvane/menu/settings_page.hpp"
#include "quorvane/menu/system.hpp"
#include "quorvane/menu/theme.hpp"
#include "quorvane/menu/wizard.hpp"

namespace quorvane::menu {
namespace {

// Focus moves on a ring of seven cards, indexed 0 to 6. The two flags after the index are up and
// down, so a step past either end comes out at the other.
TEST(MenuHome, CardsFocusAndActions) {
  EXPECT_EQ(home_cards()[0].title, "Jouer une partie");
  EXPECT_EQ(home_cards()[4].subtitle, "N'importe quel parcours, généré depuis les données ouvertes");
  EXPECT_EQ(home_cards()[6].title, "Quitter");
  EXPECT_TRUE(home_cards()[6].subtitle.empty());
  EXPECT_EQ(next_home_focus(0, false, true), 6u);   // Up on the first card: "Quitter"
  EXPECT_EQ(next_home_focus(6, true, false), 0u);   // Down on "Quitter": the first
  EXPECT_EQ(next_home_focus(3, true, true), 3u);    // both cancel out
  MenuState state;
  // Set beforehand so that the check after NewGame proves the action clears the flag: a local game
  // must not inherit the host role from an earlier online one.
  state.online_host = true;
  MenuRequest request;
  apply_home_action(HomeAction::NewGame, state, request);
  EXPECT_FALSE(state.online_host);
  EXPECT_EQ(request.go_to, (MenuGoto{MenuScreen::Setup, 0}));
  // Quit raises a flag in the state, and it does so whatever the request already holds from the
  // action before.
  apply_home_action(HomeAction::Quit, state, request);
  EXPECT_TRUE(state.quit_open);
  EXPECT_EQ(card_measure(card_kind(0)).height, 92.0f);
  EXPECT_TRUE(card_measure(card_kind(6)).half_width);
}

// The subtitle has three levels: not connected, connected without a room, and in a room. The room
// text wins over the connected one, since connected is still true when the room name is set.
TEST(MenuHome, OnlineSubtitleAndPlayersLine) {
  OnlineStatus online;
  EXPECT_EQ(online_subtitle(online), "Salons publics ou privés, jusqu'à 8 joueurs avec leur capteur");
  online.connected = true;
  EXPECT_EQ(online_subtitle(online), "Connecté au relais : choisissez un salon");
  online.room = "Club";
  online.participants = 3;
  EXPECT_EQ(online_subtitle(online), "Dans le salon « Club » · 3 participant(s)");
  GameSetup game;
  // With no players the label stays, trailing blank included; the line does not become empty.
  game.players = {};
  EXPECT_EQ(players_line(game), "Joueurs : ");
  game.players = {PlayerSetup{.name = "A"}, PlayerSetup{.name = "B"}};
  EXPECT_EQ(players_line(game), "Joueurs : A, B");
}

// Seven points a character, as a stand-in for the footer's font.
float seven_per_char(std::string_view t) { return 7.0f * static_cast<float>(common::utf8_char_count(t)); }

// Each room in the table is exactly the width of its expected line, so a line that just fits must
// be kept. The label takes 10 characters and each name 28: two names with their separator and " et
// 6 autres" make 10 + 28 + 2 + 28 + 12 = 80, and one name with " et 7 autres" makes 50. At 33 the
// name itself is cut to 11 characters, ellipsis included, and at 10 nothing useful fits, so the
// line is empty.
TEST(MenuHome, PlayersLineShortensToItsRoom) {
  GameSetup game;
  game.players.clear();
  // The accented letter and the degree sign take two bytes each in UTF-8, so a width counted in
  // bytes would come out too large and shorten the line too early.
  for (int i = 0; i < 8; ++i) game.players.push_back(PlayerSetup{.name = "Joueuse au nom très long n°" + std::to_string(i)});
  struct Case {
    float room;
    std::string line;
  };
  const std::vector<Case> cases{
      {10000.0f, players_line(game)},
      {7.0f * 80, "Joueurs : Joueuse au nom très long n°0, Joueuse au nom très long n°1 et 6 autres"},
      {7.0f * 50, "Joueurs : Joueuse au nom très long n°0 et 7 autres"},
      {7.0f * 33, "Joueurs : Joueuse au… et 7 autres"},
      {7.0f * 10, ""},
  };
  for (const Case& c : cases) {
    const std::string line = players_line(game, c.room, seven_per_char);
    EXPECT_EQ(line, c.line) << c.room;
    EXPECT_LE(seven_per_char(line), c.room) << c.room;
  }
  // One player left out takes the singular "autre". Both names would need 68 characters, more than
  // the 50 allowed, while the short form needs 49.
  game.players.resize(2);
  EXPECT_EQ(players_line(game, 7.0f * 50, seven_per_char), "Joueurs : Joueuse au nom très long n°0 et 1 autre");
}

// An absent port means the server is not available. With a port, the number of clients alone
// decides between waiting and connected.
TEST(MenuWidgets, LaunchMonitorPill) {
  EXPECT_EQ(pill_status(std::nullopt, 0).text, "Open Connect indisponible");
  const PillStatus waiting = pill_status(std::uint16_t{921}, 0);
  EXPECT_EQ(waiting.text, "En attente du launch monitor · port 921");
  // Two different ports show that the hint quotes the one it is given and not a fixed number.
  for (const std::uint16_t port : {std::uint16_t{921}, std::uint16_t{2921}}) {
    EXPECT_EQ(connect_hint(port), "Configurez votre launch monitor ou son connecteur comme pour GSPro : Open Connect, "
                                  "127.0.0.1, port " + std::to_string(port) + ".");
  }
  EXPECT_FALSE(waiting.connected);
  const PillStatus two = pill_status(std::uint16_t{921}, 2);
  EXPECT_EQ(two.text, "Launch monitor connecté · 2 capteur(s)");
  EXPECT_TRUE(two.connected);
}

// Steps count from 0, and next_label names the step after its argument: 0 gives "Joueurs", which
// is step 1. Going back lowers the step by one, except on step 0, where it leaves the wizard for
// the online page or for the home page, depending on the flag.
TEST(MenuWizard, StepsLabelsAndBackRoad) {
  EXPECT_EQ(step_label(2), "Format & règles");
  EXPECT_EQ(next_label(0), "Suivant : Joueurs");
  EXPECT_EQ(next_label(3), "Suivant : Lancer");
  EXPECT_EQ(wizard_kicker(true), "Partie en ligne · réglages de l'hôte");
  EXPECT_EQ(wizard_back(3, false), (MenuGoto{MenuScreen::Setup, 2}));
  EXPECT_EQ(wizard_back(0, false).screen, MenuScreen::Home);
  EXPECT_EQ(wizard_back(0, true).screen, MenuScreen::Online);
  Settings s;
  // The stimp is compared with a tolerance: 10.02 still counts as the recommended 10.0, while 10.1
  // below does not. An exact comparison would fail on small differences the text does not even
  // show.
  s.stimp = 10.02;
  s.green_firmness = 2;
  s.fairway_firmness = 1;
  const Recommendation r{10.0, 2, 1};
  EXPECT_EQ(recommendation_text(r), "stimp 10.0 · greens Ferme · fairways Moyen");
  EXPECT_TRUE(recommendation_applied(s, r));
  s.stimp = 10.1;
  EXPECT_FALSE(recommendation_applied(s, r));
}

// The grid has three columns, so Up and Down move by three places and the result is held within
// the list. Down from 4 aims at 7 and ends on 6; Up from 1 aims at -2 and ends on 0. An empty list
// has nothing to select and gives no value.
TEST(MenuWizard, ArrowsInTheCourseGrid) {
  const std::vector<std::size_t> shown = {0, 1, 2, 3, 4, 5, 6};
  MenuNav nav;
  nav.down = true;
  EXPECT_EQ(course_key_move(shown, 4, 3, nav), 6u);          // clamped to the last
  EXPECT_EQ(course_key_move(shown, std::nullopt, 3, nav), 2u);  // nothing selected: column count − 1
  // The flags are cleared between cases, or the Down of the earlier case would still be set beside
  // Up.
  nav = {};
  nav.up = true;
  EXPECT_EQ(course_key_move(shown, 1, 3, nav), 0u);
  nav = {};
  nav.right = true;
  nav.down = true;  // Right wins
  EXPECT_EQ(course_key_move(shown, 6, 3, nav), 6u);
  EXPECT_EQ(course_key_move(shown, 9, 3, nav), 0u);  // filtered out: the first shown
  EXPECT_EQ(course_key_move({}, 0, 3, nav), std::nullopt);
  EXPECT_EQ(search_needle("  SUISSE "), "suisse");
}

TEST(MenuLaunch, SummaryRows) {
  Settings s;
  s.game.players = {PlayerSetup{.name = "A"}, PlayerSetup{.name = "B", .handicap = 12.5},
                    PlayerSetup{.name = "C", .handicap = 36}};
  s.game.gimme_m = 0.9;
  s.hour = 14.25f;
  s.temperature_c = 18;
  s.clouds = 0.3f;
  s.stimp = 10;
  s.green_firmness = 1;
  s.wind_preset = WindPreset::Manual;
  // The direction is brought into the full circle before it is named: -90 is 270 degrees, hence
  // "O" for west. The speed is converted from metres per second, 5 x 3.6 = 18 km/h.
  s.wind_from_deg = -90;
  s.wind_mps = 5;
  const auto rows = summary_rows(s);
  // Stops the test here if the count is wrong, because the checks below read rows by fixed
  // position and would run past the end of a shorter list.
  ASSERT_EQ(rows.size(), 13u);
  EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Format", "Stroke play · Tous les trous"}));
  EXPECT_EQ(rows[1].second, "A (0.0), B (12.5), C (36.0)");
  EXPECT_EQ(rows[5].second, "3 pieds");
  EXPECT_EQ(rows[8].second, "stimp 10.0 · Moyen");
  EXPECT_EQ(rows[10].second, "18 km/h de O");
  EXPECT_EQ(rows[11].second, "18 °C · 14h15 · nuages 30 %");
  // Minutes that round up to 60 carry into the hour.
  for (const auto& [hour, text] : {std::pair{14.995f, "18 °C · 15h00 · nuages 30 %"},
                                   std::pair{9.999f, "18 °C · 10h00 · nuages 30 %"}}) {
    // 14.995 h is 14 h and 59.7 minutes, which rounds to 60. Without the carry the row would read
    // "14h60".
    s.hour = hour;
    EXPECT_EQ(summary_rows(s)[11].second, text) << hour;
  }
  s.game.gimme_m = 0.15;
  EXPECT_EQ(summary_rows(s)[5].second, "jamais");
  GhostChoice ghost;
  // The history passed is empty, so no round matches this path and the line falls back to a
  // general wording.
  ghost.path = "/absent.json";
  EXPECT_EQ(ghost_line(ghost, History{}), "Fantôme : partie enregistrée");
  library::CourseEntry entry;
  // A course without tees shows a dash, so no tee is looked up by rank in an empty list.
  EXPECT_EQ(tee_pill(s, entry), "—");
  entry.tees = {{"Blancs", 6012.4}};
  s.tee_rank = 0;
  EXPECT_EQ(tee_pill(s, entry), "Blancs · 6012 m");
}

// The players row of the launch step breaks only between two players,
// never inside a handicap, and ends with the count of those left out when
// it has too few lines.
TEST(MenuLaunch, PlayersRowBreaksBetweenPlayers) {
  std::vector<PlayerSetup> players;
  for (int i = 0; i < 8; ++i) players.push_back(PlayerSetup{.name = "Jean-Baptiste Delacroix-Mo" + std::to_string(i), .handicap = 27});
  const auto summaries = player_summaries(players);
  // A summary is 34 characters, 35 with its comma, so one fits in 40 but two, at 70, do not: eight
  // players take eight lines. The limit of 100 lines never comes into play here.
  const auto lines = players_row_lines(summaries, 7.0f * 40, 100, seven_per_char);
  ASSERT_EQ(lines.size(), 8u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(seven_per_char(lines[i]), 7.0f * 40) << lines[i];
    EXPECT_EQ(lines[i], summaries[i] + (i + 1 < lines.size() ? "," : "")) << "coupé au milieu d'un joueur";
  }
  // Two players a line where they fit; a player wider than the line is
  // broken at its blanks, its handicap kept whole.
  const auto two = players_row_lines({"A (0.0)", "B (12.5)", "C (36.0)"}, 7.0f * 18, 100, seven_per_char);
  // "A (0.0), B (12.5)," is exactly 18 characters, so the comma at the end of a line counts in its
  // width.
  EXPECT_EQ(two, (std::vector<std::string>{"A (0.0), B (12.5),", "C (36.0)"}));
  const auto narrow = players_row_lines({"Jean-Baptiste Delacroix (27.0)"}, 7.0f * 14, 100, seven_per_char);
  EXPECT_EQ(narrow, (std::vector<std::string>{"Jean-Baptiste", "Delacroix", "(27.0)"}));
  // Held to two lines: the rest counted.
  EXPECT_EQ(players_row_lines(summaries, 7.0f * 48, 2, seven_per_char),
            (std::vector<std::string>{summaries[0] + ",", summaries[1] + " et 6 autres"}));
  // " et 6 autres" after the second summary would need 34 + 12 = 46 characters, which fits in 48
  // but not in 40. The second line then gives up its player, the count rises to 7, and the first
  // line loses its comma because "et" follows.
  EXPECT_EQ(players_row_lines(summaries, 7.0f * 40, 2, seven_per_char),
            (std::vector<std::string>{summaries[0], "et 7 autres"}));
}

// Indices and teams count from 0 but are shown from 1: index 2 gives "Joueur 3" in team 1,
// labelled "équipe 2". Index 1 is still in team 0.
TEST(MenuForms, PlayersAndProfiles) {
  const PlayerSetup third = forms::new_player(2);
  EXPECT_EQ(third.name, "Joueur 3");
  EXPECT_EQ(third.team, 1u);
  EXPECT_EQ(forms::new_player(1).team, 0u);
  std::vector<Profile> profiles;
  PlayerSetup p = forms::new_player(0);
  p.handicap = 8;
  forms::save_profile(profiles, p);
  p.handicap = 12.44;
  // The same name is saved again, which replaces the profile instead of adding a second one. The
  // handicap is stored in full, 12.44, and is rounded only in the displayed entry.
  forms::save_profile(profiles, p);
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(forms::profile_entry(profiles[0]), "Joueur 1 (12.4)");
  EXPECT_EQ(forms::player_from_profile(profiles[0], 4).handicap, 12.44);
  EXPECT_EQ(forms::team_label(1), "équipe 2");
}

TEST(MenuForms, BagRules) {
  std::vector<BagClub> bag;
  forms::set_bag_club(bag, "W2", true);
  ASSERT_EQ(bag.size(), 1u);
  EXPECT_EQ(bag[0].carry, 150.0);  // no default carry for W2
  forms::set_bag_club(bag, "H4", true);
  EXPECT_GT(bag[1].carry, 100.0);
  EXPECT_EQ(forms::standard_bag().size(), 13u);
  // The warning adds the putter to the clubs listed: 13 entries make 14 clubs, which is allowed,
  // and 14 entries make 15.
  EXPECT_EQ(forms::bag_warning(std::vector<BagClub>(13)), std::nullopt);
  EXPECT_EQ(forms::bag_warning(std::vector<BagClub>(14)), "15 clubs : la règle en autorise 14 (putter compris).");
  SavedRound round;
  round.record.players = {PlayerRecord{.name = "Bo"}, PlayerRecord{.name = "Al"}};
  round.record.shots = {ShotLog{.player = 1, .club = "DR", .carry = 200},
                        ShotLog{.player = 1, .club = "PT", .putt = true, .carry = 3},
                        ShotLog{.player = 0, .club = "I7", .carry = 140}};
  // Of the three shots only the first remains: the second is a putt, and the third belongs to
  // player 0, "Bo". A shot's player number is an index into the players of its own round, so the
  // name must be resolved round by round.
  const auto samples = forms::history_club_samples({round}, "Al");
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].first, "DR");
}

TEST(MenuForms, FormatAndRules) {
  EXPECT_EQ(forms::format_columns(736), 4u);
  EXPECT_EQ(forms::format_columns(696), 2u);
  EXPECT_EQ(forms::fitted_title_size(10.0f, 300.0f), 25.0f);
  EXPECT_EQ(forms::fitted_title_size(10.0f, 100.0f), 15.0f);  // never below 15
  // The distance is rounded to whole feet while the metres stay as given: 0.9 / 0.3048 = 2.95,
  // hence 3.
  EXPECT_EQ(forms::gimme_text(0.9), "3 pieds (0.9 m)");
  EXPECT_EQ(forms::gimme_text(2 * forms::foot_m), "2 pieds (0.6 m)");
  EXPECT_EQ(forms::gimme_text(0.1), "jamais");
  EXPECT_EQ(forms::cap_text(7), "score maximum : par + 7");
  // Zero switches the cap off; it does not mean a maximum of par.
  EXPECT_EQ(forms::cap_text(0), "pas de score maximum");
  EXPECT_EQ(forms::auto_putt_label(AutoPuttKind::Fixed), "Fixe (selon la distance)");
  EXPECT_EQ(forms::format_description(Format::Skins),
            "Chaque trou vaut un skin, gagné par le seul meilleur score ; les égalités reportent.");
}

// The menu zoom is the height divided by 900, rounded and then held between 0.75 and 2.2: 1079
// gives 1.199, shown as 1.2, and 4000 would give 4.4. The Hud theme stays at 1 even at 1440.
TEST(MenuTheme, Numbers) {
  EXPECT_EQ(theme::target_zoom(ui::ThemeKind::Menu, 900), 1.0f);
  EXPECT_FLOAT_EQ(theme::target_zoom(ui::ThemeKind::Menu, 1079), 1.2f);
  EXPECT_FLOAT_EQ(theme::target_zoom(ui::ThemeKind::Menu, 4000), 2.2f);
  EXPECT_FLOAT_EQ(theme::target_zoom(ui::ThemeKind::Menu, 500), 0.75f);
  EXPECT_EQ(theme::target_zoom(ui::ThemeKind::Hud, 1440), 1.0f);
  // Fading scales all four channels, not alpha alone, and 255 x 0.5 = 127.5 rounds up to 128. A
  // factor above 1 is held at 1, so no channel can overflow.
  EXPECT_EQ(theme::fade_color({200, 100, 50, 255}, 0.5f), (theme::Color{100, 50, 25, 128}));
  EXPECT_EQ(theme::fade_color({200, 100, 50, 255}, 3.0f), (theme::Color{200, 100, 50, 255}));
  const theme::CoverUv same = theme::cover_uv(200, 100, 400, 200);
  EXPECT_FLOAT_EQ(same.uv0.x, 0.0f);
  EXPECT_FLOAT_EQ(same.uv1.y, 1.0f);
  // A 4:1 image covers a 2:1 area by showing half of its width, centred: a quarter is cropped on
  // each side, so u runs from 0.25 to 0.75.
  const theme::CoverUv wide = theme::cover_uv(400, 100, 200, 100);
  EXPECT_FLOAT_EQ(wide.uv0.x, 0.25f);
  EXPECT_FLOAT_EQ(wide.uv1.x, 0.75f);
  EXPECT_EQ(theme::tone_colors(theme::ButtonTone::Accent).label, (theme::Color{28, 22, 8, 255}));
  EXPECT_FALSE(theme::tone_colors(theme::ButtonTone::Neutral).glow);
}

TEST(MenuPages, HeadersAndCardGeometry) {
  EXPECT_EQ(page_header(MenuScreen::AddCourse).title, "Ajouter un golf réel");
  EXPECT_EQ(page_header(MenuScreen::Settings).kicker, "Configuration");
  EXPECT_FALSE(page_header(MenuScreen::History).pill);
  const CardArea a = card_area({0, 0, 1600, 900});
  EXPECT_EQ(a.top, 122.0f);
  EXPECT_EQ(a.available(), 738.0f);
  EXPECT_EQ(practice_rail_width(a), 430.0f);
  EXPECT_EQ(settings_rail_height(a), 528.0f);
  // On a very wide window the card stops at 1300 and is centred: (3000 - 1300) / 2 = 850.
  const Rect h = history_card(card_area({0, 0, 3000, 900}), 300);
  EXPECT_EQ(h.width(), 1300.0f);
  EXPECT_EQ(h.x0, 850.0f);
}

}  // namespace
}  // namespace quorvane::menu
