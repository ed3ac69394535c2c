/*
 * Connects the engine's OpenXR side to the game. At startup the plugin set is chosen by mode and
 * the process ends if no runtime is available. After that the systems mark eye cameras, copy the
 * rig's transform to the tracking root and derive the frame target from the display period. When
 * the session is lost, the shared pose, input and panel state are reset so the game can go on
 * without the headset.
 */
#include "quorvane/vr/headset.hpp"

#include <cstdio>
#include <cstdlib>

#include "quorvane/rules/toasts.hpp"
#include "quorvane/vr/rays.hpp"
#include "quorvane/vr/runtime.hpp"

namespace quorvane::vr {

void add_xr_plugins(engine::App& app, VrMode mode, engine::RenderPlugin render) {
  if (mode == VrMode::Sim) {
    app.add_plugin(std::move(render));
    return;
  }
  engine::XrPlugin xr;
  xr.application_name = "Quorvane";
  xr.render = std::move(render);
  app.add_plugin(std::move(xr));
  // Has to follow the plugin's addition, because the check reads the `XrState` resource from the
  // world.
  find_openxr_runtime(app);
}

void find_openxr_runtime(engine::App& app) {
  const auto* state = app.world().try_resource<engine::XrState>();
  // A missing `XrState` counts as no runtime, just like the status `Unavailable`.
  if (state && state->status != engine::XrStatus::Unavailable) return;
  std::string text = no_runtime_text(declared_runtime(runtime_env_from_process()),
                                     active_runtime_candidates(runtime_env_from_process()));
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  std::exit(no_runtime_exit_code);
}

void tag_eyes(engine::Query<engine::Entity, engine::Added<engine::XrEyeCamera>> eyes, engine::Commands commands) {
  for (engine::Entity e : eyes) commands.entity(e).insert(VrEye{});
}

void apply_root(engine::Res<Rig> rig, engine::OptRes<engine::XrFrameTiming> timing,
                engine::Query<engine::Transform, engine::With<engine::XrTrackingRoot>> roots,
                engine::ResMut<FrameTarget> target) {
  // The transform is written only when it differs, so an unmoved rig causes no write.
  for (auto t : roots)
    if (t.read() != rig->transform) *t = rig->transform;
  // Without frame timing `next` keeps its defaults, so an earlier headset's target does not
  // linger.
  FrameTarget next;
  if (timing) next.seconds = frame_target_from_period(timing->predicted_display_period);
  if (target.read() != next) *target = next;
}

std::string session_lost_text(std::string_view detail) {
  return "VR : casque perdu (" + std::string(detail) +
         ") : la réalité virtuelle s'arrête, la partie continue sur l'écran du PC";
}

void session_ended(engine::MessageReader<engine::XrSessionEnded> ended, engine::Res<engine::Log> log,
                   engine::OptResMut<Toasts> toasts, engine::ResMut<HeadPose> pose, engine::ResMut<VrInput> input,
                   engine::ResMut<PanelMode> panel) {
  for (const engine::XrSessionEnded& e : ended.read()) {
    if (!e.lost) {
      log->info(session_exit_log);
      continue;
    }
    log->error(session_lost_text(e.detail));
    if (toasts) push_toast(*toasts, session_lost_toast);
    *pose = HeadPose{};
    *input = VrInput{};
    // The panel is the headset's HUD: the desktop has its own.
    *panel = PanelMode::Hidden;
  }
}

}  // namespace quorvane::vr
