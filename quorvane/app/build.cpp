#include "quorvane/app/build.hpp"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <utility>

#include "engine/gfx/camera.hpp"
#include "engine/gfx/color.hpp"
#include "engine/gfx/gizmo.hpp"
#include "engine/gfx/gui.hpp"
#include "engine/gfx/light.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/gfx/screenshot.hpp"
#include "engine/gfx/window.hpp"
#include "engine/headless.hpp"
#include "quorvane/app/round.hpp"
#include "quorvane/app/unattended.hpp"
#include "quorvane/audio/bank.hpp"
#include "quorvane/audio/systems.hpp"
#include "quorvane/commentary/systems.hpp"
#include "quorvane/divots/plugin.hpp"
#include "quorvane/generate/generate.hpp"
#include "quorvane/gfxshots/plugin.hpp"
#include "quorvane/ghost/plugin.hpp"
#include "quorvane/ghost/systems.hpp"
#include "quorvane/history/log.hpp"
#include "quorvane/history/plugin.hpp"
#include "quorvane/impacts/plugin.hpp"
#include "quorvane/menu/library.hpp"
#include "quorvane/menu/script.hpp"
#include "quorvane/menu/state.hpp"
#include "quorvane/minimap/ui.hpp"
#include "quorvane/online/plugin.hpp"
#include "quorvane/online/session.hpp"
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
#include "quorvane/scene/plugin.hpp"
#include "quorvane/travel/systems.hpp"
#include "quorvane/ui/fonts.hpp"
#include "quorvane/ui/hud.hpp"
#include "quorvane/view/green_aids.hpp"
#include "quorvane/view/plugin.hpp"
#include "quorvane/view/screen.hpp"
#include "quorvane/view/systems.hpp"
#include "quorvane/vr/plugin.hpp"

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

void add_engine_plugins(engine::App& app, const Startup& s, AppPlatform platform) {
  app.add_plugins(engine::HeadlessPlugins{});
  if (platform == AppPlatform::Headless) {
    headless_render_resources(app, s.window_width, s.window_height);
    return;
  }
  engine::RenderPlugin render;
  render.window.title = std::string(window_title);
  render.window.width = s.window_width;
  render.window.height = s.window_height;
  render.gui = true;  // the GUI toolkit is part of the render plugin
  app.add_plugins(std::move(render));
}

}  // namespace

void build_app(engine::App& app, Startup&& s, AppPlatform platform, const EnvLookup& env) {
  using namespace engine;
  const CliOptions& o = s.options;

  // Window, back end and the engine's plugin set. The OpenXR-enabled set
  // for --vr is the VR module's (it is added below with `VrPlugin`).
  if (o.vr == VrMode::Off) {
    if (auto notice = backend_notice(o.backend)) std::fprintf(stderr, "%s\n", notice->c_str());
  }
  add_engine_plugins(app, s, platform);

  app.add_plugins(scene::ScenePlugin{});
  app.add_plugins(practice::PracticePlugin{env});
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
  app.init_resource<menu::library::Library>();
  app.init_resource<menu::MenuState>();
  // GAP: MenuNav, Backdrop — the menu's navigation and 3-D backdrop are not
  // built yet; nor are menu::nav_input, menu::backdrop::update,
  // menu::backdrop::on_enter_menu / on_exit_menu and menu::on_enter_menu.
  {
    // Until the menu scans its library itself, the start-up does it so that
    // the cycle test finds its courses.
    auto& library = app.world().resource_mut<menu::library::Library>();
    menu::library::scan_library(library, s.roots.folders);
    library.scanned = true;
  }

  // The round's resources, the ghost round and the online session.
  app.init_resource<ShotState>();
  app.init_resource<Toasts>();
  app.add_plugins(history::HistoryPlugin{});
  app.init_resource<generate::GenState>();
  app.init_resource<UiFlags>();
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
  {
    auto online = online::OnlinePlugin::for_states(AppState::Menu);
    online.in_round = Condition(in_game);
    online.hud_shown = Condition([] { return hud_shown(); });
    app.add_plugins(std::move(online));
  }

  // Start-up, the automatic start, entering and leaving a round.
  app.add_systems(engine::Startup, setup);
  app.add_systems(engine::Startup, ui::install_fallback_font);
  app.add_systems(Update, SystemConfig(&play::auto_start<AppState>).run_if(in_state(AppState::Menu)));
  app.add_systems(OnEnter(AppState::Playing), enter_playing);
  app.add_systems(OnExit(AppState::Playing), exit_playing);

  // The launch monitor, then the in-round chain in its fixed order.
  app.add_systems(Update, play::poll_launch_monitor);
  app.add_systems(Update, make_in_game_condition(chain(
                              play::refresh_wind, play::keyboard,
                              // GAP: view::click_aim (needs the window's pointer and camera)
                              play::run_actions,
                              // GAP: online::net_process
                              view::view_input, play::start_shot, play::animate_shot,
                              // GAP: view::replay_system
                              play::apply_practice_control, history::log_shots, play::update_markers,
                              chain(travel::travel_update, travel::travel_apply, view::camera),
                              play::tracer_width, play::gizmos_system, view::green_aids,
                              // GAP: view::green_heatmap
                              view::putt_preview, range_gizmos, &play::escape_to_menu<AppState>)));
  app.add_systems(Update, play::tick_toasts);
  app.add_systems(Update, view::screen_setup);
  app.add_plugins(view::ViewPlugin{});
  app.add_plugins(divots::DivotsPlugin{});
  app.add_plugins(impacts::ImpactsPlugin{(o.autoplay || o.capture_shots) && env("QUORVANE_IMPACT_SHOTS")});
  // GAP: menu::menu_ui — not built yet; the menus show their short messages.
  app.add_systems(GuiPass, SystemConfig(ui::toasts_ui).run_if(in_state(AppState::Menu)));
  // The HUD: the game panel and the minimap, the online overlay (its plugin),
  // then the ghost's line. GAP: travel::hud — not built yet.
  app.add_plugins(ui::HudPlugin{});
  app.add_plugins(minimap::MinimapPlugin{});
  app.add_systems(GuiPass, make_hud_shown_condition(make_in_game_condition(
                               SystemConfig(ghost::hud).after(ui::hud_ui).after(minimap::minimap_ui))));

  // Virtual reality, last.
  if (o.vr != VrMode::Off) {
    vr::VrPlugin plugin;
    plugin.mode = o.vr == VrMode::Headset ? vr::VrMode::Headset : vr::VrMode::Sim;
    plugin.quality = o.vr_quality;
    plugin.in_round = Condition(in_game);
    plugin.enter_round = OnEnter(AppState::Playing);
    plugin.leave_round = OnExit(AppState::Playing);
    app.add_plugins(std::move(plugin));
  }

  // The unattended runs.
  if (auto cycles = cycle_test_count(env("QUORVANE_CYCLE_TEST"))) {
    app.insert_resource(CycleTest{*cycles, 0, 0.0f});
    app.add_systems(Update, run_cycle_test);
  }
  if (o.autoplay && env("QUORVANE_GFX_SHOTS")) app.add_plugins(gfxshots::GfxShotsPlugin{});
  if (s.autoplay) {
    app.insert_resource(Autoplay(*s.autoplay));
    // GAP: run_autoplay — automatic play is not wired yet.
  }
  if (s.online) {
    app.insert_resource(OnlineAuto(*s.online));
    // GAP: run_online_auto — needs the online session's systems.
  }
  if (auto script = menu::read_menu_script()) {
    app.insert_resource(std::move(*script));
    // GAP: menu::run_script — not built yet.
  }
  if (o.menu_captures) {
    // GAP: MenuCaptures and menu::run_captures — not built yet.
  }
  if (s.capture) {
    app.insert_resource(Capture(*s.capture));
    app.insert_resource(CaptureProgress{});
    app.add_systems(Update, make_in_game_condition(SystemConfig(run_capture).after(play::animate_shot)));
  }
}

}  // namespace quorvane::app
