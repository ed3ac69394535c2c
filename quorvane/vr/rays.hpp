// Controller rays against the terrain, the drawing of the rays, the
// headset's frame target and the desktop mirror of the head.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <glm/glm.hpp>

#include "engine/transform.hpp"
#include "quorvane/vr/state.hpp"

namespace quorvane::inline course {
struct Course;
struct Origin;
}  // namespace quorvane::course

namespace quorvane::vr {

// Terrain height (scene y) under a scene point's x, z.
using SceneHeight = std::function<float(float x, float z)>;

// First point where the ray reaches the terrain within about `max_distance`
// metres: geometric march (1 % of the distance so far + 0.25 m per step)
// then 20 halvings. A height that is not a number never counts as ground.
std::optional<glm::vec3> terrain_ray_hit(const VrRay& ray, const SceneHeight& height, float max_distance);
std::optional<glm::vec3> terrain_ray_hit(const VrRay& ray, const Origin& origin, const Course& course,
                                         float max_distance);

// Scene height of the course under a scene point.
float scene_height(const Origin& origin, const Course& course, float x, float z);

// The ray of a controller: the rig's placement composed with its play-space
// pose; direction (0, 0, -1) of the pose, or of the scene when degenerate.
VrRay ray_from_pose(const engine::Transform& rig, const engine::Transform& pose);

// Radius of the ground circle of a ray hit: 1 % of the distance, 0.08..3 m.
float hit_circle_radius(float distance);

inline constexpr glm::vec4 right_ray_colour{0.3f, 0.85f, 1.0f, 0.8f};
inline constexpr glm::vec4 left_ray_colour{1.0f, 0.85f, 0.3f, 0.6f};

// The frame target from the runtime's predicted display period (ns):
// present only strictly between 4 and 50 ms.
std::optional<float> frame_target_from_period(std::int64_t period_ns);

// One mirror step of a desktop camera toward the head's scene pose: a jump
// beyond 2 m, else exp(-8 dt) easing (slerp for the rotation).
engine::Transform mirror_step(const engine::Transform& camera, const engine::Transform& target, float dt);
inline constexpr float mirror_fov = 1.2217305f;  // 70 degrees

}  // namespace quorvane::vr
