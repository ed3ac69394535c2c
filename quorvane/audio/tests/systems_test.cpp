// The shot, footstep and cart sounds on a headless app with a silent output.
#include <gtest/gtest.h>

#include <cmath>

#include "quorvane/audio/systems.hpp"
#include "quorvane/audio/tests/sys_test_util.hpp"

namespace quorvane::audio {
namespace {

using namespace engine;

TEST(SoundRules, StrikeLandingAndStepNumbers) {
  struct StrikeCase {
    std::uint8_t club;
    bool putt;
    double speed;
    std::uint8_t cls;
    float strength;
  };
  // Club 9 with the putt flag lands in class 3 just like club 26, so the flag outranks the club.
  // Index 99 lies beyond the club list and falls into class 1.
  for (const auto& c : {StrikeCase{0, false, 70.0, 0, 1.0f}, StrikeCase{24, false, 10.0, 2, 0.25f},
                        StrikeCase{26, true, 2.5, 3, 0.5f}, StrikeCase{9, true, 2.5, 3, 0.5f},
                        StrikeCase{12, false, 1.0, 1, 0.05f}, StrikeCase{99, false, 52.0, 1, 1.0f}}) {
    const StrikeClass k = strike_class(c.club, c.putt);
    EXPECT_EQ(k.club_class, c.cls) << int(c.club);
    EXPECT_FLOAT_EQ(strike_strength(c.speed, k), c.strength) << int(c.club);
  }
  // The same 30 and 20 are the carry and descent that ShotSoundsTest::start puts into its flights,
  // which is why the drive test expects 0.16 too.
  EXPECT_NEAR(landing_strength(30.0, 20.0), 0.16f, 1e-6);
  EXPECT_FLOAT_EQ(landing_strength(200.0, 60.0), 1.0f);
  EXPECT_EQ(landing_surface(Lie::Fringe), SoundSurface::Green);
  EXPECT_EQ(landing_surface(Lie::Woods), SoundSurface::Tree);
  EXPECT_EQ(landing_surface(Lie::Tee), SoundSurface::Fairway);
  // The two lookups use different numberings: sand is 5 by code but 3 by surface, so a value from
  // one must not be passed to the other.
  EXPECT_EQ(foot_key_by_code(0), "foot/rough");
  EXPECT_EQ(foot_key_by_code(5), "foot/sand");
  EXPECT_EQ(foot_key_by_code(10), "foot/path");
  EXPECT_EQ(foot_key_by_code(11), "foot/grass");
  EXPECT_EQ(foot_key_by_surface(3), "foot/sand");
  EXPECT_EQ(foot_key_by_surface(200), "foot/grass");
  EXPECT_NEAR(step_interval(1.4f, 1.0f), 0.75f / 1.4f, 1e-6);
  // 0.75 / 5.0 would be 0.15 s, which is below the shortest interval allowed, so 0.22 comes back.
  EXPECT_FLOAT_EQ(step_interval(5.0f, 1.0f), 0.22f);
  EXPECT_FLOAT_EQ(motor_speed(-3.0f), 0.75f);  // reversing sounds like standing
  EXPECT_FLOAT_EQ(motor_speed(7.0f), 1.45f);
  EXPECT_FLOAT_EQ(motor_level(14.0f), 0.85f);
}

// One Footsteps and one CartEngine pass through all the cases in time order, so a value left over
// from an earlier phase would show up. The surface stays 4 after the walk ends, because only the
// active flag is switched off.
TEST(SoundRules, MovementTestScript) {
  Footsteps f;
  CartEngine cart;
  struct Case {
    double t;
    bool walking;
    std::uint8_t surface;
    bool running;
    float speed;
  };
  for (const auto& c : {Case{1, true, 0, false, 0}, Case{4, true, 1, false, 0}, Case{7, true, 3, false, 0},
                        Case{11, true, 4, false, 0}, Case{15, false, 4, true, 3}, Case{20, false, 4, true, 6},
                        Case{23, false, 4, true, 2}, Case{27, false, 4, false, 0}}) {
    movement_test_at(c.t, f, cart);
    EXPECT_EQ(f.active, c.walking) << c.t;
    EXPECT_EQ(f.surface, c.surface) << c.t;
    EXPECT_EQ(cart.running, c.running) << c.t;
    EXPECT_FLOAT_EQ(cart.speed, c.speed) << c.t;
  }
}

struct Heard {
  std::vector<PlaySfx> sfx;
};
// Runs after shot_sounds in the chain, so a message is collected in the frame that wrote it. The
// list keeps growing until a test clears it.
void hear(MessageReader<PlaySfx> in, ResMut<Heard> out) {
  for (const auto& s : in.read()) out->sfx.push_back(s);
}

// The tests compare the PlaySfx messages rather than played sounds, since nothing here turns those
// messages into sounds. The rolling loop is the exception: it is a real sound entity, looked up
// through the bank.
struct ShotSoundsTest : ::testing::Test {
  App app;
  void SetUp() override {
    testing::add_silent_audio(app);
    app.add_message<PlaySfx>();
    app.insert_resource(testing::sound_course());
    app.insert_resource(testing::sound_round());
    app.insert_resource(Settings{});
    app.insert_resource(AudioRng{12345});
    app.insert_resource(ShotState{});
    app.insert_resource(Heard{});
    app.insert_resource(testing::bank_of({"strike/driver", "land/fairway", "ball/roll", "ball/cup"}));
    app.add_systems(Update, chain(shot_sounds, hear));
  }
  ShotState& shots() { return app.world().resource_mut<ShotState>(); }
  std::vector<PlaySfx>& heard() { return app.world().resource_mut<Heard>().sfx; }

  // A shot along straight segments between the points (time, x, y, z).
  void start(std::vector<ballflight::TrajectoryPoint> pts, ShotEnd end, bool putt, std::uint8_t club, double speed,
             double flight_time) {
    Flight f;
    f.result.trajectory = pts;
    f.result.final_position = {pts.back().x, pts.back().y, pts.back().z};
    f.result.flight_time = flight_time;
    f.result.carry = 30.0;
    f.result.descent_deg = 20.0;
    // The second point serves as the first landing, so a shot that is not a putt needs at least
    // two points, with flight_time matching the time of the second. A putt has no landing at all.
    if (!putt) f.result.first_landing = ballflight::Vec3{pts[1].x, pts[1].y, pts[1].z};
    f.end = std::move(end);
    f.shot.putt = putt;
    f.shot.club = club;
    f.shot.launch.ball_speed = speed;
    f.from = {pts.front().x, pts.front().y, pts.front().z};
    shots().flight = std::move(f);
  }
  // Plays the shot back at 0.05 s per frame, then ends it.
  void play_out() {
    const double end = shots().flight->result.trajectory.back().time;
    // The clock stops short of the end time, so the final point itself is never shown to the
    // system.
    for (double c = 0.0; c < end; c += 0.05) {
      shots().flight->clock = c;
      app.update();
    }
    // Clearing the flight is what ends the shot: the update that follows finds it gone and writes
    // the closing sound, such as the cup or the splash.
    shots().flight.reset();
    app.update();
  }
};

bool is(const PlaySfx& s, SfxKind k) { return s.kind == k; }

TEST_F(ShotSoundsTest, DriveStrikesLandsAndEndsQuietly) {
  start({{0.0, 100, 20, 0}, {1.0, 100, 50, 0}, {2.0, 100, 60, 0}}, ballflight::RestEnd{{100, 60, 0}, Lie::Fairway},
        false, 0, 70.0, 1.0);
  play_out();
  ASSERT_EQ(heard().size(), 2u);
  EXPECT_TRUE(is(heard()[0], SfxKind::Strike));
  EXPECT_EQ(heard()[0].index, 0);
  EXPECT_FLOAT_EQ(heard()[0].strength, 1.0f);
  EXPECT_TRUE(is(heard()[1], SfxKind::Land));
  EXPECT_EQ(heard()[1].index, static_cast<std::uint8_t>(SoundSurface::Fairway));
  EXPECT_NEAR(heard()[1].strength, 0.16f, 1e-6);
}

TEST_F(ShotSoundsTest, HoledPuttRollsThenDropsIn) {
  start({{0.0, 100, 140, 0}, {5.0, 100, 150, 0}}, ballflight::HoledEnd{}, true, 26, 2.5, 0.0);
  const double end = 5.0;
  bool rolled = false;
  // Steps the frames itself instead of calling play_out, because the loop has to be looked for
  // while the ball is still rolling.
  for (double c = 0.0; c < end; c += 0.05) {
    shots().flight->clock = c;
    app.update();
    const auto roll = testing::sounds_of(app, "ball/roll");
    if (!roll.empty()) {
      rolled = true;
      EXPECT_EQ(roll[0].mode, PlaybackMode::Loop);
    }
  }
  EXPECT_TRUE(rolled);
  shots().flight.reset();
  app.update();
  app.update();
  EXPECT_TRUE(testing::sounds_of(app, "ball/roll").empty());  // the loop never outlives the shot
  ASSERT_EQ(heard().size(), 2u);
  EXPECT_EQ(heard()[0].index, 3);  // putt class
  EXPECT_FLOAT_EQ(heard()[0].strength, 0.5f);
  EXPECT_TRUE(is(heard()[1], SfxKind::Cup));  // no landing, no flagstick for a putt
}

TEST_F(ShotSoundsTest, WaterSplashOnlyOnce) {
  // Into the water at the first landing: the landing is the splash.
  start({{0.0, 100, 20, 0}, {1.0, 10, 50, 0}, {1.5, 10, 50, 0}}, ballflight::WaterEnd{{25, 50, 0}, Lie::Rough}, false,
        5, 60.0, 1.0);
  // Set after start, which leaves end_point alone. It lies 0.7 m from the landing at (10, 50), and
  // both are in the water, so the end adds no second splash.
  shots().flight->result.end_point = {10.5, 50.5, 0.0};
  play_out();
  ASSERT_EQ(heard().size(), 2u);
  EXPECT_EQ(heard()[1].index, static_cast<std::uint8_t>(SoundSurface::Water));

  // Rolling in later: a landing on the fairway, then the splash at the end.
  heard().clear();
  start({{0.0, 100, 21, 0}, {1.0, 40, 50, 0}, {3.0, 10, 50, 0}}, ballflight::WaterEnd{{25, 50, 0}, Lie::Rough}, false,
        5, 60.0, 1.0);
  // The ball lands at x = 40 on dry ground and ends 21 m away at x = 19, just inside the water, so
  // both sounds are due.
  shots().flight->result.end_point = {19.0, 50.0, 0.0};
  play_out();
  ASSERT_EQ(heard().size(), 3u);
  EXPECT_EQ(heard()[1].index, static_cast<std::uint8_t>(SoundSurface::Fairway));
  EXPECT_TRUE(is(heard()[2], SfxKind::Land));
  EXPECT_EQ(heard()[2].index, static_cast<std::uint8_t>(SoundSurface::Water));
  EXPECT_FLOAT_EQ(heard()[2].strength, 0.6f);
}

TEST_F(ShotSoundsTest, FlagstickBandAndTreeCooldown) {
  // Through the pin 1 m up: one flagstick sound; 2.3 m up: none.
  for (const double z : {1.0, 2.3}) {
    heard().clear();
    // The path runs along x = 100 from y = 140 to 160 and so crosses the pin at y = 150 halfway
    // through the first second, at the constant height z.
    start({{0.0, 100, 140, z}, {1.0, 100, 160, z}, {2.0, 100, 161, 0}}, ballflight::RestEnd{{100, 161, 0}, Lie::Green},
          false, 20, 30.0, 1.0 + z);  // different fingerprints
    play_out();
    const auto flags = std::count_if(heard().begin(), heard().end(), [](auto& s) { return is(s, SfxKind::Flag); });
    EXPECT_EQ(flags, z < 2.2 ? 1 : 0) << z;
  }
  // Through the trunk twice within 0.6 s: one tree sound; again after 1 s: a second.
  heard().clear();
  // The ball passes x = 50 at about 0.05 s, 0.15 s and 0.85 s. The second pass falls within the
  // cooldown of the first, the third comes 0.8 s after it and sounds again.
  start({{0.0, 45, 50, 1}, {0.1, 55, 50, 1}, {0.2, 45, 50.05, 1}, {1.5, 55, 50.05, 1}, {3.0, 55, 52, 0}},
        ballflight::RestEnd{{55, 52, 0}, Lie::Fairway}, false, 10, 40.0, 2.9);
  play_out();
  const auto trees = std::count_if(heard().begin(), heard().end(), [](auto& s) { return is(s, SfxKind::Tree); });
  EXPECT_EQ(trees, 2);
}

// The round and the flight vanish between the same two updates. A holed shot would normally close
// with the cup sound, but without a round the remembered shot is dropped.
TEST_F(ShotSoundsTest, NoRoundForgetsTheShot) {
  start({{0.0, 100, 20, 0}, {1.0, 100, 50, 0}}, ballflight::HoledEnd{}, false, 0, 70.0, 1.0);
  app.update();
  app.world().remove_resource<RoundRes>();
  shots().flight.reset();
  app.update();
  ASSERT_EQ(heard().size(), 1u);  // the strike; no cup for a forgotten shot
}

// No round or course is inserted, so these two systems must work from settings, random state, bank
// and movement state alone.
struct MovementTest : ::testing::Test {
  App app;
  void SetUp() override {
    testing::add_silent_audio(app);
    app.add_message<TravelSound>();
    app.insert_resource(Settings{});
    app.insert_resource(AudioRng{777});
    app.insert_resource(Footsteps{});
    app.insert_resource(CartEngine{});
    app.insert_resource(testing::bank_of({"foot/grass", "foot/sand", "cart/start", "cart/motor", "cart/brake"}));
    app.add_systems(Update, group(movement_sounds, travel_steps));
  }
  CartEngine& cart() { return app.world().resource_mut<CartEngine>(); }
};

TEST_F(MovementTest, CadenceStepsFollowTheWalkingSpeed) {
  app.world().resource_mut<Footsteps>().active = true;
  for (int i = 0; i < 60; ++i) app.update();  // 3 s at 1.4 m/s: a step every 0.536 s ± 6 %
  // Sounds never end on the silent output, so counting them counts the steps taken: 3 / 0.536 is
  // about 5.6, and the range leaves room for the random spread and the first step.
  const auto steps = testing::sounds_of(app, "foot/grass").size();
  EXPECT_GE(steps, 5u);
  EXPECT_LE(steps, 7u);
  const Settings s;
  for (const auto& p : testing::sounds_of(app, "foot/grass")) {
    EXPECT_EQ(p.mode, PlaybackMode::Once);
    // Only an upper bound is checked, as the volume varies from step to step.
    EXPECT_LE(p.volume, 0.88f * s.volume * s.sound.sfx * key_base_gain("foot/grass") + 1e-6f);
  }
}

TEST_F(MovementTest, EngineStartsFollowsSpeedBrakesOnceAndStops) {
  cart() = CartEngine{5.0f, true};
  app.update();
  EXPECT_EQ(testing::sounds_of(app, "cart/start").size(), 1u);
  // The start sound is checked after one frame, the motor loop only after this second one.
  app.update();
  auto motor = testing::sounds_of(app, "cart/motor");
  ASSERT_EQ(motor.size(), 1u);
  EXPECT_EQ(motor[0].mode, PlaybackMode::Loop);
  EXPECT_FLOAT_EQ(motor[0].speed, motor_speed(5.0f));
  const Settings s;
  // The volume is the level for this speed times a fixed 0.15 and the two settings volumes.
  EXPECT_FLOAT_EQ(motor[0].volume, motor_level(5.0f) * 0.15f * s.volume * s.sound.sfx);

  cart().speed = 0.0f;  // a hard stop within one frame
  app.update();
  EXPECT_EQ(testing::sounds_of(app, "cart/brake").size(), 1u);
  cart().speed = 5.0f;
  app.update();
  // The second hard stop comes 0.1 s after the first, well inside the 2 s during which a further
  // brake sound is held back.
  cart().speed = -3.0f;  // again within 2 s: silent; reversing sounds like standing
  app.update();
  app.update();
  EXPECT_EQ(testing::sounds_of(app, "cart/brake").size(), 1u);
  EXPECT_FLOAT_EQ(testing::sounds_of(app, "cart/motor")[0].speed, 0.75f);

  cart().running = false;
  app.update();
  app.update();
  EXPECT_TRUE(testing::sounds_of(app, "cart/motor").empty());
}

TEST_F(MovementTest, TravelFootstepsAndNoBank) {
  // Two messages in one frame each give their own step: code 5 is sand and code 11 is grass.
  app.world().resource_mut<Messages<TravelSound>>().write(TravelSound{1.4f, 5});
  app.world().resource_mut<Messages<TravelSound>>().write(TravelSound{1.4f, 11});
  app.update();
  EXPECT_EQ(testing::sounds_of(app, "foot/sand").size(), 1u);
  EXPECT_EQ(testing::sounds_of(app, "foot/grass").size(), 1u);

  const auto bank = app.world().resource<SoundBank>();
  app.world().remove_resource<SoundBank>();
  // A copy, not a reference: the state is compared after two frames without a bank, and a
  // reference would follow the changes and always match.
  const AudioRng before = app.world().resource<AudioRng>();
  app.world().resource_mut<Messages<TravelSound>>().write(TravelSound{1.4f, 5});
  cart() = CartEngine{5.0f, true};
  app.update();
  app.update();
  EXPECT_EQ(app.world().resource<AudioRng>().state, before.state);  // consumed, nothing drawn
  app.world().insert_resource(SoundBank(bank));
  app.update();
  EXPECT_EQ(testing::sounds_of(app, "foot/sand").size(), 1u);  // the old message stays consumed
}

}  // namespace
}  // namespace quorvane::audio
