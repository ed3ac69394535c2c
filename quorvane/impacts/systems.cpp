/*
 * Connects the impact data and logic to the engine. setup uploads the meshes and materials and
 * publishes them as ImpactAssets, without which detect does nothing. Each frame detect gathers the
 * shot, course and settings, lets detect_frame decide, and turns the result into mark entities,
 * particle entities and capture requests. update_particles then ages those particles and removes
 * the expired ones, which frees budget for later strikes.
 */
#include "quorvane/impacts/systems.hpp"

#include "engine/gfx/color.hpp"
#include <cmath>
#include <cstdlib>
#include <utility>

#include "quorvane/view/systems.hpp"

namespace quorvane::impacts {

engine::Material make_material(const MaterialSpec& spec, bool double_sided) {
  engine::Material m;
  auto& s = m.standard;
  // The three colour channels are converted from sRGB to linear; alpha is not a colour and passes
  // unchanged, and emissive is linear already.
  s.base_color = glm::vec4(engine::srgb_to_linear(spec.srgb.r), engine::srgb_to_linear(spec.srgb.g), engine::srgb_to_linear(spec.srgb.b),
                           spec.alpha);
  s.perceptual_roughness = spec.roughness;
  s.reflectance = spec.reflectance;
  s.emissive = spec.emissive;
  s.alpha_mode = spec.blended() ? engine::AlphaMode::Blend : engine::AlphaMode::Opaque;
  s.double_sided = double_sided;
  s.casts_shadows = false;
  return m;
}

engine::Mesh to_engine_mesh(const MeshData& mesh) {
  engine::Mesh m;
  m.positions = mesh.positions;
  m.normals = mesh.normals;
  m.colors = mesh.colors;
  m.indices = mesh.indices;
  return m;
}

void setup(engine::OptResMut<engine::RenderDevice> device, engine::Commands commands) {
  if (!device || !device->renderer) return;
  engine::Renderer& r = *device->renderer;
  ImpactAssets assets;
  auto mesh = [&](Slot s, const MeshData& data) { assets.meshes[static_cast<std::size_t>(s)] = r.add_mesh(to_engine_mesh(data)); };
  mesh(Slot::MarkDisc, make_impact_shape_mesh());
  mesh(Slot::ClodMesh, make_icosahedron());
  mesh(Slot::BladeMesh, make_blade_mesh());
  mesh(Slot::GrainMesh, make_icosahedron());
  mesh(Slot::PuffMesh, make_puff_mesh());
  mesh(Slot::RingMesh, make_ring_mesh());
  // Walks all slots; mesh slots yield no spec and keep their default material handle.
  for (std::size_t i = 0; i < slot_count; ++i) {
    if (auto spec = material_spec(static_cast<Slot>(i))) {
      auto handle = r.add_material(make_material(*spec));
      if (!handle) return;  // no assets: detection stays idle
      assets.materials[i] = *handle;
    }
  }
  // Inserted last, so other systems see either the complete set or none.
  commands.insert_resource(std::move(assets));
}

void spawn_particles(engine::Commands& commands, const ImpactAssets& assets, std::span<const ParticleSpawn> spawns) {
  for (const ParticleSpawn& p : spawns) {
    commands.spawn(engine::Mesh3d{assets.mesh(kind_look(p.kind).mesh)}, engine::MeshMaterial3d{assets.material(p.material)},
                   p.transform, p.particle);
  }
}

void update_particles(engine::Query<engine::Entity, Particle, engine::Transform> particles,
                      engine::Query<const engine::GlobalTransform, engine::With<engine::Camera3d>> cameras,
                      engine::Res<engine::Time> time, engine::Commands commands) {
  // The capped step means a 0.2 s hitch advances particles by only 0.05 s instead of making them
  // jump.
  const float dt = particle_dt(time->delta());
  std::optional<glm::vec3> camera;
  // With no camera the value stays empty, and step_particle leaves the orientation of puffs alone.
  if (auto cam = cameras.first()) camera = std::get<0>(*cam).translation();
  for (auto [entity, particle, transform] : particles) {
    if (!step_particle(*particle, *transform, dt, camera)) commands.despawn(entity);
  }
}

void detect(engine::OptRes<ImpactAssets> assets, engine::OptRes<ShotState> shots, engine::OptRes<Course> course,
            engine::OptRes<Origin> origin, engine::OptRes<Settings> settings,
            engine::OptResMut<ImpactCapture> capture, engine::Query<engine::Entity, engine::With<Particle>> alive,
            engine::Query<engine::Entity, const ImpactMark> marks, engine::Local<DetectState> state,
            engine::Commands commands) {
  if (!assets || !shots || !course || !origin) return;
  // The string needs a name of its own because the string_view made from it below points into its
  // storage.
  const std::optional<std::string> debug = view::env_text("QUORVANE_DEBUG");
  const bool noimpacts = debug_word_present(debug ? std::optional<std::string_view>(*debug) : std::nullopt, "noimpacts");
  // An empty view is still passed on, since detect_frame takes it to mean that no shot is in
  // flight.
  std::optional<ShotView> view;
  if (shots->flight) view = shot_view(*shots->flight);
  // Without settings, level 2 on the 0 to 3 scale applies.
  const std::uint8_t level = settings ? static_cast<std::uint8_t>(settings->graphics) : 2;
  const DetectFrame frame = detect_frame(*state, view, *course, *origin, noimpacts, effects_quality(noimpacts, level),
                                         particle_budget(alive.count()));
  if (!frame.marks.empty()) {
    std::vector<std::pair<std::uint64_t, engine::Entity>> existing;
    for (auto [e, mark] : marks) existing.emplace_back(mark.seq, e);
    std::vector<std::uint64_t> seqs;
    for (const auto& [seq, e] : existing) seqs.push_back(seq);
    // Keeping max_marks - 1 leaves a place for a new mark: with 60 present, the one with the
    // lowest seq goes, and 59 plus the new one make 60 again.
    const std::vector<std::uint64_t> evict = seqs_to_evict(seqs, max_marks - 1);
    for (const MarkSpawn& m : frame.marks) {
      commands.spawn(engine::Mesh3d{assets->mesh(Slot::MarkDisc)}, engine::MeshMaterial3d{assets->material(m.material)},
                     m.transform, ImpactMark{m.seq});
      for (const auto& [seq, e] : existing) {
        if (std::find(evict.begin(), evict.end(), seq) != evict.end()) commands.despawn(e);
      }
    }
  }
  spawn_particles(commands, *assets, frame.particles);
  ImpactCapture* cap = capture ? &*capture : nullptr;
  for (const CaptureRequest& r : frame.captures) request_capture(cap, r.delay, r.name);
}

}  // namespace quorvane::impacts
