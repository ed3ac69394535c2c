/*
 * Carries out the requests that the practice view has queued: placing the flag, clearing or
 * exporting the session, and moving, stopping or restarting a drill. handle_actions gathers the
 * engine resources into an ActionContext and calls run_requests, which empties the queue and works
 * through it in order. next_step and stop_drill change only the drill's state; saving is a
 * separate step that skips a drill already marked saved. A restart or a return to the menu comes
 * back as ActionEffects, which handle_actions applies once the whole queue is done.
 */
#include "quorvane/practice/actions.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "quorvane/practice/canvas.hpp"
#include "quorvane/practice/plugin.hpp"
#include "quorvane/practice/range_csv.hpp"
#include "quorvane/practice/setup.hpp"

namespace quorvane::practice {

// Distances outside 3 to 390 are pulled to the nearer limit: 500 becomes 390 and 1 becomes 3.
PracticeRequest place_flag_request(double target_distance) {
  return {RequestKind::PlaceFlag, true, 0.0, std::clamp(target_distance, 3.0, 390.0)};
}

namespace {

// Moves on by one station, player or club, depending on the kind of run. A finished run is left as
// it is, and so is a kind not named here, such as the ladder.
void next_step(ActiveDrill& drill) {
  if (auto* s = std::get_if<StationDrill>(&drill.run)) {
    if (s->finished) return;
    // Skipping ahead in a run that does not loop sets no_record; a looping run keeps its flag.
    if (!s->looping) drill.no_record = true;
    s->attempt = 0;
    s->player = 0;
    s->station_number += 1;
    // Written as station + 1 < size because size() - 1 would wrap round on an empty list. With
    // three stations, index 2 goes back to 0 and adds a lap if looping, else the run finishes with
    // the index still valid. An empty list finishes even when looping. station_number keeps
    // counting across laps.
    if (s->station + 1 < s->stations.size()) {
      s->station += 1;
    } else if (s->looping && !s->stations.empty()) {
      s->station = 0;
      s->lap += 1;
    } else {
      s->finished = true;
    }
  } else if (auto* d = std::get_if<LongDriveRun>(&drill.run)) {
    if (d->finished) return;
    d->timer.reset();
    d->series += 1;
    // The index stays on the last player when the run finishes, so it still points into the list.
    if (d->player + 1 < d->players.size()) d->player += 1;
    else d->finished = true;
  } else if (auto* b = std::get_if<BagRun>(&drill.run)) {
    if (b->finished) return;
    if (b->club + 1 < b->clubs.size()) b->club += 1;
    else b->finished = true;
  }
}

void stop_drill(ActiveDrill& drill) {
  drill.no_record = true;
  std::visit(
      [&](auto& r) {
        using T = std::decay_t<decltype(r)>;
        // A ladder is marked on the drill, not on the run. That is why StopDrill tests
        // drill->stopped besides run_finished, and saves directly instead of through
        // save_if_finished.
        if constexpr (std::is_same_v<T, LadderRun>) drill.stopped = true;
        else r.finished = true;
      },
      drill.run);
}

// Saves the results once (records file included).
void save_unsaved(ActiveDrill& drill, PracticeSetup& setup, Profiles& profiles, Toasts& toasts,
                  const ActionContext& ctx) {
  if (drill.saved) return;
  // Stands in when the context has no settings, as save_results takes them by reference.
  static const Settings defaults;
  save_results(drill, setup.store, profiles, ctx.settings ? *ctx.settings : defaults, toasts, ctx.save);
}

void save_if_finished(ActiveDrill& drill, PracticeSetup& setup, Profiles& profiles, Toasts& toasts,
                      const ActionContext& ctx) {
  if (run_finished(drill.run)) save_unsaved(drill, setup, profiles, toasts, ctx);
}

}  // namespace

// drill may be null when none is active; the drill requests then do nothing. Saving happens inside
// the loop, so a later request in the same queue already sees the drill as saved or stopped.
ActionEffects run_requests(PracticeView& view, PracticeLog& log, ActiveDrill* drill, PracticeControl& control,
                           RangeCanvas& canvas, Course& course, const RoundRes& round, Toasts& toasts,
                           PracticeSetup& setup, Profiles& profiles, const ActionContext& ctx) {
  ActionEffects fx;
  if (view.requests.empty()) return fx;
  // Taking the list out first leaves the queue empty, so a request runs once and one added during
  // the loop waits for the next call.
  const std::vector<PracticeRequest> list = std::exchange(view.requests, {});
  for (const PracticeRequest& r : list) {
    switch (r.kind) {
      case RequestKind::PlaceFlag: {
        // A green is painted on the built-in range alone, but the pin moves on any course.
        if (r.green && is_builtin_range(course)) {
          const CurrentBall ball = current_ball(round);
          const std::array<CanvasShape, 1> shape{green_for({ball.pos[0], ball.pos[1]}, {r.x, r.y})};
          canvas.paint(course, shape);
        }
        control.pin = std::array<double, 2>{r.x, r.y};
        break;
      }
      case RequestKind::ClearSession:
        log.shots.clear();
        log.marks.clear();
        push_toast(toasts, "Session effacée");
        break;
      case RequestKind::ExportCsv: {
        if (log.shots.empty()) {
          push_toast(toasts, "Aucun coup à exporter");
          break;
        }
        const bool metric = ctx.settings ? ctx.settings->metric : Settings{}.metric;
        // Before 1970 the file is named for the epoch.
        auto path = export_practice_csv(ctx.exports_folder, log.shots, metric, ctx.now.value_or(0));
        // A failed export leaves the shots in the log, so the player can try again.
        if (!path) {
          push_toast_owned(toasts, "Export impossible : " + path.error());
          break;
        }
        if (ctx.log) ctx.log->info("export CSV : " + path->string());
        push_toast_owned(toasts, std::to_string(log.shots.size()) + " coups exportés : exports/" +
                                     path->filename().string());
        break;
      }
      case RequestKind::NextStep:
        if (!drill) break;
        next_step(*drill);
        save_if_finished(*drill, setup, profiles, toasts, ctx);
        break;
      case RequestKind::StopDrill:
        if (!drill || run_finished(drill->run) || drill->stopped) break;
        stop_drill(*drill);
        save_unsaved(*drill, setup, profiles, toasts, ctx);  // a stopped ladder is saved too
        break;
      case RequestKind::RestartDrill:
        if (drill) fx.restart = drill->mode;
        break;
      case RequestKind::BackToMenu:
        fx.to_menu = true;
        break;
    }
  }
  return fx;
}

void handle_actions(engine::Commands commands, engine::Res<RoundRes> round, engine::Res<Settings> settings,
                    engine::ResMut<PracticeView> view, engine::ResMut<PracticeLog> log,
                    engine::OptResMut<ActiveDrill> drill, engine::ResMut<PracticeControl> control,
                    engine::ResMut<RangeCanvas> canvas, engine::ResMut<Course> course,
                    engine::ResMut<Toasts> toasts, engine::ResMut<PracticeSetup> setup,
                    engine::ResMut<Profiles> profiles, engine::ResMut<engine::NextState<AppState>> next,
                    engine::Res<engine::Log> log_out, engine::OptRes<ConfigAccess> access) {
  // A frame without requests ends here, before the config folder and the clock are looked up.
  if (view.read().requests.empty()) return;
  const std::filesystem::path dir = config_dir();
  ActionContext ctx;
  ctx.settings = &*settings;
  ctx.exports_folder = dir / "exports";
  const std::uint64_t now = unix_now();
  // A clock value of 0 counts as no time and leaves ctx.now empty.
  if (now > 0) ctx.now = now;
  ctx.save = records_save_context(*settings, *profiles, access ? &*access : nullptr, *setup, now);
  ctx.log = &*log_out;
  ActiveDrill* d = drill ? &*drill : nullptr;
  ActionEffects fx = run_requests(*view, *log, d, *control, *canvas, *course, *round, *toasts, *setup, *profiles, ctx);
  // One queue can ask for both a restart and the menu; neither cancels the other, and both are
  // applied.
  if (fx.restart) commands.insert_resource(PendingDrill{std::move(*fx.restart)});
  if (fx.to_menu) next->set(AppState::Menu);
}

}  // namespace quorvane::practice
