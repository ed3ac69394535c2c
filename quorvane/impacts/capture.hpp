// Impact captures: screenshots asked for a moment after notable impact
// effects, counted down each frame and saved as PNG files in the shots folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs.hpp"

namespace quorvane::impacts {

struct CaptureRequest {
  float delay = 0.0f;  // seconds left
  std::string name;
  friend bool operator==(const CaptureRequest&, const CaptureRequest&) = default;
};

// Resource, present only in unattended runs that ask for impact captures.
struct ImpactCapture {
  std::filesystem::path folder{"screenshots"};
  std::vector<CaptureRequest> pending;  // in the order requested
  std::uint32_t counter = 0;            // files named so far
};

// Delays and names of the captures that impact detection asks for.
inline constexpr float capture_delay_divot = 0.12f;
inline constexpr float capture_delay_leave_bunker = 0.15f;
inline constexpr float capture_delay_fairway = 0.08f;
inline constexpr float capture_delay_green = 0.05f;
inline constexpr float capture_delay_bunker = 0.1f;
inline constexpr float capture_delay_water = 0.15f;

// Appends the request when captures are on; drops it otherwise.
void request_capture(ImpactCapture* capture, float delay, std::string_view name);

// "impact_{:02}_{}.png".
std::string capture_file_name(std::uint32_t counter, std::string_view name);

// One frame: lowers every delay by `dt`, takes out the due requests (the last
// due one first) and returns their file paths in that order, raising the
// counter for each. The folder (with its parents) is created; a failure is
// ignored.
std::vector<std::filesystem::path> advance_captures(ImpactCapture& capture, float dt);

// System: every frame; does nothing without `ImpactCapture`.
void run_capture(engine::OptResMut<ImpactCapture> capture, engine::Res<engine::Time> time,
                 engine::Commands commands);

}  // namespace quorvane::impacts
