/*
 * Builds a cloud dome and keeps it centred on the camera with a current shader uniform.
 * `spawn_dome` stores the material handle on the entity, and `follow_camera` uses that handle to
 * rewrite the elapsed time, and the coverage when it differs from the last one applied. That last
 * coverage is kept in a world resource shared by all domes.
 */
#include "quorvane/scene/clouds.hpp"

#include <algorithm>
#include <cstring>

#include "engine/check.hpp"
#include "engine/gfx/camera.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "quorvane/scene/lighting.hpp"

namespace quorvane::scene::clouds {

namespace {

const std::uint32_t k_clouds_frag[] = {
#include "shaders/clouds.frag.inc"
};

// The coverage last written into the dome's material.
struct AppliedCoverage {
  // Lies outside 0 to 1, so the first real coverage counts as a change.
  float coverage = -1.0f;
};

}  // namespace

engine::Material cloud_material(float coverage, float elapsed_seconds) {
  engine::Material m;
  m.standard.base_color = {1, 1, 1, 1};
  m.standard.unlit = true;
  m.standard.alpha_mode = engine::AlphaMode::Blend;
  m.standard.double_sided = true;  // the engine culls nothing on double-sided materials
  m.standard.fog_enabled = false;
  m.standard.casts_shadows = false;
  m.standard.receives_shadows = false;
  CloudUniform u;
  u.layer[2] = coverage;
  u.wind[2] = elapsed_seconds;
  engine::MaterialExtension ext;
  ext.fragment_spirv = k_clouds_frag;
  ext.set_uniform(u);
  m.extension = std::move(ext);
  return m;
}

void spawn_dome(engine::World& world) {
  auto* dev = world.try_resource_mut<engine::RenderDevice>();
  if (!dev || !dev->renderer) return;
  const auto* lighting = world.try_resource<sky::Lighting>();
  const float coverage = lighting ? lighting->clouds : 0.35f;
  const engine::MeshHandle mesh = dev->renderer->add_mesh(engine::mesh_uv_sphere(9000.0f, 48, 24));
  auto material = dev->renderer->add_material(cloud_material(coverage));
  engine::check(material.has_value(), "matériau des nuages refusé");
  world.spawn(engine::Mesh3d{mesh}, engine::MeshMaterial3d{*material}, engine::Transform{}, CloudDome{*material});
}

void follow_camera(engine::World& world) {
  std::optional<glm::vec3> eye;
  for (auto [cam, gt] : world.query<const engine::Camera3d, const engine::GlobalTransform>()) {
    (void)cam;
    eye = gt.translation();
    break;
  }
  // Without a camera neither the position nor the uniform is touched.
  if (!eye) return;
  std::vector<engine::MaterialHandle> materials;
  for (auto [tf, dome] : world.query<engine::Transform, const CloudDome>()) {
    tf->translation = *eye;
    materials.push_back(dome.material);
  }
  auto* dev = world.try_resource_mut<engine::RenderDevice>();
  const auto* time = world.try_resource<engine::Time>();
  if (!dev || !dev->renderer || materials.empty()) return;
  const auto* lighting = world.try_resource<sky::Lighting>();
  auto& applied = world.init_resource<AppliedCoverage>();
  // A negative value marks missing lighting; the coverage already in the material is then kept.
  const float coverage = lighting ? std::clamp(lighting->clouds, 0.0f, 1.0f) : -1.0f;
  for (const engine::MaterialHandle h : materials) {
    const engine::Material* current = dev->renderer->material(h);
    if (!current || !current->extension) continue;
    engine::Material next = *current;
    CloudUniform u;
    // Starts from the block in the material so that the other fields survive; the size limit keeps
    // the copy inside both buffers.
    std::memcpy(&u, next.extension->uniform.data(), std::min(sizeof(u), next.extension->uniform.size()));
    if (coverage >= 0.0f && coverage != applied.coverage) u.layer[2] = coverage;
    u.wind[2] = time ? time->elapsed() : 0.0f;
    next.extension->set_uniform(u);
    (void)dev->renderer->set_material(h, next);
  }
  // Recorded only after the loop; doing it inside would make every dome after the first skip the
  // new coverage.
  if (coverage >= 0.0f) applied.coverage = coverage;
}

}  // namespace quorvane::scene::clouds
