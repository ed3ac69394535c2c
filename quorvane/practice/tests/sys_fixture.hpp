// A headless application with the practice plugin on the built-in range,
// with its data folder in a fresh temporary folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "engine/ecs.hpp"
#include "quorvane/course/range.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/menu/library.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/practice/plugin.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/settings/config.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/shell/app_state.hpp"

namespace quorvane::practice::testing {

// Gives a test an empty place for its data. The process id keeps test programs running at the same
// time apart, and what an earlier run left there is deleted. The returned subfolder is not
// created, so tests can check that the code makes it. APPDATA is set for the whole process, so the
// latest call decides where the data goes.
inline std::filesystem::path fresh_data_dir(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / ("quorvane_practice_sys_" + name + "_" +
                                                              std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ::setenv("APPDATA", dir.c_str(), 1);  // config_dir() is "Quorvane" in it
  return dir / "Quorvane";
}

// The lookup owns its copy of the map, so it can outlive the call, and tests can set variables
// without changing the real environment.
inline EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

inline RoundRes range_round() {
  HoleSetup h;
  h.number = 1;
  h.par = 3;
  h.tee = {0.0, 0.0, 0.0};
  h.tees = {h.tee};
  // The pin is 12 m left of the centre line, and the length is the 137.16 m (150 yards) down the
  // range, not the slightly longer straight line.
  h.pin = {-12.0, 137.16, 0.0};
  h.length = 137.16;
  auto r = new_round({h}, GameSetup{});
  // GoogleTest's fatal assertions need a function that returns void, so a round that cannot be
  // built stops the program here.
  if (!r) std::abort();
  return *r;
}

struct RangeApp {
  engine::App app;
  std::filesystem::path data;

  explicit RangeApp(const std::string& name, EnvLookup env = env_of({}),
                    std::filesystem::path shots_dir = "screenshots")
      : data(fresh_data_dir(name)) {
    // The data folder is set up before this body runs, so APPDATA already points to it when the
    // plugin is added below.
    app.add_plugins(engine::HeadlessPlugins{});
    // Each update counts as 0.1 s, which lets tests turn a number of updates into a time.
    app.insert_resource(engine::TimeUpdate::fixed(0.1));
    app.insert_state(AppState::Menu);
    app.add_message<ShotFinished>();
    app.init_resource<PracticeControl>();
    app.init_resource<Settings>();
    app.init_resource<Profiles>();
    app.insert_resource(ConfigAccess{false});
    app.init_resource<Toasts>();
    app.init_resource<UiFlags>();
    app.init_resource<ShotState>();
    app.init_resource<Rng>();
    app.init_resource<PendingStart>();
    app.init_resource<menu::library::Library>();
    app.add_plugins(PracticePlugin{std::move(env), std::move(shots_dir)});
  }

  engine::World& world() { return app.world(); }
  template <class T>
  T& res() {
    return app.world().resource_mut<T>();
  }

  // The round resources of the built-in range, then `Playing`; a practice
  // start's mode waits as the round's start leaves it.
  void enter_range(std::uint8_t mode = 1) {
    auto& w = world();
    auto& pending = w.resource_mut<PendingStart>();
    if (auto* start = std::get_if<PendingStart::Practice>(&pending.request)) {
      // The mode is moved out before the request is cleared, because clearing it destroys the
      // start that this pointer refers to.
      w.insert_resource(PendingDrill{std::move(start->mode)});
    }
    pending.request = std::monostate{};
    Course course = course::range_course();
    w.insert_resource(Origin{0.0, 0.0, 0.0});
    w.insert_resource(Mode{mode});
    w.insert_resource(range_round());
    w.insert_resource(Aim{});
    w.insert_resource(ClubTable{});
    w.insert_resource(std::move(course));
    // The state is only requested here and changes during the update below, so the round's
    // resources must already be in place by then.
    w.resource_mut<engine::NextState<AppState>>().set(AppState::Playing);
    app.update();
  }
};

}  // namespace quorvane::practice::testing
