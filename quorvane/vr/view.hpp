// What the headset's systems change in the scene: the fade sphere around the
// head, the controller rays with their ground spots, the desktop mirror of
// the head and the eye cameras' look.
#pragma once

#include <optional>

#include "engine/ecs.hpp"
#include "engine/gfx/camera.hpp"
#include "engine/gfx/gizmo.hpp"
#include "engine/gfx/material.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "quorvane/vr/state.hpp"

namespace quorvane::inline course {
struct Course;
struct Origin;
}  // namespace quorvane::course

namespace quorvane::vr {

// Marker of the one fade-sphere entity.
struct FadeSphere {};
inline constexpr float fade_sphere_radius = 0.25f;

// The fade sphere's material at a darkness: linear black with that alpha,
// blended, unlit, both sides, no fog, no shadows.
engine::StandardMaterial fade_material(float alpha);

// Draws a ray to its terrain hit (with a ground circle) or 30 m when it
// misses; `hit` is the terrain point, if any.
void draw_ray(engine::Gizmos& gizmos, const VrRay& ray, std::optional<glm::vec3> hit, glm::vec4 srgb_colour);

// The eye camera's fixed look: opaque black clear colour and ACES tone
// mapping; with a desktop camera, its exposure and, when it has them, its
// fog (the engine has no colour grading on cameras).
void setup_eye_camera(engine::Camera3d& eye, const engine::Camera3d* desktop);

namespace rig {

void spawn_fade(engine::Commands commands, engine::OptResMut<engine::RenderDevice> device);
void fade_sphere(engine::Res<Rig> rig, engine::Res<HeadPose> pose, engine::OptResMut<engine::RenderDevice> device,
                 engine::Query<engine::Transform, engine::Visibility, engine::Opt<const engine::MeshMaterial3d>,
                               engine::With<FadeSphere>>
                     spheres);

}  // namespace rig

void draw_rays(engine::Res<VrInput> input, engine::OptRes<Origin> origin, engine::OptRes<Course> course,
               engine::OptResMut<engine::Gizmos> gizmos);
void mirror(engine::Res<engine::Time> time, engine::Res<Rig> rig, engine::Res<HeadPose> pose,
            engine::Query<engine::Transform, engine::Camera3d, engine::Without<VrEye>,
                          engine::Without<engine::CameraTarget>> cameras);
void setup_eyes(engine::Query<engine::Entity, engine::Camera3d, engine::Added<VrEye>> eyes,
                engine::Query<const engine::Camera3d, engine::Without<VrEye>, engine::Without<engine::CameraTarget>> desktop,
                engine::Res<engine::Log> log);

}  // namespace quorvane::vr
