// The scene's pure pieces: quality presets, the sun, tee colours, the flag
// cloth and cup meshes, and the frame statistics.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gfx/shadow_cascades.hpp"
#include "engine/headless.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "quorvane/scene/plugin.hpp"
#include "quorvane/scene/props.hpp"
#include "quorvane/scene/quality.hpp"
#include "quorvane/scene/sky.hpp"

namespace quorvane::scene {
namespace {

// Each row is a level read without debug words, so a changed preset shows up here as one differing
// field. Levels 2 and 3 differ in the table only by their shadow distance, 600 against 800.
TEST(SceneRenderPresets, LevelsGiveTheirColumn) {
  struct Row {
    std::uint8_t level;
    std::uint32_t map, count, msaa;
    float max, first;
    bool smaa, ssao, transmission, prepass;
  };
  // Values follow the member order of Row: level, map, count, msaa, max, first, then the four
  // flags. The table trades one kind of smoothing for another: rows with more than one MSAA sample
  // have SMAA off, and rows with SMAA on stay at one sample.
  const Row rows[] = {
      {0, 2048, 2, 2, 250, 30, false, false, false, false},
      {1, 2048, 3, 4, 400, 16, false, false, false, false},
      {2, 4096, 4, 1, 600, 16, true, true, true, true},
      {3, 4096, 4, 1, 800, 16, true, true, true, true},
  };
  for (const Row& r : rows) {
    // The cast makes a failure print the level as a number; a bare uint8_t would be streamed as a
    // character.
    SCOPED_TRACE(int(r.level));
    const gfx::QualityPreset p = gfx::quality_preset(r.level, std::nullopt);
    EXPECT_EQ(p.shadow_map_size, r.map);
    EXPECT_EQ(p.cascades.count, r.count);
    EXPECT_EQ(p.msaa, r.msaa);
    EXPECT_FLOAT_EQ(p.cascades.maximum_distance, r.max);
    EXPECT_FLOAT_EQ(p.cascades.first_far_bound, r.first);
    EXPECT_FLOAT_EQ(p.cascades.minimum_distance, 0.2f);
    EXPECT_FLOAT_EQ(p.cascades.overlap_proportion, 0.25f);
    EXPECT_EQ(p.smaa, r.smaa);
    EXPECT_EQ(p.ssao, r.ssao);
    EXPECT_EQ(p.transmission, r.transmission);
    EXPECT_EQ(p.depth_prepass, r.prepass);
    EXPECT_FALSE(p.taa);
    // The engine's own settings must repeat the preset's shadow map size, cascade count and sample
    // count, or the renderer and the sun's cascades would disagree.
    const engine::RenderQuality q = gfx::render_quality(p);
    EXPECT_EQ(q.shadow_map_size, r.map);
    EXPECT_EQ(q.shadow_cascades, r.count);
    EXPECT_EQ(q.msaa, r.msaa);
  }
  // High's bounds: 16, 53.55, 179.26, 600.
  const auto far = engine::cascade_far_bounds(gfx::quality_preset(2, std::nullopt).cascades, 4);
  ASSERT_EQ(far.size(), 4u);
  // The bounds grow by a constant ratio, the cube root of 600 / 16 = 37.5, about 3.347: 16 × 3.347
  // = 53.55, and once more gives 179.26.
  EXPECT_NEAR(far[1], 53.55f, 0.01f);
  EXPECT_NEAR(far[2], 179.26f, 0.01f);
  EXPECT_EQ(gfx::level_name(2), "Élevé");
}

// Debug words override single fields of a level's preset. "notaa" must not be read as "taa",
// although it contains those letters.
TEST(SceneRenderPresets, DebugWords) {
  const auto taa_low = gfx::quality_preset(0, "x taa");
  EXPECT_TRUE(taa_low.taa);
  // On level 0, "taa" drops MSAA from 2 samples to 1 and turns on the depth prepass, which that
  // level otherwise lacks.
  EXPECT_EQ(taa_low.msaa, 1u);
  EXPECT_TRUE(taa_low.depth_prepass);
  EXPECT_FALSE(taa_low.smaa);
  EXPECT_FALSE(taa_low.ssao);
  EXPECT_FALSE(taa_low.transmission);
  const auto ultra = gfx::quality_preset(3, "notaa,nossao");
  EXPECT_TRUE(ultra.smaa);
  EXPECT_FALSE(ultra.taa);
  EXPECT_FALSE(ultra.ssao);
  EXPECT_TRUE(ultra.transmission);
  EXPECT_TRUE(ultra.depth_prepass);
  const auto medium = gfx::quality_preset(1, "notaa");
  // "notaa" is more than the absence of "taa": it switches SMAA on at level 1, where the table has
  // it off, and leaves the 4 MSAA samples alone.
  EXPECT_TRUE(medium.smaa);
  EXPECT_EQ(medium.msaa, 4u);
}

// One Lighting is reused and only its hour changes, so the SunState has to be computed again after
// each change before the exposure is asked for.
TEST(SceneRenderPresets, SunAtTheDefaultsAndAtNight) {
  sky::Lighting l;
  sky::SunState s = sky::sun_state(l);
  EXPECT_NEAR(s.altitude * 180.0f / 3.14159265f, 43.5f, 0.1f);
  // The azimuth comes back in radians and negative here, about -136.9°; adding 360 gives the
  // compass bearing 223.1°, south-west.
  EXPECT_NEAR(s.azimuth * 180.0f / 3.14159265f + 360.0f, 223.1f, 0.1f);
  EXPECT_NEAR(s.to_sun.x, -0.496f, 0.002f);
  EXPECT_NEAR(s.to_sun.y, 0.689f, 0.002f);
  EXPECT_NEAR(s.to_sun.z, 0.529f, 0.002f);
  EXPECT_FLOAT_EQ(s.daylight, 1.0f);
  EXPECT_NEAR(sky::exposure_ev100(l, {}, s), 12.5f, 1e-4f);
  const engine::DistanceFog fog = sky::distance_fog(l, s, {});
  EXPECT_FLOAT_EQ(fog.end, 18300.0f);
  ASSERT_TRUE(fog.atmospheric.has_value());
  EXPECT_FLOAT_EQ(fog.atmospheric->visibility, 18300.0f);
  EXPECT_NEAR(fog.atmospheric->extinction.r, 0.55f, 1e-5f);  // full day, high sun: no warmth
  EXPECT_NEAR(fog.atmospheric->inscattering.b, 0.88f, 1e-5f);
  EXPECT_NEAR(fog.sun_glow.a, 0.1f, 1e-6f);
  EXPECT_FLOAT_EQ(fog.sun_glow_exponent, 24.0f);
  // Every look's tone mapping has its own curve.
  EXPECT_EQ(sky::tonemapping_of(sky::ToneMapping::TonyMcMapface), engine::Tonemapping::TonyMcMapface);
  EXPECT_EQ(sky::tonemapping_of(sky::ToneMapping::AgX), engine::Tonemapping::AgX);
  EXPECT_EQ(sky::tonemapping_of(sky::ToneMapping::BlenderFilmic), engine::Tonemapping::BlenderFilmic);

  // At noon the sun has no east-west part and a positive z, which is south in scene axes.
  l.hour = 12.0f;
  s = sky::sun_state(l);
  EXPECT_NEAR(s.to_sun.x, 0.0f, 1e-5f);
  EXPECT_GT(s.to_sun.z, 0.0f);

  l.hour = 6.0f;
  s = sky::sun_state(l);
  EXPECT_NEAR(s.daylight, 0.946f, 0.002f);
  // A straight blend of the night value 8.9 and the day value 12.5 by daylight 0.946 would give
  // 12.31, so 11.85 shows that exposure does not follow daylight alone.
  EXPECT_NEAR(sky::exposure_ev100(l, {}, s), 11.85f, 0.01f);

  l.hour = 0.0f;
  s = sky::sun_state(l);
  EXPECT_FLOAT_EQ(s.daylight, 0.0f);
  EXPECT_NEAR(s.to_sun.y, 0.02f, 1e-4f);  // lifted to just above the horizon
  EXPECT_NEAR(sky::exposure_ev100(l, {}, s), 8.9f, 0.01f);
}

// A colour word in the name wins over the tee's position, and it must match as a whole word:
// "Blues" and "Rouges" fall through to the position's colour.
TEST(SceneRenderPresets, TeeColours) {
  using props::tee_colour;
  const std::array<float, 3> blue{0.1f, 0.25f, 0.85f}, red{0.85f, 0.08f, 0.08f}, black{0.03f, 0.03f, 0.03f},
      gold{0.85f, 0.65f, 0.15f}, green{0.1f, 0.6f, 0.2f}, white{0.95f, 0.95f, 0.95f};
  EXPECT_EQ(tee_colour("Blue", 3), blue);
  EXPECT_EQ(tee_colour("Blue tees", 3), blue);
  EXPECT_EQ(tee_colour("Départ rouge", 0), red);
  EXPECT_EQ(tee_colour("Blues", 2), white);  // no row: by position
  EXPECT_EQ(tee_colour("Or", 0), gold);
  EXPECT_EQ(tee_colour("black white", 4), black);
  EXPECT_EQ(tee_colour("Rouges", 1), blue);
  EXPECT_EQ(tee_colour("7", 6), green);
}

// The cloth is 15 × 7 vertices, hence 14 × 6 quads of six indices. The cup is 7 rings of 40
// vertices.
TEST(SceneRenderPresets, ClothAndCupMeshes) {
  const engine::Mesh cloth = props::flag_cloth_mesh();
  EXPECT_EQ(cloth.positions.size(), 105u);
  EXPECT_EQ(cloth.indices.size(), 6u * 14u * 6u);
  EXPECT_TRUE(cloth.keep_cpu_copy);
  const engine::Mesh cup = props::cup_mesh();
  EXPECT_EQ(cup.positions.size(), 280u);
  EXPECT_EQ(cup.indices.size(), 6u * 40u * 6u);
  // The last vertex stands at step 39 of 40, so no ring repeats its first vertex and the closing
  // quads must wrap back to it.
  EXPECT_NEAR(cup.positions[279].x, 0.0565f * std::cos(2.0f * 3.14159265f * 39 / 40), 1e-6f);

  // Calm air: the tip hangs 0.175 m and is 15 % shorter; strong wind: none.
  const auto calm = props::cloth_pose(0.0f, 270.0f, 0.0f);
  // Index 14 ends the first row of 15. The cloth is 0.5 long, so the calm tip is at 0.425, and its
  // height is -0.175 - 0.175 = -0.35.
  EXPECT_NEAR(calm.positions[14].x, 0.5f * 0.85f, 1e-5f);
  EXPECT_NEAR(calm.positions[14].y - (-0.175f), -0.175f, 1e-5f);
  const auto windy = props::cloth_pose(10.0f, 0.0f, 0.0f);
  EXPECT_NEAR(windy.positions[14].x, 0.5f, 1e-5f);
  EXPECT_NEAR(windy.positions[14].y, -0.175f, 1e-5f);
}

TEST(SceneRenderPresets, FrameStatsReportAfterFiveSeconds) {
  FrameStats s;
  EXPECT_FALSE(frame_stats_step(s, 2.0f));
  // A NaN frame time must leave the sums alone. Added in, it would make the total NaN, which never
  // compares as past five seconds, and the 3.5 below would bring no report.
  EXPECT_FALSE(frame_stats_step(s, std::nanf("")));
  auto line = frame_stats_step(s, 3.5f);
  ASSERT_TRUE(line);
  EXPECT_EQ(s.frames, 0u);
  FrameStats one;
  line = frame_stats_step(one, 6.0f);
  ASSERT_TRUE(line);
  // One frame of 6 s is both mean and worst; its rate of 0.17 per second prints as 0.
  EXPECT_EQ(*line, "rendu : 6000.00 ms/image en moyenne (0 i/s), pire 6000.0 ms");
}


// The report times frames as they really lasted, even where the game's
// clock was held to a quarter of a second.
TEST(SceneRenderPresets, FrameStatsReadTheRealFrameTime) {
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{});
  app.world().insert_resource(engine::TimeUpdate::manual());
  std::vector<std::string> lines;
  app.world().resource_mut<engine::Log>().set_sink([&](const engine::LogRecord& r) { lines.push_back(r.message); });
  app.add_systems(engine::Update, frame_stats);
  for (int i = 0; i < 11 && lines.empty(); ++i) {
    // The first value is the held game time, the second the real time. Eleven real steps make 5.28
    // s, just past the limit, while eleven game steps make only 2.75 s, so a report based on the
    // game clock would never come. The clock is advanced before the update because frame_stats
    // reads it there.
    app.world().resource_mut<engine::Time>().advance(0.25, 0.48);
    app.update();
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "rendu : 480.00 ms/image en moyenne (2 i/s), pire 480.0 ms");
}

}  // namespace
}  // namespace quorvane::scene
