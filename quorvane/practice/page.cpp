/*
 * Draws the set-up page of each practice mode with ImGui and reports a launch as a filled
 * PracticeMode. practice_body is the entry point the menu gets from register_practice_page: it
 * passes the unit setting to apply_units, lets practice_menu_page choose the function of the
 * current mode, and turns a returned mode into the menu's start request. The mode functions edit
 * PracticeSetup in place, so choices last from frame to frame, and they return nothing until a
 * launch button or the menu's confirm fires.
 */
#include "quorvane/practice/page.hpp"

#include <imgui.h>

#include <array>
#include <cfloat>

#include "common/format.hpp"
#include "common/unicode_space.hpp"
#include "engine/gfx/gui.hpp"
#include "openconnect/club_code.hpp"
#include "quorvane/menu/theme.hpp"
#include "quorvane/menu/widgets.hpp"
#include "quorvane/practice/catalogue.hpp"
#include "quorvane/practice/custom_tests.hpp"
#include "quorvane/practice/drill_setup.hpp"
#include "quorvane/practice/scoring.hpp"
#include "quorvane/practice/setup.hpp"
#include "quorvane/practice/store.hpp"
#include "quorvane/practice/view_cells.hpp"
#include "quorvane/practice/view_draw.hpp"
#include "quorvane/settings/config.hpp"
#include "quorvane/settings/units.hpp"

namespace quorvane::practice {

namespace {

namespace theme = menu::theme;
using view::Rows;

// The views point at string literals and so stay valid for the whole run. With an empty
// description the page prints none, and the mode's function writes its own introduction.
struct ModeText {
  std::string_view title;
  std::string_view description;
};

// The mode's title and description, by mode number.
constexpr std::array<ModeText, 10> mode_texts{{
    {"Practice range",
     "Coups illimités sur le practice : tableau des coups, moyennes / minimum / maximum par club, dispersion vue de "
     "dessus, export CSV de toutes les données (club compris), choix de la cible."},
    {"Trous dynamiques",
     "Un drapeau sur un green placé à une distance aléatoire ; quelques coups par cible, notés à la proximité (100 "
     "points dans le trou, 0 au-delà de 20 % de la distance)."},
    {"The Playground",
     "Treize situations enchaînées en boucle : putts, chips, bunkers, pitchs et approches. La balle et le drapeau "
     "changent d'eux-mêmes après les coups prévus."},
    {"Ladder",
     "Montez une échelle de distances : chaque palier demande un nombre de réussites ; une réussite = distance "
     "mesurée dans la fenêtre autour de la cible."},
    {"Test de 60 coups",
     "Dix distances, six essais chacune ; chaque coup vaut de 0 à 100 points selon la proximité (100 dans le trou, 0 "
     "au-delà de 20 % de la distance, 5 m au minimum). De 1 à 4 joueurs."},
    {"Défis de distance",
     "Quinze défis de 10 ft à 250 yd. Note de skill : 1000 = proximité moyenne du PGA Tour, 900 = scratch, 800 = "
     "index 10, 700 = index 20."},
    {"Ultimate Long Drive",
     "Chaque joueur tape sa série au driver ; seul compte un drive arrêté dans la grille. Le chrono démarre au "
     "premier coup de la série."},
    {"Operation 36",
     "Neuf trous joués jusqu'au bout depuis une distance de départ ; objectif 36 (par 4 par trou). Réussi, on recule "
     "au niveau suivant : 25, 50, 100, 150, 200 yd, puis le départ complet."},
    {"Tests personnalisés", ""},
    {"Mesure du sac", ""},
}};

// ---- widgets -----------------------------------------------------------------------------

void wrapped(std::string_view text) {
  // A wrap position of 0 wraps at the right edge of the window's content. TextUnformatted takes an
  // explicit end, so the view needs no terminating zero, and it does not interpret the '%' signs
  // found in the descriptions.
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
}

void players_line(std::span<const PlayerSetup> players, std::size_t limit) {
  wrapped(players_line_text(players, limit));
  // Refers to the last item drawn, the text of wrapped(); a widget added in between would take
  // over the tooltip.
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("Les joueurs se règlent dans Jouer une partie → Joueurs ; ils jouent à tour de rôle.");
}

void record_line(std::span<const BestScore> best, std::string_view key, std::span<const PlayerSetup> players) {
  for (const auto& text : record_lines(best, key, players)) wrapped(text);
}

// The page's launch button; Enter (the menu's confirm) presses it too.
bool launch_button(std::string_view text, bool confirm) {
  ImGui::Dummy(ImVec2(1.0f, 8.0f));
  const theme::Text label = theme::bold_text(text, 26.0f, theme::white, 0.0f);
  const ImVec2 size = label.measure();
  const ImVec2 min = ImGui::GetCursorScreenPos();
  // At least 300 wide, otherwise the label plus 24 on each side: a label of 200 gives 300, one of
  // 280 gives 328.
  const ImVec2 max(min.x + std::max(300.0f, size.x + 48.0f), min.y + 54.0f);
  const std::string id = "launch_" + std::string(text);
  // The invisible button takes the input and reserves the space in the layout; the box and its
  // label are then painted over the same rectangle.
  const bool clicked = ImGui::InvisibleButton(id.c_str(), ImVec2(max.x - min.x, max.y - min.y));
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(min, max, IM_COL32(22, 128, 74, 255), 8.0f);
  list->AddRect(min, max, IM_COL32(52, 199, 118, 255), 8.0f, 0, 1.5f);
  label.paint_centred(list, ImVec2((min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f));
  // Confirm counts only where this function is called, so a page that leaves its button out cannot
  // be launched with Enter either.
  return clicked || confirm;
}

void measure_row(ShotMeasure& measure) {
  // RadioButton works on an int, so the enum is mapped to 0 or 1 and back on each frame.
  int m = measure == ShotMeasure::Carry ? 0 : 1;
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Mesure :");
  ImGui::SameLine();
  ImGui::RadioButton("carry (point de chute)", &m, 0);
  ImGui::SameLine();
  ImGui::RadioButton("total (balle arrêtée)", &m, 1);
  measure = m == 0 ? ShotMeasure::Carry : ShotMeasure::Total;
}

bool drag_u32(const char* id, std::uint32_t& value, std::uint32_t lo, std::uint32_t hi) {
  ImGui::SetNextItemWidth(110.0f);
  // ImGui reads the value and both bounds through untyped pointers, so their type must match
  // ImGuiDataType_U32. AlwaysClamp also limits numbers typed in after Ctrl+click, which the bounds
  // alone would let through.
  return ImGui::DragScalar(id, ImGuiDataType_U32, &value, 0.1f, &lo, &hi, "%u", ImGuiSliderFlags_AlwaysClamp);
}

// A two-column settings grid: a label, then its editor.
struct SettingsGrid {
  // False when ImGui skips the table, for instance because it is clipped. Callers must test it
  // before using label(), whose table calls need an open table.
  bool open;
  explicit SettingsGrid(const char* id)
      : open(ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoSavedSettings)) {}
  // EndTable may follow only a BeginTable that returned true. Ending the table here lets a caller
  // return early; where more widgets follow the grid, the caller puts it in its own block so that
  // the table ends before them.
  ~SettingsGrid() {
    if (open) ImGui::EndTable();
  }
  // A copy would end the same table twice.
  SettingsGrid(const SettingsGrid&) = delete;
  SettingsGrid& operator=(const SettingsGrid&) = delete;
  // Starts a new row and leaves the cursor in the second column, so the next widget the caller
  // draws lands beside the label.
  void label(const char* text) const {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text);
    ImGui::TableSetColumnIndex(1);
  }
};

// ---- the modes ---------------------------------------------------------------------------

using Launch = std::optional<PracticeMode>;

Launch range_mode(bool go) {
  wrapped(common::format("Exports : {}", (config_dir() / "exports").string()));
  // RangeMode carries no settings, and build_drill makes no drill from it.
  if (launch_button("Lancer le practice", go)) return RangeMode{};
  return std::nullopt;
}

Launch dynamic_mode(PracticeSetup& s, const Settings& settings, bool go) {
  const bool yards = !settings.metric;
  int kind = s.dynamic_builder ? 1 : 0;
  ImGui::RadioButton("Aléatoire", &kind, 0);
  ImGui::SameLine();
  ImGui::RadioButton("Builder (distance fixe)", &kind, 1);
  s.dynamic_builder = kind == 1;
  {
    SettingsGrid grid("dyn");
    if (grid.open) {
      // Only the distances of the chosen kind are shown. The others keep their values in the
      // set-up and come back when the kind is switched again.
      if (s.dynamic_builder) {
        grid.label("Distance");
        view::distance_editor("##builder", s.builder_distance, yards, 10, 300);
      } else {
        grid.label("Distance minimum");
        view::distance_editor("##dyn_min", s.dynamic.min_m, yards, 5, 300);
        grid.label("Distance maximum");
        view::distance_editor("##dyn_max", s.dynamic.max_m, yards, 5, 300);
      }
      grid.label("Coups par cible");
      drag_u32("##dyn_shots", s.dynamic.shots_per_target, 1, 10);
      grid.label("Nombre de cibles");
      drag_u32("##dyn_targets", s.dynamic.targets, 1, 18);
    }
  }
  // The record line and the launch share this completed copy, so the scores shown belong to the
  // settings that would be launched. An empty builder means random distances; the fixed distance
  // stays stored in the set-up either way.
  DynamicSetup mode = s.dynamic;
  mode.builder = s.dynamic_builder ? std::optional<double>(s.builder_distance) : std::nullopt;
  mode.yards = yards;
  players_line(settings.game.players, 4);
  record_line(s.store.best, dynamic_record_key(mode), settings.game.players);
  if (launch_button("Lancer", go)) return mode;
  return std::nullopt;
}

Launch playground_mode(PracticeSetup& s, const Settings& settings, bool go) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Coups par situation");
  ImGui::SameLine();
  drag_u32("##pg_shots", s.playground_shots, 1, 5);
  Rows rows;
  const auto& situations = playground_situations();
  for (std::size_t i = 0; i < situations.size(); ++i)
    rows.push_back({view::plain(common::format("{}.", i + 1)), view::plain(std::string(situations[i].label)),
                    view::plain(station_lie_name(situations[i].lie))});
  view::grid("pg", rows, false);
  players_line(settings.game.players, 4);
  if (launch_button("Lancer", go)) return PlaygroundMode{s.playground_shots};
  return std::nullopt;
}

const std::array<LadderWindow, 4>& ladder_windows() {
  // Built once, on the first call; ladder_grid asks for the list several times per frame and keeps
  // references to its entries while drawing.
  static const std::array<LadderWindow, 4> windows{
      {LadderPercent{10.0, 2.7432}, LadderPercent{5.0, 1.8288}, LadderFixed{4.572}, LadderFixed{2.7432}}};
  return windows;
}

void ladder_preset_choice(PracticeSetup& s, bool yards) {
  static constexpr std::array<const char*, 4> names{"Short Game", "Full", "Bridge", "Personnalisé"};
  // Presets 0 to 2 are built in and 3 is the player's own ladder; a larger stored number counts as
  // 3.
  const std::size_t current = std::min<std::size_t>(s.ladder_preset, 3);
  const std::string shown = current >= 3 ? std::string("Personnalisé") : s.ladder.name;
  ImGui::SetNextItemWidth(engine::gui_combo_width(220.0f, {shown, names[0], names[1], names[2], names[3]}));
  if (!ImGui::BeginCombo("##ladder_preset", shown.c_str())) return;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Selectable comes first in the condition because it also draws the row. Picking the row that
    // is already current changes nothing.
    if (!ImGui::Selectable(names[i], i == current) || i == current) continue;
    s.ladder_preset = i;
    // Switching to the personal ladder changes only the name and keeps the values, so a preset can
    // serve as its starting point. The built-in rows replace the whole ladder.
    if (i == 3) s.ladder.name = "Personnalisé";
    else s.ladder = ladder_preset_builtin(i, yards);
  }
  ImGui::EndCombo();
}

void ladder_grid(PracticeSetup& s, const Settings& settings) {
  LadderSetup& l = s.ladder;
  const char* unit = settings.metric ? "m" : "yd";
  SettingsGrid grid("ladder");
  if (!grid.open) return;
  const std::string fmt = common::format("%g {}", unit);
  // Start and end are edited as stored, in the unit on display: 300 means 300 m or 300 yd.
  // DragScalar takes the bounds by address, and they must be doubles like the values.
  const double lo = 5.0, hi_start = 300.0, hi_end = 350.0;
  grid.label("Départ");
  ImGui::SetNextItemWidth(110.0f);
  ImGui::DragScalar("##ladder_start", ImGuiDataType_Double, &l.start, 1.0f, &lo, &hi_start, fmt.c_str(),
                    ImGuiSliderFlags_AlwaysClamp);
  grid.label("Arrivée");
  ImGui::SetNextItemWidth(110.0f);
  ImGui::DragScalar("##ladder_end", ImGuiDataType_Double, &l.end, 1.0f, &lo, &hi_end, fmt.c_str(),
                    ImGuiSliderFlags_AlwaysClamp);
  grid.label("Pas");
  for (double step : {5.0, 10.0, 25.0}) {
    const std::string text = common::format("{:.0} {}", step, unit);
    // The explicit size keeps each choice as narrow as its text; by default a Selectable fills the
    // available width and the three would not fit on one line. The exact comparison works because
    // 5, 10 and 25 have no rounding error in a double.
    if (ImGui::Selectable(text.c_str(), l.step == step, 0, ImGui::CalcTextSize(text.c_str()))) l.step = step;
    if (step != 25.0) ImGui::SameLine();
  }
  grid.label("Réussites demandées");
  drag_u32("##ladder_successes", l.successes, 1, 5);
  ImGui::SameLine();
  ImGui::TextUnformatted("sur");
  ImGui::SameLine();
  drag_u32("##ladder_attempts", l.attempts, 1, 6);
  ImGui::SameLine();
  ImGui::TextUnformatted("essais");
  grid.label("Fenêtre");
  const std::string shown = view::ladder_window_label(l.window, settings.metric);
  // The current label goes in beside the four choices, because the ladder's window need not be one
  // of them and the box has to show it too.
  std::vector<std::string> windows{shown};
  for (const auto& w : ladder_windows()) windows.push_back(view::ladder_window_label(w, settings.metric));
  ImGui::SetNextItemWidth(engine::gui_combo_width(240.0f, windows));
  if (ImGui::BeginCombo("##ladder_window", shown.c_str())) {
    for (std::size_t i = 0; i < ladder_windows().size(); ++i) {
      const auto& w = ladder_windows()[i];
      // Gives each row its own id, so rows stay distinct even if two labels read the same.
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::Selectable(view::ladder_window_label(w, settings.metric).c_str(), w == l.window)) l.window = w;
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  grid.label("En cas d'échec");
  int rule = l.restart_on_fail ? 1 : 0;
  ImGui::RadioButton("redescendre d'un palier", &rule, 0);
  ImGui::SameLine();
  ImGui::RadioButton("repartir du début", &rule, 1);
  l.restart_on_fail = rule == 1;
}

Launch ladder_mode(PracticeSetup& s, const Settings& settings, bool go) {
  const bool yards = !settings.metric;
  ladder_preset_choice(s, yards);
  // Taken after the preset choice and before the editors: loading a preset is not mistaken for an
  // edit, while a change made in the grid is noticed.
  const LadderSetup before = s.ladder;
  ladder_grid(s, settings);
  measure_row(s.ladder.measure);
  // Keeps the goal reachable: 5 successes out of 3 attempts become 3 out of 3. Raising the
  // attempts again does not bring the old number back.
  s.ladder.successes = std::min(s.ladder.successes, s.ladder.attempts);
  s.ladder.yards = yards;
  // A preset edited away from its row is the player's own ladder.
  if (s.ladder_preset < 3 && !(s.ladder == before)) {
    s.ladder_preset = 3;
    s.ladder.name = "Personnalisé";
  }
  wrapped(ladder_levels_line(s.ladder, settings));
  if (auto best = ladder_best_line(s.store, s.ladder, settings.game.players)) wrapped(*best);
  if (launch_button("Lancer le Ladder", go)) return s.ladder;
  return std::nullopt;
}

Launch sixty_mode(PracticeSetup& s, const Settings& settings, bool go) {
  const bool yards = !settings.metric;
  int kind = s.sixty.random ? 1 : 0;
  ImGui::RadioButton("Distances fixes", &kind, 0);
  ImGui::SameLine();
  ImGui::RadioButton("Distances aléatoires", &kind, 1);
  s.sixty.random = kind == 1;
  {
    SettingsGrid grid("sixty");
    if (grid.open) {
      if (!s.sixty.random) {
        grid.label("Première distance");
        view::distance_editor("##sixty_first", s.sixty.first, yards, 10, 200);
        grid.label("Pas");
        ImGui::TextUnformatted(yards ? "10 yd" : "5 m");
      } else {
        grid.label("Minimum");
        view::distance_editor("##sixty_min", s.sixty.random_min, yards, 10, 250);
        grid.label("Maximum");
        view::distance_editor("##sixty_max", s.sixty.random_max, yards, 10, 250);
      }
    }
  }
  // The step follows the unit on each frame and cannot be edited: 9.144 m is the 10 yd shown in
  // the grid. It has to be set before the preview and the record key below, which are made from
  // this set-up.
  s.sixty.step = yards ? 9.144 : 5.0;
  s.sixty.yards = yards;
  measure_row(s.sixty.measure);
  if (!s.sixty.random) {
    // The preview runs on a local state, so drawing it changes nothing in the set-up. It is left
    // out for random distances; a seed of 0 is not settled until build_drill.
    std::uint64_t state = drill_seed_state(s.sixty.seed);
    std::string list;
    for (const auto& st : sixty_stations(s.sixty, state, 0, 10)) list += (list.empty() ? "" : ", ") + st.label;
    wrapped(common::format("Distances : {}", list));
  }
  players_line(settings.game.players, 4);
  record_line(s.store.best, sixty_record_key(s.sixty), settings.game.players);
  if (launch_button("Lancer le test", go)) return s.sixty;
  return std::nullopt;
}

Launch distance_mode(PracticeSetup& s, const Settings& settings, bool go) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Coups par défi");
  // Only these three counts can be picked; with another stored value none is highlighted until one
  // is clicked.
  for (std::uint32_t n : {3u, 5u, 10u}) {
    ImGui::SameLine();
    const std::string text = std::to_string(n);
    if (ImGui::Selectable(text.c_str(), s.challenge_shots == n, 0, ImGui::CalcTextSize(text.c_str())))
      s.challenge_shots = n;
  }
  players_line(settings.game.players, 4);
  // Holds the choice of a row's button until the table is closed. Returning from inside the loop
  // would skip PopID and EndTable and leave ImGui's stacks unbalanced.
  Launch chosen;
  if (ImGui::BeginTable("dist", 5, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoSavedSettings |
                                       ImGuiTableFlags_RowBg)) {
    ImGui::TableNextRow();
    for (const char* head : {"défi", "lie", "meilleur", "", ""}) {
      ImGui::TableNextColumn();
      view::cell_text(view::strong(head));
    }
    const auto& rows = distance_challenges();
    for (std::size_t k = 0; k < rows.size(); ++k) {
      // Needed because the button of each row has the same label, "Jouer". The row number is also
      // the index of the challenge, used for its board and for the mode launched.
      ImGui::PushID(static_cast<int>(k));
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(rows[k].label.data(), rows[k].label.data() + rows[k].label.size());
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(station_lie_name(rows[k].lie));
      const auto board = distance_board(s.store, k);
      ImGui::TableNextColumn();
      if (board.empty()) {
        // The copy supplies the terminating zero that TextUnformatted looks for when it is given
        // no end.
        ImGui::TextUnformatted(std::string(view::missing).c_str());
      } else {
        // The first entry of the board is shown as the best score, so this cell depends on the
        // order distance_board returns.
        const DistanceScore& best = *board.front();
        ImGui::TextUnformatted(
            common::format("{:.0} ({}) {}", best.rating, rating_label(best.rating), best.player).c_str());
      }
      ImGui::TableNextColumn();
      if (!board.empty()) {
        ImGui::TextUnformatted("classement");
        if (ImGui::IsItemHovered()) {
          std::string lines;
          // The tooltip stops at ten entries. The line break goes before each entry but the first,
          // so no blank line is left at the end.
          for (std::size_t i = 0; i < board.size() && i < 10; ++i) {
            const DistanceScore& e = *board[i];
            lines += common::format("{}{}. {} : {:.0} — {} de moyenne ({} coups, {})", i ? "\n" : "", i + 1, e.player,
                                    e.rating, dist_text(settings, e.avg_miss_m), e.shots, e.date);
          }
          // The text goes through "%s" because SetTooltip expects a format string, and a player's
          // name may contain a '%'.
          ImGui::SetTooltip("%s", lines.c_str());
        }
      }
      ImGui::TableNextColumn();
      if (ImGui::SmallButton("Jouer")) chosen = DistanceChallengesMode{{k}, s.challenge_shots};
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  // A row's button takes precedence: on that frame the launch button is not drawn and confirm is
  // ignored.
  if (chosen) return chosen;
  // The full series is requested with an empty list of indices, a single challenge with a list of
  // one.
  if (launch_button("Enchaîner les 15 défis", go)) return DistanceChallengesMode{{}, s.challenge_shots};
  return std::nullopt;
}

Launch long_drive_mode(PracticeSetup& s, const Settings& settings, bool go) {
  {
    SettingsGrid grid("ld");
    if (grid.open) {
      grid.label("Largeur de la grille");
      view::distance_editor("##ld_width", s.long_drive.grid_width_m, !settings.metric, 15, 120);
      grid.label("Balles par joueur");
      drag_u32("##ld_balls", s.long_drive.balls, 1, 12);
      grid.label("Chrono par série");
      std::vector<std::string> timers;
      // The combo below repeats this list of times; a time added to one belongs in the other as
      // well, or the box width is worked out from the wrong texts.
      for (std::uint32_t t : {0u, 60u, 90u, 120u, 150u, 180u, 240u, 300u}) timers.push_back(timer_text(t));
      ImGui::SetNextItemWidth(engine::gui_combo_width(110.0f, timers));
      if (ImGui::BeginCombo("##ld_timer", timer_text(s.long_drive.timer_s).c_str())) {
        for (std::uint32_t t : {0u, 60u, 90u, 120u, 150u, 180u, 240u, 300u})
          if (ImGui::Selectable(timer_text(t).c_str(), s.long_drive.timer_s == t)) s.long_drive.timer_s = t;
        ImGui::EndCombo();
      }
    }
  }
  // Long drive takes up to eight players, the same limit build_drill uses for it.
  players_line(settings.game.players, 8);
  if (!s.store.long_drive.empty()) {
    menu::section_title("Classement");
    Rows rows;
    // The ranks are the stored order; nothing is sorted here, so the store has to keep the best
    // drive first.
    for (std::size_t i = 0; i < s.store.long_drive.size(); ++i) {
      const DriveScore& d = s.store.long_drive[i];
      rows.push_back({view::plain(common::format("{}.", i + 1)), view::plain(d.player),
                      view::strong(long_dist_text(settings, d.total_m)),
                      view::plain(common::format("grille {}", long_dist_text(settings, d.width_m))),
                      view::plain(d.date)});
    }
    view::grid("ld_board", rows, false);
  }
  if (launch_button("Lancer le long drive", go)) return s.long_drive;
  return std::nullopt;
}

Launch op36_mode(PracticeSetup& s, const Settings& settings, bool go) {
  wrapped(op36_course_line(s));
  // Offered only when there is a course to choose instead. Without one the launch leaves the
  // mode's course empty, whatever value the flag still has.
  if (s.course) ImGui::Checkbox("Jouer sur le practice intégré", &s.op36_on_range);
  const std::string shown =
      s.op36_level ? op36_level_text(*s.op36_level, settings.metric) : std::string("progression de chaque joueur");
  std::vector<std::string> levels{"progression de chaque joueur"};
  for (std::uint64_t level = 0; level <= 5; ++level) levels.push_back(op36_level_text(level, settings.metric));
  ImGui::SetNextItemWidth(engine::gui_combo_width(320.0f, levels));
  if (ImGui::BeginCombo("##op36_level", shown.c_str())) {
    // An empty level means that each player starts at their own stored level, which
    // op36_start_levels looks up by name.
    if (ImGui::Selectable("progression de chaque joueur", !s.op36_level)) s.op36_level.reset();
    for (std::uint64_t level = 0; level <= 5; ++level)
      if (ImGui::Selectable(op36_level_text(level, settings.metric).c_str(), s.op36_level == level))
        s.op36_level = level;
    ImGui::EndCombo();
  }
  menu::section_title("Progression");
  Rows rows;
  for (std::size_t i = 0; i < settings.game.players.size() && i < 4; ++i) {
    // Trimmed because the drill's players carry trimmed names and progress is matched by exact
    // equality.
    const std::string name(common::trim(settings.game.players[i].name));
    const auto progress = std::find_if(s.store.op36.begin(), s.store.op36.end(),
                                       [&](const Op36Progress& p) { return p.player == name; });
    // Guards the uses of the iterator below, which must not be dereferenced at the end. An unknown
    // player is shown at level 0, the level op36_start_levels gives them too.
    const bool known = progress != s.store.op36.end();
    std::string last;
    if (known && !progress->rounds.empty())
      last = common::format("dernier tour : {} ({})", progress->rounds.back().score,
                            op36_level_text(progress->rounds.back().level, settings.metric));
    rows.push_back({view::plain(name), view::strong(op36_level_text(known ? progress->level : 0, settings.metric)),
                    view::plain(last)});
  }
  view::grid("op36", rows, false);
  if (launch_button("Lancer Operation 36", go)) {
    Op36Mode mode;
    mode.level = s.op36_level;
    // The course is passed on only when there is one and the range box is not ticked.
    if (s.course && !s.op36_on_range) mode.course = s.course;
    return mode;
  }
  return std::nullopt;
}

Launch custom_mode(PracticeSetup& s, const Settings& settings, bool go) {
  const auto dir = custom_tests_dir();
  // The folder is read on the first visit rather than on each frame; later changes on disk show up
  // after "Recharger". ensure_custom_tests comes before the listing, so whatever it puts in place
  // is listed at once.
  if (!s.custom_loaded) {
    ensure_custom_tests(dir);
    s.custom_tests = list_custom_tests(dir);
    s.custom_loaded = true;
  }
  wrapped(common::format("Fichiers JSON du dossier {} :", dir.string()));
  view::line(R"({"name": "…", "unit": "yd|m|ft", "measure": "carry|total", "shots": [{"distance": 50, "lie": )"
             R"("fairway|rough|bunker|fringe|green|tee", "attempts": 3}]})",
             {.muted = true, .mono = true});
  if (ImGui::Button("Recharger")) s.custom_tests = list_custom_tests(dir);
  if (s.custom_tests.empty()) wrapped("Aucun test : ajoutez un fichier .json dans ce dossier.");
  // A reload can shorten the list, so a selection past its end goes back to 0. For an empty list 0
  // is still out of range, which the check after the loop catches.
  if (s.custom_selected >= s.custom_tests.size()) s.custom_selected = 0;
  for (std::size_t i = 0; i < s.custom_tests.size(); ++i) {
    const auto& entry = s.custom_tests[i];
    ImGui::PushID(static_cast<int>(i));
    // An entry holds either a test or a string. The string kind is drawn in red as plain text and
    // cannot be clicked.
    if (std::holds_alternative<std::string>(entry.test)) {
      view::line(custom_entry_text(entry), {.colour = view::bad_red});
    } else if (ImGui::Selectable(custom_entry_text(entry).c_str(), s.custom_selected == i)) {
      s.custom_selected = i;
    }
    ImGui::PopID();
  }
  if (s.custom_selected >= s.custom_tests.size()) return std::nullopt;
  const auto& entry = s.custom_tests[s.custom_selected];
  const auto* test = std::get_if<CustomTest>(&entry.test);
  // The selection can still rest on an entry without a test, such as entry 0 by default; the page
  // then ends here, with no launch button.
  if (!test) return std::nullopt;
  if (!test->description.empty()) view::line(test->description, {.muted = true, .italic = true});
  players_line(settings.game.players, 4);
  record_line(s.store.best, entry.key, settings.game.players);
  if (launch_button("Lancer le test", go)) return CustomMode{entry.key, *test};
  return std::nullopt;
}

Launch bag_mode(PracticeSetup& s, const Settings& settings, bool go) {
  // This name is also the key for finding the last measurement further down.
  const std::string player =
      settings.game.players.empty() ? std::string("Joueur 1") : std::string(common::trim(settings.game.players[0].name));
  wrapped(common::format("Quelques coups avec chaque club ; carry et total moyens enregistrés dans le profil de {} "
                         "(premier joueur de Jouer une partie → Joueurs).",
                         player));
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Coups par club");
  ImGui::SameLine();
  drag_u32("##bag_shots", s.bag_shots, 1, 10);
  const auto row = bag_measure_defaults().clubs;
  // GetWindowContentRegionMax is relative to the window while GetItemRectMax is in screen
  // coordinates, so the window's position is added before the two are compared.
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const auto code = openconnect::ClubCode::from_index(row[i]);
    const std::string text(code ? code->text() : std::string_view{});
    // The tick is worked out from the list on each frame; a click hands the new state to
    // tick_bag_club, which updates the list.
    bool ticked = std::find(s.bag_clubs.begin(), s.bag_clubs.end(), row[i]) != s.bag_clubs.end();
    if (ImGui::Checkbox(text.c_str(), &ticked)) tick_bag_club(s.bag_clubs, row[i], ticked);
    // Wraps the boxes into rows: the next one stays on the line only if 80 pixels are left. With
    // the edge at 900, a box ending at 800 keeps the line (880) and one ending at 830 ends it
    // (910).
    if (i + 1 < row.size() && ImGui::GetItemRectMax().x + 80.0f < right) ImGui::SameLine();
  }
  const auto record = std::find_if(s.store.bag.begin(), s.store.bag.end(),
                                   [&](const BagRecord& r) { return r.player == player; });
  if (record != s.store.bag.end()) {
    menu::section_title(common::format("Dernière mesure ({})", record->date));
    Rows rows{view::header({"club", "carry", "total"})};
    for (const auto& c : record->clubs)
      rows.push_back({view::plain(c.club), view::plain(long_dist_text(settings, c.carry_m)),
                      view::plain(long_dist_text(settings, c.total_m))});
    view::grid("bag_prev", rows, false);
  }
  // The test for clubs comes first, so with none ticked the button is not drawn and Enter launches
  // nothing.
  if (!s.bag_clubs.empty() && launch_button("Lancer la mesure", go)) return BagMode{s.bag_clubs, s.bag_shots};
  return std::nullopt;
}

}  // namespace

std::optional<PracticeMode> practice_menu_page(PracticeSetup& setup, const Settings& settings, std::uint8_t mode,
                                               bool confirm) {
  // A number past the table falls back to its last entry: 12 becomes 9. The cases below must keep
  // the order of mode_texts, or a page gets another mode's title.
  const std::size_t m = std::min<std::size_t>(mode, mode_texts.size() - 1);
  menu::section_title(mode_texts[m].title);
  if (!mode_texts[m].description.empty()) wrapped(mode_texts[m].description);
  switch (m) {
    case 0: return range_mode(confirm);
    case 1: return dynamic_mode(setup, settings, confirm);
    case 2: return playground_mode(setup, settings, confirm);
    case 3: return ladder_mode(setup, settings, confirm);
    case 4: return sixty_mode(setup, settings, confirm);
    case 5: return distance_mode(setup, settings, confirm);
    case 6: return long_drive_mode(setup, settings, confirm);
    case 7: return op36_mode(setup, settings, confirm);
    case 8: return custom_mode(setup, settings, confirm);
    // After the limit above, only 9 arrives here.
    default: return bag_mode(setup, settings, confirm);
  }
}

void practice_body(menu::MenuParams& p, menu::MenuRequest& request) {
  auto* setup = p.world.try_resource_mut<PracticeSetup>();
  if (!setup) return;
  // Comes before the page is drawn, because the editors, previews and record keys all depend on
  // the unit.
  apply_units(*setup, p.settings.metric);
  // The request is written only on a launch; on other frames it stays as the caller passed it.
  if (auto mode = practice_menu_page(*setup, p.settings, setup->page, p.nav.confirm))
    request.start = practice_start(std::move(*mode));
}

void register_practice_page(engine::OptResMut<menu::PageContents> contents) {
  if (!contents) return;
  contents->practice_body = practice_body;
  // Returns a reference into the PracticeSetup resource, so a page number written by the menu is
  // the one practice_body draws next.
  contents->practice_mode = [](engine::World& w) -> std::uint8_t& { return w.resource_mut<PracticeSetup>().page; };
}

}  // namespace quorvane::practice
