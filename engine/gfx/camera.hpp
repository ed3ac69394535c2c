#pragma once
// 3-D perspective cameras: the component, its matrices and the
// viewport-to-world ray.

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>

namespace engine {

enum class Tonemapping : std::uint8_t { None, AcesFitted, Neutral };

// Part of the target, in physical pixels from the top-left corner.
struct Viewport {
  glm::uvec2 position{0};
  glm::uvec2 size{0};
};

struct DistanceFog {
  glm::vec4 color{0.7f, 0.75f, 0.8f, 1.0f};  // linear; alpha scales the amount
  float start = 50.0f;                       // metres: no fog before
  float end = 1000.0f;                       // metres: full fog from here on
};

// An asymmetric field of view, as a headset gives one per eye: the angles
// (radians) of the frustum's four sides from the view axis; left and down
// are negative.
struct FovAngles {
  float left = -0.785f, right = 0.785f, up = 0.785f, down = -0.785f;
  friend bool operator==(const FovAngles&, const FovAngles&) = default;
};

// Component of a camera entity (with Transform/GlobalTransform; looks along −z).
struct Camera3d {
  float fov_y = 0.7853982f;  // radians
  // When set, replaces `fov_y` and the target's aspect (headset and bench eyes).
  std::optional<FovAngles> fov_angles;
  float near = 0.1f;
  float far = 2000.0f;
  std::optional<Viewport> viewport;  // none: the whole target
  std::optional<glm::vec4> clear_color;  // none: the renderer's ClearColor (drawn under the sky)
  std::optional<DistanceFog> fog;
  float exposure = 1.0f;  // multiplies the light before tone mapping
  Tonemapping tonemapping = Tonemapping::AcesFitted;
  int order = 0;  // cameras draw in increasing order; higher ones over lower
  bool active = true;
};

// Vulkan clip space: y down, depth 0…1.
glm::mat4 camera_projection(const Camera3d& cam, float aspect);
// The off-axis projection of an asymmetric field of view (same clip space).
glm::mat4 fov_projection(const FovAngles& fov, float near, float far);

struct Ray3d {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, -1.0f};  // unit length
};

// The ray from the camera through a point of its viewport (pixels from the
// viewport's top-left corner). None when the matrices are degenerate.
std::optional<Ray3d> viewport_to_world(const Camera3d& cam, const glm::mat4& camera_world,
                                       glm::vec2 viewport_size, glm::vec2 point);
// Where a world point lands in the viewport (pixels from its top-left), and
// none behind the camera.
std::optional<glm::vec2> world_to_viewport(const Camera3d& cam, const glm::mat4& camera_world,
                                           glm::vec2 viewport_size, glm::vec3 point);

}  // namespace engine
