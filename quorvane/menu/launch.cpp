/*
 * Draws the recap of the chosen game next to the course picture, with the button that starts it,
 * and a smaller card of the same choices for online play. `launch_step` turns the settings into
 * label and value rows, measures them, tightens them until they fit above the button, and only
 * then paints. A click or the confirm key fills the menu request: back to the online screen for a
 * host with an open room, otherwise the start that `wizard_start` returns. `online_game_card` lays
 * itself out with the ImGui cursor and only reports its button press, leaving the move to another
 * page to its caller.
 */
#include "quorvane/menu/launch.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "ballflight/vocabulary.hpp"
#include "common/format.hpp"
#include "common/saturating_cast.hpp"
#include "engine/gfx/gui_report.hpp"
#include "quorvane/menu/forms.hpp"
#include "quorvane/menu/forms_ui.hpp"
#include "quorvane/menu/system.hpp"
#include "quorvane/menu/wizard.hpp"
#include "quorvane/settings/units.hpp"

namespace quorvane::menu {

namespace {

constexpr theme::Color light = theme::opaque(theme::text_light);
constexpr theme::Color muted = theme::opaque(theme::muted);

std::string_view french_pin_day(vask::PinDay day) {
  static constexpr std::string_view days[] = {"jeudi", "vendredi", "samedi", "dimanche"};
  // A value past the table reads as the last day instead of running off the end.
  return days[std::min<std::size_t>(static_cast<std::size_t>(day), 3)];
}

std::string firmness(std::uint64_t level) { return forms::firmness_name(static_cast<double>(std::min<std::uint64_t>(level, 4))); }

std::string wind_text(const Settings& s) {
  // Only the manual preset shows the speed and direction held in the settings; the others show
  // their label.
  if (s.wind_preset != WindPreset::Manual) return std::string(forms::wind_label(s.wind_preset));
  return common::format("{} de {}", speed_text(s, s.wind_mps), forms::compass_label(s.wind_from_deg));
}

std::string weather_text(const Settings& s) {
  // `clouds` is a fraction, so 0.4 is shown as 40 %.
  return common::format("{:.0} °C · {} · nuages {:.0} %", s.temperature_c, forms::clock(static_cast<double>(s.hour)),
                        static_cast<double>(s.clouds) * 100.0);
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
  return out;
}

}  // namespace

std::vector<std::string> player_summaries(const std::vector<PlayerSetup>& players) {
  std::vector<std::string> out;
  for (const PlayerSetup& p : players) out.push_back(common::format("{} ({:.1})", p.name, p.handicap));
  return out;
}

// The row order is the order on screen. The label "Joueurs" also serves as a key: `summary_texts`
// and `launch_step` look for it to give that row its own line breaking, so renaming it here alone
// would lose that. The labels also end the names of the marked boxes.
std::vector<std::pair<std::string, std::string>> summary_rows(const Settings& s) {
  static constexpr std::string_view rotations[] = {"Le plus loin joue", "Chacun finit le trou", "Putts à la fin"};
  const GameSetup& g = s.game;
  // The distance is tested after its conversion to whole feet, so one that converts to 0 reads
  // "jamais".
  const std::uint32_t feet = forms::gimme_feet(g.gimme_m);
  return {
      {"Format", common::format("{} · {}", ballflight::format_title(g.format), holes_label(s.holes))},
      {"Joueurs", joined(player_summaries(g.players))},
      {"Ordre de jeu", std::string(rotations[std::min<std::size_t>(static_cast<std::size_t>(g.rotation), 2)])},
      {"Score", g.handicap_play ? "en net (handicaps)" : "en brut"},
      {"Drapeaux", std::string(french_pin_day(s.pin_day))},
      {"Balle donnée", feet > 0 ? common::format("{} pieds", feet) : std::string("jamais")},
      {"Auto-putt", std::string(forms::auto_putt_label(g.auto_putt.kind))},
      {"Mulligans", g.quorvanes ? "autorisés" : "non"},
      {"Greens", common::format("stimp {:.1} · {}", s.stimp, firmness(s.green_firmness))},
      {"Fairways", firmness(s.fairway_firmness)},
      {"Vent", wind_text(s)},
      {"Météo", weather_text(s)},
      {"Jeu", s.realistic ? "réaliste" : "casual"},
  };
}

// The first round with the ghost's path decides. If its player index is out of range the search
// stops, and the general wording is used, as it is when no round matches.
std::string ghost_line(const GhostChoice& ghost, const History& history) {
  if (ghost.path) {
    for (const SavedRound& round : history.rounds) {
      if (round.path.compare(*ghost.path) != 0) continue;
      if (ghost.player < round.record.players.size()) {
        return common::format("Fantôme : {} ({})", round.record.players[ghost.player].name, round.record.date);
      }
      break;
    }
  }
  return "Fantôme : partie enregistrée";
}

std::string tee_pill(const Settings& settings, const library::CourseEntry& entry) {
  // The rank is an index into this course's own tees, so a rank chosen on a course with more of
  // them may be past the end; a dash is shown then.
  if (settings.tee_rank >= entry.tees.size()) return "—";
  const library::TeeChoice& t = entry.tees[settings.tee_rank];
  // Lengths are kept in metres and converted only for display: 320 m reads 350 yd.
  return settings.metric ? common::format("{} · {:.0} m", t.label, t.length_m)
                         : common::format("{} · {:.0} yd", t.label, t.length_m / 0.9144);
}

// `room` is counted with a button 84 high, and `natural` with 9 between rows. When that is too
// tall the button drops to 64, which gives 20 back, and the rest is taken evenly from the gaps,
// down to 2. With 13 rows, 500 natural and 450 of room, 30 are still over, so the gap becomes
// about 6.7. The result may still not fit; `launch_step` deals with that case.
SummaryFit summary_fit(float natural, std::size_t rows, float room) {
  SummaryFit fit;
  if (natural <= room || rows == 0) return fit;
  fit.button_height = 64.0f;
  room += 84.0f - fit.button_height;
  const float over = natural - room;
  if (over > 0.0f) fit.gap = std::max(2.0f, 9.0f - over / static_cast<float>(rows));
  return fit;
}

namespace {

// Greedy lines of unbreakable pieces joined by a blank; a piece wider than
// a line alone is broken at its own blanks.
std::vector<std::string> wrap_pieces(const std::vector<std::string>& pieces, float width,
                                     const std::function<float(std::string_view)>& measure) {
  std::vector<std::string> lines;
  std::string line;
  // An empty line takes its piece whatever the width, so a single word that is too long stays
  // whole on a line of its own.
  const auto add = [&](const std::string& piece) {
    const std::string joined = line.empty() ? piece : line + " " + piece;
    if (line.empty() || measure(joined) <= width) {
      line = joined;
      return;
    }
    lines.push_back(std::move(line));
    // The line was just moved from, so it must be given a new value before it is read again.
    line = piece;
  };
  for (const std::string& piece : pieces) {
    if (measure(piece) <= width) {
      add(piece);
      continue;
    }
    // The words of a wide piece go through `add` one by one, so the first may still join the
    // current line and the next piece may follow the last word.
    std::size_t start = 0;
    while (start <= piece.size()) {
      const std::size_t blank = piece.find(' ', start);
      add(piece.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
      if (blank == std::string::npos) break;
      start = blank + 1;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// The first `shown` summaries with their commas, then "et 3 autres" as a
// piece of its own.
std::vector<std::string> with_commas(const std::vector<std::string>& summaries, std::size_t shown, std::string tail) {
  std::vector<std::string> pieces;
  // The last summary shown gets no comma, so a tail follows it directly: "A, B et 2 autres".
  for (std::size_t i = 0; i < shown; ++i) pieces.push_back(summaries[i] + (i + 1 < shown ? "," : ""));
  if (!tail.empty()) pieces.push_back(std::move(tail));
  return pieces;
}

}  // namespace

// Tries all the players first, then drops them one at a time from the end, wrapping again each
// time because the tail changes too. With four players it tries three and "et 1 autre", then two
// and "et 2 autres". A `max_lines` of 0 means no limit.
std::vector<std::string> players_row_lines(const std::vector<std::string>& summaries, float width,
                                           std::size_t max_lines, const std::function<float(std::string_view)>& measure) {
  const std::size_t n = summaries.size();
  std::vector<std::string> lines = wrap_pieces(with_commas(summaries, n, ""), width, measure);
  if (lines.size() <= max_lines || max_lines == 0) return lines;
  // `n` is at least 1 here, since no players give no lines and return above; the subtraction
  // cannot wrap round. With a single player the loop does not run.
  for (std::size_t shown = n - 1; shown >= 1; --shown) {
    const std::size_t left = n - shown;
    const std::string tail = left == 1 ? std::string("et 1 autre") : common::format("et {} autres", left);
    lines = wrap_pieces(with_commas(summaries, shown, tail), width, measure);
    if (lines.size() <= max_lines) return lines;
  }
  // Even one name with its tail is too long, so the lines past the limit are cut off.
  lines.resize(max_lines);
  return lines;
}

namespace {

// The summary's texts at a size factor, the players row held to a number of lines.
struct SummaryTexts {
  // The three vectors run in step, one element per row in the order of `summary_rows`.
  std::vector<theme::Text> labels, values;
  std::vector<float> heights;  // each row's height, without the spacing
  float natural = 0.0f;        // at the usual spacing
};

SummaryTexts summary_texts(const std::vector<std::pair<std::string, std::string>>& rows,
                           const std::vector<std::string>& summaries, float value_width, float scale,
                           std::size_t player_lines) {
  SummaryTexts out;
  const float value_size = 18.0f * scale;
  // Measures with the same font and size as the painted value, so the line breaks chosen here hold
  // on screen.
  const auto measure = [&](std::string_view t) { return theme::bold_text(std::string(t), value_size, light, 0).measure().x; };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    theme::Text v = theme::bold_text(rows[i].second, value_size, light, 0);
    if (rows[i].first == "Joueurs") {
      std::string text;
      for (const std::string& line : players_row_lines(summaries, value_width, player_lines, measure))
        text += (text.empty() ? "" : "\n") + line;
      // The players text carries its own line breaks and gets no wrap width, which keeps each name
      // and handicap together where they fit.
      v.text = std::move(text);
    } else {
      v.wrap = value_width;
    }
    out.heights.push_back(std::max(v.measure().y, 20.0f * scale));
    // The 9 is the usual gap that `summary_fit` starts from; the two must change together.
    // Thirteen rows of 20 give 377.
    out.natural += out.heights.back() + 9.0f;
    out.labels.push_back(theme::plain_text(rows[i].first, 16.0f * scale, muted));
    out.values.push_back(std::move(v));
  }
  return out;
}

}  // namespace

void launch_step(MenuParams& p, Rect content, MenuRequest& request) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const float cw = std::min(content.width(), 1280.0f);
  const float cl = (content.x0 + content.x1 - cw) / 2;
  const Rect card{cl, content.y0, cl + cw, content.y1};
  panel_frame(list, card, 18);
  const library::CourseEntry* entry = p.selected_entry();
  // Without a course nothing below runs, so neither the button nor the confirm key can start a
  // game.
  if (!entry) {
    theme::display_text("Choisissez d'abord un parcours", 32)
        .paint_centred(list, ImVec2((card.x0 + card.x1) / 2, (card.y0 + card.y1) / 2));
    return;
  }
  const Rect pic{card.x0 + 20, card.y0 + 20, card.x0 + 20 + 0.42f * card.width(), card.y1 - 20};
  // The picture comes from the course's first copy, so `copies` must not be empty. When there is
  // no texture a plain dark green fill takes its place.
  if (auto tex = p.preview(entry->copies.front().folder, library::PreviewSize::Card)) {
    theme::paint_cover(list, pic.min(), pic.max(), reinterpret_cast<ImTextureID>(tex->id),
                       static_cast<float>(tex->width), static_cast<float>(tex->height), 14, theme::white);
  } else {
    list->AddRectFilled(pic.min(), pic.max(), theme::pm(18, 34, 26), 14);
  }
  // Darkens the foot of the picture so that the white name and pills stay readable on a bright
  // one.
  theme::gradient_rect(list, ImVec2(pic.x0, pic.y1 - 190), pic.max(), {0, 0, 0, 0}, theme::black_alpha(220), false);
  theme::Text name = theme::display_text(library::display_name(*entry), 42);
  name.colour = theme::white;
  name.wrap = pic.width() - 40;
  // The name's bottom edge is fixed, so a name that wraps grows upward and does not cover the
  // pills.
  name.paint(list, ImVec2(pic.x0 + 22, pic.y1 - 62 - name.measure().y));
  float px = pic.x0 + 22;
  for (const std::string& pill : {tee_pill(p.settings, *entry), common::format("{} trous", entry->holes_count),
                                  common::format("par {}", entry->par_total)}) {
    px += theme::pill(list, px, pic.y1 - 48, pill, 14, theme::white, theme::black_alpha(140)) + 8;
  }

  const float X = pic.x1 + 36, right = card.x1 - 30, column = right - X;
  theme::bold_text("Récapitulatif", 14, theme::opaque(theme::gold), 2.4f).paint(list, ImVec2(X, card.y0 + 28));
  float y = card.y0 + 62;
  const auto rows = summary_rows(p.settings);
  const auto summaries = player_summaries(p.settings.game.players);
  const float value_width = std::max(column - 150, 1.0f);
  const auto problem = forms::setup_problem(p.settings.game);
  // Sets aside the height of the ghost and problem lines painted under the rows, so they too stay
  // above the button.
  const float below = (p.ghost.path ? 26.0f : 0.0f) + (problem ? 28.0f : 0.0f);
  // Takes off the bottom margin of 30, the full button of 84 and a space of 12 above it.
  const float room = card.y1 - 30 - 84 - 12 - below - y;
  // Nothing under the button, however many players: the rows closer and
  // the button lower first, then fewer lines of players, then smaller text.
  SummaryTexts texts = summary_texts(rows, summaries, value_width, 1.0f, 0);
  SummaryFit fit = summary_fit(texts.natural, rows.size(), room);
  // Reads `fit.gap` by reference, so it adds up the heights with the tightened spacing rather than
  // the usual 9.
  const auto total = [&](const SummaryTexts& t) {
    float h = 0.0f;
    for (float r : t.heights) h += r + fit.gap;
    return h;
  };
  // What the button loses in height goes to the rows: at 64 the limit is 20 more than `room`.
  const float limit = room + 84.0f - fit.button_height;
  if (total(texts) > limit) {
    // The first row's value stands for the height of one line. The players row divided by it gives
    // the number of lines to cut down from: 66 over 22 is 3.
    const float line = std::max(texts.values[0].measure().y, 1.0f);
    std::size_t lines = 1;
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].first == "Joueurs") lines = static_cast<std::size_t>(std::max(std::round(texts.heights[i] / line), 1.0f));
    while (lines > 1 && total(texts) > limit) texts = summary_texts(rows, summaries, value_width, 1.0f, --lines);
    // The last resort holds the players to one line and shrinks the text in steps of 5 %, to about
    // 0.7. If that is still too tall, the rows are painted at the last size tried.
    for (float scale = 0.95f; scale >= 0.7f && total(texts) > limit; scale -= 0.05f)
      texts = summary_texts(rows, summaries, value_width, scale, 1);
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const float top = y;
    texts.labels[i].paint(list, ImVec2(X, y));
    texts.values[i].paint(list, ImVec2(X + 150, y));
    y += texts.heights[i] + fit.gap;
    // The rule lies inside the gap, a little nearer the row above, and follows the gap when it
    // tightens.
    list->AddLine(ImVec2(X, y - fit.gap * 0.55f), ImVec2(right, y - fit.gap * 0.55f), theme::pm(13, 13, 13, 13), 1);
    engine::gui_mark_box("lancer/" + rows[i].first, ImVec2(X, top), ImVec2(right, top + texts.heights[i]));
  }
  if (p.ghost.path) {
    theme::plain_text(ghost_line(p.ghost, p.history), 16, {190, 225, 255, 255}).paint(list, ImVec2(X, y));
    y += 26;
  }
  if (problem) {
    theme::bold_text(*problem, 17, theme::opaque(theme::warning), 0).paint(list, ImVec2(X, y + 4));
  }
  // Both are needed: a host whose room is not open yet still gets the plain start button.
  const bool host_room = p.state.online_host && p.online.room.has_value();
  const float bw = std::min(column, 420.0f), bh = fit.button_height;
  // Marks the button at its resting size, without the pulse below.
  engine::gui_mark_box("lancer/bouton", ImVec2(right - bw, card.y1 - 30 - bh), ImVec2(right, card.y1 - 30));
  // The button swells and shrinks by 1.2 % about its centre, once every 2.4 seconds or so. The
  // rectangle passed to the button moves with it.
  const float pulse = 1 + 0.012f * std::sin(2.6f * static_cast<float>(ImGui::GetTime()));
  const ImVec2 c(right - bw / 2, card.y1 - 30 - bh / 2);
  const ImVec2 half(bw * pulse / 2, bh * pulse / 2);
  const bool clicked = theme::action_button("play_big", ImVec2(c.x - half.x, c.y - half.y),
                                            ImVec2(c.x + half.x, c.y + half.y),
                                            host_room ? "Valider et revenir au salon" : "Jouer",
                                            (host_room ? 28.0f : 46.0f) * std::min(1.0f, bh / 76.0f),
                                            theme::ButtonTone::Accent, true, false)
                           .clicked;
  if (clicked || p.nav.confirm) {
    if (host_room) {
      request.go_to = MenuGoto{MenuScreen::Online, no_screen_byte};
    } else if (auto start = wizard_start(p)) {
      request.start = std::move(start);
    }
  }
}

bool online_game_card(MenuParams& p, bool is_host) {
  section_title(p.online.room ? "Partie du salon" : "Votre partie");
  if (const library::CourseEntry* entry = p.selected_entry()) {
    const float w = ImGui::GetContentRegionAvail().x;
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    if (auto tex = p.preview(entry->copies.front().folder, library::PreviewSize::Card)) {
      theme::paint_cover(ImGui::GetWindowDrawList(), pos, ImVec2(pos.x + w, pos.y + 0.56f * w),
                         reinterpret_cast<ImTextureID>(tex->id), static_cast<float>(tex->width),
                         static_cast<float>(tex->height), 12, theme::white);
    }
    // Painting into the draw list does not move the cursor, so this reserves the picture's space.
    // It is done without a texture too, which keeps the texts below from jumping once one is
    // there.
    ImGui::Dummy(ImVec2(w, 0.56f * w));
    theme::label(theme::display_text(library::display_name(*entry), 28));
  }
  ImGui::TextUnformatted(
      common::format("{} · {}", ballflight::format_title(p.settings.game.format), holes_label(p.settings.holes)).c_str());
  std::vector<std::string> names;
  for (const PlayerSetup& player : p.settings.game.players) names.push_back(player.name);
  hint("Vos joueurs : " + joined(names));
  ImGui::Dummy(ImVec2(1, 8));
  const bool opened = ImGui::Button(is_host ? "Parcours et règles de la partie" : "Parcours et joueurs");
  if (ImGui::IsItemHovered()) {
    ImGui::SetTooltip("Choisir le parcours, les joueurs, le format, les règles et les conditions");
  }
  ImGui::Dummy(ImVec2(1, 6));
  hint(std::string("Relais public par défaut : ") + default_relay_url +
       " (chiffré). En réseau local, un joueur peut héberger le relais sur son PC.");
  // True only in the frame the button is pressed; the caller must act on it then.
  return opened;
}

}  // namespace quorvane::menu
