// The ambience: layer targets, measures, the hole-change dip, the voice duck
// and the placed one-shots, on a headless app with a silent output.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gfx/camera.hpp"
#include "quorvane/audio/ambience.hpp"
#include "quorvane/audio/tests/sys_test_util.hpp"

namespace quorvane::audio {
namespace {

using namespace engine;

// Every input not set here keeps its AmbInputs default, so a test that needs wind, trees, water, a
// latitude or the practice flag sets it afterwards.
AmbInputs round_at(float hour, double temp) {
  AmbInputs in;
  in.hour = hour;
  in.temperature_c = temp;
  in.in_round = true;
  in.has_course = true;
  return in;
}

TEST(Ambience, LayerTargets) {
  AmbInputs night = round_at(22.0f, 15.0);
  EXPECT_FLOAT_EQ(layer_target(AmbKind::Wind, night), 0.06f);
  EXPECT_FLOAT_EQ(layer_target(AmbKind::Crickets, night), 0.4f);
  EXPECT_NEAR(layer_target(AmbKind::Birds, night), 0.085f, 1e-6);  // 0.1 x 0.85 at clock 0
  EXPECT_FLOAT_EQ(layer_target(AmbKind::Leaves, night), 0.0f);
  EXPECT_FLOAT_EQ(layer_target(AmbKind::Cicadas, night), 0.0f);
  AmbInputs evening = round_at(20.0f, 15.0);
  // By day the factor is 0.5 instead of the night's 0.1, giving 0.5 x 0.85 = 0.425. At 20 h the
  // birds still follow the day value while the crickets are already at 0.4, so the two overlap in
  // the evening.
  EXPECT_NEAR(layer_target(AmbKind::Birds, evening), 0.425f, 1e-6);
  EXPECT_FLOAT_EQ(layer_target(AmbKind::Crickets, evening), 0.4f);
  EXPECT_TRUE(amb_daytime(21.5f));
  EXPECT_FALSE(amb_daytime(21.6f));

  AmbInputs windy = round_at(12.0f, 20.0);
  windy.w = 1.0f;
  windy.trees = 0.7f;
  EXPECT_FLOAT_EQ(layer_target(AmbKind::Wind, windy), 0.86f);
  EXPECT_FLOAT_EQ(layer_target(AmbKind::Leaves, windy), 0.7f);
  // Full wind halves the birds, from 0.425 in calm air to 0.2125.
  EXPECT_NEAR(layer_target(AmbKind::Birds, windy), 0.5f * 0.5f * 0.85f, 1e-6);
  windy.water = 0.5f;
  EXPECT_FLOAT_EQ(layer_target(AmbKind::Water, windy), 0.325f);

  struct Cicada {
    double lat, temp;
    float hour, expect;
  };
  // The warmth needed depends on the latitude: 24 degrees is too little at the equator, yet 20 is
  // enough at 43.5, where hour 19 silences the layer again. At latitude 50 even 25 degrees gives
  // nothing.
  for (const auto& c : {Cicada{0.0, 30.0, 12.0f, 0.45f}, Cicada{0.0, 24.0, 12.0f, 0.0f},
                        Cicada{43.5, 20.0, 12.0f, 0.45f}, Cicada{43.5, 20.0, 19.0f, 0.0f},
                        Cicada{50.0, 25.0, 12.0f, 0.0f}}) {
    AmbInputs in = round_at(c.hour, c.temp);
    in.latitude = c.lat;
    EXPECT_FLOAT_EQ(layer_target(AmbKind::Cicadas, in), c.expect) << c.lat << " " << c.temp;
  }
  AmbInputs range = round_at(12.0f, 20.0);
  range.practice = true;
  EXPECT_FLOAT_EQ(layer_target(AmbKind::Range, range), 0.5f);
  // Outside a round even the 0.06 that calm air gives the wind is gone, and the practice flag does
  // not bring it back.
  range.in_round = false;
  EXPECT_FLOAT_EQ(layer_target(AmbKind::Wind, range), 0.0f);

  // The dip reaches its low of 0.15 at 1 and is over at 3. At 2 it is halfway back up: 0.15 + 0.85
  // / 2 = 0.575.
  EXPECT_FLOAT_EQ(fade_factor(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(fade_factor(1.0f), 0.15f);
  EXPECT_FLOAT_EQ(fade_factor(2.0f), 0.575f);
  EXPECT_FLOAT_EQ(fade_factor(3.0f), 1.0f);
}

TEST(Ambience, TreesAndWaterNearTheListener) {
  const Course c = testing::sound_course();  // water west of x = 20, a tree at (50, 50)
  EXPECT_FLOAT_EQ(measure_water(c, 45.0, 100.0), 0.5f);  // nearest water sample 30 m west
  EXPECT_FLOAT_EQ(measure_water(c, 150.0, 100.0), 0.0f);
  EXPECT_FLOAT_EQ(measure_water(c, 10.0, 100.0), 1.0f);
  // From (60, 60) the only tree is about 14 m away and counts for 0.1; from (100, 100) it is about
  // 71 m away and adds nothing.
  EXPECT_FLOAT_EQ(measure_trees(c, 60.0, 60.0), 0.1f);
  EXPECT_FLOAT_EQ(measure_trees(c, 100.0, 100.0), 0.0f);
  EXPECT_FLOAT_EQ(spatial_attenuation({0, 0, 0}, {3, 4, 0}, 1.0f), 0.2f);
  // The gain is one over distance times scale, capped at 1: above, 1 / (5 x 1) = 0.2, while here 1
  // / (3 x 0.1) = 3.3 becomes 1.
  EXPECT_FLOAT_EQ(spatial_attenuation({0, 0, 0}, {3, 0, 0}, 0.1f), 1.0f);
}

// A round at 22 h in which each update advances the clock by 0.05 s. The chain runs
// ensure_listener ahead of ambience, and the fixed AudioRng seed makes the random draws repeat
// from run to run.
struct AmbienceApp : ::testing::Test {
  App app;
  void SetUp() override {
    testing::add_silent_audio(app);
    Settings s;
    s.hour = 22.0f;
    s.temperature_c = 15.0;
    app.insert_resource(s);
    app.insert_resource(AudioRng{4242});
    app.insert_resource(VoiceActive{});
    app.insert_resource(testing::bank_of({"amb/wind", "amb/crickets", "amb/bird"}));
    app.insert_resource(testing::sound_course());
    app.insert_resource(testing::sound_round());
    app.insert_resource(Origin{});
    app.insert_resource(Wind{});
    app.add_systems(Startup, spawn_ambience);
    app.add_systems(Update, chain(ensure_listener, ambience));
    // A camera at course (150, 100), 1.7 m up: scene (x, y up, z = -north).
    GlobalTransform at;
    at.matrix[3] = glm::vec4(150.0f, 1.7f, -100.0f, 1.0f);
    app.world().spawn(Camera3d{}, Transform::from_xyz(150.0f, 1.7f, -100.0f), at);
  }
  // Layer kind -> (level, sink volume).
  std::pair<float, float> layer(AmbKind kind) {
    for (auto [l, p] : app.world().query<const AmbLayer, const PlaybackSettings>()) {
      if (l.kind == kind) return {l.level, p.volume};
    }
    // Levels and volumes are not negative, so -1 marks a missing layer and fails the comparisons
    // instead of passing for a silent one.
    return {-1.0f, -1.0f};
  }
};

TEST_F(AmbienceApp, LayersFollowTargetsDipOnNewHoleAndDuckUnderTheVoice) {
  app.update();
  EXPECT_EQ(app.world().query<const AmbLayer>().count(), 2u);  // only kinds with a loop file
  for (int i = 0; i < 200; ++i) app.update();  // 10 s
  const Settings s = app.world().resource<Settings>();
  const float master = s.volume * s.sound.ambience;
  auto [wind, wind_vol] = layer(AmbKind::Wind);
  auto [crickets, crickets_vol] = layer(AmbKind::Crickets);
  EXPECT_NEAR(wind, 0.06f * (1.0f - std::exp(-0.8f * 10.05f)), 2e-3f);
  EXPECT_NEAR(crickets, 0.4f * (1.0f - std::exp(-0.8f * 10.05f)), 5e-3f);
  EXPECT_NEAR(wind_vol, wind * master, 1e-4f);  // fade 1, duck settled at 1

  app.world().resource_mut<RoundRes>().hole = 1;  // a new hole: dip to 15 % after one second
  for (int i = 0; i < 20; ++i) app.update();
  std::tie(crickets, crickets_vol) = layer(AmbKind::Crickets);
  // Dividing the sink volume by level and master leaves fade times duck. The duck is still 1 here,
  // so the quotient is the fade alone.
  EXPECT_NEAR(crickets_vol / (crickets * master), 0.15f, 0.05f);
  // 45 frames are 2.25 s, a little more than the 2 s the fade needs to climb back from its low.
  for (int i = 0; i < 45; ++i) app.update();
  std::tie(crickets, crickets_vol) = layer(AmbKind::Crickets);
  EXPECT_NEAR(crickets_vol / (crickets * master), 1.0f, 1e-3f);

  app.world().resource_mut<VoiceActive>().active = true;
  for (int i = 0; i < 40; ++i) app.update();
  std::tie(crickets, crickets_vol) = layer(AmbKind::Crickets);
  EXPECT_NEAR(crickets_vol / (crickets * master), 0.45f, 0.01f);

  // Leaving the round: the targets fall to 0 and the levels decay.
  app.world().remove_resource<RoundRes>();
  // Five seconds pass. Decaying at the 0.8 per second seen in the rise, 0.4 would shrink to about
  // 0.007, so the bound of 0.1 is a loose one.
  for (int i = 0; i < 100; ++i) app.update();
  EXPECT_LT(layer(AmbKind::Crickets).first, 0.1f);
}

TEST_F(AmbienceApp, BirdsByDayPlacedAroundTheListener) {
  app.world().resource_mut<Settings>().hour = 12.0f;
  app.update();
  app.update();
  const auto birds = testing::sounds_of(app, "amb/bird");
  ASSERT_EQ(birds.size(), 1u);  // the first bird comes at once
  for (auto [emitter, tr, p] : app.world().query<const SpatialEmitter, const Transform, const PlaybackSettings>()) {
    const glm::vec3 d = tr.translation - glm::vec3(150.0f, 1.7f, -100.0f);
    const float plan = std::hypot(d.x, d.z);
    EXPECT_GE(plan, 12.0f - 1e-3f);
    EXPECT_LT(plan, 45.0f);
    EXPECT_GE(d.y, 3.0f);
    EXPECT_LT(d.y, 10.0f);
    // With a scale of 1 / plan the gain depends only on how much the height adds to the distance.
    // A bird 20 m away and 5 m up is 20.6 m off, so its gain is 20 / 20.6 = 0.97: the position
    // gives direction, hardly any loss.
    EXPECT_NEAR(emitter.scale, 1.0f / plan, 1e-3f);
    EXPECT_EQ(p.mode, PlaybackMode::Once);
  }

  // Ambience volume 0: no one-shots (the levels still move).
  app.world().resource_mut<Settings>().sound.ambience = 0.0f;
  // The silent output never ends the first bird, so a count that is still 1 after these 20 s means
  // that no other was spawned.
  for (int i = 0; i < 400; ++i) app.update();
  EXPECT_EQ(testing::sounds_of(app, "amb/bird").size(), 1u);
  EXPECT_GT(layer(AmbKind::Wind).first, 0.0f);
  EXPECT_FLOAT_EQ(layer(AmbKind::Wind).second, 0.0f);
}

}  // namespace
}  // namespace quorvane::audio
