// The format step's two forms: the painted format cards with the holes
// section, and the house rules (gimme, auto-putt, replays, score limit).
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ballflight/vocabulary.hpp"
#include "common/format.hpp"
#include "common/saturating_cast.hpp"
#include "engine/gfx/gui.hpp"
#include "quorvane/menu/forms_ui.hpp"
#include "quorvane/menu/widgets.hpp"
#include "quorvane/settings/units.hpp"

namespace quorvane::menu::forms {

namespace {

std::uint8_t lerp(float a, float b, float t) {
  // Rounds, then clamps to 0..255 before the cast, because converting an out-of-range float to an
  // 8-bit integer is undefined. lerp(42, 242, 0.5) gives 142.
  return static_cast<std::uint8_t>(std::clamp(std::round(a + (b - a) * t), 0.0f, 255.0f));
}

// The description cut to `lines` lines of `width`, the last one ending in
// "…" when the text is longer.
std::string clipped(ImFont* font, float size, std::string_view text, float width, int lines) {
  // Each pass takes the text up to one wrap point, skips the spaces there and adds a newline only
  // when text remains. Empty text or zero lines give an empty string.
  std::string out;
  const char* s = text.data();
  const char* end = s + text.size();
  for (int line = 0; line < lines && s < end; ++line) {
    const char* stop = font->CalcWordWrapPositionA(size / font->FontSize, s, end, width);
    // A wrap point equal to the start would consume nothing; moving on by one byte makes each pass
    // advance.
    if (stop == s) stop = s + 1;
    if (line == lines - 1 && stop < end) {
      std::string last(s, stop);
      while (!last.empty() && last.back() == ' ') last.pop_back();
      out += last + "…";
      return out;
    }
    out.append(s, stop);
    s = stop;
    while (s < end && *s == ' ') ++s;
    if (s < end) out += '\n';
  }
  return out;
}

}  // namespace

std::string_view format_description(Format format) {
  // Indexed by the numeric value of Format, so the order here must follow the enum; a value past
  // the eighth text shows the last one.
  static constexpr std::string_view texts[] = {
      "Chacun joue sa balle, le total de coups compte.",
      "Trou par trou entre deux camps (joueurs ou équipes en meilleure balle).",
      "Points par trou : 2 pour le par, 3 pour un birdie, 1 pour un bogey…",
      "Chaque trou vaut un skin, gagné par le seul meilleur score ; les égalités reportent.",
      "Tous les joueurs de l'équipe frappent, on garde la meilleure balle.",
      "Chacun sa balle, l'équipe garde le meilleur score du trou.",
      "Une balle par équipe, les joueurs frappent à tour de rôle.",
      "Meilleur drive de l'équipe, puis chacun joue sa balle ; meilleur score retenu.",
  };
  return texts[std::min<std::size_t>(static_cast<std::size_t>(format), 7)];
}

// Both results divide the eight cards evenly, which format_cards relies on for its row count: 4
// columns give 2 rows, 2 give 4.
std::size_t format_columns(float width) { return width > 720.0f ? 4 : 2; }

float fitted_title_size(float width_per_point, float room) {
  // Tries 25, 24, 23 and so on until the text fits. At 10 units of width per point and a room of
  // 205, 21 needs 210 and 20 needs 200, so 20 is returned; at 15 the search stops even if the
  // title is still too wide.
  float size = 25.0f;
  while (size > 15.0f && width_per_point * size > room) size -= 1.0f;
  return size;
}

// Lays the cards out by hand on the window's draw list, hit-tests and animates each, then goes on
// to holes_section, which therefore sees a format picked in the same frame.
void format_cards(Settings& settings) {
  section_title("Format de jeu");
  const float W = ImGui::GetContentRegionAvail().x - 4;
  const std::size_t columns = format_columns(W);
  const std::size_t rows = 8 / columns;
  // The gaps lie between columns only: with W = 1000 and 4 columns, (1000 - 36) / 4 = 241 per
  // card.
  const float cw = (W - 12.0f * static_cast<float>(columns - 1)) / static_cast<float>(columns);
  const ImVec2 block = ImGui::GetCursorScreenPos();
  // Painting on the draw list does not move the layout cursor, so a dummy item reserves the block:
  // each row takes 116 of card and 12 of gap, minus the gap after the last, 244 for two rows.
  ImGui::Dummy(ImVec2(W, static_cast<float>(rows) * 128 - 12));
  ImDrawList* list = ImGui::GetWindowDrawList();
  ImFont* display = theme::display_family();
  for (std::size_t i = 0; i < 8; ++i) {
    const auto format = static_cast<Format>(i);
    const float left = block.x + static_cast<float>(i % columns) * (cw + 12);
    const float top = block.y + static_cast<float>(i / columns) * 128;
    const ImVec2 min(left, top), max(left + cw, top + 116);
    const theme::Response r = theme::interact(theme::id_of("fmt_card", i), min, max);
    const bool chosen = settings.game.format == format;
    const float s = theme::animate(theme::id_of("fmt", i), chosen, 0.15f);
    const float h = theme::animate(theme::id_of("fmt_h", i), r.hovered, 0.12f);
    // Two blends in one: the inner expression goes from the resting to the hovered tone with h,
    // the outer from that to the chosen tone with s. The red channel goes from 10 to 22 on hover
    // and ends at 13 once s reaches 1.
    const theme::Color fill{lerp(std::round(10 + 12 * h), 13, s), lerp(std::round(12 + 16 * h), 77, s),
                            lerp(std::round(12 + 14 * h), 44, s), lerp(std::round(16 + 24 * h), 153, s)};
    const theme::Color border{lerp(std::round(26 + 16 * h), 242, s), lerp(std::round(30 + 129 * h), 193, s),
                              lerp(std::round(29 + 65 * h), 78, s), lerp(std::round(30 + 174 * h), 255, s)};
    list->AddRectFilled(min, max, theme::pm(fill), 12);
    list->AddRect(min, max, theme::pm(border), 12, 0, 1 + s);
    theme::Text title = theme::display_text(ballflight::format_title(format), 25);
    const float per_point = title.measure().x / 25.0f;
    // 28 is the 14 margin on both sides; a chosen card gives up 22 more, so a title that fits ends
    // at least 8 before the tick, which starts 28 from the right edge.
    title.size = fitted_title_size(per_point, cw - (chosen ? 50.0f : 28.0f));
    title.colour = chosen ? theme::white : theme::opaque(theme::text_light);
    // A shrunk title is lowered by half of what it lost, staying centred on its line: size 19
    // moves it down by 3.
    title.paint(list, ImVec2(left + 14, top + 12 + (25 - title.size) / 2));
    ImFont* body = theme::proportional_family();
    const std::string desc = clipped(body, 13.5f, format_description(format), cw - 28, 4);
    theme::Text{desc, body, 13.5f, chosen ? theme::Color{214, 236, 224, 255} : theme::opaque(theme::muted), 0}.paint(
        list, ImVec2(left + 14, top + 44));
    if (chosen) {
      theme::icon(list, ImVec2(max.x - 28, top + 16), ImVec2(max.x - 12, top + 32), theme::Icon::Check,
                  theme::opaque(theme::gold));
    }
    if (r.clicked) settings.game.format = format;
    (void)display;
  }
  holes_section(settings);
}

void holes_section(Settings& settings) {
  section_title("Trous");
  HoleSelection& holes = settings.holes;
  ImGui::SetNextItemWidth(engine::gui_combo_width(
      280, {holes_label(holes), holes_label({HoleSelectionKind::All, 0, 0}), holes_label({HoleSelectionKind::Front, 0, 0}),
            holes_label({HoleSelectionKind::Back, 0, 0}), "Plage personnalisée"}));
  if (ImGui::BeginCombo("##holes", holes_label(holes).c_str())) {
    for (HoleSelectionKind kind : {HoleSelectionKind::All, HoleSelectionKind::Front, HoleSelectionKind::Back}) {
      const HoleSelection value{kind, 0, 0};
      if (ImGui::Selectable(holes_label(value).c_str(), holes == value)) holes = value;
    }
    if (ImGui::Selectable("Plage personnalisée", holes.kind == HoleSelectionKind::Range)) {
      // Picking this entry restarts at holes 1 to 3, even when a range was already set.
      holes = HoleSelection{HoleSelectionKind::Range, 1, 3};
    }
    ImGui::EndCombo();
  }
  if (holes.kind == HoleSelectionKind::Range) {
    // Clamped while still unsigned, because a very large stored value would not fit an int. A
    // stored 0 is shown as 1.
    int first = static_cast<int>(std::clamp<std::uint32_t>(holes.first, 1, 36));
    int last = static_cast<int>(std::clamp<std::uint32_t>(holes.last, 1, 36));
    ImGui::SetNextItemWidth(130);
    ImGui::DragInt("##first", &first, 0.1f, 1, 36, "du trou %d");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(130);
    ImGui::DragInt("##last", &last, 0.1f, 1, 36, "au trou %d");
    // Clamped again because a drag field also accepts typed numbers, which its bounds alone do not
    // limit.
    holes.first = static_cast<std::uint32_t>(std::clamp(first, 1, 36));
    holes.last = static_cast<std::uint32_t>(std::clamp(last, 1, 36));
  }
  section_title("Ordre de jeu");
  static constexpr std::string_view rotations[] = {"Le plus loin joue", "Chacun finit le trou", "Putts à la fin"};
  Rotation& rotation = settings.game.rotation;
  ImGui::SetNextItemWidth(engine::gui_combo_width(280, {rotations[0], rotations[1], rotations[2]}));
  // The cap keeps the preview inside the table for an unknown rotation value; the entries below
  // compare the raw value, so none is highlighted then.
  const std::string current(rotations[std::min<std::size_t>(static_cast<std::size_t>(rotation), 2)]);
  if (ImGui::BeginCombo("##rotation", current.c_str())) {
    for (std::size_t i = 0; i < 3; ++i) {
      if (ImGui::Selectable(std::string(rotations[i]).c_str(), static_cast<std::size_t>(rotation) == i)) {
        rotation = static_cast<Rotation>(i);
      }
    }
    ImGui::EndCombo();
  }
  section_title("Handicap");
  ImGui::Checkbox("Jouer en net (coups reçus selon l'index de chaque trou)", &settings.game.handicap_play);
  const Format f = settings.game.format;
  if (f == Format::Scramble || f == Format::Shamble) {
    ImGui::Checkbox("Choisir automatiquement la meilleure balle de l'équipe", &settings.game.auto_pick);
  }
  if (ballflight::is_team_format(f)) hint("Les équipes se règlent à l'étape Joueurs.");
}

// ---- rules ----

std::uint32_t gimme_feet(double gimme_m) {
  // Rounding to whole feet absorbs the error of the metre conversion, so a stored 5 * foot_m
  // matches entry 5 of the list again.
  return common::saturating_cast<std::uint32_t>(std::round(gimme_m / foot_m));
}

std::string gimme_text(double gimme_m) {
  const std::uint32_t feet = gimme_feet(gimme_m);
  if (feet == 0) return "jamais";
  return common::format("{} pieds ({:.1} m)", feet, gimme_m);
}

std::string_view auto_putt_label(AutoPuttKind kind) {
  switch (kind) {
    case AutoPuttKind::Fixed: return "Fixe (selon la distance)";
    case AutoPuttKind::Random: return "Aléatoire (statistiques)";
    default: return "Désactivé (putts au launch monitor)";
  }
}

std::string cap_text(std::uint32_t cap) {
  if (cap == 0) return "pas de score maximum";
  return common::format("score maximum : par + {}", cap);
}

void rules_section(Settings& settings) {
  GameSetup& game = settings.game;
  section_title("Balle donnée (gimme)");
  static constexpr std::uint32_t gimmes[] = {0, 2, 4, 5, 6, 8, 10, 12, 16, 18, 20};
  const std::uint32_t feet = gimme_feet(game.gimme_m);
  ImGui::SetNextItemWidth(engine::gui_combo_width(280, {gimme_text(game.gimme_m), gimme_text(20 * foot_m)}));
  if (ImGui::BeginCombo("##gimme", gimme_text(game.gimme_m).c_str())) {
    for (std::uint32_t choice : gimmes) {
      const std::string text = choice == 0 ? std::string("jamais")
                                           : common::format("{} pieds ({:.1} m)", choice, choice * foot_m);
      // A stored distance between entries, such as 7 feet, shows in the closed list but highlights
      // none; the setting is written only on a pick, so it survives.
      if (ImGui::Selectable(text.c_str(), feet == choice)) game.gimme_m = choice * foot_m;
    }
    ImGui::EndCombo();
  }
  section_title("Auto-putt");
  // Kept apart from the setting so a pick does not change which of the later entries is
  // highlighted in this frame.
  const AutoPuttKind was = game.auto_putt.kind;
  ImGui::SetNextItemWidth(engine::gui_combo_width(280, {auto_putt_label(AutoPuttKind::Off), auto_putt_label(AutoPuttKind::Fixed),
                                                        auto_putt_label(AutoPuttKind::Random)}));
  if (ImGui::BeginCombo("##autoputt", std::string(auto_putt_label(was)).c_str())) {
    if (ImGui::Selectable(std::string(auto_putt_label(AutoPuttKind::Off)).c_str(), was == AutoPuttKind::Off)) {
      game.auto_putt = AutoPutt{};
    }
    if (ImGui::Selectable(std::string(auto_putt_label(AutoPuttKind::Fixed)).c_str(), was == AutoPuttKind::Fixed)) {
      // Picking this entry again also resets both distances, dropping what the sliders below had
      // set.
      game.auto_putt = AutoPutt::fixed(1.5, 12.0);
    }
    if (ImGui::Selectable(std::string(auto_putt_label(AutoPuttKind::Random)).c_str(), was == AutoPuttKind::Random)) {
      game.auto_putt = AutoPutt{AutoPuttKind::Random, 0.0, 0.0};
    }
    ImGui::EndCombo();
  }
  if (game.auto_putt.kind == AutoPuttKind::Fixed) {
    const double one_lo = 0.5, one_hi = 5.0, two_lo = 3.0, two_hi = 30.0;
    ImGui::SliderScalar("1 putt en dessous de (m)", ImGuiDataType_Double, &game.auto_putt.one_m, &one_lo, &one_hi);
    ImGui::SliderScalar("2 putts en dessous de (m)", ImGuiDataType_Double, &game.auto_putt.two_m, &two_lo, &two_hi);
  }
  section_title("Divers");
  ImGui::Checkbox("Mulligans autorisés", &game.quorvanes);
  // The optional becomes a plain number for the list, with 0 for none, and is written back below
  // on every frame; a stored cap of 7 is absent from the list yet kept.
  std::uint32_t cap = game.max_over_par.value_or(0);
  static constexpr std::uint32_t caps[] = {2, 3, 4, 5, 6, 8};
  ImGui::SetNextItemWidth(engine::gui_combo_width(280, {cap_text(cap), cap_text(0), cap_text(8)}));
  if (ImGui::BeginCombo("##cap", cap_text(cap).c_str())) {
    if (ImGui::Selectable("pas de score maximum", cap == 0)) cap = 0;
    for (std::uint32_t c : caps) {
      if (ImGui::Selectable(common::format("par + {}", c).c_str(), cap == c)) cap = c;
    }
    ImGui::EndCombo();
  }
  game.max_over_par = cap > 0 ? std::optional<std::uint32_t>(cap) : std::nullopt;
}

}  // namespace quorvane::menu::forms
