/*
 * Pins the numbers behind the impact particles: the random stream, how many are spawned, how they
 * start, the shapes they are drawn with, and how they move and die. Spawn recipes share a
 * SpawnCtx, which carries the random state, the quality, the remaining budget and the output list,
 * so a recipe takes its counts from the budget and appends what it makes in order. Stepping needs
 * no context: it takes one particle with its transform, the clamped frame time and an optional
 * camera position, and returns false when the particle's life is over.
 */
#include "quorvane/impacts/particles.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane::impacts {
namespace {

SpawnCtx ctx_with(float q, std::uint64_t budget = 1500) {
  SpawnCtx ctx;
  ctx.q = q;
  ctx.budget = budget;
  return ctx;
}

std::size_t count_kind(const SpawnCtx& ctx, ParticleKind kind) {
  std::size_t n = 0;
  for (const auto& p : ctx.out) n += p.kind == kind ? 1 : 0;
  return n;
}

void expect_vec(glm::vec3 a, glm::vec3 b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(ImpactsRandom, MmixDrawsFromTheTopBits) {
  std::uint64_t s = 0;
  const float u = next_unit(s);
  EXPECT_EQ(s, 1442695040888963407ULL);
  // Just the top 24 bits are used: they fit a float exactly, so dividing by 2^24 cannot round up
  // to 1.0.
  EXPECT_FLOAT_EQ(u, static_cast<float>(1442695040888963407ULL >> 40) / 16777216.0f);
  for (int i = 0; i < 1000; ++i) {
    const float v = next_unit(s);
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
  }
}

TEST(ImpactsRandom, CountsRoundHalfAwayAndRespectTheBudget) {
  // The budget of 10 runs through these calls: 3 are taken first, the next two take none, and a
  // wish for 100 gets the 7 left.
  SpawnCtx ctx = ctx_with(1.0f, 10);
  EXPECT_EQ(take_count(ctx, 2.5f), 3u);
  EXPECT_EQ(take_count(ctx, -4.0f), 0u);
  EXPECT_EQ(take_count(ctx, 0.49f), 0u);
  EXPECT_EQ(take_count(ctx, 100.0f), 7u);
  EXPECT_EQ(ctx.budget, 0u);
}

TEST(ImpactsWaterSplash, CountsFollowTheQuality) {
  struct Case {
    float q;
    std::size_t drops;
    std::size_t rings;
    std::uint64_t used;
  };
  // Droplets are 90 times the quality: 36, 90, 135. The rings drop out at 0.4, and at 1.5 three
  // further particles of neither kind make up the rest of the 141.
  for (const Case& c : {Case{0.4f, 36, 0, 36}, Case{1.0f, 90, 3, 93}, Case{1.5f, 135, 3, 141}}) {
    SpawnCtx ctx = ctx_with(c.q);
    spawn_water_splash(ctx, {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(count_kind(ctx, ParticleKind::Droplet), c.drops) << c.q;
    EXPECT_EQ(count_kind(ctx, ParticleKind::Ring), c.rings) << c.q;
    EXPECT_EQ(1500 - ctx.budget, c.used) << c.q;
  }
}

TEST(ImpactsWaterSplash, RingsStopWhenTheBudgetRunsOut) {
  // The 90 droplets are taken first, leaving a budget of 1 that pays for a single ring.
  SpawnCtx ctx = ctx_with(1.0f, 91);
  spawn_water_splash(ctx, {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(count_kind(ctx, ParticleKind::Droplet), 90u);
  ASSERT_EQ(count_kind(ctx, ParticleKind::Ring), 1u);
  const ParticleSpawn& ring = ctx.out.back();
  EXPECT_FLOAT_EQ(ring.particle.size, 0.15f);
  EXPECT_FLOAT_EQ(ring.particle.lifetime, 2.2f);
  EXPECT_NEAR(ring.transform.translation.y, 0.01f, 1e-6f);
  EXPECT_EQ(ring.material, Slot::Foam);
}

TEST(ImpactsRecipes, ZeroDirectionThrowsAlongSceneSouth) {
  SpawnCtx ctx = ctx_with(1.0f);
  spawn_turf_spray(ctx, {10.0, 20.0, 5.0}, {0.0, 0.0}, 1.0f);
  ASSERT_EQ(count_kind(ctx, ParticleKind::Puff), 2u);
  const ParticleSpawn& puff = ctx.out.back();
  // The puff's horizontal speed of 0.4 points to +z, which is south; dividing a zero direction by
  // its length would give NaN instead.
  expect_vec(puff.particle.velocity, {0.0f, 0.3f, 0.4f});
  expect_vec(puff.transform.translation, {10.0f, 5.02f, -20.0f});
  EXPECT_EQ(puff.material, Slot::TurfDust);
  EXPECT_EQ(count_kind(ctx, ParticleKind::Blade), 14u);
}

TEST(ImpactsRecipes, CountsAndDustMaterials) {
  SpawnCtx ctx = ctx_with(1.0f);
  ctx.origin = {10.0, 20.0, 5.0};
  spawn_sand_splash(ctx, {10.0, 20.0, 5.0}, {1.0, 0.0}, 1.0f, true);
  EXPECT_EQ(count_kind(ctx, ParticleKind::Grain), 140u);
  EXPECT_EQ(count_kind(ctx, ParticleKind::Puff), 6u);
  for (const auto& p : ctx.out) {
    if (p.kind != ParticleKind::Puff) continue;
    EXPECT_EQ(p.material, Slot::SandDust);
    EXPECT_GT(p.particle.size, 0.0f);  // the absolute size
  }
  for (const auto& p : ctx.out) {
    if (p.kind != ParticleKind::Grain) continue;
    EXPECT_GE(p.particle.velocity.x, 1.0f);  // leaving: forward speed 1..5 east
    EXPECT_GE(p.particle.velocity.y, 1.5f);
  }

  SpawnCtx divot = ctx_with(0.7f);
  spawn_divot_spray(divot, {0.0, 0.0, 0.0}, {0.0, 1.0}, true);
  EXPECT_EQ(count_kind(divot, ParticleKind::Clod), 10u);   // round(9.8)
  EXPECT_EQ(count_kind(divot, ParticleKind::Blade), 35u);  // round(35)
  EXPECT_EQ(count_kind(divot, ParticleKind::Puff), 2u);    // round(2.1)
  // Thrown from 0.15 m ahead of the strike: north is scene −z.
  EXPECT_NEAR(divot.out.back().transform.translation.z, -0.15f, 1e-6f);
}

TEST(ImpactsRecipes, SpawnImpactAlwaysDrawsSix) {
  SpawnCtx a = ctx_with(1.0f);
  SpawnCtx b = ctx_with(1.0f);
  spawn_impact(a, ParticleKind::Puff, {}, {}, 0.1f, 1.0f, 0.0f, 0.0f);
  spawn_impact(b, ParticleKind::Clod, {}, {}, 0.1f, 1.0f, 0.0f, 0.0f);
  // A puff has no spin yet consumes the same draws as a clod, so the kind chosen does not shift
  // the random stream for what follows.
  EXPECT_EQ(a.rng, b.rng);
  EXPECT_EQ(a.out[0].particle.spin, glm::vec3(0.0f));
  EXPECT_EQ(a.out[0].transform.rotation, glm::quat(1, 0, 0, 0));
  EXPECT_NE(b.out[0].particle.spin, glm::vec3(0.0f));
  expect_vec(b.out[0].transform.scale, {0.1f, 0.06f, 0.08f});
}

TEST(ImpactsAlign, LookToRotation) {
  const glm::quat q = align_to_normal({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  expect_vec(q * glm::vec3(0, 0, -1), {1, 0, 0});
  expect_vec(q * glm::vec3(0, 1, 0), {0, 1, 0});
  // Direction along up: the orthonormal fallback still gives a rotation.
  const glm::quat p = align_to_normal({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  expect_vec(p * glm::vec3(0, 0, -1), {0, 1, 0});
  EXPECT_NEAR(glm::length(p), 1.0f, 1e-5f);
  // Zero direction: −z.
  const glm::quat z = align_to_normal({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  expect_vec(z * glm::vec3(0, 0, -1), {0, 0, -1});
}

TEST(ImpactsMeshes, DiscAndRing) {
  const MeshData disc = make_impact_shape_mesh();
  // Four loops of 20 vertices, joined by three bands of 20 quads with two triangles each. The
  // outer loop starts at 60 with radius 1, and its vertex 79 is fully transparent, so the edge
  // fades out.
  EXPECT_EQ(disc.positions.size(), 80u);
  EXPECT_EQ(disc.indices.size(), 3u * 2u * 20u * 3u);
  EXPECT_FLOAT_EQ(disc.colors[0].a, 1.0f);
  EXPECT_FLOAT_EQ(disc.colors[0].r, 0.65f);
  EXPECT_FLOAT_EQ(disc.colors[79].a, 0.0f);
  EXPECT_FLOAT_EQ(disc.colors[79].r, 1.0f);
  expect_vec(disc.positions[60], {1.0f, 0.0f, 0.0f});
  EXPECT_EQ((std::vector<std::uint32_t>(disc.indices.begin(), disc.indices.begin() + 6)),
            (std::vector<std::uint32_t>{0, 1, 20, 1, 21, 20}));
  const MeshData ring = make_ring_mesh();
  EXPECT_EQ(ring.positions.size(), 120u);
  EXPECT_EQ(ring.indices.size(), 2u * 2u * 40u * 3u);
  EXPECT_FLOAT_EQ(ring.colors[40].a, 1.0f);
  const MeshData puff = make_puff_mesh();
  expect_vec(puff.normals[0], {0.0f, 0.0f, 1.0f});
  EXPECT_EQ(make_icosahedron().positions.size(), 12u);
  EXPECT_EQ(make_icosahedron().indices.size(), 60u);
  EXPECT_FALSE(material_spec(Slot::MarkDisc));
  EXPECT_TRUE(material_spec(Slot::Water)->blended());
  EXPECT_FALSE(material_spec(Slot::Sand)->blended());
}

TEST(ImpactsUpdate, ShortLivedParticleGoesWithoutMoving) {
  Particle p{{1.0f, 1.0f, 1.0f}, {}, 0.0f, 0.01f, 0.0f, 9.81f, 0.1f, false, false};
  engine::Transform tr;
  // The frame time is capped at 0.05 s, which already exceeds the 0.01 s lifetime; expiry is
  // decided before any movement, hence the zero translation.
  EXPECT_FALSE(step_particle(p, tr, particle_dt(0.5f), std::nullopt));
  EXPECT_EQ(tr.translation, glm::vec3(0.0f));
  EXPECT_FLOAT_EQ(particle_dt(0.5f), 0.05f);
}

TEST(ImpactsUpdate, MotionDragAndGravity) {
  // In order: velocity, spin, age, lifetime, drag, gravity, size and two flags.
  Particle p{{2.0f, 0.0f, 0.0f}, {}, 0.0f, 10.0f, 1.0f, 10.0f, 0.1f, false, false};
  engine::Transform tr;
  ASSERT_TRUE(step_particle(p, tr, 0.05f, std::nullopt));
  // Drag acts first, then gravity, then the move with the new velocity: 10 x 0.05 gives -0.5 m/s,
  // undamped, and -0.5 x 0.05 gives -0.025 m.
  const float vx = 2.0f * std::exp(-0.05f);
  EXPECT_NEAR(p.velocity.x, vx, 1e-6f);
  EXPECT_NEAR(p.velocity.y, -0.5f, 1e-6f);
  expect_vec(tr.translation, {vx * 0.05f, -0.025f, 0.0f});
}

TEST(ImpactsUpdate, ClodJumpsAtThreeQuartersThenShrinks) {
  const float s = 0.02f;
  Particle p{{}, {}, 0.0f, 1.0f, 0.0f, 0.0f, s, false, false};
  engine::Transform tr;
  tr.scale = {s, 0.6f * s, 0.8f * s};
  p.age = 0.70f;
  step_particle(p, tr, 0.04f, std::nullopt);  // t = 0.74: unchanged
  expect_vec(tr.scale, {s, 0.6f * s, 0.8f * s}, 1e-7f);
  step_particle(p, tr, 0.02f, std::nullopt);  // t = 0.76
  // Past 0.75 the scale is rebuilt as size x 4 x (1 - t) x 1.7 along the unit vector of (1, 0.6,
  // 0.8), whose length before normalising is sqrt(2). At 0.76 that gives 1.632 / 1.414 = 1.154
  // times the size, a jump up before it shrinks.
  const float k = s * 4.0f * 0.24f * 1.7f;
  EXPECT_NEAR(tr.scale.x, k / std::sqrt(2.0f), 1e-6f);
  EXPECT_NEAR(tr.scale.x / s, 1.7f * 0.96f / std::sqrt(2.0f), 1e-4f);
}

TEST(ImpactsUpdate, PuffGrowsAndFacesTheCamera) {
  Particle p{{}, {}, 0.0f, 1.0f, 0.0f, 0.0f, 0.1f, true, true};
  engine::Transform tr;
  tr.translation = {0.0f, 0.0f, -10.0f};
  step_particle(p, tr, 0.05f, std::nullopt);
  EXPECT_EQ(tr.rotation, glm::quat(1, 0, 0, 0));  // no camera: birth orientation
  EXPECT_NEAR(tr.scale.x, (1.0f + 3.0f * 0.05f) * 0.1f, 1e-6f);
  step_particle(p, tr, 0.05f, glm::vec3(0.0f));
  // The disc's face (+z) turns toward the camera.
  expect_vec(tr.rotation * glm::vec3(0, 0, 1), {0, 0, 1});
  p.age = 0.85f;
  step_particle(p, tr, 0.05f, glm::vec3(0.0f));  // t = 0.9
  // Growth alone would give 3.7 x 0.1 = 0.37; the late shrink halves it to 0.185.
  EXPECT_NEAR(tr.scale.x, (1.0f + 2.7f) * 0.1f * 0.5f, 1e-5f);
}

}  // namespace
}  // namespace quorvane::impacts
