#pragma once
// Cascaded shadow maps of the directional light: where each cascade ends
// along the camera's view, and the light's projection fitted around each
// slice of the camera frustum.

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/gfx/camera.hpp"
#include "engine/gfx/light.hpp"

namespace engine {

inline constexpr std::uint32_t k_max_shadow_cascades = 4;

// Far bound (metres of view depth) of each of `count` cascades (clamped to
// 1…4): cascade i of n ends at first × (max / first)^(i / (n − 1)); a single
// cascade ends at the maximum distance.
std::vector<float> cascade_far_bounds(const CascadeShadowConfig& config, std::uint32_t count);

struct ShadowCascade {
  glm::mat4 view_proj{1.0f};  // world → light clip space (depth 0…1)
  float near = 0.0f;          // view depth where the cascade starts (metres)
  float far = 0.0f;           // view depth where it ends
  float texel_size = 0.0f;    // world size of one shadow-map texel
};

struct ShadowCascades {
  std::uint32_t count = 0;
  std::array<ShadowCascade, k_max_shadow_cascades> cascades{};
};

// The cascades of a light shining along `light_dir` seen by a camera
// (`camera_world`: camera to world, looking along −z; `aspect` of its
// viewport) with a square map of `map_size` texels per cascade. Each
// cascade's box holds the bounding sphere of its slice of the frustum (so
// it keeps its size while the camera turns) and moves in whole texels (so
// the shadow's edges don't crawl while the camera moves); it reaches far
// towards the light so that casters outside the slice still cast into it.
ShadowCascades fit_shadow_cascades(const CascadeShadowConfig& config, std::uint32_t count, glm::vec3 light_dir,
                                   const Camera3d& camera, const glm::mat4& camera_world, float aspect,
                                   std::uint32_t map_size);

}  // namespace engine
