// The VR plugin: registers the VR resources and systems with their
// schedules, conditions and order, and the small window and eye systems.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ecs.hpp"
#include "engine/gfx/window.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/vr/state.hpp"

namespace quorvane::vr {

// The start-up code fills the round hooks from its application state: the
// round condition (`in_game`), the schedules of entering and leaving a
// round, and the camera controller the VR systems run after.
struct VrPlugin {
  VrMode mode = VrMode::Headset;
  std::optional<std::uint8_t> quality;
  // Default: a round is on while a `RoundRes` exists.
  std::optional<engine::Condition> in_round;
  std::optional<engine::ScheduleLabel> enter_round;
  std::optional<engine::ScheduleLabel> leave_round;
  std::optional<engine::SystemKey> camera_system;
  // Where `vr.json` lives; default the configuration folder.
  std::optional<std::filesystem::path> calib_dir;

  void build(engine::App& app);
};

// True while a round is on (the default round condition).
bool in_round_default(engine::OptRes<RoundRes> round);

inline constexpr std::string_view desktop_title_suffix = " — simulateur de golf libre";
inline constexpr std::string_view vr_title_suffix = " — réalité virtuelle";
// The window title in VR: " — réalité virtuelle" appended once to a title
// that ends with the desktop suffix; any other title unchanged.
std::string vr_window_title(std::string_view title);

// Start-up: presentation without vertical synchronisation and the VR title.
void no_vsync(engine::OptResMut<engine::Window> window);

}  // namespace quorvane::vr
