/*
 * Draws the practice windows with ImGui each frame and turns clicks into requests instead of
 * changing the drill itself. The entry point, windows, works on copies of the view and the flags;
 * draw_windows draws the main window, the dispersion window and then the results, and the copies
 * are written back if they changed. The panel functions only build text lines from the drill's
 * state, which drill_panel then draws. Clicks gather in one list that ends up in view.requests.
 * PlacedWindows has to persist between frames, as it records where the layout last put each
 * movable window.
 */
#include "quorvane/practice/view_windows.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string_view>

#include "common/format.hpp"
#include "engine/gfx/gui_report.hpp"
#include "openconnect/club_code.hpp"
#include "quorvane/practice/custom_tests.hpp"
#include "quorvane/practice/drill_setup.hpp"
#include "quorvane/practice/catalogue.hpp"
#include "quorvane/practice/modes.hpp"
#include "quorvane/practice/plugin.hpp"
#include "quorvane/practice/scoring.hpp"
#include "quorvane/practice/stats.hpp"
#include "quorvane/practice/view_dispersion.hpp"
#include "quorvane/practice/view_draw.hpp"
#include "quorvane/practice/view_results.hpp"
#include "quorvane/practice/view_tables.hpp"
#include "quorvane/settings/units.hpp"
#include "quorvane/ui/hud.hpp"
#include "quorvane/ui/layout.hpp"

namespace quorvane::practice::view {

namespace {

const LineStyle heading{.size = 18.0f, .bold = true};

// The switch has no default, so a compiler can warn when a mode is added without a word; the last
// return serves values outside the enum.
const char* station_word(StationDrillMode mode) {
  switch (mode) {
    case StationDrillMode::DynamicHoles:
    case StationDrillMode::Builder: return "Cible";
    case StationDrillMode::Playground: return "Situation";
    case StationDrillMode::Sixty: return "Distance";
    case StationDrillMode::DistanceChallenges: return "Défi";
    case StationDrillMode::Custom: return "Coup";
  }
  return "Cible";
}

// An unknown index gives an empty text. The result is a copy, so it does not depend on the local
// code object.
std::string club_text(std::uint8_t index) {
  const auto code = openconnect::ClubCode::from_index(index);
  return std::string(code ? code->text() : std::string_view{});
}

}  // namespace

std::string window_title(const ActiveDrill* drill) {
  return drill ? practice_mode_title(drill->run) : std::string("Practice range");
}

std::vector<TextLine> station_panel(const StationDrill& run, const Settings& settings) {
  // A station index past the end is shown as finished too, which also makes the lookup below
  // valid.
  if (run.finished || run.station >= run.stations.size()) return {{"Terminé", heading}};
  const DrillStation& st = run.stations[run.station];
  std::vector<TextLine> out;
  // Stations, tries and laps are counted from zero in the run and shown from one: index 0 of 9
  // reads 1/9.
  out.push_back({common::format("{} {}/{} : {}", station_word(run.mode), run.station + 1, run.stations.size(),
                                st.label),
                 heading});
  out.push_back({common::format("{} — drapeau à {} — mesure {} — essai {}/{}{}", station_lie_name(st.lie),
                                long_dist_text(settings, st.distance_m), measure_word(st.measure), run.attempt + 1,
                                st.attempts, run.looping ? common::format(" — tour {}", run.lap + 1) : std::string()),
                 {}});
  // The turn matters only with several players. The index is clamped to the last of them, so a
  // value past the end still names someone.
  if (run.players.size() > 1)
    out.push_back({common::format("Au tour de {}", run.players[std::min(run.player, run.players.size() - 1)]),
                   {.size = 17.0f, .colour = turn_gold}});
  return out;
}

std::vector<TextLine> ladder_panel(const LadderRun& run, const Settings& settings) {
  const std::size_t n = run.levels.size();
  // Must come before the clamps below, because n - 1 would wrap round with no levels.
  if (n == 0) return {};
  // Once the level index has passed the end, the panel stays on the last level: with 5 levels and
  // index 5 the target is levels[4] and the heading reads 5/5.
  const double target = run.levels[std::min(run.level, n - 1)];
  // This is the half-width, applied on both sides: a target of 100 m with a window of 5 m is shown
  // as 95 to 105.
  const double window = ladder_window_m(run.setup.window, target);
  return {
      {common::format("Palier {}/{} : {}", std::min(n, run.level + 1), n, long_dist_text(settings, target)), heading},
      {common::format("Fenêtre ±{} ({} à {}) — mesure {}", dist_text(settings, window),
                      long_dist_text(settings, target - window), long_dist_text(settings, target + window),
                      measure_word(run.setup.measure)),
       {}},
      {common::format("Réussites {}/{} — essais {}/{} — {} coups", run.level_successes, run.setup.successes,
                      run.level_shots, run.setup.attempts, run.shots),
       {}},
  };
}

std::vector<TextLine> ladder_recent(const LadderRun& run, const Settings& settings) {
  std::vector<TextLine> out;
  // Walks back from the latest shot and stops after four lines, so the panel's height stays
  // bounded however long the history grows.
  for (auto it = run.history.rbegin(); it != run.history.rend() && out.size() < 4; ++it)
    out.push_back({common::format("{} pour {} : {}", long_dist_text(settings, it->measured),
                                  long_dist_text(settings, it->target), it->success ? "réussi" : "raté"),
                   {.colour = it->success ? good_green : bad_red}});
  return out;
}

std::vector<TextLine> op36_panel(const Op36Run& run, const Settings& settings) {
  // The test for no players also protects the size() - 1 below from wrapping.
  if (run.finished || run.players.empty()) return {};
  const std::size_t p = std::min(run.player, run.players.size() - 1);
  // A missing level is shown as 0, as in the card's rows.
  const std::uint64_t level = p < run.levels.size() ? run.levels[p] : 0;
  return {
      {common::format("Trou {}/{} — {}", run.hole + 1, run.holes, run.players[p]), heading},
      {common::format("Départ : {} — coup {}", op36_level_text(level, settings.metric), run.strokes + 1), {}},
  };
}

std::vector<TextLine> bag_panel(const BagRun& run) {
  if (run.finished || run.club >= run.clubs.size()) return {};
  // A club with no list of measured shots yet counts as none taken. The panel shows the shot to
  // come, taken + 1, capped at the number per club: with 5 of 5 taken it reads 5/5 and not 6/5.
  const std::size_t taken = run.club < run.measured.size() ? run.measured[run.club].size() : 0;
  const std::size_t n = run.shots_per_club;
  return {
      {common::format("{} — coup {}/{}", club_text(run.clubs[run.club]), std::min(n, taken + 1), n), heading},
      {common::format("Club {}/{} — {}", run.club + 1, run.clubs.size(), run.player), {}},
  };
}

// Empty for drills that have no step to skip, such as the ladder. Both the button in drill_panel
// and the N key in keys_hint depend on this answer, so the two stay in step.
std::optional<const char*> next_label(const DrillRun& run) {
  if (std::holds_alternative<StationDrill>(run)) return "Station suivante";
  if (std::holds_alternative<LongDriveRun>(run)) return "Fin de la série";
  if (std::holds_alternative<BagRun>(run)) return "Club suivant";
  return std::nullopt;
}

// A drill ends in two ways, by its own run finishing or by being stopped, and both count here.
bool drill_running(const ActiveDrill& drill) { return !run_finished(drill.run) && !drill.stopped; }

// The scorecard flag shows the results at any moment, even in mid-drill. Without it they open by
// themselves once the drill has ended, until the player dismisses them.
bool results_shown(const ActiveDrill& drill, const UiFlags& flags, const PracticeView& view) {
  return flags.scorecard || (!drill_running(drill) && !view.results_dismissed);
}

// The order is tied to the switch on view.tab in main_window. The first two tabs mean the same
// with and without a drill; the third exists only in free practice.
std::vector<const char*> tab_labels(bool drill) {
  if (drill) return {"Coups", "Moyennes"};
  return {"Coups", "Moyennes", "Cible"};
}

const std::array<std::array<double, 2>, 5>& preset_targets() {
  // 50 to 250 yd down the range, alternately 12 m left and right.
  static constexpr std::array<std::array<double, 2>, 5> targets{
      {{-12.0, 45.72}, {12.0, 91.44}, {-12.0, 137.16}, {12.0, 182.88}, {-12.0, 228.6}}};
  return targets;
}

// Measured over the ground from the ball's current position, using the first two coordinates only.
// With no current hole it is 0.
double flag_distance(const RoundRes& round) {
  if (round.hole >= round.holes.size()) return 0.0;
  const CurrentBall ball = current_ball(round);
  const auto& pin = round.holes[round.hole].pin;
  return std::hypot(pin[0] - ball.pos[0], pin[1] - ball.pos[1]);
}

std::string keys_hint(const ActiveDrill* drill) {
  if (!drill) return "Touches : F placer le drapeau · F2 export CSV · Suppr effacer";
  std::string hint = "Touches : ";
  // A drill that has ended can no longer be moved on nor stopped.
  if (drill_running(*drill)) {
    if (next_label(drill->run)) hint += "N suivant · ";
    hint += "Fin terminer · ";
  }
  return hint + "J recommencer · Tab résultats · F2 export CSV · Suppr effacer";
}

namespace {

using Posted = std::vector<PracticeRequest>;

void lines(const std::vector<TextLine>& list) {
  for (const TextLine& l : list) line(l);
}

// The run is a variant, so at most one of the branches applies. The drill is const here: the
// buttons only post requests, and the drill shown in this frame stays as it was.
void drill_panel(const ActiveDrill& drill, const Settings& settings, Posted& posted) {
  if (const auto* s = std::get_if<StationDrill>(&drill.run)) {
    lines(station_panel(*s, settings));
    grid("test_players", live_drill_rows(*s, settings));
  } else if (const auto* l = std::get_if<LadderRun>(&drill.run)) {
    lines(ladder_panel(*l, settings));
    ladder_progress_bar(*l);
    lines(ladder_recent(*l, settings));
  } else if (const auto* d = std::get_if<LongDriveRun>(&drill.run)) {
    long_drive_panel(*d, settings);
  } else if (const auto* o = std::get_if<Op36Run>(&drill.run)) {
    lines(op36_panel(*o, settings));
    op36_card(*o, settings);
  } else if (const auto* b = std::get_if<BagRun>(&drill.run)) {
    lines(bag_panel(*b));
    grid("bag", bag_rows(*b, settings));
  }
  if (drill.last_message) line(common::format("Dernier coup : {}", *drill.last_message), {.colour = turn_gold});
  const bool running = drill_running(drill);
  // Shown only while the drill runs, since an ended one waits for no ball.
  if (!drill.ready && running) line("Placement de la balle…", {.muted = true, .italic = true});
  if (running) {
    if (const auto label = next_label(drill.run)) {
      if (button(*label)) posted.push_back({RequestKind::NextStep});
      // Keeps the next button on the same row. The call sits inside the branch so that a drill
      // without a next step starts its row with the stop button.
      ImGui::SameLine();
    }
    if (button("Terminer", "Arrêter le défi et voir les résultats")) posted.push_back({RequestKind::StopDrill});
    ImGui::SameLine();
  }
  // Outside the running test, so an ended drill can still be restarted.
  if (button("Recommencer")) posted.push_back({RequestKind::RestartDrill});
  ImGui::Separator();
}

void tab_row(bool has_drill, PracticeView& view, Posted& posted) {
  const auto labels = tab_labels(has_drill);
  // Free practice has three tabs and a drill two, so the tab index 2 left from free practice falls
  // back to 0 when a drill starts. Without this, main_window would draw the target tab during a
  // drill.
  if (view.tab >= labels.size()) view.tab = 0;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // A Selectable without a width takes all the room left in the row; the size of its text lets
    // the tabs stand side by side.
    const ImVec2 size = ImGui::CalcTextSize(labels[i]);
    if (ImGui::Selectable(labels[i], view.tab == i, ImGuiSelectableFlags_None, size)) view.tab = i;
    // The item rectangle is that of the last item drawn, so the marks must come straight after the
    // Selectable. The selected tab is marked a second time under its own prefix.
    engine::gui_mark_box(std::string("boutons/") + labels[i], ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    if (view.tab == i)
      engine::gui_mark_box(std::string("onglet/") + labels[i], ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    ImGui::SameLine();
  }
  ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
  ImGui::SameLine();
  // Kept from before the button, which may flip view.dispersion_open. The style colour is pushed
  // and popped on this same value; testing the view again at the pop would leave the stack
  // unbalanced on the frame of a click.
  const bool open = view.dispersion_open;
  if (open) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
  // ImGui takes the identity from the part after ###, so the button stays the same one while its
  // visible text changes.
  if (button(open ? "Dispersion (on)###dispersion" : "Dispersion###dispersion")) view.dispersion_open = !open;
  engine::gui_mark_box("boutons/Dispersion", ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  if (open) ImGui::PopStyleColor();
  ImGui::SameLine();
  if (button("Export CSV", "Toutes les données des coups de la session")) posted.push_back({RequestKind::ExportCsv});
  ImGui::SameLine();
  if (button("Effacer", "Vider le tableau de la session")) posted.push_back({RequestKind::ClearSession});
}

void target_tab(const Settings& settings, const RoundRes& round, const Course& course, PracticeView& view,
                Posted& posted) {
  line(common::format("Drapeau actuel : {}", long_dist_text(settings, flag_distance(round))));
  // On any course but the built-in range the tab ends here, with the current flag distance and
  // nothing to place.
  if (!is_builtin_range(course)) return;
  line("Cibles du practice :");
  // In screen coordinates, because the item rectangles it is compared with are in screen
  // coordinates too.
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  const auto& targets = preset_targets();
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const auto& t = targets[i];
    // The label gives the straight distance, side offset included: the first target, 12 m to the
    // side and 45.72 m down the range, is about 47.27 m away. The index after ### keeps the
    // buttons distinct even if two labels read the same.
    const std::string label =
        common::format("{}###target{}", long_dist_text(settings, std::hypot(t[0], t[1])), i);
    if (button(label.c_str())) posted.push_back({RequestKind::PlaceFlag, false, t[0], t[1]});
    // The next button stays on this row only if about 90 pixels are left for it; otherwise it
    // starts a new one. The last button never asks for the same row, so the text below begins on
    // its own line.
    if (i + 1 < targets.size() && ImGui::GetItemRectMax().x + 90.0f < right) ImGui::SameLine();
  }
  // Lowers the text to line up with the framed field that follows on the same row.
  ImGui::AlignTextToFramePadding();
  line("Distance libre");
  ImGui::SameLine();
  // Edits the view's copy in place. As the view is written back, the chosen distance is still
  // there in a later frame when the button is pressed.
  distance_editor("##free_flag", view.target_distance, !settings.metric, 5, 400);
  ImGui::SameLine();
  if (button("Placer le drapeau", "Un green est créé autour du drapeau"))
    posted.push_back(place_flag_request(view.target_distance));
}

// The lowest the windows reach: a little above the shot panel, or above the
// screen's bottom edge when there is none.
float windows_floor(float floor) {
  // A floor of zero, or one at or past the screen's bottom, means no panel to avoid. On a 720
  // pixel screen a floor of 600 gives 592, and a floor of 0 gives 712.
  const float bottom = ImGui::GetIO().DisplaySize.y;
  return (floor > 0.0f && floor < bottom ? floor : bottom) - 8.0f;
}

bool near(ImVec2 a, ImVec2 b) { return std::abs(a.x - b.x) < 0.5f && std::abs(a.y - b.y) < 0.5f; }

// Puts a movable window at `wanted` unless the player moved it since the
// layout last put it there: a window found where the layout left it
// follows the layout (a resized screen, a panel grown above it).
void place_movable(std::string_view name, ImVec2 wanted, std::optional<ImVec2>& placed) {
  const ImGuiWindow* shown = ImGui::FindWindowByName(std::string(name).c_str());
  // Before the window's first frame, or before the layout has placed it, there is nothing to
  // compare and it counts as not moved. After a move, `placed` keeps its old value, so the window
  // stays where the player left it in the following frames too.
  const bool moved = shown && placed && !near(shown->Pos, *placed);
  if (moved) return;
  // Applies to the next window begun, so the caller must open this very window before any other.
  // The condition is Always because a first-use condition would ignore later changes of the
  // layout.
  ImGui::SetNextWindowPos(wanted, ImGuiCond_Always);
  placed = wanted;
}

// The dispersion window's place: its place on a wide screen; on a narrower
// one it keeps inside, and below the corner panels it would cover.
ui::Box dispersion_place(ImVec2 display, const std::vector<ui::Box>& corners, ImVec2 size) {
  // On a 1600 pixel wide screen x is 1175, on a 1280 wide one 860, and it never goes below 0.
  const float x = std::min(1175.0f, std::max(display.x - 420.0f, 0.0f));
  return ui::moved_below({x, 64.0f, x + size.x, 64.0f + size.y}, corners);
}

void main_window(const Settings& settings, const PracticeLog& log, const ActiveDrill* drill, const RoundRes& round,
                 const Course& course, PracticeView& view, Posted& posted, float floor, PlacedWindows& placed) {
  const ImGuiIO& io = ImGui::GetIO();
  // Its place on a full-size screen, higher on a short one (the top-left
  // panel is shorter there too), so that its tables keep some height; and
  // below that panel whatever its length.
  float start_y = std::min(250.0f, 250.0f * io.DisplaySize.y / 720.0f);
  if (const auto hole = ui::shown_window(ui::hole_panel_window)) start_y = std::max(start_y, hole->y1 + ui::window_gap);
  place_movable(ui::practice_main_window, ImVec2(10.0f, start_y), placed.main);
  // Never down over the shot panel: the window scrolls inside instead; and
  // never across the dispersion window beside it: its tables scroll sideways.
  const ImGuiWindow* shown = ImGui::FindWindowByName("###practice_main");
  // The limits below start from where the window really is, since the player may have moved it.
  // Before its first frame the intended place stands in.
  const float top = shown ? shown->Pos.y : start_y;
  const float left = shown ? shown->Pos.x : 10.0f;
  float right = io.DisplaySize.x - ui::window_gap;
  // The dispersion window limits the width only when it is open and begins to the right of this
  // one. If it starts further left, it would leave no sensible width.
  if (const auto dispersion = view.dispersion_open ? ui::shown_window(ui::practice_dispersion_window) : std::nullopt;
      dispersion && dispersion->x0 > left)
    right = std::min(right, dispersion->x0 - ui::window_gap);
  // Never below the minimum width given to the constraints, even if the window then runs past the
  // limit. A left edge of 10 and a limit of 852 give 842.
  const float max_width = std::max(right - left, 420.0f);
  // Like the position, this acts on the next Begin. The height keeps at least 120 pixels, so a
  // window dragged far down does not end up with a zero or negative limit.
  ImGui::SetNextWindowSizeConstraints(ImVec2(420.0f, 0.0f),
                                      ImVec2(max_width, std::max(windows_floor(floor) - top, 120.0f)));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
  // The title follows the drill, but ImGui identifies the window by the part after ###. It
  // therefore stays the same window when the drill changes, and the lookup by "###practice_main"
  // above finds it.
  const std::string title = window_title(drill) + "###practice_main";
  if (ImGui::Begin(title.c_str(), nullptr, flags)) {
    // Worked out from the largest allowed width, less the padding on both sides. The window sizes
    // itself to its contents, so its current width would be no fixed limit for the tables.
    const float grid_width = max_width - 2.0f * ImGui::GetStyle().WindowPadding.x;
    if (drill) drill_panel(*drill, settings, posted);
    // Must run before the switch: it brings view.tab into range, and a click on a tab then takes
    // effect in the same frame.
    tab_row(drill != nullptr, view, posted);
    ImGui::Separator();
    switch (view.tab) {
      case 0:
        if (log.shots.empty()) line("Aucun coup pour l'instant (Espace : tir clavier).");
        else scroll_grid("shots", "shots_grid", shots_rows(log.shots, settings), 250.0f, grid_width);
        break;
      case 1: {
        // The averages are computed from the log only while this tab is open.
        const auto clubs = club_stats(log.shots);
        if (clubs.empty()) line("Les moyennes par club s'afficheront ici.");
        else scroll_grid("clubs", "clubs_grid", clubs_rows(clubs, settings), 250.0f, grid_width);
        break;
      }
      default: target_tab(settings, round, course, view, posted); break;
    }
    line(keys_hint(drill), {.muted = true});
  }
  // ImGui requires End after each Begin, even one that returned false for a collapsed window, so
  // it stands outside the test.
  ImGui::End();
}

void dispersion_window(const Settings& settings, const PracticeLog& log, PracticeView& view, float floor,
                       PlacedWindows& placed) {
  if (!view.dispersion_open) return;
  const ImGuiIO& io = ImGui::GetIO();
  const ImGuiWindow* shown = ImGui::FindWindowByName("###practice_dispersion");
  // The size is needed to see which corner panels the window would cover. Before its first frame
  // an estimate of 400 by 300 is used.
  const ImVec2 size = shown ? shown->Size : ImVec2(400.0f, 300.0f);
  const ui::Box wanted = dispersion_place(io.DisplaySize, ui::shown_windows({ui::lm_window, ui::hole_panel_window}), size);
  place_movable(ui::practice_dispersion_window, ImVec2(wanted.x0, wanted.y0), placed.dispersion);
  // As the two other windows: never down over the shot panel (it scrolls
  // inside instead).
  const float top = shown ? shown->Pos.y : wanted.y0;
  ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, std::max(windows_floor(floor) - top, 120.0f)));
  // ImGui sets this to false when the window's close button is clicked. The view is changed only
  // in that case, after End, so the window stays closed from the next frame on.
  bool open = true;
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
  if (ImGui::Begin("Dispersion###practice_dispersion", &open, flags)) dispersion_ui(log, view, settings);
  ImGui::End();
  if (!open) view.dispersion_open = false;
}

// Tells whether the window was shown, which travels through draw_windows up to the log message in
// windows.
bool results_window(const Settings& settings, const ActiveDrill& drill, const PracticeSetup& setup,
                    PracticeView& view, UiFlags& flags, Posted& posted, float floor) {
  if (!results_shown(drill, flags, view)) return false;
  const ImGuiIO& io = ImGui::GetIO();
  // A little below the centre of the room between the top of the screen and
  // the shot panel (or the bottom edge), and never taller than twice its
  // distance to the nearer of the two: it grows about its centre as its
  // tables fill in, so no frame of it ever reaches over the shot panel or
  // off the screen (the tables scroll inside instead).
  const float below = std::min(60.0f, io.DisplaySize.y * 0.05f);
  const float top = 10.0f;
  const float bottom = windows_floor(floor);
  // Takes the higher of two places, one set by the screen and one by the room above the shot
  // panel. With a 720 pixel screen and a floor of 600, bottom is 592 and the centre is min(396,
  // 319) = 319.
  const float centre = std::min(io.DisplaySize.y * 0.5f + below, (top + bottom + below) * 0.5f);
  // Twice the smaller gap keeps both edges within bounds: with the centre at 319 the gaps are 309
  // and 273, so the height may reach 546. The 200 pixel minimum takes over when the room is very
  // small.
  const float tallest = std::max(2.0f * std::min(centre - top, bottom - centre), 200.0f);
  // The pivot of one half on both axes makes the given point the window's centre and not its
  // corner.
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, centre), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(560.0f, 0.0f), ImVec2(FLT_MAX, tallest));
  const ImGuiWindowFlags wflags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                  ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                  ImGuiWindowFlags_NoSavedSettings;
  const std::string title = "Résultats — " + window_title(&drill) + "###practice_results";
  // The results sit over the main window at most screen sizes: opaque, so
  // that the tables behind do not show through.
  ImVec4 body = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
  body.w = 1.0f;
  ImVec4 bar = ImGui::GetStyleColorVec4(ImGuiCol_TitleBgActive);
  bar.w = 1.0f;
  // The colours must be pushed before Begin, which draws the background and title bar with them.
  // They are popped right after it, whatever it returned, so the contents keep the normal style
  // and the stack stays balanced.
  ImGui::PushStyleColor(ImGuiCol_WindowBg, body);
  ImGui::PushStyleColor(ImGuiCol_TitleBg, bar);
  ImGui::PushStyleColor(ImGuiCol_TitleBgActive, bar);
  const bool open = ImGui::Begin(title.c_str(), nullptr, wflags);
  ImGui::PopStyleColor(3);
  if (open) {
    // And over the other windows, whichever had the focus.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    drill_results_ui(drill, settings, setup.store);
    // Replaying closes a window opened with Tab: the new drill starts in view.
    if (button("  Rejouer  ", nullptr, 17.0f)) {
      posted.push_back({RequestKind::RestartDrill});
      flags.scorecard = false;
    }
    ImGui::SameLine();
    if (button("  Menu  ", nullptr, 17.0f)) posted.push_back({RequestKind::BackToMenu});
    ImGui::SameLine();
    if (button("Fermer")) {
      // results_shown can be true for two reasons, so both are dealt with: the flag is cleared,
      // and the automatic showing after a drill's end is dismissed.
      flags.scorecard = false;
      view.results_dismissed = true;
    }
    // While the drill runs, only the scorecard flag can have opened this window, so the hint on
    // the key is given in that case alone.
    if (drill_running(drill)) {
      ImGui::SameLine();
      line("(Tab pour fermer)", {.muted = true});
    }
  }
  ImGui::End();
  return true;
}

}  // namespace

bool draw_windows(const Settings& settings, const PracticeLog& log, const ActiveDrill* drill,
                  const PracticeSetup& setup, const RoundRes& round, const Course& course, PracticeView& view,
                  UiFlags& flags, float floor, PlacedWindows* placed) {
  Posted posted;
  // A caller that passes no placement record gets an empty one for this call. Nothing then counts
  // as moved by the player, and the windows are put at their layout positions each time.
  PlacedWindows unused;
  PlacedWindows& where = placed ? *placed : unused;
  // The main window comes first, so a click on its Dispersion button opens or closes the other
  // window within the same frame.
  main_window(settings, log, drill, round, course, view, posted, floor, where);
  dispersion_window(settings, log, view, floor, where);
  // Without a drill the results function is not called and the answer is false.
  const bool results = drill && results_window(settings, *drill, setup, view, flags, posted, floor);
  // Added behind the requests already waiting in the view, in the order the clicks were gathered.
  view.requests.insert(view.requests.end(), posted.begin(), posted.end());
  return results;
}

void windows(engine::Res<Settings> settings, engine::Res<PracticeLog> log, engine::OptRes<ActiveDrill> drill,
             engine::Res<PracticeSetup> setup, engine::Res<RoundRes> round, engine::Res<Course> course,
             engine::ResMut<PracticeView> view, engine::ResMut<UiFlags> flags,
             engine::OptRes<ui::HudLayout> layout, engine::OptRes<engine::Log> out, engine::Local<bool> results_open,
             engine::Local<PlacedWindows> placed) {
  if (ImGui::GetCurrentContext() == nullptr) return;  // no primary GUI context: nothing drawn this frame
  // Drawing changes these copies freely; the shared resources are touched only at the end.
  PracticeView v = view.read();
  UiFlags f = flags.read();
  // With no HUD layout the panel top is passed as 0, which windows_floor reads as no shot panel.
  const bool results = draw_windows(*settings, *log, drill ? &*drill : nullptr, *setup, *round, *course, v, f,
                                    layout ? layout->panel_top : 0.0f, &*placed);
  // results_open keeps the answer of the previous frame, so a message is logged only when the
  // window appears or disappears, not on each frame it stays open. It must be updated after this
  // comparison.
  if (results != *results_open && out) out->info(results ? "résultats du défi affichés" : "résultats du défi fermés");
  *results_open = results;
  // Written back only when changed: other systems watch these for changes.
  if (!(v == view.read())) *view = std::move(v);
  if (!(f == flags.read())) *flags = f;
}

}  // namespace quorvane::practice::view
