/*
 * Bounds a mesh by a sphere, moves it by a model matrix and tests it, or an oriented box, against
 * six planes taken from a clip transform. Both tests are conservative: they reject only what lies
 * wholly behind one plane, so an object near a corner of the frustum may pass while being outside
 * it. The sphere test compares its radius directly with plane distances, so it needs the unit
 * normals that frustum_of makes.
 */
#include "engine/gfx/culling.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

BoundingSphere mesh_bounding_sphere(const Mesh& mesh) {
  Aabb box;
  if (mesh.bounds) {
    box = *mesh.bounds;
  } else {
    if (mesh.positions.empty()) return {};
    box.min = box.max = mesh.positions.front();
    for (const glm::vec3& p : mesh.positions) {
      box.min = glm::min(box.min, p);
      box.max = glm::max(box.max, p);
    }
  }
  BoundingSphere s;
  s.center = (box.min + box.max) * 0.5f;
  s.radius = glm::length(box.max - box.min) * 0.5f;
  return s;
}

BoundingSphere transform_sphere(const BoundingSphere& s, const glm::mat4& model) {
  const float sx = glm::length(glm::vec3(model[0]));
  const float sy = glm::length(glm::vec3(model[1]));
  const float sz = glm::length(glm::vec3(model[2]));
  return {glm::vec3(model * glm::vec4(s.center, 1.0f)), s.radius * std::max({sx, sy, sz})};
}

Frustum frustum_of(const glm::mat4& m) {
  // Rows of the clip transform (glm is column-major).
  auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  const glm::vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  Frustum f;
  // Vulkan keeps a point when -w <= x <= w, -w <= y <= w and 0 <= z <= w, one plane per bound. As
  // depth starts at 0, the near plane is r2 alone.
  f.planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r2, r3 - r2};
  for (glm::vec4& p : f.planes) {
    const float len = glm::length(glm::vec3(p));
    if (len > 0.0f) p /= len;
  }
  return f;
}

bool sphere_in_frustum(const Frustum& f, const BoundingSphere& s) {
  // A sphere that is not finite cannot be judged: drawn.
  if (!std::isfinite(s.radius) || !std::isfinite(s.center.x + s.center.y + s.center.z)) return true;
  for (const glm::vec4& p : f.planes)
    if (glm::dot(glm::vec3(p), s.center) + p.w < -s.radius) return false;
  return true;
}

bool box_in_frustum(const Frustum& f, glm::vec3 lo, glm::vec3 hi, const glm::mat4& model) {
  const glm::vec3 c(model * glm::vec4((lo + hi) * 0.5f, 1.0f));
  const glm::vec3 e = (hi - lo) * 0.5f;
  const glm::vec3 ax(model[0]), ay(model[1]), az(model[2]);
  if (!std::isfinite(c.x + c.y + c.z + e.x + e.y + e.z)) return true;
  for (const glm::vec4& p : f.planes) {
    const glm::vec3 n(p);
    // The axes keep the model's scale: with e = (1, 2, 3), n = (0, 1, 0) and a model that only
    // doubles sizes, reach is 4.
    const float reach = e.x * std::abs(glm::dot(n, ax)) + e.y * std::abs(glm::dot(n, ay)) + e.z * std::abs(glm::dot(n, az));
    if (glm::dot(n, c) + p.w < -reach) return false;
  }
  return true;
}

float blend_sort_distance(glm::vec3 eye, const BoundingSphere& s) {
  const float d = glm::distance(eye, s.center);
  return d < s.radius ? d + s.radius : d;
}

}  // namespace engine
