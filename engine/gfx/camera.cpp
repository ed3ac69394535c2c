/*
 * Builds camera projections for Vulkan clip space and converts between viewport pixels and world
 * space. Both conversions go through camera_projection_for, so picking and placing points agree
 * with each other, sub-views and asymmetric fields of view included.
 */
#include "engine/gfx/camera.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

glm::mat4 fov_projection(const FovAngles& fov, float near, float far) {
  // The angles become edge positions on the near plane: 0.785 radians at near 0.1 gives about 0.1.
  float l = std::tan(fov.left) * near, r = std::tan(fov.right) * near;
  float b = std::tan(fov.down) * near, t = std::tan(fov.up) * near;
  glm::mat4 p = glm::frustumRH_ZO(l, r, b, t, near, far);
  p[1][1] *= -1.0f;
  // The vertical off-centre term has to flip along with the scale, or an asymmetric view would
  // shift the wrong way.
  p[2][1] *= -1.0f;
  return p;
}

glm::mat4 camera_projection(const Camera3d& cam, float aspect) {
  if (cam.fov_angles) return fov_projection(*cam.fov_angles, cam.near, cam.far);
  glm::mat4 p = glm::perspectiveRH_ZO(cam.fov_y, aspect, cam.near, cam.far);
  p[1][1] *= -1.0f;
  return p;
}

glm::mat4 camera_projection_for(const Camera3d& cam, glm::vec2 size) {
  if (!cam.sub_view) return camera_projection(cam, size.x / std::max(size.y, 1.0f));
  const SubView& v = *cam.sub_view;
  glm::vec2 full = glm::max(glm::vec2(v.full_size), glm::vec2(1.0f));
  glm::vec2 part = glm::max(glm::vec2(v.size), glm::vec2(1.0f));
  // The full image's projection, then the part's rectangle of its clip space
  // stretched over the viewport (x right, y down in both).
  glm::mat4 p = camera_projection(cam, full.x / full.y);
  glm::vec2 lo = v.offset / full * 2.0f - 1.0f;
  glm::vec2 hi = (v.offset + part) / full * 2.0f - 1.0f;
  // Maps lo to -1 and hi to 1. For the right half of a 200-pixel width, lo is 0 and hi is 1, so
  // the scale is 2 and the shift -1.
  glm::vec2 scale = 2.0f / (hi - lo);
  glm::vec2 shift = -(hi + lo) / (hi - lo);
  glm::mat4 crop(1.0f);
  crop[0][0] = scale.x;
  crop[1][1] = scale.y;
  crop[3][0] = shift.x;
  crop[3][1] = shift.y;
  // Applied after the projection, the shift is multiplied by w and so survives the perspective
  // division.
  return crop * p;
}

std::optional<Ray3d> viewport_to_world(const Camera3d& cam, const glm::mat4& camera_world,
                                       glm::vec2 size, glm::vec2 point) {
  if (size.x <= 0 || size.y <= 0) return std::nullopt;
  glm::mat4 vp = camera_projection_for(cam, size) * glm::inverse(camera_world);
  glm::mat4 inv = glm::inverse(vp);
  // No vertical flip is needed, as pixels and clip space both have y pointing down.
  glm::vec2 ndc{point.x / size.x * 2.0f - 1.0f, point.y / size.y * 2.0f - 1.0f};
  // Depth 0 is the near plane and 1 the far plane, so the ray starts on the near plane and not at
  // the camera's position.
  glm::vec4 a = inv * glm::vec4(ndc, 0.0f, 1.0f), b = inv * glm::vec4(ndc, 1.0f, 1.0f);
  if (a.w == 0.0f || b.w == 0.0f) return std::nullopt;
  glm::vec3 pa = glm::vec3(a) / a.w, pb = glm::vec3(b) / b.w;
  glm::vec3 d = pb - pa;
  float len = glm::length(d);
  // Written as a negated comparison so that a NaN length is refused as well.
  if (!(len > 0.0f) || !std::isfinite(len)) return std::nullopt;
  return Ray3d{pa, d / len};
}

std::optional<glm::vec2> world_to_viewport(const Camera3d& cam, const glm::mat4& camera_world,
                                           glm::vec2 size, glm::vec3 point) {
  if (size.x <= 0 || size.y <= 0) return std::nullopt;
  glm::vec4 c = camera_projection_for(cam, size) * glm::inverse(camera_world) * glm::vec4(point, 1.0f);
  // w is the distance ahead of the camera; dividing by a negative one would mirror a point behind
  // it into the view. Points ahead but outside the viewport still get a result.
  if (c.w <= 0.0f) return std::nullopt;
  glm::vec2 ndc = glm::vec2(c) / c.w;
  return glm::vec2((ndc.x + 1.0f) * 0.5f * size.x, (ndc.y + 1.0f) * 0.5f * size.y);
}

}  // namespace engine
