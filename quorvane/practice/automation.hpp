// Unattended practice runs that take screenshots: the drill driver plays
// automatic shots in the chosen drill, photographs each shot and the
// results, exports the shots and quits; the practice-menu run photographs
// the ten practice pages of the menu and quits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/ecs.hpp"
#include "engine/log.hpp"
#include "engine/gfx/screenshot.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/menu/state.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/practice/actions.hpp"
#include "quorvane/practice/types.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::practice {

// The drill driver's state (resource).
struct AutoDriver {
  std::string drill_keyword = "range";
  std::uint32_t shots = 1;
  std::uint32_t fired = 0;
  float delay = 0.0f;
  std::uint32_t captures = 0;
  float end_timer = -1.0f;
  bool shot_taken = true;
  std::filesystem::path folder = "screenshots";  // where its pictures go (--shots-dir)
};

// The practice-menu run's state (resource).
struct MenuShots {
  std::size_t page = 0;
  float timer = 0.0f;
};

// The drill keyword as it may appear in a file name: only its ASCII
// letters, digits, "-" and "_" (the value comes from the environment);
// "range" when nothing is left.
std::string file_safe_keyword(std::string_view raw);

// "drill_<keyword>_<captures, 3 digits at least>_<name>.png".
std::string driver_shot_name(const AutoDriver& driver, std::string_view name);
// "menu_practice_<page + 1, 2 digits>.png".
std::string menu_shot_name(std::size_t page);
// The practice page shown at each step of the menu run.
std::uint8_t menu_run_page(std::size_t step);

// The driver's screenshot: requests it under `folder` and counts it.
void driver_screenshot(engine::Screenshots& shots, const std::filesystem::path& folder, AutoDriver& driver,
                       std::string_view name);

// What one driver frame reads and writes.
struct DriverFrame {
  AutoDriver& driver;
  ShotState& shot;
  Settings& settings;
  Rng& rng;
  UiFlags& flags;
  PracticeView& view;
  const PracticeControl& control;
  const ActiveDrill* drill = nullptr;
  engine::Screenshots* screenshots = nullptr;
  std::filesystem::path folder = "screenshots";
  float dt = 0.0f;
};

// How a run ends: the French causes of its failure (the pictures' folder
// cannot be made, a picture was not written); none for a success.
struct RunEnd {
  std::vector<std::string> errors;
};

// One frame of the driver; `launch` computes the automatic shot from the
// generator. Set when the program must quit.
std::optional<RunEnd> drive_frame(DriverFrame& f, const std::function<ballflight::Launch(Rng&)>& launch);

// One frame of the menu run; set when the program must quit.
std::optional<RunEnd> menu_frame(MenuShots& run, menu::MenuState& menu, PracticeSetup& setup,
                                 engine::Screenshots* screenshots, const std::filesystem::path& folder, float dt);

void auto_driver(engine::Commands commands, engine::Res<engine::Time> time, engine::Res<Course> course,
                 engine::Res<RoundRes> round, engine::Res<ClubTable> clubs, engine::Res<Aim> aim,
                 engine::Res<PracticeControl> control, engine::OptRes<ActiveDrill> drill,
                 engine::ResMut<AutoDriver> driver, engine::ResMut<ShotState> shot, engine::ResMut<Settings> settings,
                 engine::ResMut<Rng> rng, engine::ResMut<UiFlags> flags, engine::ResMut<PracticeView> view,
                 engine::OptResMut<engine::Screenshots> screenshots, engine::OptRes<engine::Log> log,
                 engine::MessageWriter<engine::AppExit> exit);

void menu_shots(engine::Res<engine::Time> time, engine::ResMut<MenuShots> run, engine::ResMut<menu::MenuState> menu,
                engine::ResMut<PracticeSetup> setup, engine::OptResMut<engine::Screenshots> screenshots,
                engine::OptRes<engine::Log> log, engine::MessageWriter<engine::AppExit> exit);

}  // namespace quorvane::practice
