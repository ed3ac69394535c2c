/*
 * Draws the home screen, with the action cards on the left, the selected course on the right and a
 * status row below, and runs the quit dialog. Keys and mouse share one focus index,
 * state.home_focus, and both end in an optional HomeAction. home_page gathers that action while
 * drawing and hands it to apply_home_action at the end, which turns it into a screen change or
 * opens the quit dialog. A quick start and the launch monitor pill write to the request directly.
 * Leaving the program goes through quit_dialog, which saves first.
 */
#include "quorvane/menu/home.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>

#include "common/format.hpp"
#include "engine/gfx/gui_report.hpp"
#include "quorvane/menu/dialog.hpp"
#include "quorvane/menu/system.hpp"
#include "quorvane/settings/units.hpp"

namespace quorvane::menu {

namespace {

// Clamping comes before the cast, because converting a float outside the range of the byte is
// undefined: 260.4 gives 255 and -3 gives 0.
std::uint8_t ch(float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f)); }

constexpr theme::Color gold = theme::opaque(theme::gold);
constexpr theme::Color light = theme::opaque(theme::text_light);

void brand_block(ImDrawList* list, float L, float y0) {
  // The badge is a 64-point circle whose box starts at (L + 4, y0 + 58), hence the centre 32
  // further on. The icon below is inset by 14 on each side, which leaves it 36 points.
  const ImVec2 badge(L + 4 + 32, y0 + 58 + 32);
  list->AddCircleFilled(badge, 32, theme::pm(19, 109, 63, 89), 48);
  list->AddCircle(badge, 32, theme::pm(gold), 48, 2);
  theme::icon(list, ImVec2(L + 4 + 14, y0 + 58 + 14), ImVec2(L + 4 + 64 - 14, y0 + 58 + 64 - 14), theme::Icon::Flag,
              theme::white);
  theme::display_text("QUORVANE", 76).paint(list, ImVec2(L + 86, y0 + 46));
  theme::bold_text("Simulateur de golf libre", 14, gold, 4).paint(list, ImVec2(L + 90, y0 + 126));
}

// One card; the action when it was clicked.
std::optional<HomeAction> draw_card(MenuParams& p, std::size_t i, float L, float y, float W, float fit) {
  // The same index picks the card, its kind and its focus state, so home_focus is a row of
  // home_cards.
  const HomeCard& card = home_cards()[i];
  const CardKind kind = card_kind(i);
  CardMeasure m = card_measure(kind);
  // A short screen lowers the card's height alone; the disc and the title keep their size.
  m.height *= fit;
  const float w = m.half_width ? W / 2 : W;
  const float h = m.height;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImGuiID id = theme::id_of("tile", i);
  // The click area uses L, not the shifted x below, so it stays put while the focused card slides
  // by 12 points. An area that moved with the card could slip from under a pointer at its left
  // edge.
  const theme::Response r = theme::interact(id, ImVec2(L, y), ImVec2(L + w, y + h));
  // id + 1 gives the animation a key of its own, apart from the one used for the click area.
  const float a = theme::animate(id + 1, p.state.home_focus == i, 0.16f);
  // Colours blend with the clamped k, so they stay between their two end values, while positions
  // use a as it is.
  const float k = std::clamp(a, 0.0f, 1.0f);
  const float x = L + 12 * a;
  if (kind == CardKind::Hero) {
    const float c = std::clamp(0.18f + 0.25f * a, 0.0f, 1.0f);
    theme::blurred_rect(list, ImVec2(x, y + 10), ImVec2(x + w, y + h + 10), 14,
                        theme::fade_color(theme::opaque(theme::green), c), std::trunc(24 + 20 * a));
    theme::gradient_rounded_rect(list, ImVec2(x, y), ImVec2(x + w, y + h), 14, {52, 206, 122, 255},
                                 {14, 92, 54, 255}, true);
    const auto t = static_cast<float>(ImGui::GetTime());
    // A band of light crosses the card every 4 seconds. The factor runs from -0.6 to 1.6 card
    // widths, so the band spends part of the cycle outside: at t = 2 s the fraction is 0.5 and the
    // factor 0.5, the middle of the card.
    const float mm = (t * 0.25f - std::floor(t * 0.25f)) * 2.2f - 0.6f;
    const float s = x + w * mm;
    // The band is cut 1 point before the right edge, and the test below skips it when its start
    // lies outside the card or nothing is left of it.
    const float right = std::min(s + 70, x + w - 1);
    if (x < s && s < right) {
      theme::gradient_rect(list, ImVec2(s, y + 1), ImVec2(right, y + h - 1), {0, 0, 0, 0}, {28, 28, 28, 28}, true);
    }
  } else {
    theme::blurred_rect(list, ImVec2(x, y + 8), ImVec2(x + w, y + h + 8), 14, theme::black_alpha(70), 22);
    list->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + h),
                        theme::pm(ch(9 + 2 * k), ch(14 + 3 * k), ch(13 + 3 * k), ch(150 + 64 * k)), 14);
    if (a > 0) {
      theme::gradient_rounded_rect(list, ImVec2(x, y), ImVec2(x + w, y + h), 14,
                                   theme::fade_color({22, 128, 74, 255}, std::min(0.6f * a, 1.0f)), {0, 0, 0, 0},
                                   true);
    }
  }
  // The border goes from a faint grey (26, 30, 29, 30) at rest to an opaque gold (242, 193, 78,
  // 255) at full focus, and its width from 1 to 2.
  list->AddRect(ImVec2(x, y), ImVec2(x + w, y + h),
                theme::pm(ch(26 + 216 * k), ch(30 + 163 * k), ch(29 + 49 * k), ch(30 + 225 * k)), 14, 0, 1 + a);
  if (a > 0.01f) {
    // The focus bar grows downwards with the animation, up to the card's height less 14 points at
    // each end: 42 on a 70-point card.
    list->AddRectFilled(ImVec2(x + 6, y + 14), ImVec2(x + 10, y + 14 + (h - 28) * a), theme::pm(gold), 2);
  }
  const float d = m.disc;
  const ImVec2 disc(x + 22 + d / 2, y + h / 2);
  const bool hero = kind == CardKind::Hero;
  // One value serves for the colour channels and for alpha, which makes a translucent white in
  // premultiplied form: 15 at rest, 31 at full focus.
  const std::uint8_t wa = ch((0.06f + 0.06f * a) * 255);
  list->AddCircleFilled(disc, d / 2, hero ? theme::pm(theme::black_alpha(50)) : theme::pm(wa, wa, wa, wa), 40);
  // The icon fills the middle 52% of the disc: a 50-point disc leaves 12 on each side and 26 for
  // the icon.
  const float shrink = 0.24f * d;
  theme::icon(list, ImVec2(disc.x - d / 2 + shrink, disc.y - d / 2 + shrink),
              ImVec2(disc.x + d / 2 - shrink, disc.y + d / 2 - shrink), card.icon,
              hero ? theme::white : theme::Color{ch(236 + 6 * k), ch(242 - 49 * k), ch(239 - 161 * k), 255});
  // The disc starts 22 points in, so the text begins 18 points after its right edge.
  const float tx = x + d + 40;
  if (kind != CardKind::Quit) {
    theme::Text title = theme::display_text(card.title, m.title_size);
    title.colour = theme::white;
    const ImVec2 ts = title.measure();
    // The title is placed by its bottom, 2 points under the card's middle, and the subtitle starts
    // 4 points under it, so the pair stays centred whatever the title's height.
    title.paint(list, ImVec2(tx, y + h / 2 + 2 - ts.y));
    std::string subtitle(card.subtitle);
    if (card.action == HomeAction::Online) subtitle = online_subtitle(p.online);
    // On a narrow screen a long subtitle would run under the chevron: it
    // is set a little smaller to fit, down to a size still read at a glance.
    theme::Text line =
        theme::plain_text(subtitle, 15, hero ? theme::Color{220, 250, 232, 255} : theme::opaque(theme::muted));
    // The text must end 44 points before the right edge; the chevron's box starts at 37, which
    // leaves a gap of 7.
    const float room = x + w - 44 - tx;
    const float width = line.measure().x;
    // Width follows size, so the size is scaled by the ratio: with 300 points of room and a
    // subtitle 360 wide, 15 becomes 12.5. The test on room keeps a card too narrow for text from
    // giving a negative size.
    if (width > room && room > 0) line.size = std::max(12.0f, 15.0f * room / width);
    line.paint(list, ImVec2(tx, y + h / 2 + 4));
    const float cx = x + w - 28 + 4 * a;
    theme::icon(list, ImVec2(cx - 9, y + h / 2 - 9), ImVec2(cx + 9, y + h / 2 + 9), theme::Icon::ChevronRight,
                theme::fade_color(light, 0.25f + 0.75f * a));
  } else {
    const theme::Text title = theme::display_text(card.title, m.title_size);
    title.paint(list, ImVec2(tx, y + h / 2 - title.measure().y / 2));
  }
  const ImVec2 delta = ImGui::GetIO().MouseDelta;
  // The pointer takes the focus only when it moves. Otherwise a mouse left resting on a card would
  // undo each press of the arrow keys.
  if (r.hovered && (delta.x != 0.0f || delta.y != 0.0f)) p.state.home_focus = i;
  if (r.clicked) return card.action;
  return std::nullopt;
}

// The selected-course block; its action and the start it asks for.
std::optional<HomeAction> course_block(MenuParams& p, float R, float y1, float B, MenuRequest& request) {
  // The block is anchored to the bottom right: it is 420 points high and ends 112 above the page's
  // bottom. The offsets below count from its top left corner.
  const float xb = R - B, yb = y1 - 532;
  const Rect block{xb, yb, R, y1 - 112};
  ImDrawList* list = ImGui::GetWindowDrawList();
  panel_frame(list, block, 18);
  theme::bold_text("Parcours sélectionné", 12, gold, 2.2f).paint(list, ImVec2(xb + 22, yb + 18));
  std::optional<HomeAction> action;
  // Without a selected course the block shows a message and the button that adds one, then returns
  // early; the rest relies on a valid entry.
  const library::CourseEntry* entry = p.selected_entry();
  if (!entry) {
    const ImVec2 c((block.x0 + block.x1) / 2, (block.y0 + block.y1) / 2);
    theme::display_text("Aucun parcours", 32).paint_centred(list, ImVec2(c.x, c.y - 30));
    float below = 0;  // the reason's extra height pushes the button down
    if (p.state.start_failure) {
      // The course asked for did not open: say why where the player looks.
      theme::Text why = theme::plain_text(*p.state.start_failure, 15, theme::opaque(theme::error));
      why.wrap = block.x1 - block.x0 - 44;
      // The layout already leaves 36 points for the reason, so only the excess moves the button: a
      // text 60 high pushes it down by 24.
      below = std::max(0.0f, why.measure().y - 36);
      why.paint(list, ImVec2(block.x0 + 22, c.y - 8));
    } else {
      theme::plain_text("Générez un golf réel pour commencer.", 16, theme::opaque(theme::muted))
          .paint_centred(list, c);
    }
    const float by = c.y + 60 + below;
    if (theme::action_button("feat_add", ImVec2(c.x - 150, by - 26), ImVec2(c.x + 150, by + 26),
                             "Ajouter un golf réel", 22, theme::ButtonTone::Primary, true, false)
            .clicked) {
      action = HomeAction::AddCourse;
    }
    return action;
  }
  const ImVec2 pmin(xb + 18, yb + 46), pmax(R - 18, yb + 242);
  // The picture comes from the entry's first copy, so an entry must have at least one. When no
  // preview is available, a plain panel with a map icon takes its place.
  if (auto tex = p.preview(entry->copies.front().folder, library::PreviewSize::Card)) {
    theme::paint_cover(list, pmin, pmax, reinterpret_cast<ImTextureID>(tex->id), static_cast<float>(tex->width),
                       static_cast<float>(tex->height), 12, theme::white);
  } else {
    list->AddRectFilled(pmin, pmax, theme::pm(theme::fade_color(theme::white, 0.05f)), 12);
    const ImVec2 c((pmin.x + pmax.x) / 2, (pmin.y + pmax.y) / 2);
    theme::icon(list, ImVec2(c.x - 23, c.y - 23), ImVec2(c.x + 23, c.y + 23), theme::Icon::Map, {98, 114, 107, 255});
  }
  theme::Text name = theme::display_text(library::display_name(*entry), 32);
  while (name.size > 18 && name.measure().x > B - 44) name.size -= 1;
  name.paint(list, ImVec2(xb + 22, yb + 254));
  float cx = xb + 22;
  // The name counts for at least 34 points, so a title shrunk to fit does not pull the chips up.
  const float cy = yb + 254 + std::max(name.measure().y, 34.0f) + 8;
  std::vector<std::string> chips = {common::format("{} trous", entry->holes_count),
                                    common::format("par {}", entry->par_total)};
  // The tee rank is a setting shared between courses, and this one may have fewer tees; a rank
  // past the end gives a length of 0 instead of reading outside the list.
  const double length = p.settings.tee_rank < entry->tees.size() ? entry->tees[p.settings.tee_rank].length_m : 0.0;
  chips.push_back(long_dist_text(p.settings, length));
  if (auto country = library::country_name(*entry)) chips.push_back(*country);
  for (const std::string& chip : chips) {
    // The chips are laid out left to right, each starting 8 points after the previous one.
    cx += theme::pill(list, cx, cy, chip, 13, light, {26, 26, 26, 26}) + 8;
  }
  // Two margins of 22 and a gap of 12 make 56: a block 440 wide gets two buttons of 192.
  const float bw = (B - 56) / 2;
  const float by = yb + 350;
  const theme::Response change = theme::action_button("feat_change", ImVec2(xb + 22, by), ImVec2(xb + 22 + bw, by + 50),
                                                      "Changer", 22, theme::ButtonTone::Neutral, true, false);
  if (change.hovered) ImGui::SetTooltip("Choisir un autre parcours et régler la partie");
  if (change.clicked) action = HomeAction::NewGame;
  const float x2 = xb + 22 + bw + 12;
  const theme::Response quick = theme::action_button("feat_play", ImVec2(x2, by), ImVec2(x2 + bw, by + 50),
                                                     "Partie rapide", 22, theme::ButtonTone::Accent, true, false);
  if (quick.hovered) ImGui::SetTooltip("Lancer tout de suite avec les joueurs et réglages actuels");
  if (quick.clicked) {
    // The index is checked against the library before use. The start goes straight into the
    // request and `action` stays empty, so a quick start does not also ask for another screen.
    const auto i = p.selected_index();
    if (i && *i < p.lib.courses.size()) request.start = PendingStart{PendingStart::CourseFolder{p.lib.courses[*i].second}};
  }
  return action;
}

}  // namespace

// The order of the rows matters: card_kind gives the first and last their special looks, and
// online_subtitle reads row 2, so moving a card means updating both. The array is static, so the
// reference stays valid after the call.
const std::array<HomeCard, home_card_count>& home_cards() {
  static constexpr std::array<HomeCard, home_card_count> cards = {{
      {"Jouer une partie", "Parcours, joueurs, format et conditions, en quelques étapes", HomeAction::NewGame,
       theme::Icon::Flag},
      {"Practice & défis", "Range, trous dynamiques, Ladder, défis de distance, Operation 36", HomeAction::Practice,
       theme::Icon::Target},
      {"En ligne", "Salons publics ou privés, jusqu'à 8 joueurs avec leur capteur", HomeAction::Online,
       theme::Icon::Globe},
      {"Historique", "Cartes de score, statistiques, fantômes, export CSV", HomeAction::History, theme::Icon::Clock},
      {"Ajouter un golf réel", "N'importe quel parcours, généré depuis les données ouvertes", HomeAction::AddCourse,
       theme::Icon::Map},
      {"Réglages", "Réalisme, affichage, son, graphismes, projecteur, capteur", HomeAction::Settings,
       theme::Icon::Gear},
      {"Quitter", "", HomeAction::Quit, theme::Icon::Power},
  }};
  return cards;
}

CardKind card_kind(std::size_t row) {
  if (row == 0) return CardKind::Hero;
  if (row == home_card_count - 1) return CardKind::Quit;
  return CardKind::Normal;
}

CardMeasure card_measure(CardKind kind) {
  switch (kind) {
    case CardKind::Hero: return {92, 14, 52, 40, false};
    case CardKind::Quit: return {52, 9, 34, 24, true};
    default: return {70, 9, 44, 30, false};
  }
}

std::string online_subtitle(const OnlineStatus& online) {
  // Offline, the card keeps its standard subtitle, read from the Online row.
  if (!online.connected) return std::string(home_cards()[2].subtitle);
  if (!online.room) return "Connecté au relais : choisissez un salon";
  return common::format("Dans le salon « {} » · {} participant(s)", *online.room, online.participants);
}

std::string players_line(const GameSetup& game) {
  std::string out = "Joueurs : ";
  for (std::size_t i = 0; i < game.players.size(); ++i) {
    if (i > 0) out += ", ";
    out += game.players[i].name;
  }
  return out;
}

// Three steps, each tried only if the one before is too wide: the full list, fewer names followed
// by a count of the others, then the first name cut short. Widths come from the callback, which
// must measure with the font the line is drawn in.
std::string players_line(const GameSetup& game, float room, const std::function<float(std::string_view)>& width) {
  std::string full = players_line(game);
  const std::size_t n = game.players.size();
  // An empty list returns here, which makes the access to players[0] further down valid.
  if (n == 0 || width(full) <= room) return full;
  const auto others = [](std::size_t k) { return k == 1 ? std::string(" et 1 autre") : common::format(" et {} autres", k); };
  // Names are dropped from the end. With four players the tries end in \" et 1 autre\", \" et 2
  // autres\" and \" et 3 autres\". A single player skips the loop and goes straight to the cut.
  for (std::size_t shown = n - 1; shown >= 1; --shown) {
    std::string line = "Joueurs : ";
    for (std::size_t i = 0; i < shown; ++i) line += (i > 0 ? ", " : "") + game.players[i].name;
    line += others(n - shown);
    if (width(line) <= room) return line;
  }
  // The first name alone is too long: cut, a character at a time.
  const std::string tail = n > 1 ? others(n - 1) : std::string();
  // The cut works on a copy; the player's own name is left as it is.
  std::string name = game.players[0].name;
  while (!name.empty()) {
    while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0u) == 0x80u) name.pop_back();
    // UTF-8 continuation bytes (10xxxxxx) were removed just above, so this takes the character's
    // first byte: for \"é\", stored as C3 A9, A9 goes first and then C3. Stopping between the two
    // would leave invalid text.
    if (!name.empty()) name.pop_back();
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::string line = "Joueurs : " + name + "…" + tail;
    if (width(line) <= room) return line;
  }
  // Even the ellipsis without a name does not fit, so nothing is shown.
  return {};
}

std::uint64_t next_home_focus(std::uint64_t focus, bool down, bool up) {
  if (down) focus = (focus + 1) % home_card_count;
  // Adding the count less one steps back without going below zero in unsigned arithmetic: with
  // seven cards, up from 0 gives 6, and down from 6 gives 0.
  if (up) focus = (focus + home_card_count - 1) % home_card_count;
  return focus;
}

void apply_home_action(HomeAction action, MenuState& state, MenuRequest& request) {
  switch (action) {
    case HomeAction::NewGame:
      // Starting a game from the home screen clears the online host flag; the other actions leave
      // it alone.
      state.online_host = false;
      request.go_to = MenuGoto{MenuScreen::Setup, 0};
      break;
    case HomeAction::Practice: request.go_to = MenuGoto{MenuScreen::Practice, 0}; break;
    case HomeAction::Online: request.go_to = MenuGoto{MenuScreen::Online, 0}; break;
    case HomeAction::History: request.go_to = MenuGoto{MenuScreen::History, 0}; break;
    case HomeAction::AddCourse: request.go_to = MenuGoto{MenuScreen::AddCourse, 0}; break;
    case HomeAction::Settings: request.go_to = MenuGoto{MenuScreen::Settings, 0}; break;
    // Quitting asks first: this just opens the dialog, and the exit is requested from quit_dialog.
    case HomeAction::Quit: state.quit_open = true; break;
  }
}

void home_page(MenuParams& p, Rect page, MenuRequest& request) {
  const float x0 = page.x0, y0 = page.y0, x1 = page.x1, y1 = page.y1;
  const float L = x0 + 56, R = x1 - 56;
  ImDrawList* list = ImGui::GetWindowDrawList();
  brand_block(list, L, y0);

  // The stored focus is brought into range before it is used, so the lookup for the confirm key
  // below stays inside the array. Moving it before the cards are drawn shows the new focus in the
  // same frame.
  p.state.home_focus = next_home_focus(p.state.home_focus % home_card_count, p.nav.down, p.nav.up);
  std::optional<HomeAction> action;
  // The confirm key sets the action first; a click on a card or in the course block, handled
  // later, replaces it.
  if (p.nav.confirm) action = home_cards()[p.state.home_focus].action;

  const float W = std::min(0.42f * page.width(), 540.0f);
  // On a short screen the list starts closer to the title and its cards
  // get a little lower, so that the last one stays above the key hints.
  float needed = 0;
  for (std::size_t i = 0; i < home_card_count; ++i) {
    const CardMeasure m = card_measure(card_kind(i));
    // The gap after the last card is left out, since nothing follows it.
    needed += m.height + (i + 1 < home_card_count ? m.gap : 0.0f);
  }
  const float bottom = y1 - 52;
  float y = y0 + 196;
  float fit = 1.0f;
  if (y + needed > bottom) {
    y = y0 + 156;
    // On a page 700 points high the list starts at 156 and must end at 648. With 553 points
    // needed, the factor is 492 / 553, about 0.89. It does not go below 0.75.
    fit = std::clamp((bottom - y) / needed, 0.75f, 1.0f);
  }
  for (std::size_t i = 0; i < home_card_count; ++i) {
    if (auto clicked = draw_card(p, i, L, y, W, fit)) action = clicked;
    const CardMeasure m = card_measure(card_kind(i));
    // draw_card scales the height itself, so the step to the next card has to apply the same
    // factor, to the gap as well.
    y += (m.height + m.gap) * fit;
  }
  // The 168 points are the two page margins of 56 and as much between the columns. A page 1000
  // wide gives cards of 420 and a block of 412; one 800 wide leaves 296, and the block is not
  // drawn.
  const float B = std::min(page.width() - W - 168, 440.0f);
  if (B > 300) {
    if (auto a = course_block(p, R, y1, B, request)) action = a;
  }

  if (p.oc) {
    // This is written before the action is applied, so an action that changes screen in the same
    // frame takes precedence.
    if (launch_monitor_pill(R, y0 + 40, *p.oc).clicked) request.go_to = MenuGoto{MenuScreen::Settings, 6};
  }
  const theme::Text version = theme::plain_text(version_line, 14, {98, 114, 107, 255});
  const ImVec2 vs = version.measure();
  version.paint(list, ImVec2(L, y1 - 34 - vs.y / 2));
  engine::gui_mark_box("accueil/version", ImVec2(L, y1 - 34 - vs.y / 2), ImVec2(L + vs.x, y1 - 34 + vs.y / 2));
  const std::vector<KeyHint> hints{{"↑ ↓", "Naviguer"}, {"Entrée", "Valider"}, {"Échap", "Retour"}};
  key_hints(list, (x0 + x1) / 2, y1 - 34, hints);
  // The hints end 22 points before their measured width (the gap after the last).
  const float hints_half = (key_hints_width(hints) - 22.0f) / 2;
  engine::gui_mark_box("accueil/touches", ImVec2((x0 + x1) / 2 - hints_half, y1 - 34 - 12),
                       ImVec2((x0 + x1) / 2 + hints_half, y1 - 34 + 12));
  // The players in the room right of the hints, shortened to it.
  const float room = R - ((x0 + x1) / 2 + hints_half) - 24;
  // The text is measured at size 14, the size it is painted with below, so a line that passes the
  // test does fit.
  const std::string names = players_line(p.settings.game, room, [](std::string_view t) {
    return theme::plain_text(std::string(t), 14, theme::opaque(theme::muted)).measure().x;
  });
  const theme::Text players = theme::plain_text(names, 14, theme::opaque(theme::muted));
  const ImVec2 ps = players.measure();
  // The line is aligned on the right margin by taking off its measured width.
  players.paint(list, ImVec2(R - ps.x, y1 - 34 - ps.y / 2));
  if (!names.empty())
    engine::gui_mark_box("accueil/joueurs", ImVec2(R - ps.x, y1 - 34 - ps.y / 2), ImVec2(R, y1 - 34 + ps.y / 2));

  if (p.nav.back) p.state.quit_open = true;
  // Applied once, after the whole page is drawn, so a frame carries out one action however many
  // were triggered.
  if (action) apply_home_action(*action, p.state, request);
}

void quit_dialog(MenuParams& p, MenuRequest& request) {
  const DialogClicks clicks = confirm_dialog(ConfirmDialog{
      .window_id = "quit_dialog",
      .title = "QUITTER QUORVANE ?",
      .text = "Vos réglages sont enregistrés.",
      .no_id = "quit_no",
      .no_label = "Annuler",
      .yes_id = "quit_yes",
      .yes_label = "Quitter",
  });
  const bool cancel = clicks.no, quit = clicks.yes;
  // The back key counts as a refusal and the confirm key as agreement, so the dialog works without
  // a mouse.
  if (cancel || p.nav.back) p.state.quit_open = false;
  if (quit || p.nav.confirm) {
    // Saving comes before the exit request, which is what the dialog's text tells the player.
    p.save();
    request.exit = true;
  }
}

}  // namespace quorvane::menu
