// Small impact effects: the shared asset slots (pitch-mark disc, particle
// meshes and materials) as data, the particle record, the random draws of the
// spawners, the particle recipes (turf spray, sand splash, divot spray, water
// splash) and the per-frame particle motion.
//
// Scene space: x east, y up, z south, metres, f32. Course points are
// (x east, y north, z up), f64, converted through `Origin`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "ballflight/vocabulary.hpp"
#include "engine/transform.hpp"
#include "quorvane/course/scene_data.hpp"

namespace quorvane::impacts {

using ballflight::Point3;

// Slots of `ImpactAssets`, in order.
enum class Slot : std::uint8_t {
  MarkDisc = 0,
  GreenMark = 1,
  BunkerMark = 2,
  FairwayMark = 3,
  ClodMesh = 4,
  BladeMesh = 5,
  GrainMesh = 6,
  PuffMesh = 7,
  RingMesh = 8,
  Soil = 9,
  Grass = 10,
  Sand = 11,
  Water = 12,
  TurfDust = 13,
  SandDust = 14,
  Foam = 15,
};
inline constexpr std::size_t slot_count = 16;

// A standard material as the impact assets set it up (back faces never culled).
struct MaterialSpec {
  glm::vec3 srgb{1.0f};
  float alpha = 1.0f;  // below 1: alpha blending
  float roughness = 1.0f;
  float reflectance = 0.5f;
  glm::vec3 emissive{0.0f};  // linear
  bool double_sided_lighting = false;
  bool blended() const { return alpha < 1.0f; }
};

// The material of a material slot; none for a mesh slot.
std::optional<MaterialSpec> material_spec(Slot slot);

// A triangle-list mesh with positions, normals and RGBA colours.
struct MeshData {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec4> colors;
  std::vector<std::uint32_t> indices;
};

// The mark disc: radius 1 in the plane y = 0, four rings of 20 vertices,
// fading to transparent at the rim.
MeshData make_impact_shape_mesh();
// The thin ring of outer radius 1: three rings of 40 vertices.
MeshData make_ring_mesh();
// The mark disc turned +90° about x so that it faces +z.
MeshData make_puff_mesh();
// Icosahedron of radius 1 (12 vertices, 20 faces).
MeshData make_icosahedron();
// Plane facing +z, 0.24 wide and 2.0 high.
MeshData make_blade_mesh();

enum class ParticleKind : std::uint8_t { Clod = 0, Blade = 1, Grain = 2, Droplet = 3, Puff = 4, Ring = 5 };

// What the kind table says of one kind.
struct KindLook {
  Slot mesh;
  Slot material;  // for `Puff`: turf dust; sand dust comes with a size <= 0
  bool random_rotation;
  bool grows;
  bool faces_camera;
};
KindLook kind_look(ParticleKind kind);
// The material of a particle: sand dust for a puff of size <= 0.
Slot particle_material(ParticleKind kind, float size);

// Component of a particle entity.
struct Particle {
  glm::vec3 velocity{0.0f};  // m/s
  glm::vec3 spin{0.0f};      // rad/s about x, y, z
  float age = 0.0f;
  float lifetime = 0.0f;
  float drag = 0.0f;     // 1/s
  float gravity = 0.0f;  // m/s², downwards
  float size = 0.0f;     // m, base scale
  bool grows = false;
  bool faces_camera = false;
  friend bool operator==(const Particle&, const Particle&) = default;
};

// One particle to spawn: kind (mesh and material), transform and component.
struct ParticleSpawn {
  ParticleKind kind = ParticleKind::Clod;
  Slot material = Slot::Soil;
  engine::Transform transform;
  Particle particle;
};

// The spawners' draws: 64-bit LCG with the MMIX multiplier and increment.
// Advances `state` and returns a value in [0, 1).
float next_unit(std::uint64_t& state);

// What every recipe works with. The spawns are collected in `out`; the
// system turns them into entities.
struct SpawnCtx {
  Origin origin;
  std::uint64_t rng = 0;     // read and written
  std::uint64_t budget = 0;  // particles that may still be spawned this frame
  float q = 1.0f;            // effects quality
  std::vector<ParticleSpawn> out;

  float unit() { return next_unit(rng); }
  float range(float a, float b) { return a + unit() * (b - a); }
};

// A recipe's count: nearest integer (halves away from zero), at least 0,
// at most the budget; the budget is lowered by the result.
std::uint64_t take_count(SpawnCtx& ctx, float count);

// Course point -> scene point, plus `lift` in height.
glm::vec3 scene_point(const Origin& origin, const Point3& p, float lift = 0.0f);

// The look-to rotation: −z along `direction`, +y as close to `up` as it allows.
glm::quat align_to_normal(glm::vec3 direction, glm::vec3 up);
// Normalised, or none for a zero or non-finite length.
std::optional<glm::vec3> try_normalize(glm::vec3 v);

void spawn_impact(SpawnCtx& ctx, ParticleKind kind, glm::vec3 position, glm::vec3 velocity, float size,
                  float lifetime, float drag, float gravity);
// `point` course (x, y, z); `direction` course (east, north), any length.
void spawn_turf_spray(SpawnCtx& ctx, const Point3& point, std::array<double, 2> direction, float intensity);
void spawn_sand_splash(SpawnCtx& ctx, const Point3& point, std::array<double, 2> direction, float intensity,
                       bool leaving);
void spawn_divot_spray(SpawnCtx& ctx, const Point3& point, std::array<double, 2> direction, bool rough);
// At scene point `w`, already lifted 0.02 m above the water.
void spawn_water_splash(SpawnCtx& ctx, glm::vec3 w);

// One frame of one particle (dt already capped). False when the particle has
// reached its lifetime and goes (nothing else changed then).
bool step_particle(Particle& particle, engine::Transform& transform, float dt, std::optional<glm::vec3> camera);
// The frame step of the particles: at most 0.05 s.
inline float particle_dt(float frame_time) { return frame_time < 0.05f ? frame_time : 0.05f; }

}  // namespace quorvane::impacts
