// Shared set-up of the shot pipeline tests: the fixture course loaded once,
// a round on its holes and the resources around a shot.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "ballflight/clubs.hpp"
#include "engine/ecs.hpp"
#include "quorvane/audio/bank.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/actions.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/rules/wind.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::testing {

inline const Course& fixture() {
  static const std::unique_ptr<Course> course = [] {
    auto c = course::load_course(fixture_course());
    if (!c) throw std::runtime_error(c.error().detailed());
    return std::make_unique<Course>(std::move(*c));
  }();
  return *course;
}

inline RoundRes fixture_round(GameSetup setup = {}) {
  auto r = new_round(fixture().build_holes(0, vask::PinDay::Thursday), setup);
  if (!r) throw std::runtime_error(r.error());
  return std::move(*r);
}

inline ClubTable default_clubs() {
  return ClubTable{ballflight::default_club_table(ballflight::make_environment(0.0, 18.0, 0.5))};
}

// Aim from the current ball straight at the pin with `club`.
inline Aim aim_at_pin(const RoundRes& round, std::uint8_t club) {
  const auto ball = current_ball(round);
  const auto& pin = round.holes[round.hole].pin;
  const double dx = pin[0] - ball.pos[0], dy = pin[1] - ball.pos[1];
  const double d = std::hypot(dx, dy);
  Aim aim;
  aim.dir = {dx / d, dy / d};
  aim.target = pin;
  aim.club = club;
  return aim;
}

// Puts the current ball at (x, y) with the lie the course gives there.
inline void place_ball(RoundRes& round, double x, double y) {
  BallState b = ball_state(round, current_ball(round).ball);
  b.pos = {x, y, fixture().height_at(x, y)};
  b.lie = fixture().lie_at(x, y);
}

inline PendingLaunch measured(double speed, double vla, double spin, double hla = 0.0) {
  return PendingLaunch{{speed, vla, hla, spin, 0.0}, LaunchMonitorData{std::nullopt, std::nullopt, "LM-1"}};
}

inline PendingLaunch keyboard_launch(double speed, double vla, double spin, double hla = 0.0) {
  return PendingLaunch{{speed, vla, hla, spin, 0.0}, std::nullopt};
}

// A headless app at 20 frames a second holding a round on the fixture
// course, aimed at the pin with club 5, and the resources around a shot.
inline void insert_shot_resources(engine::App& app) {
  app.add_plugins(engine::HeadlessPlugins{});
  app.insert_resource(engine::TimeUpdate::fixed(0.05));
  app.add_message<ShotFinished>().add_message<PlaySfx>();
  app.insert_resource(fixture());
  RoundRes round = fixture_round();
  app.insert_resource(aim_at_pin(round, 5));
  app.insert_resource(std::move(round));
  app.insert_resource(Settings{});
  app.insert_resource(Mode{});
  app.insert_resource(Origin{});
  app.insert_resource(Wind{});
  app.insert_resource(ShotState{});
  app.insert_resource(Toasts{});
  app.insert_resource(Oc{});
  app.insert_resource(default_clubs());
  app.insert_resource(ActionQueue{});
}

}  // namespace quorvane::testing
