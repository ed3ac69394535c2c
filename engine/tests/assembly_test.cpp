// A headless application laid out like the game's own assembly: plugins,
// resources, a two-value state, start-up systems, enter/exit hooks, menu
// group, the in-round chain (with its inner chain) under a condition that
// needs both the state and a marker resource, orderings across plugins, the
// GUI pass chain, and a message with a reader before and after its writer.
// Every stub records its name; the test checks frame by frame.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ecs.hpp"

namespace {

using namespace engine;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

enum class AppState { Menu, Playing };

struct Trace {
  std::vector<std::string> names;
};
struct RoundRes {};           // marker: a round exists
struct PendingStart {         // a start request
  bool pending = false;
  bool unreadable = false;    // the course cannot be read
};
struct FireShot {
  bool fire = false;
};
struct EscapeRequest {
  bool escape = false;
};
struct ShotFinished {
  int shot = 0;
};
struct Seen {
  std::vector<int> early, late;  // shots seen by each reader
};

template <std::size_t N>
struct Label {
  char text[N];
  constexpr Label(const char (&s)[N]) { std::copy_n(s, N, text); }
};
template <Label L>
void rec(ResMut<Trace> t) {
  t->names.emplace_back(L.text);
}

bool in_game(OptRes<State<AppState>> s, OptRes<RoundRes> r) {
  return s && s->current == AppState::Playing && r;
}
bool hud_shown() { return true; }

// Stubs with behaviour.
void auto_start(ResMut<Trace> t, Res<PendingStart> p, ResMut<NextState<AppState>> next) {
  t->names.emplace_back("auto_start");
  if (p->pending) next->set(AppState::Playing);
}
void enter_playing(ResMut<Trace> t, ResMut<PendingStart> p, ResMut<NextState<AppState>> next,
                   Commands cmd) {
  t->names.emplace_back("enter_playing");
  bool unreadable = p->unreadable;
  *p = PendingStart{};
  if (unreadable) {
    next->set(AppState::Menu);
    return;
  }
  cmd.insert_resource(RoundRes{});
}
void exit_playing(ResMut<Trace> t, Commands cmd) {
  t->names.emplace_back("exit_playing");
  cmd.remove_resource<RoundRes>();
}
void keyboard(ResMut<Trace> t, MessageReader<ShotFinished> shots, ResMut<Seen> seen) {
  t->names.emplace_back("play::keyboard");
  for (const auto& s : shots.read()) seen->early.push_back(s.shot);
}
void animate_shot(ResMut<Trace> t, ResMut<FireShot> f, MessageWriter<ShotFinished> out, Local<int> count) {
  t->names.emplace_back("play::animate_shot");
  if (f->fire) {
    f->fire = false;
    out.write(ShotFinished{++*count});
  }
}
void log_shots(ResMut<Trace> t, MessageReader<ShotFinished> shots, ResMut<Seen> seen) {
  t->names.emplace_back("history::log_shots");
  for (const auto& s : shots.read()) seen->late.push_back(s.shot);
}
void escape_to_menu(ResMut<Trace> t, ResMut<EscapeRequest> e, ResMut<NextState<AppState>> next) {
  t->names.emplace_back("escape_to_menu");
  if (e->escape) {
    e->escape = false;
    next->set(AppState::Menu);
  }
}

// Plugins of other subsystems, added before the root's registrations; the
// scene orders one of its systems around the transform propagation.
struct ScenePlugin {
  void build(App& app) {
    app.add_systems(Startup, rec<"scene::gfx::load_assets">);
    app.add_systems(PostUpdate, SystemConfig(rec<"scene::clouds::follow_camera">).before(propagate_transforms));
  }
};
struct PracticePlugin {
  void build(App& app) { app.add_systems(Update, SystemConfig(rec<"practice::update">).run_if(in_game)); }
};

const std::vector<std::string> kInRoundChain = {
    "play::refresh_wind", "play::keyboard", "view::click_aim", "play::run_actions",
    "online::net_process", "view::view_input", "play::start_shot", "play::animate_shot",
    "view::replay_system", "play::apply_practice_control", "history::log_shots", "play::update_markers",
    "travel::travel_update", "travel::travel_apply", "view::camera", "play::tracer_width",
    "play::gizmos_system", "view::green_aids", "view::green_heatmap", "view::putt_preview",
    "range_gizmos", "escape_to_menu"};

void assemble(App& app) {
  app.add_plugins(HeadlessPlugins{});
  app.insert_resource(TimeUpdate::fixed(1.0 / 60.0));
  app.world().resource_mut<Log>().set_level(LogLevel::Off);
  app.init_resource<Trace>().init_resource<Seen>();
  app.add_plugins(ScenePlugin{}, PracticePlugin{});
  app.add_message<ShotFinished>();

  app.init_resource<FireShot>();
  app.add_systems(Startup, rec<"travel::cart::setup">);
  app.add_systems(OnEnter(AppState::Playing), rec<"travel::on_enter">);
  app.add_systems(OnExit(AppState::Playing), rec<"travel::on_exit">);
  app.init_resource<EscapeRequest>();
  app.insert_state(AppState::Menu);
  app.init_resource<PendingStart>();
  app.add_systems(Update, group(rec<"menu::nav_input">, rec<"menu::backdrop::update">)
                              .run_if(in_state(AppState::Menu)));
  app.add_systems(OnEnter(AppState::Menu), rec<"menu::backdrop::on_enter_menu">);
  app.add_systems(OnEnter(AppState::Menu), rec<"menu::on_enter_menu">);
  app.add_systems(OnExit(AppState::Menu), rec<"menu::backdrop::on_exit_menu">);
  app.add_systems(OnEnter(AppState::Playing), SystemConfig(rec<"ghost::setup">).after(enter_playing));
  app.add_systems(OnExit(AppState::Playing), rec<"ghost::cleanup">);
  app.add_systems(Update, SystemConfig(rec<"ghost::update">).run_if(in_game).after(animate_shot));
  app.add_systems(Update, rec<"online::net_poll">);
  app.add_systems(Update, SystemConfig(rec<"online::net_start">)
                              .run_if(in_state(AppState::Menu))
                              .after(rec<"online::net_poll">));
  app.add_systems(Startup, rec<"setup">);
  app.add_systems(Update, SystemConfig(auto_start).run_if(in_state(AppState::Menu)));
  app.add_systems(OnEnter(AppState::Playing), enter_playing);
  app.add_systems(OnExit(AppState::Playing), exit_playing);
  app.add_systems(Update, rec<"play::poll_launch_monitor">);
  app.add_systems(Update,
                  chain(rec<"play::refresh_wind">, keyboard, rec<"view::click_aim">, rec<"play::run_actions">,
                        rec<"online::net_process">, rec<"view::view_input">, rec<"play::start_shot">,
                        animate_shot, rec<"view::replay_system">, rec<"play::apply_practice_control">,
                        log_shots, rec<"play::update_markers">,
                        chain(rec<"travel::travel_update">, rec<"travel::travel_apply">, rec<"view::camera">),
                        rec<"play::tracer_width">, rec<"play::gizmos_system">, rec<"view::green_aids">,
                        rec<"view::green_heatmap">, rec<"view::putt_preview">, rec<"range_gizmos">,
                        escape_to_menu)
                      .run_if(in_game));
  app.add_systems(Update, rec<"play::tick_toasts">);
  app.add_systems(Startup, rec<"divots::setup">);
  app.add_systems(Update, SystemConfig(rec<"divots::spawn_divots">).run_if(in_game).after(animate_shot));
  app.add_systems(Startup, rec<"impacts::setup">);
  app.add_systems(Update, group(SystemConfig(rec<"impacts::detect">).run_if(in_game),
                                rec<"impacts::update_particles">, rec<"impacts::run_capture">)
                              .after(animate_shot));
  app.add_systems(GuiPass, SystemConfig(rec<"menu::menu_ui">).run_if(in_state(AppState::Menu)));
  app.add_systems(GuiPass, chain(rec<"ui::hud_ui">, rec<"minimap::minimap_ui">, rec<"travel::hud">,
                                 rec<"online::net_hud">, rec<"ghost::hud">)
                               .run_if(Condition(in_game) && hud_shown));
}

std::vector<std::string> frame(App& app) {
  app.update();
  return std::exchange(app.world().resource_mut<Trace>().names, {});
}

std::ptrdiff_t pos(const std::vector<std::string>& v, const std::string& name) {
  auto it = std::find(v.begin(), v.end(), name);
  return it == v.end() ? -1 : it - v.begin();
}
std::vector<std::string> only(const std::vector<std::string>& v, const std::vector<std::string>& keep) {
  std::vector<std::string> out;
  for (const auto& n : v) {
    if (std::find(keep.begin(), keep.end(), n) != keep.end()) out.push_back(n);
  }
  return out;
}
bool has(const std::vector<std::string>& v, const std::string& name) { return pos(v, name) >= 0; }

TEST(Assembly, FrameByFrame) {
  App app;
  assemble(app);

  // Frame 1: start-up systems once, then OnEnter Menu, then the menu frame.
  auto f1 = frame(app);
  EXPECT_THAT(std::vector(f1.begin(), f1.begin() + 7),
              ElementsAre("scene::gfx::load_assets", "travel::cart::setup", "setup", "divots::setup",
                          "impacts::setup", "menu::backdrop::on_enter_menu", "menu::on_enter_menu"));
  EXPECT_THAT(only(f1, {"menu::nav_input", "menu::backdrop::update", "online::net_poll", "online::net_start",
                        "auto_start", "menu::menu_ui", "scene::clouds::follow_camera"}),
              ElementsAre("menu::nav_input", "menu::backdrop::update", "online::net_poll", "online::net_start",
                          "auto_start", "scene::clouds::follow_camera", "menu::menu_ui"));
  EXPECT_FALSE(has(f1, "play::refresh_wind"));
  EXPECT_FALSE(has(f1, "ui::hud_ui"));
  EXPECT_FALSE(has(f1, "impacts::detect"));
  EXPECT_TRUE(has(f1, "impacts::update_particles"));  // no condition of its own

  // Frame 2: nothing of start-up again.
  auto f2 = frame(app);
  EXPECT_FALSE(has(f2, "setup"));
  EXPECT_FALSE(has(f2, "menu::on_enter_menu"));

  // A start whose course cannot be read: Playing is entered, but without the
  // round marker the in-round chain does not run; back to Menu next frame.
  app.world().resource_mut<PendingStart>() = PendingStart{true, true};
  auto f3 = frame(app);  // auto_start requests Playing
  EXPECT_TRUE(has(f3, "auto_start"));
  auto f4 = frame(app);
  EXPECT_THAT(std::vector(f4.begin(), f4.begin() + 5),
              ElementsAre("menu::backdrop::on_exit_menu", "travel::on_enter", "enter_playing", "ghost::setup",
                          "online::net_poll"));
  EXPECT_FALSE(has(f4, "play::refresh_wind"));
  EXPECT_FALSE(has(f4, "practice::update"));
  EXPECT_FALSE(has(f4, "auto_start"));  // not in Menu
  auto f5 = frame(app);
  EXPECT_THAT(std::vector(f5.begin(), f5.begin() + 6),
              ElementsAre("travel::on_exit", "ghost::cleanup", "exit_playing", "menu::backdrop::on_enter_menu",
                          "menu::on_enter_menu", "menu::nav_input"));

  // A good start: the round marker is inserted by enter_playing's commands,
  // so the chain runs in the very frame of the entry, in its listed order.
  app.world().resource_mut<PendingStart>() = PendingStart{true, false};
  frame(app);
  auto f7 = frame(app);
  EXPECT_TRUE(has(f7, "enter_playing"));
  EXPECT_THAT(only(f7, kInRoundChain), ElementsAreArray(kInRoundChain));
  EXPECT_FALSE(has(f7, "menu::nav_input"));
  EXPECT_FALSE(has(f7, "menu::menu_ui"));
  EXPECT_TRUE(has(f7, "practice::update"));
  for (const char* after_shot : {"ghost::update", "divots::spawn_divots", "impacts::detect",
                                 "impacts::update_particles", "impacts::run_capture"}) {
    EXPECT_GT(pos(f7, after_shot), pos(f7, "play::animate_shot")) << after_shot;
  }
  EXPECT_THAT(only(f7, {"ui::hud_ui", "minimap::minimap_ui", "travel::hud", "online::net_hud", "ghost::hud"}),
              ElementsAre("ui::hud_ui", "minimap::minimap_ui", "travel::hud", "online::net_hud", "ghost::hud"));
  EXPECT_GT(pos(f7, "ui::hud_ui"), pos(f7, "escape_to_menu"));  // GUI pass after the update

  // A message written in frame N reaches both readers exactly once: the
  // reader after the writer in frame N, the reader before it in frame N+1.
  app.world().resource_mut<FireShot>().fire = true;
  frame(app);
  EXPECT_THAT(app.world().resource<Seen>().late, ElementsAre(1));
  EXPECT_TRUE(app.world().resource<Seen>().early.empty());
  frame(app);
  frame(app);
  EXPECT_THAT(app.world().resource<Seen>().late, ElementsAre(1));
  EXPECT_THAT(app.world().resource<Seen>().early, ElementsAre(1));

  // Escape: requested by the chain's last member; the next frame runs
  // OnExit Playing then OnEnter Menu before its Update.
  app.world().resource_mut<EscapeRequest>().escape = true;
  auto fe = frame(app);
  EXPECT_TRUE(has(fe, "escape_to_menu"));
  auto fm = frame(app);
  EXPECT_LT(pos(fm, "exit_playing"), pos(fm, "menu::on_enter_menu"));
  EXPECT_LT(pos(fm, "menu::on_enter_menu"), pos(fm, "online::net_poll"));
  EXPECT_FALSE(has(fm, "play::refresh_wind"));
  EXPECT_FALSE(app.world().has_resource<RoundRes>());
}

TEST(Assembly, ConditionNeedsBothStateAndMarker) {
  App app;
  assemble(app);
  frame(app);
  // In Menu with the marker present: no round systems.
  app.world().insert_resource(RoundRes{});
  auto f = frame(app);
  EXPECT_FALSE(has(f, "play::refresh_wind"));
  EXPECT_FALSE(has(f, "ghost::hud"));
}

}  // namespace
