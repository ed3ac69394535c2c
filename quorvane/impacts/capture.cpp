/*
 * Counts down requested screenshots and turns the due ones into numbered PNG paths. Requests wait
 * in `ImpactCapture::pending` until `run_capture`, once per frame, passes the frame time to
 * `advance_captures` and queues a command that hands the resulting paths to the engine's
 * `Screenshots` resource.
 */
#include "quorvane/impacts/capture.hpp"

#include <system_error>

#include "common/format.hpp"
#include "engine/gfx/screenshot.hpp"

namespace quorvane::impacts {

void request_capture(ImpactCapture* capture, float delay, std::string_view name) {
  if (capture == nullptr) return;
  capture->pending.push_back({delay, std::string(name)});
}

std::string capture_file_name(std::uint32_t counter, std::string_view name) {
  return common::format("impact_{:02}_{}.png", counter, name);
}

std::vector<std::filesystem::path> advance_captures(ImpactCapture& capture, float dt) {
  std::vector<CaptureRequest> due;
  std::vector<CaptureRequest> kept;
  for (CaptureRequest& r : capture.pending) {
    r.delay -= dt;
    (r.delay <= 0.0f ? due : kept).push_back(std::move(r));
  }
  capture.pending = std::move(kept);
  std::vector<std::filesystem::path> paths;
  // Numbers follow this reversed order: with the counter at 4 and A then B due in the same frame,
  // B gets 04 and A gets 05.
  for (auto it = due.rbegin(); it != due.rend(); ++it) {
    std::error_code ec;
    std::filesystem::create_directories(capture.folder, ec);  // failure: the engine reports the write
    paths.push_back(capture.folder / capture_file_name(capture.counter, it->name));
    ++capture.counter;
  }
  return paths;
}

void run_capture(engine::OptResMut<ImpactCapture> capture, engine::Res<engine::Time> time,
                 engine::Commands commands) {
  if (!capture) return;
  std::vector<std::filesystem::path> paths = advance_captures(*capture, time->delta());
  if (paths.empty()) return;
  // The closure takes ownership of the paths because it can run after this function has returned.
  commands.queue([paths = std::move(paths)](engine::World& world) {
    auto& shots = world.init_resource<engine::Screenshots>();
    for (const auto& p : paths) shots.save_to_disk(p);
  });
}

}  // namespace quorvane::impacts
