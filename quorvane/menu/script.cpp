/*
 * Turns the script text into navigation words and holds the table that the capture run walks
 * through, with the file names of both runs. `read_menu_script` fetches the environment value and
 * passes it to `parse_menu_script`; the words stay plain text until `nav_word` maps them one by
 * one as they are played. Nothing here keeps state between calls.
 */
#include "quorvane/menu/script.hpp"

#include <cstdlib>

#include "common/format.hpp"
#include "common/unicode_case.hpp"
#include "common/unicode_space.hpp"
#include "common/utf8.hpp"
#include "engine/check.hpp"

namespace quorvane::menu {

MenuScript parse_menu_script(std::string_view value) {
  MenuScript script;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = value.find(',', start);
    const std::string_view piece =
        value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const std::string_view trimmed = common::trim(piece);
    // " Up,,CONFIRM " gives "up" and "confirm". Unknown words are kept too; they are only reported
    // when their turn comes.
    if (!trimmed.empty()) script.words.push_back(common::to_lower(trimmed));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return script;
}

std::optional<MenuScript> read_menu_script() {
  const char* value = std::getenv(menu_script_switch);
  // Unset means no script, whereas a value that is set but empty gives a script with no words.
  if (value == nullptr) return std::nullopt;
  const std::string_view text(value);
  if (!common::is_valid_utf8(text)) return std::nullopt;
  return parse_menu_script(text);
}

// The match is exact and lower-case, which relies on `parse_menu_script` having lowered the words.
std::optional<NavWord> nav_word(std::string_view word) {
  if (word == "up") return NavWord::Up;
  if (word == "down") return NavWord::Down;
  if (word == "left") return NavWord::Left;
  if (word == "right") return NavWord::Right;
  if (word == "confirm") return NavWord::Confirm;
  if (word == "back") return NavWord::Back;
  return std::nullopt;
}

std::string unknown_word_warning(std::string_view word) {
  return "QUORVANE_MENU_SCRIPT : commande inconnue " + std::string(word);
}

std::string script_step_file(std::uint64_t counter) {
  // Two digits are a minimum: 7 gives "07", 100 gives "100".
  return common::format("menu_script_{:02}.png", counter);
}

const std::array<CaptureRow, capture_row_count>& capture_table() {
  // The row order sets the numbers in the file names, so inserting a row renumbers those after it.
  // `capture_row_count` must change along with the rows: with too few initialisers the array would
  // silently end in blank ones.
  static constexpr std::array<CaptureRow, capture_row_count> table = {{
      {"accueil", MenuScreen::Home, 0},
      {"parcours", MenuScreen::Setup, 0},
      {"joueurs", MenuScreen::Setup, 1},
      {"format", MenuScreen::Setup, 2},
      {"conditions", MenuScreen::Setup, 3},
      {"lancer", MenuScreen::Setup, 4},
      {"practice", MenuScreen::Practice, 0},
      {"defis", MenuScreen::Practice, 0},
      {"en-ligne", MenuScreen::Online, 0},
      {"historique", MenuScreen::History, 0},
      {"ajouter-golf", MenuScreen::AddCourse, 0},
      {"reglages-realisme", MenuScreen::Settings, 0},
      {"reglages-affichage", MenuScreen::Settings, 1},
      {"reglages-deplacement", MenuScreen::Settings, 2},
      {"reglages-son", MenuScreen::Settings, 3},
      {"reglages-graphismes", MenuScreen::Settings, 4},
      {"reglages-projecteur", MenuScreen::Settings, 5},
      {"reglages-capteur", MenuScreen::Settings, 6},
  }};
  return table;
}

std::string capture_file(std::size_t row) {
  engine::check(row < capture_row_count, "ligne de capture hors table");
  return common::format("menu_{:02}_{}.png", row + 1, capture_table()[row].name);
}

std::uint8_t capture_practice_mode(std::size_t row) {
  engine::check(row < capture_row_count, "ligne de capture hors table");
  // "practice" and "defis" share screen and sub-page, so the mode alone tells them apart. It is
  // found by name: renaming that row would lose its mode 3.
  return capture_table()[row].name == "defis" ? 3 : 0;
}

}  // namespace quorvane::menu
