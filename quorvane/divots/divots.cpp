/*
 * Supplies the mark a shot leaves in the turf: a flat quad, its material and its placement. The
 * mesh and material are constant; only the transform depends on the shot, and an empty result
 * means no mark is drawn.
 */
#include "quorvane/divots/divots.hpp"

#include <cmath>

#include "quorvane/impacts/detect.hpp"

namespace quorvane::divots {

impacts::MeshData make_divot_mesh() {
  impacts::MeshData mesh;
  // A quad of 0.10 by 0.28 m in the y = 0 plane, its long side along local z.
  mesh.positions = {{-0.05f, 0.0f, -0.14f}, {0.05f, 0.0f, -0.14f}, {0.05f, 0.0f, 0.14f}, {-0.05f, 0.0f, 0.14f}};
  mesh.normals.assign(4, glm::vec3(0.0f, 1.0f, 0.0f));
  mesh.colors.assign(4, glm::vec4(1.0f));
  mesh.indices = {0, 2, 1, 0, 3, 2};  // counter-clockwise seen from above
  return mesh;
}

impacts::MaterialSpec divot_material() {
  impacts::MaterialSpec m;
  m.srgb = {0.4f, 0.3f, 0.19f};
  m.alpha = 0.8f;
  return m;
}

std::optional<engine::Transform> divot_transform(const Course& course, const Origin& origin, const DivotShot& shot) {
  if (shot.putt || !impacts::strikes_turf(shot.club) || impacts::is_practice_range(course)) return std::nullopt;
  if (!course.inside_grid(shot.start.x, shot.start.y)) return std::nullopt;
  const std::uint8_t code = course.surface_code_at(shot.start.x, shot.start.y);
  if (code != 1 && code != 2 && code != 4 && code != 11) return std::nullopt;
  const double dx = shot.rest.x - shot.start.x;
  const double dy = shot.rest.y - shot.start.y;
  const double dist = std::hypot(dx, dy);
  // Also refuses a NaN distance, and keeps the divisions below away from zero.
  if (!(dist >= 5.0)) return std::nullopt;
  const double ux = dx / dist;
  const double uy = dy / dist;
  const double px = shot.start.x + 0.2 * ux;
  const double py = shot.start.y + 0.2 * uy;
  const double h = course.height_at(px, py);
  // Sampled one metre further along the shot, so ha - h is the rise per metre.
  const double ha = course.height_at(px + ux, py + uy);
  engine::Transform tr;
  tr.translation = impacts::scene_point(origin, {px, py, h}, 0.012f);
  const ballflight::Vec3 n = course.normal_at(px, py);
  // Course axes have z up; the scene has y up, so (x, y, z) becomes (x, z, -y).
  const glm::vec3 up =
      impacts::try_normalize(glm::vec3(static_cast<float>(n.x), static_cast<float>(n.z), static_cast<float>(-n.y)))
          .value_or(glm::vec3(0.0f, 1.0f, 0.0f));
  const glm::vec3 forward =
      impacts::try_normalize(glm::vec3(static_cast<float>(ux), static_cast<float>(ha - h), static_cast<float>(-uy)))
          .value_or(glm::vec3(0.0f, 0.0f, 1.0f));
  tr.rotation = impacts::align_to_normal(forward, up);
  return tr;
}

}  // namespace quorvane::divots
