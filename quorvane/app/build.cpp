#include "quorvane/app/build.hpp"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <utility>

#include "engine/gfx/camera.hpp"
#include "engine/gfx/color.hpp"
#include "engine/gfx/gizmo.hpp"
#include "engine/gfx/gui.hpp"
#include "engine/gfx/gui_report.hpp"
#include "engine/gfx/light.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/gfx/screenshot.hpp"
#include "engine/gfx/window.hpp"
#include "engine/headless.hpp"
#include "quorvane/app/autoplay.hpp"
#include "quorvane/app/online_auto.hpp"
#include "quorvane/app/round.hpp"
#include "quorvane/app/unattended.hpp"
#include "quorvane/audio/bank.hpp"
#include "quorvane/audio/systems.hpp"
#include "quorvane/commentary/systems.hpp"
#include "quorvane/divots/plugin.hpp"
#include "quorvane/generate/generate.hpp"
#include "quorvane/generate/plugin.hpp"
#include "quorvane/gfxshots/plugin.hpp"
#include "quorvane/gfxshots/system.hpp"
#include "quorvane/ghost/plugin.hpp"
#include "quorvane/ghost/systems.hpp"
#include "quorvane/history/log.hpp"
#include "quorvane/history/plugin.hpp"
#include "quorvane/impacts/plugin.hpp"
#include "quorvane/menu/leave_round.hpp"
#include "quorvane/menu/library.hpp"
#include "quorvane/menu/nav.hpp"
#include "quorvane/menu/plugin.hpp"
#include "quorvane/menu/script.hpp"
#include "quorvane/menu/state.hpp"
#include "quorvane/menu/system.hpp"
#include "quorvane/menu/theme.hpp"
#include "quorvane/minimap/ui.hpp"
#include "quorvane/online/hud.hpp"
#include "quorvane/online/plugin.hpp"
#include "quorvane/online/session.hpp"
#include "quorvane/online/systems.hpp"
#include "quorvane/play/actions.hpp"
#include "quorvane/play/gizmos.hpp"
#include "quorvane/play/keyboard.hpp"
#include "quorvane/play/playback.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/start.hpp"
#include "quorvane/play/systems.hpp"
#include "quorvane/practice/plugin.hpp"
#include "quorvane/practice/types.hpp"
#include "quorvane/rules/actions.hpp"
#include "quorvane/rules/wind.hpp"
#include "quorvane/scene/awaited_start.hpp"
#include "quorvane/scene/plugin.hpp"
#include "quorvane/travel/hud.hpp"
#include "quorvane/travel/systems.hpp"
#include "quorvane/ui/hud.hpp"
#include "quorvane/view/green_aids.hpp"
#include "quorvane/view/plugin.hpp"
#include "quorvane/view/screen.hpp"
#include "quorvane/view/systems.hpp"
#include "quorvane/vr/headset.hpp"
#include "quorvane/vr/plugin.hpp"
#include "quorvane/vr/runtime.hpp"

namespace quorvane::app {

std::optional<std::string> backend_notice(const std::optional<std::string>& backend) {
  if (!backend || *backend == "vulkan") return std::nullopt;
  // The renderer draws through Vulkan on every platform it runs on.
  if (*backend == "dx12") return std::string("--backend dx12 indisponible sur cette plate-forme : choix automatique");
  return "--backend " + *backend + " inconnu (dx12 ou vulkan) : choix automatique";
}

namespace {

// What the render plugin provides, for the headless platform: the systems
// that draw lines or request screenshots find their resources.
void headless_render_resources(engine::App& app, std::uint32_t width, std::uint32_t height) {
  engine::Window w;
  w.title = std::string(window_title);
  w.width = width;
  w.height = height;
  w.headless = true;
  app.insert_resource(std::move(w));
  app.init_resource<engine::AmbientLight>();
  app.init_resource<engine::Sky>();
  app.init_resource<engine::ClearColor>();
  app.init_resource<engine::Gizmos>();
  app.init_resource<engine::Screenshots>();
  app.init_resource<engine::GuiState>();
}

// What the menus show of the online session (the menus sit below the
// online module and cannot read its session).
void sync_online_status(engine::Res<online::Net> net, engine::ResMut<menu::OnlineStatus> status) {
  status->connected = net->connected;
  status->room = net->room;
  status->participants = net->peers.size();
  status->hosting = net->room.has_value() && net->host_id == net->my_id;
}

// A round left by any way leaves no confirmation open for the next one,
// nor the keys and pointer it held.
void close_leave_dialog(engine::ResMut<LeaveDialog> dialog, engine::ResMut<UiFlags> flags) {
  if (!dialog->open && !flags->keyboard_captured && !flags->pointer_over_ui) return;
  dialog.set_if_neq(LeaveDialog{});
  menu::release_round_input(*flags);
}

void add_engine_plugins(engine::App& app, const Startup& s, AppPlatform platform, const EnvLookup& env) {
  app.add_plugins(engine::HeadlessPlugins{});
  if (platform == AppPlatform::Headless) {
    headless_render_resources(app, s.window_width, s.window_height);
    app.add_plugins(engine::HeadlessGuiPlugin{});
    return;
  }
  engine::RenderPlugin render;
  render.window.title = std::string(window_title);
  render.window.width = s.window_width;
  render.window.height = s.window_height;
  render.gui = true;  // the GUI toolkit is part of the render plugin
  // The frames drawn, counted in the log for the tests in a real window.
  render.frame_log = env("QUORVANE_FRAME_LOG").has_value();
  render.holdings_every_seconds = s.holdings_report_seconds;
  // With VR on, the VR module adds it: unchanged on the bench, inside the
  // OpenXR-enabled set for a headset (which ends the start with code 3
  // when no runtime is usable).
  if (auto mode = vr::vr_mode_of(s.options.vr)) vr::add_xr_plugins(app, *mode, std::move(render));
  else app.add_plugins(std::move(render));
}

}  // namespace

void build_app(engine::App& app, Startup&& s, AppPlatform platform, const EnvLookup& env) {
  using namespace engine;
  const CliOptions& o = s.options;

  // Window, back end and the engine's plugin set (the OpenXR-enabled set
  // for --vr).
  if (o.vr == VrMode::Off) {
    if (auto notice = backend_notice(o.backend)) std::fprintf(stderr, "%s\n", notice->c_str());
  }
  add_engine_plugins(app, s, platform, env);
  // QUORVANE_DEBUG=interface: each settled layout of the GUI's windows and
  // marked boxes goes to the log, for the layout checks of the real-window
  // tests.
  if (const auto debug = env("QUORVANE_DEBUG"); debug && debug->find("interface") != std::string::npos)
    app.insert_resource(engine::GuiReport{.enabled = true});

  // Unattended runs that take pictures have the photo textures before they
  // build a course, so that every picture shows them: prepared on the task
  // pool while the start and the first frame (the menu, no course yet) go
  // on, and waited for (with the trees drawn with them) on entering a round.
  const bool pictures = o.autoplay || o.capture_shots || o.menu_captures;
  app.add_plugins(
      scene::ScenePlugin{.impostors_on_worker = true, .photos_on_worker = !pictures, .photos_awaited = pictures});
  app.add_plugins(practice::PracticePlugin{env, o.shots_dir});
  app.add_message<ShotFinished>();
  app.add_plugins(audio::SoundPlugin{});
  app.add_plugins(commentary::CommentaryPlugin{});

  // Travel between shots, three times as fast in automatic play.
  app.add_plugins(travel::TravelPlugin{o.autoplay ? 3.0f : 1.0f});

  // The shared resources and the application state, starting in the menu.
  app.init_resource<PracticeControl>();
  app.init_resource<practice::PracticeSetup>();
  app.insert_state(AppState::Menu);
  app.insert_resource(ClearColor{glm::vec4(srgb_to_linear(0.62f), srgb_to_linear(0.78f), srgb_to_linear(0.95f), 1.0f)});
  app.insert_resource(Settings(s.config.settings));
  app.insert_resource(Profiles{s.config.profiles});
  app.insert_resource(ConfigAccess(s.access));
  app.init_resource<Wind>();
  app.insert_resource(CourseRoots(s.roots));
  app.insert_resource(PendingStart(s.pending));
  // The menus: library, state, navigation and backdrop, with their
  // update systems and their hooks on entering and leaving the menu.
  app.add_plugins(menu::MenuPlugin{});
  {
    // The library is read before the first frame, so that the unattended
    // runs (the cycle test) find their courses at once.
    auto& library = app.world().resource_mut<menu::library::Library>();
    menu::library::scan_library(library, s.roots.folders);
    menu::repair_selection(app.world().resource_mut<Settings>(), library.entries.size());
  }

  // The round's resources, the ghost round and the online session.
  app.init_resource<ShotState>();
  app.init_resource<Toasts>();
  app.add_plugins(history::HistoryPlugin{});
  app.add_plugins(generate::GeneratePlugin{});
  app.init_resource<UiFlags>();
  app.insert_resource(HudSwitch{!env("QUORVANE_CLEAN_SHOTS").has_value()});
  Rng rng;
  if (s.rng_state) {
    rng.seeded = true;
    rng.state = *s.rng_state;
  }
  app.insert_resource(std::move(rng));
  app.init_resource<Mode>();
  app.init_resource<online::Net>();
  app.init_resource<ActionQueue>();
  app.add_plugins(ghost::GhostPlugin{s.ghost, enter_playing});
  app.add_plugins(online::OnlinePlugin{});

  // Start-up, the automatic start, entering and leaving a round.
  app.add_systems(engine::Startup, setup);
  app.add_systems(engine::Startup, menu::theme::request_theme_fonts);
  app.add_systems(Update, SystemConfig(&play::auto_start<AppState>).run_if(in_state(AppState::Menu)));
  app.add_systems(OnEnter(AppState::Playing), SystemConfig(scene::await_start).before(enter_playing));
  app.add_systems(OnEnter(AppState::Playing), enter_playing);
  app.add_systems(OnExit(AppState::Playing), exit_playing);
  app.init_resource<LeaveDialog>();
  app.add_systems(OnExit(AppState::Playing), close_leave_dialog);

  // The launch monitor, then the in-round chain in its fixed order.
  app.add_systems(Update, play::poll_launch_monitor);
  app.add_systems(Update, make_in_game_condition(chain(
                              play::refresh_wind, play::keyboard, view::click_aim, play::run_actions,
                              online::net_process, view::view_input, play::start_shot, play::animate_shot, view::replay_system,
                              play::apply_practice_control, history::log_shots, play::update_markers,
                              chain(travel::travel_update, travel::travel_apply, view::camera),
                              play::tracer_width, play::gizmos_system, view::green_aids, view::green_heatmap,
                              view::putt_preview, range_gizmos, &play::escape_to_menu<AppState>)));
  app.add_systems(Update, play::tick_toasts);
  app.add_systems(Update, view::screen_setup);
  app.add_plugins(view::ViewPlugin{});
  app.add_plugins(divots::DivotsPlugin{});
  app.add_plugins(impacts::ImpactsPlugin{(o.autoplay || o.capture_shots) && env("QUORVANE_IMPACT_SHOTS"), o.shots_dir});
  // The whole menu, toasts included, while in the menu; the online session's
  // state it shows is copied first.
  app.add_systems(GuiPass, chain(sync_online_status, menu::menu_ui).run_if(in_state(AppState::Menu)));
  // The HUD: the game panel and the minimap, the trip window, the online
  // overlay (its plugin), then the ghost's line.
  app.add_plugins(ui::HudPlugin{});
  app.add_plugins(minimap::MinimapPlugin{});
  app.add_systems(GuiPass, make_hud_shown_condition(make_in_game_condition(
                               SystemConfig(travel::hud).after(minimap::minimap_ui).before(online::net_hud))));
  app.add_systems(GuiPass, make_hud_shown_condition(make_in_game_condition(SystemConfig(ghost::hud)
                                                                               .after(ui::hud_ui)
                                                                               .after(travel::hud)
                                                                               .after(online::net_hud))));

  // The leave confirmation over everything, with the online room it names.
  app.add_systems(GuiPass, make_in_game_condition(SystemConfig(chain(sync_online_status, menu::leave_round_ui))
                                                      .after(ui::hud_ui)
                                                      .after(minimap::minimap_ui)
                                                      .after(travel::hud)
                                                      .after(online::net_hud)
                                                      .after(ghost::hud)));

  // Virtual reality, last.
  if (o.vr != VrMode::Off) {
    vr::VrPlugin plugin;
    plugin.mode = o.vr == VrMode::Headset ? vr::VrMode::Headset : vr::VrMode::Sim;
    plugin.quality = o.vr_quality;
    plugin.in_round = Condition(in_game);
    plugin.enter_round = OnEnter(AppState::Playing);
    plugin.leave_round = OnExit(AppState::Playing);
    plugin.camera_system = view::camera;
    app.add_plugins(std::move(plugin));
  }

  // The unattended runs.
  if (auto cycles = cycle_test_count(env("QUORVANE_CYCLE_TEST"))) {
    app.insert_resource(CycleTest{*cycles, 0, 0.0f});
    app.add_systems(Update, run_cycle_test);
  }
  const bool tour = o.autoplay && env("QUORVANE_GFX_SHOTS");
  if (tour) app.add_plugins(gfxshots::GfxShotsPlugin{o.shots_dir, env("QUORVANE_GFX_BENCH").has_value()});
  if (s.autoplay) {
    app.insert_resource(Autoplay(*s.autoplay));
    SystemConfig autoplay(run_autoplay);
    autoplay.after(play::animate_shot);
    if (tour) autoplay.after(gfxshots::run);
    app.add_systems(Update, make_in_game_condition(std::move(autoplay)));
  }
  if (s.online) {
    app.insert_resource(OnlineAuto(*s.online));
    app.add_systems(Update, SystemConfig(run_online_auto).after(online::net_poll));
  }
  if (auto script = menu::read_menu_script()) {
    app.insert_resource(std::move(*script));
    app.add_systems(Update, SystemConfig(menu::run_script).after(menu::nav_input));
  }
  if (o.menu_captures) {
    menu::MenuCaptures captures;
    captures.practice_mode = [](const World& w) -> std::optional<std::uint8_t> {
      return w.resource<practice::PracticeSetup>().page;
    };
    captures.set_practice_mode = [](World& w, std::uint8_t mode) { w.resource_mut<practice::PracticeSetup>().page = mode; };
    app.insert_resource(std::move(captures));
    app.add_systems(Update, SystemConfig(menu::run_captures).run_if(in_state(AppState::Menu)));
  }
  if (s.capture) {
    app.insert_resource(Capture(*s.capture));
    app.insert_resource(CaptureProgress{});
    app.add_systems(Update, make_in_game_condition(SystemConfig(run_capture).after(play::animate_shot)));
  }
  // A run that plays by itself and finds itself back in the menu with
  // nothing to start (its course could not be read) cannot do its job.
  if ((s.autoplay || s.capture) && !s.online) {
    app.add_systems(Update, SystemConfig(unattended_start_failed).run_if(in_state(AppState::Menu)));
  }
}

}  // namespace quorvane::app
