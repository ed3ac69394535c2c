#pragma once
// 3-D perspective cameras: the component, its matrices and the
// viewport-to-world ray.

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>

namespace engine {

// Each a curve of its own from scene light (after exposure) to display
// values: None clamps; AcesFitted is the fitted filmic curve; Neutral keeps
// colours below 0.8 and rolls the rest off without hue shift; AgX compresses
// in a log space with a slight desaturation of bright colours; TonyMcMapface
// compresses each channel and fades bright colours to white; Somewhat-
// BoringDisplayTransform compresses luminance and lets saturated highlights
// reach white; BlenderFilmic is a wide-latitude filmic S-curve.
enum class Tonemapping : std::uint8_t {
  None,
  AcesFitted,
  Neutral,
  AgX,
  TonyMcMapface,
  SomewhatBoringDisplayTransform,
  BlenderFilmic,
};

// Part of the target, in physical pixels from the top-left corner.
struct Viewport {
  glm::uvec2 position{0};
  glm::uvec2 size{0};
};

// Fog that thickens with distance through air: light from the scene fades
// per channel by `extinction`, and the fog's colour (`inscattering`) builds
// up; both reach 95 % at `visibility` metres for a white colour.
struct AtmosphericFalloff {
  float visibility = 18300.0f;              // metres
  glm::vec3 extinction{0.55f, 0.62f, 0.7f};  // linear: the colour the scene fades away through
  glm::vec3 inscattering{0.66f, 0.76f, 0.88f};
};

struct DistanceFog {
  glm::vec4 color{0.7f, 0.75f, 0.8f, 1.0f};  // linear; alpha scales the amount
  float start = 50.0f;                       // metres: no fog before (linear falloff)
  float end = 1000.0f;                       // metres: full fog from here on (linear falloff)
  std::optional<AtmosphericFalloff> atmospheric;  // replaces start/end
  // Glow of the fog towards the sun: colour × alpha × the light's colour ×
  // max(0, cos(angle to the sun))^exponent is added to the fog's colour.
  glm::vec4 sun_glow{0.0f};
  float sun_glow_exponent = 8.0f;
};

// Colour grading before (temperature, contrast) and after (saturation) the
// tone mapping. The defaults change nothing.
struct ColorGrading {
  float temperature = 0.0f;  // warmer above 0 (white balance shift)
  float contrast = 1.0f;     // around middle grey, in log space
  float saturation = 1.0f;   // after tone mapping
  friend bool operator==(const ColorGrading&, const ColorGrading&) = default;
};

// The camera renders the part of a virtual image of `full_size` pixels that
// starts `offset` pixels from its top-left corner and is `size` pixels big
// (projection shifts, tiled or off-centre screens).
struct SubView {
  glm::uvec2 full_size{1};
  glm::vec2 offset{0.0f};
  glm::uvec2 size{1};
  friend bool operator==(const SubView&, const SubView&) = default;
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
  ColorGrading grading;
  // Glow around bright light: 0 off; the share of the blurred image in the
  // result (energy-conserving).
  float bloom = 0.0f;
  // Light from the sky on every lit surface (diffuse and reflections) as a
  // multiple of the sky's radiance; 0 off (only the ambient light).
  float sky_light = 0.0f;
  std::optional<SubView> sub_view;
  int order = 0;  // cameras draw in increasing order; higher ones over lower
  bool active = true;
  // This frame shows a new view (a cut): temporal anti-aliasing forgets
  // the earlier frames. Large jumps of position or direction count as cuts
  // without it.
  bool cut = false;
};

// Vulkan clip space: y down, depth 0…1.
glm::mat4 camera_projection(const Camera3d& cam, float aspect);
// The off-axis projection of an asymmetric field of view (same clip space).
glm::mat4 fov_projection(const FovAngles& fov, float near, float far);
// The projection of a camera drawn into a viewport of `size` pixels: with a
// sub-view, the off-centre part of its full image.
glm::mat4 camera_projection_for(const Camera3d& cam, glm::vec2 size);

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
