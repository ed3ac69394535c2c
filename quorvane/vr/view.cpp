/*
 * Applies rig, head and controller state to what is drawn. The fade sphere and the desktop camera
 * both start from the head's world pose, composed from the rig transform and the head pose: the
 * sphere takes only its translation, the camera steps toward the whole of it. Both systems compare
 * before writing, so settled values are not written again. spawn_fade has to run first, or
 * fade_sphere finds no entity to move.
 */
#include "quorvane/vr/view.hpp"

#include <cmath>

#include "engine/gfx/color.hpp"
#include "engine/gfx/mesh.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/vr/rays.hpp"

namespace quorvane::vr {

namespace {

// Alpha is coverage, not a colour, so it skips the sRGB conversion.
glm::vec4 linear(glm::vec4 srgb) {
  return {engine::srgb_to_linear(srgb.r), engine::srgb_to_linear(srgb.g), engine::srgb_to_linear(srgb.b), srgb.a};
}

}  // namespace

engine::StandardMaterial fade_material(float alpha) {
  engine::StandardMaterial m;
  m.base_color = {0.0f, 0.0f, 0.0f, alpha};
  m.alpha_mode = engine::AlphaMode::Blend;
  m.unlit = true;
  // The head is inside the sphere and sees its inner faces, which back-face culling would drop.
  m.double_sided = true;
  m.fog_enabled = false;
  m.casts_shadows = false;
  m.receives_shadows = false;
  return m;
}

void draw_ray(engine::Gizmos& gizmos, const VrRay& ray, std::optional<glm::vec3> hit, glm::vec4 srgb_colour) {
  glm::vec4 c = linear(srgb_colour);
  // A miss is 30 units long only when the ray's direction has unit length.
  glm::vec3 end = hit ? *hit : ray.origin + ray.direction * 30.0f;
  gizmos.line(ray.origin, end, c);
  if (hit) {
    float r = hit_circle_radius(glm::distance(ray.origin, *hit));
    // Raised 0.05 along +Y so the circle does not coincide with the ground; it stays horizontal
    // even on a slope.
    gizmos.circle(*hit + glm::vec3(0.0f, 0.05f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f), r, c, 0.0f, 32);
  }
}

void setup_eye_camera(engine::Camera3d& eye, const engine::Camera3d* desktop) {
  eye.clear_color = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  eye.tonemapping = engine::Tonemapping::AcesFitted;
  if (desktop) {
    eye.exposure = desktop->exposure;
    // Without desktop fog, the eye keeps whatever fog it already had.
    if (desktop->fog) eye.fog = desktop->fog;
  }
}

namespace rig {

void spawn_fade(engine::Commands commands, engine::OptResMut<engine::RenderDevice> device) {
  engine::Transform t;
  if (device && device->renderer) {
    engine::MeshHandle mesh = device->renderer->add_mesh(engine::mesh_uv_sphere(fade_sphere_radius, 24, 12));
    auto material = device->renderer->add_material(engine::Material{fade_material(0.0f), std::nullopt});
    // When the material cannot be added, control falls through to the spawn without a mesh, so
    // fade_sphere still has its entity.
    if (material) {
      commands.spawn(engine::Mesh3d{mesh}, engine::MeshMaterial3d{*material}, t, engine::Visibility::Hidden,
                     FadeSphere{});
      return;
    }
  }
  // Without a renderer the sphere still follows the head, drawn by nothing.
  commands.spawn(t, engine::Visibility::Hidden, FadeSphere{});
}

void fade_sphere(engine::Res<Rig> rig, engine::Res<HeadPose> pose, engine::OptResMut<engine::RenderDevice> device,
                 engine::Query<engine::Transform, engine::Visibility, engine::Opt<const engine::MeshMaterial3d>,
                               engine::With<FadeSphere>>
                     spheres) {
  glm::vec3 at = compose(rig->transform, pose->head).translation;
  float alpha = std::clamp(rig->fade, 0.0f, 1.0f);
  // Near-zero fades hide the sphere altogether: 0.0005 is hidden, 0.002 is visible.
  engine::Visibility want = rig->fade > 0.001f ? engine::Visibility::Visible : engine::Visibility::Hidden;
  for (auto [t, vis, mat] : spheres) {
    if (t.read().translation != at) t->translation = at;
    if (vis.read() != want) *vis = want;
    if (mat && device && device->renderer) {
      const engine::Material* m = device.read().renderer->material(mat->handle);
      // Compared with the stored material, not the last request, so slow fades still add up: from
      // 0.500, a request for 0.5006 is skipped but 0.5012 is written.
      if (m && std::abs(m->standard.base_color.a - alpha) > 0.001f)
        (void)device->renderer->set_material(mat->handle, engine::Material{fade_material(alpha), std::nullopt});
    }
  }
}

}  // namespace rig

void draw_rays(engine::Res<VrInput> input, engine::OptRes<Origin> origin, engine::OptRes<Course> course,
               engine::OptResMut<engine::Gizmos> gizmos) {
  if (!gizmos) return;
  auto one = [&](const std::optional<VrRay>& ray, glm::vec4 colour) {
    if (!ray) return;
    std::optional<glm::vec3> hit;
    // Ground hits need both resources; until they exist, each ray is drawn as a miss.
    if (origin && course) hit = terrain_ray_hit(*ray, *origin, *course, 600.0f);
    draw_ray(*gizmos, *ray, hit, colour);
  };
  one(input->right_ray, right_ray_colour);
  one(input->left_ray, left_ray_colour);
}

void mirror(engine::Res<engine::Time> time, engine::Res<Rig> rig, engine::Res<HeadPose> pose,
            engine::Query<engine::Transform, engine::Camera3d, engine::Without<VrEye>,
                          engine::Without<engine::CameraTarget>> cameras) {
  // Without a valid head pose the desktop camera stays where it was.
  if (!pose->valid) return;
  engine::Transform target = compose(rig->transform, pose->head);
  for (auto [t, cam] : cameras) {
    engine::Transform next = mirror_step(t.read(), target, time->delta());
    if (next != t.read()) *t = next;
    if (std::abs(cam.read().fov_y - mirror_fov) > 0.001f) cam->fov_y = mirror_fov;
  }
}

// Added<VrEye> matches only newly marked eyes, so exposure and fog are copied once and later
// desktop changes do not reach them.
void setup_eyes(engine::Query<engine::Entity, engine::Camera3d, engine::Added<VrEye>> eyes,
                engine::Query<const engine::Camera3d, engine::Without<VrEye>, engine::Without<engine::CameraTarget>> desktop,
                engine::Res<engine::Log> log) {
  // Stays null when there is no desktop camera; setup_eye_camera then sets only the clear colour
  // and tone mapping.
  const engine::Camera3d* first = nullptr;
  for (const engine::Camera3d& c : desktop) {
    first = &c;
    break;
  }
  for (auto [e, cam] : eyes) {
    setup_eye_camera(*cam, first);
    log->info("VR : œil " + std::to_string(e.index) + " prêt");
  }
}

}  // namespace quorvane::vr
