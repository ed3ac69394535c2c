// The example of engine/README.md, kept compiling and running (copied
// from the README; only main is renamed).

#include <gtest/gtest.h>

#include <string>

#include "engine/ecs.hpp"

namespace readme {
using namespace engine;

enum class AppState { Menu, Playing };
struct RoundRes {};                      // marker resource: a round is on
struct Ball {};                          // marker component
struct ShotFinished { float carry_m; };  // message

bool in_game(OptRes<State<AppState>> s, OptRes<RoundRes> r) { return s && s->current == AppState::Playing && r; }
void setup(Commands cmd) { cmd.spawn(Ball{}, Transform::from_xyz(0, 0.02f, 0)); }
void enter_playing(Commands cmd) { cmd.insert_resource(RoundRes{}); }
void start(Res<ButtonInput<KeyCode>> keys, ResMut<NextState<AppState>> next) {
  if (keys->just_pressed(KeyCode::Enter)) next->set(AppState::Playing);
}
void animate_shot(Query<Transform, With<Ball>> balls, Res<Time> t, MessageWriter<ShotFinished> out) {
  for (auto tr : balls) tr->translation.z -= 40.0f * t->delta();
  if (t->frame == 3) out.write(ShotFinished{182.0f});
}
void log_shots(MessageReader<ShotFinished> shots, Res<Log> log, Local<int> n) {
  for (const auto& s : shots.read()) log->info("coup " + std::to_string(++*n) + " : " + std::to_string(s.carry_m));
}
struct PlayPlugin {
  void build(App& app) {
    app.add_message<ShotFinished>().insert_state(AppState::Menu);
    app.add_systems(Startup, setup);
    app.add_systems(OnEnter(AppState::Playing), enter_playing);
    app.add_systems(Update, SystemConfig(start).run_if(in_state(AppState::Menu)));
    app.add_systems(Update, chain(animate_shot, log_shots).run_if(in_game));
  }
};
int readme_main() {
  App app;
  app.add_plugins(HeadlessPlugins{}, PlayPlugin{});
  app.world().resource_mut<ButtonInput<KeyCode>>().press(KeyCode::Enter);  // the platform layer's job
  return app.run_frames(10) ? 1 : 0;  // no exit requested within 10 frames: 0
}
}  // namespace readme

TEST(Readme, ExampleRuns) {
  EXPECT_EQ(readme::readme_main(), 0);
}
