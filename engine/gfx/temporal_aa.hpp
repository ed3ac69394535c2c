#pragma once
// Temporal anti-aliasing, the parts that need no device: the sub-pixel
// jitter of each frame's projection and when a camera's history no longer
// belongs to what it sees (a cut).

#include <glm/glm.hpp>

#include <cstdint>

namespace engine {

// Weight of the new frame in the blend with the history.
inline constexpr float k_taa_blend = 0.1f;

// What the motion image holds where no moving object is seen (the resolve
// then follows the camera's motion): far beyond any motion in pixels.
inline constexpr float k_taa_no_motion = 10000.0f;

// Element `index` (from 1) of the van der Corput sequence in `base`: the
// Halton sequence's coordinate of that base, in [0, 1).
float halton(std::uint32_t index, std::uint32_t base);

// The jitter of frame `frame` (0, 1, ...), in pixels within (−0.5, 0.5):
// the Halton (2, 3) points 1…8, repeating.
glm::vec2 taa_jitter(std::uint32_t frame);

// `projection` moved by `jitter` pixels of a viewport of `size` pixels.
glm::mat4 jittered_projection(glm::mat4 projection, glm::vec2 jitter, glm::vec2 size);

// True when the camera moved from `before` to `now` (camera to world) by
// more than 5 m or turned by more than 30° in one frame: a cut to another
// view rather than motion, so its history is dropped.
bool camera_cut(const glm::mat4& before, const glm::mat4& now);

}  // namespace engine
