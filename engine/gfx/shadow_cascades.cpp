/*
 * Divides the camera's view depth into cascades and fits an orthographic light box around each
 * slice. The far bounds come first; each slice then starts a little before the previous bound, is
 * wrapped in a sphere, and the sphere's centre is snapped to the texel grid before the projection
 * is built. Both public functions clean the configuration first, so non-finite or contradictory
 * distances do not reach the arithmetic.
 */
#include "engine/gfx/shadow_cascades.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Sane values whatever the caller wrote: 0 < minimum < first ≤ maximum.
CascadeShadowConfig sanitized(const CascadeShadowConfig& c) {
  CascadeShadowConfig s = c;
  auto finite_or = [](float v, float d) { return std::isfinite(v) ? v : d; };
  // The order matters: the maximum is settled first, since it caps the first bound, which in turn
  // caps the minimum. Its floor of 0.01 keeps the next clamp's limits in order.
  s.maximum_distance = std::max(finite_or(c.maximum_distance, 100.0f), 0.01f);
  s.first_far_bound = std::clamp(finite_or(c.first_far_bound, s.maximum_distance), 0.005f, s.maximum_distance);
  s.minimum_distance = std::clamp(finite_or(c.minimum_distance, 0.0f), 0.0f, s.first_far_bound * 0.5f);
  s.overlap_proportion = std::clamp(finite_or(c.overlap_proportion, 0.0f), 0.0f, 0.95f);
  return s;
}

}  // namespace

std::vector<float> cascade_far_bounds(const CascadeShadowConfig& config, std::uint32_t count) {
  CascadeShadowConfig c = sanitized(config);
  std::uint32_t n = std::clamp(count, 1u, k_max_shadow_cascades);
  if (n == 1) return {c.maximum_distance};
  std::vector<float> out(n);
  // Bounds grow by a constant factor: first 5, maximum 40 and four cascades give 5, 10, 20, 40.
  // The early return for one cascade avoids dividing by n − 1 = 0.
  double ratio = double(c.maximum_distance) / double(c.first_far_bound);
  for (std::uint32_t i = 0; i < n; ++i)
    out[i] = float(double(c.first_far_bound) * std::pow(ratio, double(i) / double(n - 1)));
  return out;
}

ShadowCascades fit_shadow_cascades(const CascadeShadowConfig& config, std::uint32_t count, glm::vec3 light_dir,
                                   const Camera3d& camera, const glm::mat4& camera_world, float aspect,
                                   std::uint32_t map_size) {
  CascadeShadowConfig c = sanitized(config);
  std::vector<float> far = cascade_far_bounds(c, count);
  ShadowCascades out;
  out.count = std::uint32_t(far.size());
  glm::vec3 d = glm::normalize(light_dir);
  glm::vec3 eye(camera_world[3]);
  glm::vec3 fwd = glm::normalize(glm::vec3(camera_world * glm::vec4(0, 0, -1, 0)));
  // Half the diagonal of the frustum's cross-section per metre of depth.
  float tv = std::tan(std::clamp(camera.fov_y, 0.01f, 3.1f) * 0.5f);
  float k = tv * std::sqrt(1.0f + std::max(aspect, 1e-3f) * std::max(aspect, 1e-3f));
  // A nearly vertical light would be parallel to the y axis and leave lookAt without a sideways
  // direction.
  glm::vec3 up = std::abs(d.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  glm::mat4 rot = glm::lookAtRH(glm::vec3(0.0f), d, up);  // light space, looking along d
  float size = float(std::max(map_size, 1u));
  for (std::uint32_t i = 0; i < out.count; ++i) {
    // With an overlap of 0.2 and a previous bound of 10, this slice starts at 8.
    float n = i == 0 ? c.minimum_distance : far[i - 1] * (1.0f - c.overlap_proportion);
    float f = far[i];
    // Smallest sphere holding the slice: centre on the view axis.
    float a = n * k, b = f * k;
    // The depth equally far from the near and far corners: n = 0, f = 10, k = 0.5 gives 125 / 20 =
    // 6.25, and a radius of 6.25 both ways. In wide views it would pass the far plane, so it is
    // clamped to the slice.
    float z = std::clamp((f * f + b * b - n * n - a * a) / (2.0f * std::max(f - n, 1e-4f)), n, f);
    float radius = std::max(std::sqrt((f - z) * (f - z) + b * b), std::sqrt((z - n) * (z - n) + a * a));
    radius = std::ceil(radius * 16.0f) / 16.0f;  // steady size against rounding
    float texel = 2.0f * radius / size;
    glm::vec3 centre = eye + fwd * z;
    glm::vec3 lc = glm::vec3(rot * glm::vec4(centre, 1.0f));
    // `rot` turns about the world origin, so this grid is fixed in the world and does not follow
    // the camera.
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    // Casters up to this far before the slice, towards the light.
    float reach = std::max(2.0f * radius, 300.0f);
    // Light space looks along −z, so depth along the light is −lc.z.
    glm::mat4 proj = glm::orthoRH_ZO(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius, -lc.z - reach,
                                     -lc.z + radius);
    out.cascades[i] = {proj * rot, n, f, texel};
  }
  return out;
}

}  // namespace engine
