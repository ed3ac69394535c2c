/*
 * Builds the impact meshes and materials as plain data, turns a strike into a batch of particles
 * and moves those particles each frame. A recipe such as spawn_sand_splash gets its count from
 * take_count, draws the motion of each particle and passes it to spawn_impact, which appends to
 * ctx.out. The recipes share the random state and the budget in SpawnCtx, so an earlier recipe
 * changes what a later one draws and how many particles it may add. After spawning, step_particle
 * alone ages, moves, scales and turns a particle.
 */
#include "quorvane/impacts/particles.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "common/rounding.hpp"
#include "common/saturating_cast.hpp"

namespace quorvane::impacts {

namespace {

constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

MaterialSpec mat(glm::vec3 srgb, float alpha) {
  MaterialSpec m;
  m.srgb = srgb;
  m.alpha = alpha;
  return m;
}

// Rings of a flat disc: (radius, alpha) per ring, `per_ring` vertices each.
MeshData ring_disc(std::size_t per_ring, std::span<const std::array<float, 2>> rings, bool shaded) {
  // Adjacent rings are joined by two triangles per segment. With 20 vertices and four rings this
  // gives 80 vertices and 3 * 20 * 2 = 120 triangles.
  MeshData mesh;
  for (const auto& [r, alpha] : rings) {
    for (std::size_t j = 0; j < per_ring; ++j) {
      const float a = two_pi * static_cast<float>(j) / static_cast<float>(per_ring);
      mesh.positions.emplace_back(r * std::cos(a), 0.0f, r * std::sin(a));
      mesh.normals.emplace_back(0.0f, 1.0f, 0.0f);
      // Shading darkens the middle: 0.65 at radius 0, rising to 1.0 at radius 1.
      const float c = shaded ? 0.65f + 0.35f * r : 1.0f;
      mesh.colors.emplace_back(c, c, c, alpha);
    }
  }
  const auto n_ring = static_cast<std::uint32_t>(per_ring);
  // Writing the test as k + 1 < size keeps an empty ring list from wrapping around, as size - 1
  // would on an unsigned value.
  for (std::uint32_t k = 0; k + 1 < rings.size(); ++k) {
    for (std::uint32_t j = 0; j < n_ring; ++j) {
      // The modulo joins the last vertex of a ring to its first and closes the disc.
      const std::uint32_t n = (j + 1) % n_ring;
      mesh.indices.insert(mesh.indices.end(), {k * n_ring + j, k * n_ring + n, (k + 1) * n_ring + j});
      mesh.indices.insert(mesh.indices.end(), {k * n_ring + n, (k + 1) * n_ring + n, (k + 1) * n_ring + j});
    }
  }
  return mesh;
}

// The product applies the z turn to a vector first, then y, then x; swapping factors changes the
// resulting pose.
glm::quat euler_xyz(glm::vec3 a) {
  return glm::angleAxis(a.x, glm::vec3(1, 0, 0)) * glm::angleAxis(a.y, glm::vec3(0, 1, 0)) *
         glm::angleAxis(a.z, glm::vec3(0, 0, 1));
}

struct Frame {
  glm::vec3 f;
  glm::vec3 r;
};

// Maps course (east, north) to scene (x, -z) and returns unit forward and right vectors. Travel
// due north (0, 1) gives f = (0, 0, -1) and r = (1, 0, 0). A zero direction falls back to f = +z,
// so the recipes still get a usable frame.
Frame horizontal_frame(std::array<double, 2> direction) {
  const glm::vec3 raw(static_cast<float>(direction[0]), 0.0f, static_cast<float>(-direction[1]));
  const glm::vec3 f = try_normalize(raw).value_or(glm::vec3(0.0f, 0.0f, 1.0f));
  return {f, glm::vec3(-f.z, 0.0f, f.x)};
}

}  // namespace

// setup calls this for every slot and takes an empty result to mean that the slot needs no
// material. A new material slot therefore needs a case here.
std::optional<MaterialSpec> material_spec(Slot slot) {
  switch (slot) {
    case Slot::GreenMark: return mat({0.16f, 0.20f, 0.08f}, 0.85f);
    case Slot::BunkerMark: return mat({0.42f, 0.34f, 0.22f}, 0.75f);
    case Slot::FairwayMark: return mat({0.22f, 0.24f, 0.10f}, 0.45f);
    case Slot::Soil: return mat({0.46f, 0.35f, 0.24f}, 1.0f);
    case Slot::Grass: {
      MaterialSpec m = mat({0.42f, 0.62f, 0.26f}, 1.0f);
      m.roughness = 0.8f;
      m.double_sided_lighting = true;
      return m;
    }
    case Slot::Sand: {
      MaterialSpec m = mat({0.95f, 0.88f, 0.72f}, 1.0f);
      m.roughness = 0.95f;
      m.emissive = {0.08f, 0.07f, 0.05f};
      return m;
    }
    case Slot::Water: {
      MaterialSpec m = mat({0.85f, 0.92f, 0.98f}, 0.7f);
      m.roughness = 0.1f;
      m.reflectance = 0.6f;
      return m;
    }
    case Slot::TurfDust: return mat({0.45f, 0.50f, 0.30f}, 0.35f);
    case Slot::SandDust: return mat({0.95f, 0.89f, 0.76f}, 0.4f);
    case Slot::Foam: {
      MaterialSpec m = mat({0.95f, 0.97f, 1.0f}, 0.8f);
      m.roughness = 0.2f;
      return m;
    }
    default: return std::nullopt;
  }
}

MeshData make_impact_shape_mesh() {
  // Each pair is (radius, alpha). The first ring has radius 0, so its 20 vertices coincide at the
  // centre.
  static constexpr std::array<std::array<float, 2>, 4> rings{{{0.0f, 1.0f}, {0.45f, 0.95f}, {0.75f, 0.6f}, {1.0f, 0.0f}}};
  return ring_disc(20, rings, true);
}

MeshData make_ring_mesh() {
  // Only the middle ring is opaque, so the band fades out on both its inner and outer edge.
  static constexpr std::array<std::array<float, 2>, 3> rings{{{0.8f, 0.0f}, {0.92f, 1.0f}, {1.0f, 0.0f}}};
  return ring_disc(40, rings, false);
}

MeshData make_puff_mesh() {
  MeshData mesh = make_impact_shape_mesh();
  // The turn takes the disc's +y normal to +z, the side that step_particle points at the camera.
  const glm::quat turn = glm::angleAxis(std::numbers::pi_v<float> / 2.0f, glm::vec3(1, 0, 0));
  for (glm::vec3& p : mesh.positions) p = turn * p;
  for (glm::vec3& n : mesh.normals) n = turn * n;
  return mesh;
}

MeshData make_icosahedron() {
  MeshData mesh;
  // The golden ratio: corners at (±1, ±t, 0) and its cyclic permutations are all equally far from
  // the centre, so normalising them gives a regular solid.
  const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
  const std::array<glm::vec3, 12> raw{{{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                                       {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                                       {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}}};
  for (const glm::vec3& v : raw) {
    const glm::vec3 n = glm::normalize(v);
    mesh.positions.push_back(n);
    // On a unit sphere the position is also the normal, which shades the faces smoothly.
    mesh.normals.push_back(n);
    mesh.colors.emplace_back(1.0f);
  }
  mesh.indices = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2, 10, 7, 6, 7, 1, 8,
                  3, 9, 4, 3, 4, 2, 3, 2, 6, 3, 6, 8, 3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1};
  return mesh;
}

MeshData make_blade_mesh() {
  MeshData mesh;
  mesh.positions = {{-0.12f, -1.0f, 0.0f}, {0.12f, -1.0f, 0.0f}, {0.12f, 1.0f, 0.0f}, {-0.12f, 1.0f, 0.0f}};
  mesh.normals.assign(4, glm::vec3(0.0f, 0.0f, 1.0f));
  mesh.colors.assign(4, glm::vec4(1.0f));
  mesh.indices = {0, 1, 2, 0, 2, 3};
  return mesh;
}

// The three flags are random_rotation, grows and faces_camera, in that order. A ring grows but
// does not face the camera, so it keeps lying flat on the water.
KindLook kind_look(ParticleKind kind) {
  switch (kind) {
    case ParticleKind::Clod: return {Slot::ClodMesh, Slot::Soil, true, false, false};
    case ParticleKind::Blade: return {Slot::BladeMesh, Slot::Grass, true, false, false};
    case ParticleKind::Grain: return {Slot::GrainMesh, Slot::Sand, true, false, false};
    case ParticleKind::Droplet: return {Slot::GrainMesh, Slot::Water, true, false, false};
    case ParticleKind::Puff: return {Slot::PuffMesh, Slot::TurfDust, false, true, true};
    case ParticleKind::Ring: return {Slot::RingMesh, Slot::Foam, false, true, false};
  }
  return {Slot::ClodMesh, Slot::Soil, true, false, false};
}

// The sign of size carries the dust type: spawn_sand_splash passes a negative size to get sand
// dust, and spawn_impact takes the absolute value for the scale.
Slot particle_material(ParticleKind kind, float size) {
  if (kind == ParticleKind::Puff) return size > 0.0f ? Slot::TurfDust : Slot::SandDust;
  return kind_look(kind).material;
}

float next_unit(std::uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  // The top 24 bits fit a float exactly, so the largest result is 16777215 / 16777216 and rounding
  // can never produce 1.
  return static_cast<float>(state >> 40) / 16777216.0f;
}

// With 10 left in the budget, a count of 13.5 rounds to 14, returns 10 and leaves 0. Recipes must
// call this before spawning, because spawn_impact does not check the budget.
std::uint64_t take_count(SpawnCtx& ctx, float count) {
  const double rounded = common::round_half_away(static_cast<double>(count));
  const auto n = std::min(common::saturating_cast<std::uint64_t>(std::max(rounded, 0.0)), ctx.budget);
  ctx.budget -= n;
  return n;
}

glm::vec3 scene_point(const Origin& origin, const Point3& p, float lift) {
  // The origin is subtracted in double before narrowing, which keeps precision for large course
  // coordinates. Point (1003, 2005, 12) with origin (1000, 2000, 10) and lift 0.02 becomes (3,
  // 2.02, -5).
  return {static_cast<float>(p[0] - origin.x), static_cast<float>(p[2] - origin.z) + lift,
          static_cast<float>(-(p[1] - origin.y))};
}

std::optional<glm::vec3> try_normalize(glm::vec3 v) {
  const float len = glm::length(v);
  const float rcp = 1.0f / len;
  // Length 0 gives an infinite reciprocal, infinite length gives 0, and NaN stays NaN; this test
  // rejects all three.
  if (!std::isfinite(rcp) || !(rcp > 0.0f)) return std::nullopt;
  return v * rcp;
}

glm::quat align_to_normal(glm::vec3 direction, glm::vec3 up) {
  const glm::vec3 back = -try_normalize(direction).value_or(glm::vec3(0.0f, 0.0f, -1.0f));
  const glm::vec3 n = try_normalize(up).value_or(glm::vec3(0.0f, 1.0f, 0.0f));
  glm::vec3 right;
  if (auto r = try_normalize(glm::cross(n, back))) {
    right = *r;
  } else {
    // Direction and up are parallel here, so their cross product has no direction. Any unit vector
    // perpendicular to n will do; giving sigma the sign of n.z keeps the divisor at least 1 in
    // magnitude.
    const float sigma = std::signbit(n.z) ? -1.0f : 1.0f;
    const float alpha = -1.0f / (sigma + n.z);
    right = glm::vec3(n.x * n.y * alpha, sigma + n.y * n.y * alpha, -n.y);
  }
  const glm::vec3 up2 = glm::cross(back, right);
  return glm::quat_cast(glm::mat3(right, up2, back));
}

void spawn_impact(SpawnCtx& ctx, ParticleKind kind, glm::vec3 position, glm::vec3 velocity, float size,
                  float lifetime, float drag, float gravity) {
  // All six values are drawn for every kind, even those that ignore them, so each particle
  // advances the random state equally.
  std::array<float, 6> u{};
  for (float& v : u) v = ctx.unit();
  const KindLook look = kind_look(kind);
  ParticleSpawn spawn;
  spawn.kind = kind;
  spawn.material = particle_material(kind, size);
  glm::vec3 spin(0.0f);
  if (look.random_rotation) {
    // Spin lies within ±12 rad/s per axis, and the starting angles cover about one full turn.
    spin = glm::vec3(24.0f * u[0] - 12.0f, 24.0f * u[1] - 12.0f, 24.0f * u[2] - 12.0f);
    spawn.transform.rotation = euler_xyz(glm::vec3(6.3f * u[3], 6.3f * u[4], 6.3f * u[5]));
  }
  const float s = std::abs(size);
  spawn.transform.translation = position;
  spawn.transform.scale = kind == ParticleKind::Clod ? glm::vec3(s, 0.6f * s, 0.8f * s) : glm::vec3(s);
  spawn.particle = Particle{velocity, spin, 0.0f, lifetime, drag, gravity, s, look.grows, look.faces_camera};
  ctx.out.push_back(spawn);
}

void spawn_turf_spray(SpawnCtx& ctx, const Point3& point, std::array<double, 2> direction, float intensity) {
  const auto [f, r] = horizontal_frame(direction);
  (void)r;
  const glm::vec3 b = scene_point(ctx.origin, point, 0.02f);
  // At q = 1 this gives 4 blades at the lowest clamped intensity (4.2) and 21 at the highest.
  const std::uint64_t blades = take_count(ctx, std::clamp(intensity, 0.3f, 1.5f) * 14.0f * ctx.q);
  for (std::uint64_t i = 0; i < blades; ++i) {
    // Draws go into named locals because C++ leaves the evaluation order of function arguments
    // unspecified; drawing inside the call could change the sequence between compilers.
    const float fwd = ctx.range(0.3f, 2.0f);
    const float up = ctx.range(0.6f, 2.0f);
    const float jx = ctx.range(-0.8f, 0.8f);
    const float jz = ctx.range(-0.8f, 0.8f);
    const float size = ctx.range(0.015f, 0.028f);
    const float life = ctx.range(0.6f, 1.2f);
    spawn_impact(ctx, ParticleKind::Blade, b, glm::vec3(f.x * fwd + jx, up, f.z * fwd + jz), size, life, 2.5f, 5.0f);
  }
  const std::uint64_t dust = take_count(ctx, 2.0f * ctx.q);
  for (std::uint64_t i = 0; i < dust; ++i) {
    spawn_impact(ctx, ParticleKind::Puff, b, glm::vec3(0.4f * f.x, 0.3f, 0.4f * f.z), 0.08f, 0.9f, 1.5f, 0.0f);
  }
}

void spawn_sand_splash(SpawnCtx& ctx, const Point3& point, std::array<double, 2> direction, float intensity,
                       bool leaving) {
  const auto [f, r] = horizontal_frame(direction);
  const glm::vec3 b = scene_point(ctx.origin, point, 0.02f);
  const std::uint64_t grains =
      take_count(ctx, std::clamp(intensity, 0.4f, 1.5f) * (leaving ? 140.0f : 70.0f) * ctx.q);
  for (std::uint64_t i = 0; i < grains; ++i) {
    // Both values are drawn before the branch, so leaving and landing use up the same number of
    // draws.
    const float u1 = ctx.unit();
    const float u2 = ctx.unit();
    float fwd = 0.0f;
    float up = 0.0f;
    if (leaving) {
      up = 1.5f + 3.5f * u2;
      fwd = 1.0f + 4.0f * u1;
    } else {
      // A landing throws some grains backwards (-0.8 to 2.5 m/s) and scales their height with
      // intensity; a shot leaving the sand throws them only forwards, at 1 to 5 m/s.
      fwd = -0.8f + 3.3f * u1;
      up = (1.0f + 2.2f * u2) * intensity;
    }
    const float side = ctx.range(-1.6f, 1.6f);
    const float size = ctx.range(0.005f, 0.013f);
    const float jitter = ctx.range(-0.08f, 0.08f);
    const float life = ctx.range(0.7f, 1.4f);
    spawn_impact(ctx, ParticleKind::Grain, b + r * jitter, r * side + f * fwd + glm::vec3(0.0f, up, 0.0f), size,
                 life, 0.8f, 9.81f);
  }
  const std::uint64_t dust = take_count(ctx, (leaving ? 6.0f : 3.0f) * ctx.q);
  for (std::uint64_t i = 0; i < dust; ++i) {
    const float fwd = ctx.range(0.3f, 1.5f);
    const float up = ctx.range(0.3f, 1.0f);
    const float side = ctx.range(-0.4f, 0.4f);
    const float size = ctx.range(0.18f, 0.30f);
    const float life = ctx.range(1.2f, 2.0f);
    // The minus sign selects sand dust in particle_material.
    spawn_impact(ctx, ParticleKind::Puff, b, r * side + f * fwd + glm::vec3(0.0f, up, 0.0f), -size, life, 1.2f,
                 0.0f);
  }
}

void spawn_divot_spray(SpawnCtx& ctx, const Point3& point, std::array<double, 2> direction, bool rough) {
  const auto [f, r] = horizontal_frame(direction);
  // The spray starts 0.15 m ahead of the strike along the direction of travel.
  const glm::vec3 base = scene_point(ctx.origin, point, 0.02f) + f * 0.15f;
  const std::uint64_t clods = take_count(ctx, 14.0f * ctx.q);
  for (std::uint64_t i = 0; i < clods; ++i) {
    const float fwd = ctx.range(2.5f, 6.5f);
    const float up = ctx.range(1.5f, 4.5f);
    const float side = ctx.range(-1.2f, 1.2f);
    const float size = ctx.range(0.012f, 0.030f);
    const float jitter = ctx.range(-0.05f, 0.05f);
    const float life = ctx.range(0.8f, 1.4f);
    spawn_impact(ctx, ParticleKind::Clod, base + r * jitter, r * side + f * fwd + glm::vec3(0.0f, up, 0.0f), size,
                 life, 0.4f, 9.81f);
  }
  const std::uint64_t blades = take_count(ctx, (rough ? 50.0f : 34.0f) * ctx.q);
  for (std::uint64_t i = 0; i < blades; ++i) {
    const float fwd = ctx.range(1.0f, 5.0f);
    const float up = ctx.range(1.0f, 4.0f);
    const float side = ctx.range(-1.8f, 1.8f);
    const float size = ctx.range(0.018f, 0.035f);
    const float jitter = ctx.range(-0.06f, 0.06f);
    const float life = ctx.range(0.9f, 1.8f);
    spawn_impact(ctx, ParticleKind::Blade, base + r * jitter, r * side + f * fwd + glm::vec3(0.0f, up, 0.0f), size,
                 life, 2.2f, 6.0f);
  }
  const std::uint64_t dust = take_count(ctx, 3.0f * ctx.q);
  for (std::uint64_t i = 0; i < dust; ++i) {
    const float fwd = ctx.range(0.4f, 1.2f);
    const float up = ctx.range(0.2f, 0.6f);
    const float life = ctx.range(0.9f, 1.4f);
    spawn_impact(ctx, ParticleKind::Puff, base, f * fwd + glm::vec3(0.0f, up, 0.0f), 0.12f, life, 1.5f, 0.0f);
  }
}

void spawn_water_splash(SpawnCtx& ctx, glm::vec3 w) {
  const std::uint64_t drops = take_count(ctx, 90.0f * ctx.q);
  for (std::uint64_t i = 0; i < drops; ++i) {
    // A random angle and a separate horizontal speed spread the drops all round the entry point.
    const float theta = two_pi * ctx.unit();
    const float h = ctx.range(0.3f, 1.6f);
    const float up = ctx.range(2.0f, 6.0f);
    const float size = ctx.range(0.008f, 0.020f);
    const float life = ctx.range(0.7f, 1.3f);
    spawn_impact(ctx, ParticleKind::Droplet, w, glm::vec3(h * std::cos(theta), up, h * std::sin(theta)), size, life,
                 0.6f, 9.81f);
  }
  static constexpr std::array<std::array<float, 2>, 3> rings{{{0.15f, 2.2f}, {0.25f, 2.7f}, {0.35f, 3.2f}}};
  const glm::vec3 at = w + glm::vec3(0.0f, 0.01f, 0.0f);
  for (const auto& [size, life] : rings) {
    // A quality below 0.5 rounds to no rings. Stopping at the first zero is enough, since q is
    // fixed and the budget can only shrink.
    if (take_count(ctx, ctx.q) == 0) break;
    spawn_impact(ctx, ParticleKind::Ring, at, glm::vec3(0.0f), size, life, 0.0f, 0.0f);
  }
}

bool step_particle(Particle& p, engine::Transform& tr, float dt, std::optional<glm::vec3> camera) {
  p.age += dt;
  if (p.age >= p.lifetime) return false;
  // The exponential makes the drag over a given time independent of how it is split into frames.
  // Velocity is updated before position, so the move below uses the new velocity.
  p.velocity *= std::exp(-p.drag * dt);
  p.velocity.y -= p.gravity * dt;
  tr.translation += p.velocity * dt;
  if (p.spin != glm::vec3(0.0f)) tr.rotation = euler_xyz(p.spin * dt) * tr.rotation;
  const float t = p.age / p.lifetime;
  if (p.grows) {
    // Scale is recomputed from the base size each frame, so growth does not compound. It reaches
    // 3.4 times the size at t = 0.8, then the factor below shrinks it: at t = 0.9, 3.7 * 0.5 =
    // 1.85 times.
    float k = (1.0f + 3.0f * t) * p.size;
    if (t > 0.8f) k *= std::max((1.0f - t) / 0.2f, 0.05f);
    tr.scale = glm::vec3(k);
  } else if (t > 0.75f) {
    // Only the proportions of the current scale are kept, so shrinking does not compound either.
    // For a uniform scale each component is 0.577, and 0.577 * 1.7 is about 0.98, which nearly
    // matches the full size when shrinking starts. The 0.05 floor keeps the scale from reaching
    // zero.
    const glm::vec3 dir = try_normalize(tr.scale).value_or(glm::vec3(1.0f));
    tr.scale = dir * p.size * std::max(4.0f * (1.0f - t), 0.05f) * 1.7f;
  }
  if (p.faces_camera && camera) {
    // Looking away from the camera along -z leaves +z, the visible side of the puff, facing it.
    // This replaces any rotation from spin.
    tr.rotation = align_to_normal(try_normalize(tr.translation - *camera).value_or(glm::vec3(0.0f, 0.0f, -1.0f)),
                                  glm::vec3(0.0f, 1.0f, 0.0f));
  }
  return true;
}

}  // namespace quorvane::impacts
