/*
 * Wires the headset mode into the application: it inserts the shared resources and registers the
 * systems that read and write them, then splits by mode. In Update the data runs one way: game
 * input, rig placement, calibration, fade sphere, and after these the panel and whatever follows
 * the head. Both modes share that part. The simulated one then adds its own input, bench
 * calibration and eyes and stops, while the headset one goes on to the OpenXR messages, actions
 * and session systems. The optional hooks must be set before build runs, which reads them once.
 */
#include "quorvane/vr/plugin.hpp"

#include "engine/gfx/xr.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/play/online.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/scene/quality.hpp"
#include "quorvane/scene/sky.hpp"
#include "quorvane/settings/config.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/view/camera.hpp"
#include "quorvane/vr/actions.hpp"
#include "quorvane/vr/game_input.hpp"
#include "quorvane/vr/headset.hpp"
#include "quorvane/vr/panel.hpp"
#include "quorvane/vr/quality.hpp"
#include "quorvane/vr/rig.hpp"
#include "quorvane/vr/sim.hpp"
#include "quorvane/vr/view.hpp"

namespace quorvane::vr {

bool in_round_default(engine::OptRes<RoundRes> round) { return static_cast<bool>(round); }

std::string vr_window_title(std::string_view title) {
  std::string out(title);
  // Appending moves the desktop suffix away from the end, so a second call finds no match and the
  // VR suffix can't pile up.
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

  // One folder serves both the load here and CalibFolder below, so a calibration saved in play is
  // found again at the next start.
  std::filesystem::path dir = calib_dir ? *calib_dir : config_dir();
  Rig rig;
  rig.calib = load_calib(dir);
  app.insert_resource(std::move(rig));
  app.insert_resource(CalibFolder{dir});

  app.add_systems(Update, setup_eyes);
  app.add_systems(Startup, rig::spawn_fade);
  // Only the placement waits for a round; calibration and the fade keep running outside one.
  // Calibration comes after placement in the chain, so a new calibration first moves the rig on
  // the next frame.
  SystemConfig rig_set = chain(SystemConfig(rig::place).run_if(round_on), rig::calibration, rig::fade_sphere);
  if (camera_system) rig_set.after(*camera_system);
  app.add_systems(Update, rig_set);
  if (leave_round) app.add_systems(*leave_round, rig::reset);

  // The panel: made once the GUI can draw, placed with the rig, drawn into
  // its image before the eyes and the window are.
  app.init_resource<PanelMode>();
  app.add_systems(Update, panel::spawn_panel);
  app.add_systems(Update, SystemConfig(panel::place_panel).after(rig::fade_sphere));
  app.add_systems(Last, SystemConfig(panel::draw_panel).before(engine::render_world).before(engine::xr_end_frame));
  app.add_systems(vr_panel_pass(), panel::panel_ui);

  // The frame-rate watchdog is the one writer of the shadow and
  // multisampling settings: the scene's preset leaves them, and it applies
  // after the scene's lighting.
  app.insert_resource(initial_quality(quality));
  app.insert_resource(scene::gfx::ShadowsManagedElsewhere{});
  app.add_systems(Update, group(SystemConfig(quality::adapt).run_if(round_on),
                                SystemConfig(quality::apply)
                                    .after(scene::sky::apply_lighting)
                                    .after(scene::gfx::apply_quality)));
  if (enter_round) app.add_systems(*enter_round, quality::restart_settle);

  // The bench returns early, so none of the OpenXR systems below are registered and sim_input
  // takes the place of read_input.
  if (mode == VrMode::Sim) {
    app.insert_resource(sim_head_preset());
    app.add_systems(PreUpdate, sim::sim_input);
    app.add_systems(Startup, sim::bench_calibration);
    app.add_systems(Startup, sim::spawn_bench_eyes);
    app.add_systems(Update, group(sim::apply_camera, sim::place_bench_eyes).after(rig::fade_sphere));
    return;
  }
  // The headset through the engine's OpenXR integration.
  app.add_message<XrSuggestBinding>();
  app.add_message<XrAttachActionSets>();
  app.add_message<XrSyncActionSet>();
  app.add_message<XrSessionEnded>();
  app.add_systems(Startup, SystemConfig(create_actions).run_if(xr_session_available));
  app.add_systems(xr_bindings_schedule(), suggest_bindings);
  app.add_systems(xr_session_created_schedule(), group(attach_set, spawn_hands));
  app.add_systems(PreUpdate, SystemConfig(sync_actions).run_if(xr_session_running).before(xr_sync_actions));
  // Reading waits for both the action sync and the located spaces, so that buttons and poses
  // belong to the same frame.
  app.add_systems(PreUpdate, SystemConfig(read_input).after(xr_sync_actions).after(xr_locate_spaces));
  app.add_systems(Update, tag_eyes);
  app.add_systems(Update, session_ended);
  app.add_systems(Update, group(apply_root, mirror, draw_rays).after(rig::fade_sphere));
}

}  // namespace quorvane::vr
