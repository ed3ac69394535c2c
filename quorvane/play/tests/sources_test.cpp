// Shot sources: launch-monitor messages and events, the player information
// cache, automatic shots and the aim for the next shot.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>
#include <numbers>

#include "ballflight/putt_line.hpp"
#include "engine/ecs.hpp"
#include "quorvane/course/terrain.hpp"
#include "quorvane/play/start.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/tests/test_util.hpp"

namespace quorvane {
namespace {

using testing::fixture;
using testing::fixture_round;

// Builds a message with ball data only; carry and club values stay unset unless a test adds them.
// Units default to imperial, so speeds are then in miles per hour.
openconnect::ShotMessage shot_message(double speed, double vla, double hla, double spin, double axis,
                                      openconnect::Units units = openconnect::Units::Imperial) {
  openconnect::ShotMessage m;
  m.DeviceID = "LM-7";
  m.units = units;
  openconnect::BallData b;
  b.Speed = speed;
  b.VLA = vla;
  b.HLA = hla;
  b.TotalSpin = spin;
  b.SpinAxis = axis;
  m.ball = b;
  return m;
}

TEST(PlaySources, LaunchMonitorUnitsAndBounds) {
  auto imperial = shot_message(100.0, 12.0, 1.0, 3000.0, 2.0);
  imperial.ball->CarryDistance = 200.0;
  const auto l = launch_from_message(imperial);
  ASSERT_TRUE(l);
  // Imperial values are converted on the way in: 100 mph * 0.44704 = 44.704 m/s, and the carry of
  // 200 yd * 0.9144 = 182.88 m. Angles pass through unchanged.
  EXPECT_NEAR(l->launch.ball_speed, 44.704, 1e-9);
  EXPECT_EQ(l->launch.vla, 12.0);
  ASSERT_TRUE(l->lm && l->lm->carry_lm);
  EXPECT_NEAR(*l->lm->carry_lm, 182.88, 1e-9);
  EXPECT_EQ(l->lm->device, "LM-7");

  using U = openconnect::Units;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    openconnect::ShotMessage m;
    bool ok;
  };
  // Each refused row breaks one limit and keeps the other values ordinary, so a failure points at
  // a single check. The accepted rows sit on the edges: 120 m/s, a launch angle of 90 and a spin
  // axis of -90 still pass, as does zero spin.
  const Case cases[] = {
      {shot_message(120.0, 90.0, 0.0, 0.0, 0.0, U::Metric), true},
      {shot_message(121.0, 10.0, 0.0, 3000.0, 0.0, U::Metric), false},
      {shot_message(40.0, 10.0, 0.0, 3000.0, nan, U::Metric), false},
      {shot_message(40.0, -30.5, 0.0, 3000.0, 0.0, U::Metric), false},
      {shot_message(40.0, 10.0, 60.5, 3000.0, 0.0, U::Metric), false},
      {shot_message(40.0, 10.0, 0.0, 20001.0, 0.0, U::Metric), false},
      {shot_message(40.0, 10.0, 0.0, 3000.0, -90.0, U::Metric), true},
  };
  for (const Case& c : cases) {
    const auto r = launch_from_message(c.m);
    EXPECT_EQ(r.has_value(), c.ok) << c.m.ball->Speed;
    if (!r) {
      // All refusals share one text; the message does not tell which value was out of range.
      EXPECT_EQ(r.error(), "Tir ignoré : données du capteur invalides");
    }
  }
}

TEST(PlaySources, LaunchMonitorEvents) {
  Oc oc;
  ShotState state;
  Toasts toasts;
  openconnect::ShotMessage status;
  status.DeviceID = "LM-9";
  status.options.LaunchMonitorIsReady = true;
  // Status events update the link state only, so they work without a round or an online game,
  // which is what the two null pointers mean here.
  handle_lm_event({openconnect::Event::Status{1, status}}, oc, state, toasts, nullptr, nullptr);
  EXPECT_EQ(oc.ready, true);
  EXPECT_EQ(oc.device, "LM-9");
  EXPECT_FALSE(state.pending);

  // A shot event without ball data counts and names the device only.
  handle_lm_event({openconnect::Event::Shot{1, status}}, oc, state, toasts, nullptr, nullptr);
  // The counter follows every shot event received, whether or not a shot is played from it.
  EXPECT_EQ(oc.shots, 1u);
  EXPECT_FALSE(state.pending);

  // A running pause means the last ball is not settled. There is no round here either, so the
  // toast also shows that the moving ball is checked before the missing round.
  state.pause = 1.0f;
  handle_lm_event({openconnect::Event::Shot{1, shot_message(100, 12, 0, 3000, 0)}}, oc, state, toasts, nullptr, nullptr);
  EXPECT_FALSE(state.pending);
  ASSERT_EQ(toasts.list.size(), 1u);
  EXPECT_EQ(toasts.list.back().text, "Tir ignoré : balle encore en mouvement");

  // No round running (the menu): the shot is refused aloud, not kept.
  state.pause = 0.0f;
  handle_lm_event({openconnect::Event::Shot{1, shot_message(100, 12, 0, 3000, 0)}}, oc, state, toasts, nullptr, nullptr);
  EXPECT_FALSE(state.pending);
  EXPECT_EQ(toasts.list.back().text, "Tir ignoré : aucune partie en cours");

  RoundRes round = fixture_round();
  PlayOnline online;
  online.game_running = true;
  online.my_id = 2;
  // The only player belongs to client 5 while this client is 2, so the monitor's shot would be
  // played out of turn and is refused with the name of the player whose turn it is.
  online.owners = {5};
  handle_lm_event({openconnect::Event::Shot{1, shot_message(100, 12, 0, 3000, 0)}}, oc, state, toasts, &online, &round);
  EXPECT_FALSE(state.pending);
  EXPECT_EQ(toasts.list.back().text, "Tir ignoré : c'est au tour de Joueur 1");

  // The same message without an online game is accepted, which shows that ownership alone caused
  // the refusal above.
  handle_lm_event({openconnect::Event::Shot{1, shot_message(100, 12, 0, 3000, 0)}}, oc, state, toasts, nullptr, &round);
  ASSERT_TRUE(state.pending);
  EXPECT_TRUE(state.pending->lm);
  // Four shots were refused or empty and one was accepted, and all five have been counted.
  EXPECT_EQ(oc.shots, 5u);

  // Club values that the link dropped as impossible are told; the shot plays.
  state.pending.reset();
  auto odd_club = shot_message(100, 12, 0, 3000, 0);
  odd_club.club_out_of_range = true;
  handle_lm_event({openconnect::Event::Shot{1, odd_club}}, oc, state, toasts, nullptr, &round);
  EXPECT_TRUE(state.pending);
  EXPECT_EQ(toasts.list.back().text, "Données club ignorées : valeurs du capteur hors limites");

  handle_lm_event({openconnect::Event::Error{1, "boom"}}, oc, state, toasts, nullptr, nullptr);
  // An error is kept as text for later display and does not end the link.
  EXPECT_EQ(oc.last_error, "boom");
  handle_lm_event({openconnect::Event::Disconnected{1}}, oc, state, toasts, nullptr, nullptr);
  EXPECT_EQ(toasts.list.back().text, "Launch monitor déconnecté");
}

TEST(PlaySources, PlayerInformationSentOnlyWhenChanged) {
  Oc oc;
  lm_player_cache(oc, 3, 100.0, false);  // no server: nothing
  // 255 stands for nothing sent yet. It differs from club 0, which is what makes the first sending
  // go out even when club and distance are both zero.
  EXPECT_EQ(oc.last_club, 255);

  // Port 0 lets the system choose a free one, so parallel test runs do not collide.
  auto server = openconnect::Server::start("127.0.0.1:0");
  ASSERT_TRUE(server) << server.error();
  oc.server = std::move(*server);
  lm_player_cache(oc, 0, 0.0, false);  // the first sending happens even with zeros
  EXPECT_EQ(oc.last_club, 0);
  EXPECT_EQ(oc.last_yards, 0);
  // 0.3 m is about 0.33 yd and rounds to 0, the value already sent. Comparing whole yards keeps
  // tiny ball movements from causing new messages.
  lm_player_cache(oc, 0, 0.3, false);
  EXPECT_EQ(oc.last_yards, 0);
  lm_player_cache(oc, 4, 150.0, false);
  EXPECT_EQ(oc.last_club, 4);
  // 150 m / 0.9144 = 164.04 yd, stored as 164.
  EXPECT_EQ(oc.last_yards, 164);
  // Converting NaN to an integer is undefined in C++, so it has to be caught first; it is reported
  // as 0 yards.
  lm_player_cache(oc, 4, std::numeric_limits<double>::quiet_NaN(), false);
  EXPECT_EQ(oc.last_yards, 0);
}

TEST(PlaySources, AutomaticShotsAreRepeatable) {
  RoundRes round = fixture_round();
  const ClubTable clubs = testing::default_clubs();
  const Aim aim = testing::aim_at_pin(round, 11);
  Settings settings;
  // Both generators start from the same seeded state, so equal shots and equal end states prove
  // that the randomness comes from the passed generator alone.
  Rng a{true, keyboard_rng_seed};
  Rng b = a;
  const auto la = auto_shot(fixture(), round, aim, clubs.rows, settings, a);
  const auto lb = auto_shot(fixture(), round, aim, clubs.rows, settings, b);
  EXPECT_EQ(la, lb);
  EXPECT_EQ(a.state, b.state);
  // The state must move on, otherwise every automatic shot would be the same one.
  EXPECT_NE(a.state, keyboard_rng_seed);
  EXPECT_GT(la.ball_speed, 10.0);
  EXPECT_GT(la.total_spin, 0.0);
  // The next shot from the advanced state differs.
  EXPECT_NE(auto_shot(fixture(), round, aim, clubs.rows, settings, a), la);

  const Aim putter = testing::aim_at_pin(round, 26);
  // Zero skill value means no scatter, which makes the putt exact and comparable with the computed
  // line.
  settings.skill = 0.0;
  const auto putt = auto_shot(fixture(), round, putter, clubs.rows, settings, b);
  EXPECT_GT(putt.ball_speed, 0.0);
  EXPECT_EQ(putt.vla, 0.0);
  EXPECT_EQ(putt.total_spin, 0.0);
  // Without scatter the putt is the read of the green: its pace, and its
  // side angle turns the aim (clockwise) onto the read line.
  const CurrentBall ball = current_ball(round);
  const Point3& pin = round.holes.at(round.hole).pin;
  // Repeats the read with the inputs the automatic putt is expected to use. The ball's height is
  // taken from the terrain and not from its stored position, so the solver starts on the surface.
  const ballflight::PuttLine line = ballflight::solve_putt_line(
      {ball.pos[0], ball.pos[1], fixture().height_at(ball.pos[0], ball.pos[1])},
      {pin[0], pin[1], pin[2], cup_radius_m},
      ballflight::make_environment(course_elevation(fixture()), settings.temperature_c, 0.5), CourseTerrain(fixture()));
  EXPECT_DOUBLE_EQ(putt.ball_speed, line.speed);
  // The side angle is in degrees and has to be in radians for the rotation below.
  const double turn = putt.hla * std::numbers::pi / 180.0;
  // Rotates the aim clockwise by the side angle. An aim of (0, 1) with a turn of 90 degrees
  // becomes (1, 0), so a positive angle starts the putt to the right of the aim.
  EXPECT_NEAR(putter.dir[0] * std::cos(turn) + putter.dir[1] * std::sin(turn), line.aim.x, 1e-9);
  EXPECT_NEAR(putter.dir[1] * std::cos(turn) - putter.dir[0] * std::sin(turn), line.aim.y, 1e-9);
}

TEST(PlaySources, TargetOfALongHole) {
  // A straight 480 m hole (no hole record on the course) and a 230 m driver.
  Course course = fixture();
  const Point3 tee = course.build_holes(0, vask::PinDay::Thursday)[0].tee;  // a copy: the list is a temporary
  HoleSetup hole;
  // No hole record of the course carries this number, so there are no lay-up points at first and
  // the target has to come from the bag's reach.
  hole.number = 99;
  hole.par = 5;
  hole.tee = tee;
  hole.pin = {tee[0], tee[1] + 480.0, tee[2]};
  GameSetup setup;
  setup.players[0].bag = {{"DR", 230.0}, {"I7", 140.0}};
  auto round = new_round({hole}, setup);
  ASSERT_TRUE(round);
  const ClubTable clubs = testing::default_clubs();
  Aim aim;
  // Set beforehand to show that aiming for a new shot drops a club choice made for the previous
  // one.
  aim.manual_club = true;
  Oc oc;
  shot_target_distance(course, *round, clubs.rows, aim, oc);
  EXPECT_NEAR(aim.target[0], tee[0], 1e-9);
  // The pin is 480 m away and out of reach, so the target lies on the line to it at 1.08 times the
  // driver's 230 m, which is 248.4 m.
  EXPECT_NEAR(aim.target[1] - tee[1], 248.4, 1e-9);
  EXPECT_NEAR(aim.dir[1], 1.0, 1e-12);
  EXPECT_FALSE(aim.manual_club);
  EXPECT_EQ(aim.club, 0);  // the driver, from the tee

  // A lay-up point that qualifies wins, the one nearest the pin among them.
  vask::Hole rec;
  rec.number = 99;
  // From the tee the points are about 200, 240 and 300 m away. With a reach of 248.4 m the third
  // drops out, and of the other two the second is nearer the pin.
  rec.aim_points = {{tee[0] + 5.0, tee[1] + 200.0, 1.0}, {tee[0] - 5.0, tee[1] + 240.0, 2.0},
                    {tee[0], tee[1] + 300.0, 3.0}};  // the last one is out of reach
  course.package.holes.push_back(rec);
  shot_target_distance(course, *round, clubs.rows, aim, oc);
  // The recorded point is taken whole, its own height of 2.0 included, and not projected onto the
  // line to the pin.
  EXPECT_EQ(aim.target, (Point3{tee[0] - 5.0, tee[1] + 240.0, 2.0}));

  // Within reach + 15 m: the pin.
  BallState ball = ball_state(*round, current_ball(*round).ball);
  ball.pos = {tee[0], tee[1] + 220.0, tee[2]};
  ball.lie = ballflight::Lie::Fairway;
  shot_target_distance(course, *round, clubs.rows, aim, oc);
  EXPECT_EQ(aim.target, hole.pin);
  EXPECT_NE(aim.club, 0);  // no driver off the fairway
}

TEST(PlaySources, AimAtAChosenPoint) {
  RoundRes round = fixture_round();
  const ClubTable clubs = testing::default_clubs();
  Aim aim;
  Oc oc;
  const auto ball = current_ball(round).pos;
  // Half a metre is too short to give a dependable direction, and NaN gives none at all; both are
  // refused by the return value.
  EXPECT_FALSE(aim_and_club(round, clubs.rows, aim, oc, {ball[0] + 0.5, ball[1], 0.0}));
  EXPECT_FALSE(aim_and_club(round, clubs.rows, aim, oc, {std::nan(""), ball[1], 0.0}));
  ASSERT_TRUE(aim_and_club(round, clubs.rows, aim, oc, {ball[0] + 30.0, ball[1] + 40.0, 0.0}));
  // The offset (30, 40) has length 50, so the unit direction is (0.6, 0.8). Since the direction is
  // normalised, the distance affects the club alone.
  EXPECT_NEAR(aim.dir[0], 0.6, 1e-12);
  EXPECT_NEAR(aim.dir[1], 0.8, 1e-12);
  EXPECT_NE(aim.club, 0);  // a short club for 50 m
  // A club picked by hand survives aiming at a new point, although the distance grows from 50 to
  // 200 m. Only the aim for a new shot clears the choice.
  aim.manual_club = true;
  aim.club = 3;
  ASSERT_TRUE(aim_and_club(round, clubs.rows, aim, oc, {ball[0], ball[1] + 200.0, 0.0}));
  EXPECT_EQ(aim.club, 3);
}

TEST(PlaySources, PracticeRequestsApplyBetweenShotsOnTheRange) {
  RoundRes round = fixture_round();
  const ClubTable clubs = testing::default_clubs();
  Aim aim;
  Oc oc;
  ShotState state;
  const Point3 pin = round.holes[0].pin;
  // Asks for a new ball position, a pin one metre further on and club 22, all at once.
  PracticeControl control{std::array<double, 2>{pin[0], pin[1] - 100.0}, std::array<double, 2>{pin[0], pin[1] + 1.0}, 22};
  state.pause = 0.5f;
  apply_practice_requests(control, round, aim, oc, fixture(), state, clubs.rows, Mode{1});
  // A request is not lost while the pause runs; it stays in the control until a frame in which it
  // can be applied.
  EXPECT_TRUE(control.ball);  // waits for the pause
  state.pause = 0.0f;
  apply_practice_requests(control, round, aim, oc, fixture(), state, clubs.rows, Mode{0});
  EXPECT_TRUE(control.ball);  // range only
  apply_practice_requests(control, round, aim, oc, fixture(), state, clubs.rows, Mode{1});
  EXPECT_FALSE(control.ball);
  EXPECT_FALSE(control.pin);
  // Applied requests are cleared, with 255 meaning no club asked for. Left in place, they would be
  // applied again every frame and undo the player's own changes.
  EXPECT_EQ(control.club, 255);
  const auto ball = current_ball(round);
  EXPECT_EQ(ball.pos[1], pin[1] - 100.0);
  // Moving the ball on the range is not a shot, so no stroke is counted.
  EXPECT_EQ(ball.strokes, 0);
  EXPECT_EQ(round.holes[0].pin[1], pin[1] + 1.0);
  // The aim points at the pin in its new place, so the pin has to be moved before the aim is
  // computed.
  EXPECT_EQ(aim.target, round.holes[0].pin);
  // The requested club is kept, and the flag marks it as chosen by hand so that aiming does not
  // replace it.
  EXPECT_EQ(aim.club, 22);
  EXPECT_TRUE(aim.manual_club);
}

// A launch monitor on a blocking loopback socket.
struct LoopbackMonitor {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  explicit LoopbackMonitor(std::uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port and address go over the wire in network byte order, hence htons and htonl.
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  }
  ~LoopbackMonitor() { ::close(fd); }
  // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it SIGPIPE
  // would end the whole test program.
  void send(const std::string& text) { ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size())); }
  // Everything that arrives within `ms` milliseconds.
  std::string drain(int ms) {
    std::string out;
    pollfd p{fd, POLLIN, 0};
    // The wait starts anew after every chunk, so this returns after ms milliseconds of silence and
    // not after a fixed total time.
    while (::poll(&p, 1, ms) > 0) {
      char buf[4096];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      // A closed socket keeps polling as readable while recv returns 0, so without this break the
      // loop would never end.
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
};

std::size_t count_of(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  // Each search starts one character after the last match, so every occurrence is found, including
  // several messages read in one piece.
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

TEST(PlaySources, PollsAConnectedLaunchMonitor) {
  auto server = openconnect::Server::start("127.0.0.1:0");
  ASSERT_TRUE(server) << server.error();
  // Has to be read before the server is moved into the resource; the chosen port is not known in
  // advance.
  const std::uint16_t port = server->local_address().port;
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{});
  Oc oc;
  oc.server = std::move(*server);
  app.insert_resource(std::move(oc));
  app.insert_resource(ShotState{});
  app.insert_resource(Toasts{});
  app.insert_resource(fixture_round());  // a round is running
  app.add_systems(engine::Update, play::poll_launch_monitor);

  LoopbackMonitor lm(port);
  lm.send(R"({"DeviceID":"LM-1","Units":"Metric","ShotNumber":1,"ShotDataOptions":{"ContainsBallData":true},)"
          R"("BallData":{"Speed":50.0,"HLA":-1.5,"VLA":12,"TotalSpin":3000,"SpinAxis":2}})");
  // The message arrives over a real socket, so the frames are repeated until it shows up, for at
  // most about 3 s. The sleep gives the link time to work; without it the 300 frames could be over
  // before the data is there.
  for (int i = 0; i < 300 && !app.world().resource_mut<ShotState>().pending; ++i) {
    app.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto& pending = app.world().resource_mut<ShotState>().pending;
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->launch.ball_speed, 50.0);
  EXPECT_EQ(pending->launch.hla, -1.5);
  EXPECT_EQ(pending->lm->device, "LM-1");
  const auto& toasts = app.world().resource_mut<Toasts>().list;
  ASSERT_FALSE(toasts.empty());
  // rfind with position 0 only tests the beginning of the text. The client's port after the colon
  // differs from run to run.
  EXPECT_EQ(toasts.front().text.rfind("Launch monitor connecté (127.0.0.1:", 0), 0u);

  // The same player information twice reaches the monitor once.
  Oc& o = app.world().resource_mut<Oc>();
  // Reads away everything sent since the connection, so that the counts below start from nothing.
  lm.drain(100);
  // The first call differs from the unsent state and goes out; the second is identical and must
  // stay silent.
  lm_player_cache(o, 0, 0.0, false);
  lm_player_cache(o, 0, 0.0, false);
  EXPECT_EQ(count_of(lm.drain(300), "GSPro Player Information"), 1u);
  // A left-handed player next, same club and distance (both on the tee):
  // announced as such. Before, the monitor was still told "RH".
  lm_player_cache(o, 0, 0.0, true);
  // Which hand the player uses belongs to the compared values. Comparing club and distance alone
  // would swallow this change.
  const std::string left = lm.drain(300);
  EXPECT_EQ(count_of(left, "GSPro Player Information"), 1u);
  EXPECT_EQ(count_of(left, R"("Handed":"LH")"), 1u) << left;
  lm_player_cache(o, 0, 0.0, false);
  EXPECT_EQ(count_of(lm.drain(300), R"("Handed":"RH")"), 1u);
}

TEST(PlaySources, AShotFloodCostsAFewLogLines) {
  // Before, every shot not played wrote its line: 78 MB of log a minute
  // under a monitor that kept sending.
  auto server = openconnect::Server::start("127.0.0.1:0");
  ASSERT_TRUE(server) << server.error();
  const std::uint16_t port = server->local_address().port;
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{});
  // Shared with the sink by value: this local is destroyed before the app, and the log may still
  // call the sink while the app shuts down.
  auto lines = std::make_shared<std::vector<std::string>>();
  app.world().resource_mut<engine::Log>().set_sink([lines](const engine::LogRecord& r) { lines->push_back(r.message); });
  Oc oc;
  oc.server = std::move(*server);
  // Shortened so that the closing count appears within the test's waiting time.
  oc.refused_shot_lines.window = std::chrono::milliseconds(300);
  app.insert_resource(std::move(oc));
  app.insert_resource(ShotState{});
  app.insert_resource(Toasts{});  // no round: every shot is refused
  app.add_systems(engine::Update, play::poll_launch_monitor);

  LoopbackMonitor lm(port);
  constexpr int shots = 400;
  std::string flood;
  // The messages follow one another without any separator, so the link has to find the end of each
  // JSON object itself.
  for (int i = 1; i <= shots; ++i) {
    flood += R"({"DeviceID":"LM-1","Units":"Metric","ShotNumber":)" + std::to_string(i) +
             R"(,"ShotDataOptions":{"ContainsBallData":true},"BallData":{"Speed":50.0,"HLA":0,"VLA":12,"TotalSpin":3000,"SpinAxis":2}})";
  }
  lm.send(flood);
  // Every shot is refused, and the count of those not written comes once
  // their window is over, also when no shot follows.
  auto counted = [&] {
    std::uint64_t n = 0;
    for (const std::string& l : *lines) {
      if (l.find("non joué (") != std::string::npos) n += 1;
      // The wording keeps its 10 s even though the window is shorter here, so it can serve as a
      // fixed search text.
      if (auto at = l.find(" autres coups non joués en 10 s"); at != std::string::npos) {
        // Skips the prefix and reads the number up to the first non-digit: "capteur : 37 autres
        // coups" adds 37. Single lines add 1 each, so the sum is the number of shots accounted
        // for.
        n += std::stoull(l.substr(std::string_view("capteur : ").size()));
      }
    }
    return n;
  };
  // Frames go on after the last shot, because the final count is written only when its window has
  // run out. The loop ends as soon as all 400 are accounted for, or fails the checks below after
  // its 3000 rounds.
  for (int i = 0; i < 3000 && counted() < shots; ++i) {
    app.update();
    // Takes the server's answers off the socket so that they do not pile up unread during the
    // flood.
    lm.drain(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(app.world().resource_mut<Oc>().shots, static_cast<std::uint32_t>(shots));
  // Fewer lines must not mean lost information: written and summarised shots together give exactly
  // 400.
  EXPECT_EQ(counted(), static_cast<std::uint64_t>(shots));
  // A few lines per window, not one per shot.
  EXPECT_LE(lines->size(), 30u);
  ASSERT_FALSE(lines->empty());
  // The first refusal is written at once and in full, with its reason; only those that follow are
  // gathered into a count.
  EXPECT_EQ(lines->front(), "capteur : coup 1 non joué (Tir ignoré : aucune partie en cours)");
}

}  // namespace
}  // namespace quorvane
