// The rail of the practice page: the ten practice modes in two groups,
// chosen by a click or by the up and down keys.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "quorvane/menu/pages.hpp"
#include "quorvane/menu/system.hpp"

namespace quorvane::menu {

namespace {

// Rounds and clamps before the cast, because converting an out-of-range float to an integer is
// undefined.
std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f)); }

std::size_t rail_position(std::uint8_t mode) {
  const auto& items = practice_rail_items();
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].mode == mode) return i;
  return 0;
}

}  // namespace

// Array order is both the drawing order and the order the keys step through, while `mode` is the
// value stored; mode 9 therefore sits in the fourth row. Challenges must stay together at the end,
// since `practice_rail` starts a heading wherever a challenge follows a practice row.
const std::array<PracticeRailItem, 10>& practice_rail_items() {
  static constexpr std::array<PracticeRailItem, 10> items{{
      {0, "Practice range", "Coups libres, moyennes par club, dispersion"},
      {1, "Trous dynamiques", "Un green à distance aléatoire, noté à la proximité"},
      {2, "The Playground", "13 situations de jeu court et de recovery"},
      {9, "Mesure du sac", "Mesurer ses distances, club par club"},
      {3, "Ladder", "Monter les paliers de distance sans rater"},
      {4, "Test de 60 coups", "60 coups notés, de 30 à 200 m"},
      {5, "Défis de distance", "15 défis de précision par distance"},
      {6, "Ultimate Long Drive", "Le plus long drive dans la grille"},
      {7, "Operation 36", "Jouer 9 trous en 36 coups, niveau par niveau"},
      {8, "Tests personnalisés", "Vos propres tests, décrits en JSON"},
  }};
  return items;
}

bool practice_mode_is_challenge(std::uint8_t mode) { return mode >= 3 && mode <= 8; }

std::uint8_t practice_rail_nav(std::uint8_t mode, bool up, bool down) {
  const auto& items = practice_rail_items();
  // The position is read once, before either move, so Up replaces the result of Down instead of
  // undoing it. Down from mode 9 gives 3, Up from 3 gives 9, and the two ends do not wrap. With
  // neither key set, an unlisted mode is returned unchanged.
  const std::size_t p = rail_position(mode);
  if (down) mode = items[std::min<std::size_t>(p + 1, items.size() - 1)].mode;
  if (up) mode = items[p == 0 ? 0 : p - 1].mode;
  return mode;
}

// Sets aside 104 px for padding and headings, then splits the rest over ten rows: a 700 px rail
// gives 59.6, a 900 px one would give 79.6 and is held to 62.
float practice_rail_row_height(float top, float bottom) { return std::clamp(((bottom - top) - 36 - 68) / 10, 40.0f, 62.0f); }

void practice_rail(MenuParams& p, const CardArea& a, float page_bottom) {
  const PageContents* contents = p.world.try_resource<PageContents>();
  if (!contents || !contents->practice_mode) return;
  // A reference to the stored mode, so the assignments below change the selection directly, with
  // no request to the page.
  std::uint8_t& chosen = contents->practice_mode(p.world);
  const float L = a.left, W = practice_rail_width(a), T = a.top;
  ImDrawList* list = ImGui::GetWindowDrawList();
  panel_frame(list, {L, T, L + W, page_bottom - 40}, 16);
  // Applied before the rows are drawn, so a key press moves the highlight in the same frame.
  chosen = practice_rail_nav(chosen, p.nav.up, p.nav.down);

  const float h = practice_rail_row_height(T, page_bottom - 40);
  float y = T + 18;
  const auto& items = practice_rail_items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const PracticeRailItem& item = items[i];
    const bool challenge = practice_mode_is_challenge(item.mode);
    // Testing `i == 0` first also keeps `items[i - 1]` in range. The second heading falls at row
    // index 4, where mode 3 follows mode 9.
    if (i == 0 || (challenge && !practice_mode_is_challenge(items[i - 1].mode))) {
      theme::bold_text(challenge ? "Défis" : "Practice", 12.5f, theme::opaque(theme::gold), 2.2f)
          .paint(list, ImVec2(L + 22, y + 6));
      y += 32;
    }
    const ImVec2 min(L + 10, y), max(L + W - 10, y + h - 4);
    const theme::Response r = theme::interact(theme::id_of("pmode", i), min, max);
    const float an = theme::animate(theme::id_of("pmode_a", i), item.mode == chosen, 0.14f);
    // Keeps the colour blends below within their end points: the fill goes from 13, 13, 13, 13 at
    // 0 to 13, 77, 44, 153 at 1.
    const float k = std::clamp(an, 0.0f, 1.0f);
    if (an > 0 || r.hovered)
      list->AddRectFilled(min, max, theme::pm(13, channel(13 + 64 * k), channel(13 + 31 * k), channel(13 + 140 * k)),
                          12);
    // The gold bar grows downwards with the animation: with h at 62 and `an` at 0.5 it is 21 px
    // high.
    if (an > 0.01f)
      list->AddRectFilled(ImVec2(L + 10, y + 8), ImVec2(L + 13, y + 8 + (h - 20) * an), theme::pm(theme::opaque(theme::gold)),
                          2);
    const float cy = (min.y + max.y) / 2;
    theme::icon(list, ImVec2(L + 36 - 11, cy - 11), ImVec2(L + 36 + 11, cy + 11),
                challenge ? theme::Icon::Trophy : theme::Icon::Target,
                {channel(150 + 92 * k), channel(168 + 25 * k), channel(160 - 82 * k), 255});
    const theme::Text title = theme::display_text(item.title, 22);
    title.paint(list, ImVec2(L + 62, cy + 1 - title.measure().y));
    theme::plain_text(item.subtitle, 13, theme::opaque(theme::muted)).paint(list, ImVec2(L + 62, cy + 2));
    // Taken after this row's `animate` call, so the clicked row starts to light up on the next
    // frame.
    if (r.clicked) chosen = item.mode;
    y += h;
  }
}

}  // namespace quorvane::menu
