// The menu frame's CPU time (the GUI toolkit's frame: the menu's widgets and
// draw lists) with 200 courses in the library, on the wizard's course step
// where every card is laid out, as a ratio to the bare in-round HUD frame
// measured in the same run on the same headless application.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/format.hpp"
#include "quorvane/app/build.hpp"
#include "quorvane/menu/library.hpp"
#include "quorvane/menu/state.hpp"

namespace {

using namespace quorvane;

std::unique_ptr<engine::App> make_app() {
  const std::string courses = std::string(QUORVANE_SOURCE_DIR) + "/assets/courses";
  const std::vector<std::string> args = {"--courses", courses};
  const auto scan = app::scan_command_line(args);
  auto no_env = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  auto prepared = app::prepare_startup(scan.options, no_env, std::nullopt, [] { return Config{}; });
  auto startup = std::get<app::Startup>(std::move(prepared));
  startup.config.settings.port = 0;
  startup.access.may_save = false;
  auto a = std::make_unique<engine::App>();
  app::build_app(*a, std::move(startup), app::AppPlatform::Headless, no_env);
  a->insert_resource(engine::TimeUpdate::fixed(1.0 / 60.0));
  return a;
}

double frame_seconds(engine::App& a) {
  const auto t0 = std::chrono::steady_clock::now();
  a.update();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_MenuFrameAgainstHud(benchmark::State& state) {
  // The menu with 200 courses on the course step.
  auto menu_app = make_app();
  menu_app->update();  // entering the menu shows the home page
  {
    auto& lib = menu_app->world().resource_mut<menu::library::Library>();
    const menu::library::CourseEntry demo = lib.entries.at(0);
    lib.entries.clear();
    lib.courses.clear();
    for (int i = 0; i < 200; ++i) {
      menu::library::CourseEntry e = demo;
      e.name = common::format("Parcours {} — {}", i, demo.name);
      lib.entries.push_back(e);
      lib.courses.emplace_back(e.name, e.copies.front().folder);
    }
    lib.scanned = true;
    auto& ms = menu_app->world().resource_mut<menu::MenuState>();
    ms.screen = menu::MenuScreen::Setup;
    ms.sub_page = 0;
  }
  for (int i = 0; i < 30; ++i) menu_app->update();  // fonts, previews, settled page

  // The HUD of a round on the demo course.
  auto hud_app = make_app();
  hud_app->world().resource_mut<PendingStart>().request =
      PendingStart::CourseFolder{std::string(QUORVANE_SOURCE_DIR) + "/assets/courses/trois-chenes"};
  hud_app->world().resource_mut<engine::NextState<AppState>>().set(AppState::Playing);
  for (int i = 0; i < 30; ++i) hud_app->update();

  double menu_total = 0.0, hud_total = 0.0;
  std::size_t n = 0;
  for (auto _ : state) {
    const double m = frame_seconds(*menu_app);
    hud_total += frame_seconds(*hud_app);
    menu_total += m;
    state.SetIterationTime(m);
    ++n;
  }
  if (n > 0) {
    state.counters["menu_ms"] = menu_total / static_cast<double>(n) * 1e3;
    state.counters["hud_ms"] = hud_total / static_cast<double>(n) * 1e3;
    state.counters["ratio_to_hud"] = hud_total > 0 ? menu_total / hud_total : 0.0;
  }
}
BENCHMARK(BM_MenuFrameAgainstHud)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
