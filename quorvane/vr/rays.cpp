/*
 * Holds the geometry behind the controller rays and the desktop mirror, as functions without state
 * of their own. A controller pose becomes a scene ray through the rig's transform; the ray is then
 * marched over a height function, which for a real course is scene_height, until a sample lies
 * under the ground. The rest turns a display period into a frame target and eases a camera towards
 * the head.
 */
#include "quorvane/vr/rays.hpp"

#include <algorithm>
#include <cmath>

#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"

namespace quorvane::vr {

namespace {

bool under_ground(const SceneHeight& height, glm::vec3 p) {
  float h = height(p.x, p.z);
  return !std::isnan(h) && h >= p.y;  // NaN compares false anyway; kept explicit
}

}  // namespace

std::optional<glm::vec3> terrain_ray_hit(const VrRay& ray, const SceneHeight& height, float max_distance) {
  auto at = [&](float t) { return ray.origin + ray.direction * t; };
  float prev = 0.0f;
  while (prev < max_distance) {
    // Steps run 0.25, 0.5025, 0.7575 m and so on, fine near the hand and coarse far away. A miss
    // over 1500 m costs about 413 height lookups, and a ridge narrower than a step can be skipped.
    float t = prev * 0.01f + 0.25f + prev;
    if (under_ground(height, at(t))) {
      float lo = prev;
      float hi = t;
      for (int i = 0; i < 20; ++i) {
        float mid = (lo + hi) * 0.5f;
        if (under_ground(height, at(mid))) hi = mid;
        else lo = mid;
      }
      // hi has been tested as under the ground at each halving, so the point returned lies on or
      // just below the surface.
      return at(hi);
    }
    prev = t;
  }
  return std::nullopt;
}

float scene_height(const Origin& origin, const Course& course, float x, float z) {
  double east = static_cast<double>(x) + origin.x;
  // Scene z runs opposite to north. The sums stay in double until the origin is removed, since
  // large map coordinates would lose precision in float.
  double north = origin.y - static_cast<double>(z);
  return static_cast<float>(course.height_at(east, north) - origin.z);
}

std::optional<glm::vec3> terrain_ray_hit(const VrRay& ray, const Origin& origin, const Course& course,
                                         float max_distance) {
  return terrain_ray_hit(
      ray, [&](float x, float z) { return scene_height(origin, course, x, z); }, max_distance);
}

VrRay ray_from_pose(const engine::Transform& rig, const engine::Transform& pose) {
  engine::Transform scene = compose(rig, pose);
  glm::vec3 d = scene.rotation * glm::vec3(0.0f, 0.0f, -1.0f);
  float len = glm::length(d);
  VrRay ray;
  ray.origin = scene.translation;
  ray.direction = (std::isfinite(len) && len > 0.0f) ? d / len : glm::vec3(0.0f, 0.0f, -1.0f);
  if (!std::isfinite(ray.direction.x) || !std::isfinite(ray.direction.y) || !std::isfinite(ray.direction.z))
    ray.direction = {0.0f, 0.0f, -1.0f};
  return ray;
}

float hit_circle_radius(float distance) { return std::clamp(distance * 0.01f, 0.08f, 3.0f); }

std::optional<float> frame_target_from_period(std::int64_t period_ns) {
  float s = static_cast<float>(static_cast<double>(period_ns) * 1e-9);
  if (s > 0.004f && s < 0.05f) return s;
  return std::nullopt;
}

engine::Transform mirror_step(const engine::Transform& camera, const engine::Transform& target, float dt) {
  if (glm::distance(camera.translation, target.translation) > 2.0f) return target;
  // The exponential makes the easing independent of the frame rate: at 60 frames a second each
  // step covers about 12.5 % of what remains.
  float k = std::exp(-8.0f * dt);
  float a = 1.0f - k;
  engine::Transform out = camera;
  out.translation = camera.translation * k + target.translation * a;
  glm::quat to = target.rotation;
  if (glm::dot(camera.rotation, to) < 0.0f) to = -to;  // shortest arc
  out.rotation = glm::normalize(glm::slerp(camera.rotation, to, a));
  return out;
}

}  // namespace quorvane::vr
