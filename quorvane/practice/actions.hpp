// The requests of the practice windows (and of the unattended driver),
// queued in `PracticeView` and carried out in order by one system the next
// frame: the flag, clearing the session, the CSV export, moving the drill
// on, stopping and restarting it, and going back to the menu.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/ecs.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/practice/results.hpp"
#include "quorvane/practice/types.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/settings/config.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/shell/app_state.hpp"

namespace quorvane::practice {

struct RangeCanvas;

enum class RequestKind : std::uint8_t {
  PlaceFlag = 0,
  ClearSession = 1,
  ExportCsv = 2,
  NextStep = 3,
  StopDrill = 4,
  RestartDrill = 5,
  BackToMenu = 6,
};

// One request; `green`, `x` and `y` serve `PlaceFlag` only.
struct PracticeRequest {
  RequestKind kind = RequestKind::ClearSession;
  bool green = false;
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const PracticeRequest&, const PracticeRequest&) = default;
};

// The flag of the "Cible" tab: on a green, y clamped to 3 .. 390 m.
PracticeRequest place_flag_request(double target_distance);

// State of the practice windows (resource).
struct PracticeView {
  std::vector<std::string> hidden_clubs;
  std::vector<PracticeRequest> requests;
  std::size_t tab = 0;
  double target_distance = 137.16;
  bool dispersion_open = false;
  ShotMeasure dispersion_measure = ShotMeasure::Carry;
  bool show_ellipses = false;
  bool results_dismissed = false;
  friend bool operator==(const PracticeView&, const PracticeView&) = default;
};

// What the requests need besides the practice resources.
struct ActionContext {
  const Settings* settings = nullptr;
  std::filesystem::path exports_folder;   // "exports" in the data folder
  std::optional<std::uint64_t> now;       // seconds since 1970; none before
  SaveContext save;
  const engine::Log* log = nullptr;
};

// What the requests ask of the engine.
struct ActionEffects {
  std::optional<PracticeMode> restart;  // a new PendingDrill
  bool to_menu = false;
};

// Carries out the requests in order (the list is emptied).
ActionEffects run_requests(PracticeView& view, PracticeLog& log, ActiveDrill* drill, PracticeControl& control,
                           RangeCanvas& canvas, Course& course, const RoundRes& round, Toasts& toasts,
                           PracticeSetup& setup, Profiles& profiles, const ActionContext& ctx);

void handle_actions(engine::Commands commands, engine::Res<RoundRes> round, engine::Res<Settings> settings,
                    engine::ResMut<PracticeView> view, engine::ResMut<PracticeLog> log,
                    engine::OptResMut<ActiveDrill> drill, engine::ResMut<PracticeControl> control,
                    engine::ResMut<RangeCanvas> canvas, engine::ResMut<Course> course,
                    engine::ResMut<Toasts> toasts, engine::ResMut<PracticeSetup> setup,
                    engine::ResMut<Profiles> profiles, engine::ResMut<engine::NextState<AppState>> next,
                    engine::Res<engine::Log> log_out, engine::OptRes<ConfigAccess> access);

}  // namespace quorvane::practice
