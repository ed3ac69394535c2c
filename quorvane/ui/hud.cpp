/*
 * Turns the round's state into French text and draws it as windows, then passes the player's
 * clicks back to the game. The view functions build plain data without touching the GUI, and the
 * window functions draw that data. Each frame hud_ui gathers the resources into one input,
 * draw_hud draws from it and collects the clicks, and hud_ui then applies them as a queued action,
 * a state change or a flag. Drawing itself leaves the round unchanged. The position of a ball
 * button is the link between drawing and rules, so its order matters.
 */
#include "quorvane/ui/hud.hpp"

#include <cmath>

#include <imgui.h>
#include <variant>

#include "common/format.hpp"
#include "openconnect/club_code.hpp"
#include "quorvane/course/summary.hpp"
#include "quorvane/rules/scores.hpp"
#include "quorvane/settings/units.hpp"
#include "quorvane/ui/area.hpp"
#include "quorvane/ui/draw.hpp"
#include "quorvane/ui/layout.hpp"
#include "quorvane/ui/scorecard.hpp"
#include "quorvane/ui/theme.hpp"
#include "quorvane/ui/tiles.hpp"

namespace quorvane::ui {
namespace {

constexpr Rgba strong{255, 255, 255, 255};

// The returned reference points into the round, so it must not outlive it or a change to its hole
// list. The index must be below the hole count.
const ballflight::HoleSetup& current_hole(const RoundRes& round) {
  QUORVANE_ROUND_CHECK(round.hole < round.holes.size());
  return round.holes[round.hole];
}

const RoundPlayer& current_player(const RoundRes& round) {
  QUORVANE_ROUND_CHECK(round.player < round.players.size());
  return round.players[round.player];
}

// The third coordinate is the height, so a positive result means that the target lies higher than
// the start.
double rise_of(const Point3& from, const Point3& to) { return to[2] - from[2]; }

// Applies to the next window begun, so call it just before Begin. The 0.5 pivot puts the window's
// centre, not its corner, on the middle of the display.
void centred_window_pos() {
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
}

void partie_window(const PartieView& v) {
  ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f), ImGuiCond_Always, ImVec2(0.0f, 0.0f));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
  if (ImGui::Begin("partie", nullptr, flags)) {
    sized_text(v.heading, v.heading_size, strong);
    if (v.course_line) sized_text(*v.course_line, 0.0f);
    ImGui::Separator();
    if (v.player_line) sized_text(*v.player_line, 18.0f);
    for (const std::string& line : v.lines) sized_text(line, 0.0f);
    if (v.wind) sized_text(*v.wind, 0.0f);
    if (!v.standings.empty()) {
      ImGui::Separator();
      for (const std::string& line : v.standings) sized_text(line, 0.0f);
    }
  }
  // End stands outside the if because ImGui wants it after every Begin, even one that returned
  // false.
  ImGui::End();
}

// Returns the position of the clicked button, or nothing in a frame without a click. choice_view
// makes one button per shot in the same order, so this is also the index into the pending choice's
// shots.
std::optional<std::uint64_t> choice_window(const ChoiceView& v) {
  centred_window_pos();
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;
  std::optional<std::uint64_t> chosen;
  // The title carries the team's name; the fixed id after "###" keeps it the same window for ImGui
  // whichever team is choosing.
  const std::string title = v.title + "###ball_choice";
  if (ImGui::Begin(title.c_str(), nullptr, flags)) {
    for (std::size_t k = 0; k < v.buttons.size(); ++k) {
      ImGui::PushID(static_cast<int>(k));
      if (ImGui::Button(v.buttons[k].c_str())) chosen = k;
      ImGui::PopID();
    }
  }
  ImGui::End();
  return chosen;
}

}  // namespace

std::string_view compass_word(double degrees) {
  static constexpr std::string_view words[8] = {"N", "NE", "E", "SE", "S", "SO", "O", "NO"};
  if (!std::isfinite(degrees)) return words[0];
  // fmod keeps the sign of its input, so -90 stays -90 and the next line brings it to 270.
  double d = std::fmod(degrees, 360.0);
  if (d < 0.0) d += 360.0;
  // Half a sector is added so that each word is centred on its direction: north runs from 337.5 up
  // to 22.5. For 350, 372.5 / 45 floors to 8, which the modulo below wraps to 0, "N"; 270 gives 6,
  // "O".
  const auto sector = static_cast<long long>(std::floor((d + 22.5) / 45.0));
  return words[static_cast<std::size_t>(((sector % 8) + 8) % 8)];
}

std::optional<std::string> wind_line(const Wind& wind, const Settings& settings) {
  // Written as a negated comparison so that a NaN speed also gives no line.
  if (!(wind.speed > 0.05)) return std::nullopt;
  return common::format("Vent : {} de {} ({:.0}°)", speed_text(settings, wind.speed), compass_word(wind.from_deg),
                        wind.from_deg);
}

// The round needs a valid current hole and player even in practice, because both are looked up
// before the mode is tested.
PartieView partie_view(const std::optional<std::string>& course_name, const RoundRes& round, const Aim& aim,
                       const Settings& settings, const Wind& wind, bool practice) {
  const ballflight::HoleSetup& hole = current_hole(round);
  const RoundPlayer& player = current_player(round);
  const CurrentBall ball = current_ball(round);
  PartieView v;
  if (practice) {
    v.heading = "Practice";
    v.heading_size = 22.0f;
  } else {
    double length = hole.length;
    // A tee without a length of its own on this hole falls back to the hole's general length.
    if (player.tee && *player.tee < hole.lengths.size()) length = hole.lengths[*player.tee];
    v.heading = common::format("Trou {} — par {} — {}", hole.number, hole.par, long_dist_text(settings, length));
    v.heading_size = 21.0f;
    const std::string index = hole.handicap ? common::format(" · index {}", *hole.handicap) : std::string();
    v.course_line = common::format("{} · {}{}", course_name.value_or(std::string()),
                                   ballflight::format_title(round.setup.format), index);
  }
  if (!round.over) {
    std::string name = player.name;
    // For a ball shared by a team, the team's name follows the player's in brackets.
    if (ball.ball.kind == BallKind::Team && ball.ball.index < round.teams.size()) {
      name = common::format("{} ({})", player.name, round.teams[ball.ball.index].name);
    }
    // Names the stroke about to be played: with 2 strokes on the ball it reads "coup 3".
    v.player_line = common::format("{} — coup {}", name, static_cast<std::int64_t>(ball.strokes) + 1);
    std::string flag = common::format("Drapeau : {}", long_dist_text(settings, horizontal_distance(ball.pos, hole.pin)));
    const double rise = rise_of(ball.pos, hole.pin);
    // Height differences under 1 are left out. The word carries the sign, so the number is printed
    // without it: -3 becomes "descente" with 3.
    if (std::abs(rise) >= 1.0) {
      flag += common::format(" ({} {})", rise > 0.0 ? "montée" : "descente", short_dist_text(settings, std::abs(rise)));
    }
    v.lines.push_back(std::move(flag));
    v.lines.push_back(common::format("Lie : {}", lie_name_fr(ball.lie)));
    const auto code = openconnect::ClubCode::from_index(aim.club);
    v.lines.push_back(common::format("Club : {}{}", code ? code->text() : std::string_view("?"),
                                     aim.manual_club ? " (manuel)" : ""));
    v.lines.push_back(common::format("Cible : {}", long_dist_text(settings, horizontal_distance(ball.pos, aim.target))));
  }
  // Set outside the block above, so the wind stays on the panel after the round is over.
  v.wind = wind_line(wind, settings);
  // One player alone in stroke play without handicap gets no standings, nor does practice.
  if (!practice && (round.players.size() > 1 || round.setup.handicap_play ||
                    round.setup.format != Format::StrokePlay)) {
    v.standings = standings_lines(round);
  }
  return v;
}

std::optional<ChoiceView> choice_view(const RoundRes& round, const Settings& settings) {
  if (!round.pending_choice) return std::nullopt;
  const PendingChoice& choice = *round.pending_choice;
  const Point3 pin = current_hole(round).pin;
  ChoiceView v;
  v.title = common::format("{} : quelle balle jouer ?",
                           choice.team < round.teams.size() ? round.teams[choice.team].name : std::string());
  // Every shot gets a button, even when its player index is out of range and the name stays empty.
  // Skipping one would shift the later positions, and a click would then choose another ball.
  for (std::size_t k = 0; k < choice.shots.size(); ++k) {
    const TeamShot& shot = choice.shots[k];
    const std::string who = shot.player < round.players.size() ? round.players[shot.player].name : std::string();
    const std::string what = std::visit(
        [&](const auto& end) -> std::string {
          using E = std::decay_t<decltype(end)>;
          if constexpr (std::is_same_v<E, ballflight::RestEnd>) {
            return common::format("{} à {}", lie_name_fr(end.lie), long_dist_text(settings, horizontal_distance(end.pos, pin)));
          } else if constexpr (std::is_same_v<E, ballflight::HoledEnd>) {
            return "dans le trou";
          } else if constexpr (std::is_same_v<E, ballflight::WaterEnd>) {
            // The distance to the pin is measured from the drop point, where play would go on.
            return common::format("eau (+1), drop à {}", long_dist_text(settings, horizontal_distance(end.drop, pin)));
          } else {
            // This branch takes every ending not named above, so a new ending type would also be
            // labelled out of bounds until it gets its own branch.
            return "hors-limites";
          }
        },
        shot.end);
    v.buttons.push_back(common::format("{} — {} : {}", k + 1, who, what));
  }
  return v;
}

// The theme is applied first so that the windows below are drawn with it. The result starts with
// no clicks, and each part fills in only its own field.
HudClicks draw_hud(const HudInput& in, const UiFlags& flags) {
  HudClicks clicks;
  apply_theme(ThemeKind::Hud);
  partie_window(partie_view(in.course_name, in.round, in.aim, in.settings, in.wind, in.practice));
  lm_status_window(in.lm);

  // A shot in flight takes precedence over the last finished one. With neither, no panel is drawn
  // and panel_top keeps its 0.
  const ShotInfo* shot = in.shot.flight ? &in.shot.flight->shot : (in.shot.last ? &*in.shot.last : nullptr);
  if (shot) {
    const std::vector<Tile> tiles = shot_tiles(*shot, in.settings);
    clicks.panel_top = shot_panel(tiles, shot_source_label(*shot));
  }

  if (!in.toasts.empty()) {
    // Clear of every window of the round, whichever system draws it.
    const std::vector<Box> around =
        shown_windows({hole_panel_window, lm_window, shot_window, minimap_window_name, trip_window, online_window,
                       online_reopen_window, ghost_window, practice_main_window, practice_dispersion_window});
    const ShownToasts shown = hud_toasts(in.toasts, ImGui::GetIO().DisplaySize, around);
    toasts_window(shown.entries, shown.lane.anchor, shown.lane.max_width);
  }

  if (const auto choice = choice_view(in.round, in.settings)) clicks.choose = choice_window(*choice);

  // The end of the round forces the card open whatever the flag says; practice never shows it.
  if ((flags.scorecard || in.round.over) && !in.practice) {
    Scorecard card = scorecard_rows(in.round);
    // The ghost's row is built from the card as it stands and then appended, so it comes after the
    // rows of the round itself.
    if (in.ghost) card.rows.push_back(ghost_row(card, in.ghost->round, in.ghost->player, in.ghost->label));
    clicks.back_to_menu = scorecard_window(scorecard_view(card, in.round.over, in.record, in.settings));
  }

  if (flags.help) {
    UiFlags local = flags;
    // The help window may change the flags it is given, so it gets a copy. A cleared help flag in
    // that copy is reported as a click, and the caller's flags stay as they were.
    help_window(local);
    clicks.help_closed = !local.help;
  }
  return clicks;
}

void hud_ui(engine::OptRes<Course> course, engine::Res<RoundRes> round, engine::Res<Aim> aim,
            engine::Res<ShotState> shot, engine::Res<Settings> settings, engine::Res<Wind> wind,
            engine::OptRes<Oc> oc, engine::Res<Toasts> toasts, engine::ResMut<UiFlags> flags, engine::Res<Mode> mode,
            engine::Res<history::RoundLog> log, engine::ResMut<engine::NextState<AppState>> next,
            engine::ResMut<ActionQueue> actions, engine::OptRes<ghost::Ghost> ghost,
            engine::OptResMut<HudLayout> layout, engine::OptResMut<engine::GuiZoom> zoom,
            engine::OptRes<engine::Window> window) {
  if (ImGui::GetCurrentContext() == nullptr) return;  // no primary GUI context: nothing drawn this frame
  // The round's screens are drawn at zoom 1 whatever the menu chose before,
  // smaller on a screen under 640 pixels, inside the square of the narrow
  // screen (applied from the next frame on).
  if (zoom) {
    // Without a window resource, the GUI's own display size is used instead.
    const glm::vec2 size = window ? glm::vec2(float(window->width), float(window->height))
                                  : glm::vec2(ImGui::GetIO().DisplaySize.x, ImGui::GetIO().DisplaySize.y);
    apply_hud_area(*zoom, size, *settings);
  }
  // Most fields are references or pointers into the resources, so this input is meant for the
  // current call only and must not be kept.
  HudInput in{
      .course_name = course ? std::optional<std::string>(course::display_name(course->package.course)) : std::nullopt,
      .round = *round,
      .aim = *aim,
      .shot = *shot,
      .settings = *settings,
      .wind = *wind,
      .lm = oc ? lm_status_lines(*oc) : lm_status_lines(std::nullopt, 0, std::nullopt, std::nullopt),
      .toasts = toasts->list,
      .practice = mode->range(),
      .record = log->record ? &*log->record : nullptr,
      .ghost = ghost ? &*ghost : nullptr,
  };
  const HudClicks clicks = draw_hud(in, flags.read());
  // The choice is queued as an action, not applied here, so the round does not change while the
  // HUD is being drawn.
  if (clicks.choose) actions->list.push_back(action::Choose{*clicks.choose});
  if (clicks.back_to_menu) next->set(AppState::Menu);
  if (clicks.help_closed) flags->help = false;
  // Written only on a change, which includes the return to 0 once no shot panel is drawn.
  if (layout && layout->panel_top != clicks.panel_top) layout->panel_top = clicks.panel_top;
}

void toasts_ui(engine::Res<Toasts> toasts) {
  if (ImGui::GetCurrentContext() == nullptr) return;
  // The list is passed on as it is, at a fixed anchor, without the search for a free lane that
  // draw_hud makes around the round's windows.
  toasts_window(toasts->list, menu_toasts_anchor());
}

// Creates the layout resource that hud_ui fills, and adds hud_ui under both conditions: in a
// round, and with the HUD shown. toasts_ui is not added here.
void HudPlugin::build(engine::App& app) const {
  app.init_resource<HudLayout>();
  app.add_systems(engine::GuiPass, make_hud_shown_condition(make_in_game_condition(engine::SystemConfig(hud_ui))));
}

}  // namespace quorvane::ui
