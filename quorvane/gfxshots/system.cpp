/*
 * Gathers round, shot and camera states into a gate, lets tour_step decide the frame, then applies
 * its answer to the cameras, the screenshot command, the log and the camera state.
 */
#include "quorvane/gfxshots/system.hpp"

#include <cstdlib>

#include "engine/gfx/screenshot.hpp"

namespace quorvane::gfxshots {

void run(engine::OptResMut<GfxShots> shots, engine::Res<engine::Time> time, engine::OptRes<Course> course,
         engine::OptRes<RoundRes> round, engine::OptRes<ShotState> shot, engine::OptRes<Origin> origin,
         engine::OptResMut<CamState> cam, engine::Query<engine::Transform, engine::With<engine::Camera3d>> cameras,
         engine::Res<engine::Log> log, engine::Commands commands) {
  if (!shots || !course || !round || !shot || !origin || !cam || round->hole >= round->holes.size()) return;
  const CamState& c = cam.read();
  TourGate gate;
  gate.shot_busy = shot->flight.has_value() || shot->pending.has_value();
  gate.pause = shot->pause;
  gate.replay = c.replay.has_value();
  gate.flyover = c.flyover.has_value();
  gate.travel_active = c.travel_active;
  gate.tour_active = c.tour_active;
  gate.round_over = round->over;
  // Strokes are read just while no views are queued, which is when they can hold back a start;
  // with views left, zero is passed.
  gate.strokes = shots->queue.empty() ? current_ball(*round).strokes : 0;
  const bool noshot = std::getenv("QUORVANE_GFX_NOSHOT") != nullptr;
  // Real frame time, not the game's capped delta: a 480 ms frame counts as 480 ms, not 250.
  const TourFrame frame = tour_step(*shots, gate, round->hole, round->holes[round->hole].number, time->real_delta(),
                                    noshot, [&] { return plan_gfx_shots(*course, *round, *origin); });
  if (frame.active && !c.tour_active) cam->tour_active = true;
  if (frame.camera) {
    for (auto transform : cameras) transform.set_if_neq(*frame.camera);
  }
  if (frame.screenshot) {
    // The path is copied into the command, which therefore does not depend on the local frame.
    commands.queue([path = *frame.screenshot](engine::World& world) {
      world.init_resource<engine::Screenshots>().save_to_disk(path);
    });
  }
  if (frame.log) log->info(*frame.log);
  if (frame.ended) {
    cam->tour_active = false;
    cam->snap = true;
  }
}

}  // namespace quorvane::gfxshots
