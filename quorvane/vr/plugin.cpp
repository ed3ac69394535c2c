#include "quorvane/vr/plugin.hpp"

#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/play/online.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/settings/config.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/view/camera.hpp"
#include "quorvane/vr/game_input.hpp"
#include "quorvane/vr/quality.hpp"
#include "quorvane/vr/rig.hpp"
#include "quorvane/vr/sim.hpp"
#include "quorvane/vr/view.hpp"

namespace quorvane::vr {

bool in_round_default(engine::OptRes<RoundRes> round) { return static_cast<bool>(round); }

std::string vr_window_title(std::string_view title) {
  std::string out(title);
  if (title.ends_with(desktop_title_suffix)) out += vr_title_suffix;
  return out;
}

void no_vsync(engine::OptResMut<engine::Window> window) {
  if (!window) return;
  window->present_mode = engine::PresentMode::AutoNoVsync;
  window->title = vr_window_title(window.read().title);
}

void VrPlugin::build(engine::App& app) {
  using namespace engine;
  Condition round_on = in_round ? *in_round : Condition(in_round_default);

  app.insert_resource(mode);
  app.init_resource<VrInput>();
  app.init_resource<HeadPose>();
  app.init_resource<FrameTarget>();

  // Game input, then the rig set, then the apply set; all after the camera.
  SystemConfig game = SystemConfig(apply_game_input).run_if(round_on).before(rig::place);
  if (camera_system) game.after(*camera_system);
  app.add_systems(Update, game);
  app.add_systems(Startup, no_vsync);

  std::filesystem::path dir = calib_dir ? *calib_dir : config_dir();
  Rig rig;
  rig.calib = load_calib(dir);
  app.insert_resource(std::move(rig));
  app.insert_resource(CalibFolder{dir});

  app.add_systems(Update, setup_eyes);
  app.add_systems(Startup, rig::spawn_fade);
  SystemConfig rig_set = chain(SystemConfig(rig::place).run_if(round_on), rig::calibration, rig::fade_sphere);
  if (camera_system) rig_set.after(*camera_system);
  app.add_systems(Update, rig_set);
  if (leave_round) app.add_systems(*leave_round, rig::reset);

  app.insert_resource(initial_quality(quality));
  app.add_systems(Update, group(SystemConfig(quality::adapt).run_if(round_on), quality::apply));
  if (enter_round) app.add_systems(*enter_round, quality::restart_settle);

  if (mode == VrMode::Sim) {
    app.insert_resource(sim_head_preset());
    app.add_systems(PreUpdate, sim::sim_input);
    app.add_systems(Startup, sim::bench_calibration);
    app.add_systems(Update, group(sim::apply_camera, sim::place_bench_eyes).after(rig::fade_sphere));
  } else {
    // The OpenXR integration (session, action sets, eye cameras, tracking
    // root) plugs its input reading and root placement in here.
    app.add_systems(Update, group(mirror, draw_rays).after(rig::fade_sphere));
  }
}

}  // namespace quorvane::vr
