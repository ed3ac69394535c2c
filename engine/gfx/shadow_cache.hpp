#pragma once
// Shadow cascades are kept from frame to frame: a cascade's layer is drawn
// again only when its snapped light box moved or a shadow caster inside that
// box changed (appeared, went or moved); animated casters (swaying, or a mesh
// rewritten as it goes) only redraw the first cascade. The far
// cascades follow such changes on a slower cadence; the shaders look
// each cascade up with the box it was drawn with, so a kept layer is always
// consistent. Also: how big the shadow map may be on a device.

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/gfx/shadow_cascades.hpp"

namespace engine {

// A shadow caster of this frame: a key naming what is drawn where (mesh,
// material, model matrix) and its box in world space.
struct ShadowCaster {
  std::uint64_t key = 0;
  glm::vec3 lo{0.0f}, hi{0.0f};
  std::uint32_t item = 0;  // the caller's index of what to draw
  bool animated = false;   // it changes with the clock: a swaying vertex stage, a rewritten mesh (not in the key)
};

// Far cascades (the farther half of them, from the second on) whose box
// moved or whose casters changed are drawn again at most every this many
// frames.
inline constexpr std::uint64_t k_far_cascade_cadence = 4;

// The first camera's eye and the four corners of its view at the first
// cascade's far bound: every receiver the first cascade shades for that
// camera lies in this pyramid, a part of the sphere's.
using ReceiverPyramid = std::array<glm::vec3, 5>;

struct ShadowCacheState {
  std::array<glm::mat4, k_max_shadow_cascades> view_proj{};  // as each layer was drawn
  std::array<float, k_max_shadow_cascades> texel{};
  std::array<bool, k_max_shadow_cascades> valid{};
  std::array<std::uint64_t, k_max_shadow_cascades> drawn_frame{};
  std::array<bool, k_max_shadow_cascades> pending{};  // a caster changed; drawn at the cascade's next turn
  std::vector<ShadowCaster> casters;  // of the last frame, sorted by key
  // The view whose pyramid chose the first cascade's casters when its layer
  // was drawn (none: they were chosen by the sphere alone); another view
  // draws that layer again.
  std::optional<ReceiverPyramid> first_receivers;
  std::uint64_t frame = 0;
  float time = 0.0f;  // the clock of the last frame
  void invalidate() {
    valid = {};
    pending = {};
    casters.clear();
    first_receivers.reset();
  }
};

// Decides which cascades of `fresh` (fitted to this frame's camera) are drawn
// again, and records them in `state` (their boxes become the ones the shaders
// use). `casters` need not be sorted. Animated casters follow the clock
// (`time`) in the first cascade only, the one of the finest texels where a
// swaying shadow shows: it is drawn again whenever the clock moved and one
// reaches into it. The others keep the sway of the frame their layer was
// drawn in (a few centimetres, under a texel or two there), so a still
// camera does not draw them again for it. With `receivers` the first
// cascade's casters are chosen by that pyramid (`box_shadows_outline`), so
// its layer is drawn again when the pyramid changes (the camera turned).
std::array<bool, k_max_shadow_cascades> plan_shadow_cascades(ShadowCacheState& state, const ShadowCascades& fresh,
                                                             std::vector<ShadowCaster> casters, float time = 0.0f,
                                                             const std::optional<ReceiverPyramid>& receivers = {});

// True when the world box lo..hi reaches into the light box `view_proj`.
bool box_in_cascade(const glm::mat4& view_proj, glm::vec3 lo, glm::vec3 hi);

// A cascade's light box holds the sphere around its slice of the view, and
// every receiver it shades lies in that sphere: a caster whose shadow (its
// box swept along the light) misses the sphere's disc, `disc` in the light
// box's clip units (1: the box's half width), shades nothing shown.
bool box_shadows_disc(const glm::mat4& view_proj, glm::vec3 lo, glm::vec3 hi, float disc);

// The pyramid of a perspective camera (`projection`, `camera_world`) out
// to view depth `far`; none for another projection.
std::optional<ReceiverPyramid> receiver_pyramid(const glm::mat4& projection, const glm::mat4& camera_world, float far);

// The pyramid seen from the light: its convex outline in the light box's
// clip space (x, y), counter-clockwise.
std::vector<glm::vec2> receiver_outline(const glm::mat4& view_proj, const ReceiverPyramid& pyramid);

// Whether the caster's box, swept along the light, meets the outline grown
// by `margin` (clip units, as the disc's growth beyond 1): a caster that
// misses it shades nothing the camera shows.
bool box_shadows_outline(const glm::mat4& view_proj, glm::vec3 lo, glm::vec3 hi, std::span<const glm::vec2> outline,
                         float margin);

// The disc of a cascade drawn `map_size` texels wide: the sphere's centre
// lies within a texel of the box's (the box moves in whole texels), and a
// receiver's lookup moves by its normal bias (a few texels).
inline float cascade_receiver_disc(std::uint32_t map_size) {
  return 1.0f + 24.0f / float(map_size > 0 ? map_size : 1u);
}

struct ShadowMapChoice {
  std::uint32_t size = 0;     // texels per side
  bool depth16 = false;       // 16-bit depth rather than 32-bit float
  std::uint64_t bytes = 0;    // all layers
};

// The shadow map a device gets for `requested` texels per side and `layers`
// cascades: a device of type CPU draws at most 2048 texels per side (the
// smaller of the presets' sizes: its rasteriser's time grows with the
// texels) in 16-bit depth when it can sample that; any device halves the
// size (not below 2048) while the map would take more than a quarter of its
// largest device-local memory heap.
ShadowMapChoice choose_shadow_map(std::uint32_t requested, std::uint32_t layers, bool cpu_device, bool depth16_ok,
                                  std::uint64_t heap_bytes);

// The log line of a choice (French).
std::string describe_shadow_map(const ShadowMapChoice& choice, std::uint32_t requested, std::uint32_t layers);

}  // namespace engine
