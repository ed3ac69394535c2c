// The practice range as an engine plugin: its resources, the session
// systems (records at start-up, the menu's course choice, the session reset
// and end, the landing of the shot in flight, building the drill and
// recording its shots), the run condition of the practice frames and the
// environment switches that start a drill or an unattended run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ecs.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/menu/library.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/practice/actions.hpp"
#include "quorvane/practice/canvas.hpp"
#include "quorvane/practice/record.hpp"
#include "quorvane/practice/types.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/shell/app_state.hpp"
#include "quorvane/shell/start.hpp"

namespace quorvane::practice {

// The mode waiting to become the running drill (resource).
struct PendingDrill {
  PracticeMode mode;
};

// The practice start named by QUORVANE_DRILL (resource).
struct EnvStart {
  PracticeMode mode;
};

// The practice mode of a QUORVANE_DRILL keyword (already trimmed and
// lower-cased); `drill_course` is QUORVANE_DRILL_COURSE. None for an
// unknown keyword or when the custom sample does not read.
std::optional<PracticeMode> env_drill_mode(std::string_view keyword, const std::optional<std::string>& drill_course);

// The QUORVANE_DRILL keyword of a raw variable value: trimmed and
// lower-cased; none when the value is not valid UTF-8.
std::optional<std::string> env_drill_keyword(std::string_view value);

// The shot count of QUORVANE_DRILL_AUTO: max(n, 1) for an unsigned 32-bit
// decimal (optional "+"); none otherwise.
std::optional<std::uint32_t> env_auto_shots(std::string_view value);

// The built-in range: id "Practice" and no folder of its own.
bool is_builtin_range(const Course& course);

// Whether a drill's run has finished.
bool run_finished(const DrillRun& run);

// A finished shot message in the practice range's own terms.
FinishedShot practice_shot_of(const ShotFinished& message);

// Seconds since 1970 now (0 before that date).
std::uint64_t unix_now();

// --- systems ---------------------------------------------------------------------

bool practice_on(engine::OptRes<engine::State<AppState>> state, engine::OptRes<RoundRes> round,
                 engine::OptRes<Mode> mode);

void load_store(engine::ResMut<PracticeSetup> setup);

void sync_menu_course(engine::Res<Settings> settings, engine::Res<menu::library::Library> library,
                      engine::ResMut<PracticeSetup> setup);

void env_autostart(engine::Res<EnvStart> env, engine::ResMut<PendingStart> pending);

void reset_session(engine::ResMut<PracticeLog> log, engine::ResMut<RangeCanvas> canvas,
                   engine::ResMut<PracticeView> view, engine::ResMut<LandingCache> cache);

void end_session(engine::Commands commands);

void track_landing(engine::Res<ShotState> state, engine::ResMut<LandingCache> cache);

void init_drill(engine::Commands commands, engine::OptRes<PendingDrill> pending, engine::Res<Settings> settings,
                engine::Res<PracticeSetup> setup, engine::Res<Course> course, engine::Res<RoundRes> round,
                engine::ResMut<Toasts> toasts, engine::ResMut<PracticeView> view);

void record_shots(engine::MessageReader<ShotFinished> shots, engine::ResMut<PracticeLog> log,
                  engine::OptResMut<ActiveDrill> drill, engine::Res<LandingCache> cache,
                  engine::ResMut<PracticeSetup> setup, engine::ResMut<Profiles> profiles,
                  engine::ResMut<Toasts> toasts, engine::Res<Settings> settings, engine::Res<RoundRes> round,
                  engine::Res<Aim> aim, engine::ResMut<PracticeControl> control,
                  engine::OptRes<ConfigAccess> access);

// The plugin. `env` reads the environment switches.
struct PracticePlugin {
  EnvLookup env = process_environment();
  std::filesystem::path shots_dir = "screenshots";  // the drill driver's pictures (--shots-dir)
  void build(engine::App& app);
};

}  // namespace quorvane::practice
