#include "engine/gfx/temporal_aa.hpp"

#include <cmath>

namespace engine {

float halton(std::uint32_t index, std::uint32_t base) {
  float f = 1.0f, r = 0.0f;
  while (index > 0) {
    f /= float(base);
    r += f * float(index % base);
    index /= base;
  }
  return r;
}

glm::vec2 taa_jitter(std::uint32_t frame) {
  const std::uint32_t i = frame % 8 + 1;
  return {halton(i, 2) - 0.5f, halton(i, 3) - 0.5f};
}

glm::mat4 jittered_projection(glm::mat4 projection, glm::vec2 jitter, glm::vec2 size) {
  // Clip x and y gain jitter × w: the image moves by a constant amount in
  // normalised device coordinates (2 per viewport width), whatever the depth.
  const glm::vec2 ndc = jitter * 2.0f / glm::max(size, glm::vec2(1.0f));
  for (int c = 0; c < 4; ++c) {
    projection[c][0] += ndc.x * projection[c][3];
    projection[c][1] += ndc.y * projection[c][3];
  }
  return projection;
}

bool camera_cut(const glm::mat4& before, const glm::mat4& now) {
  if (glm::distance(glm::vec3(before[3]), glm::vec3(now[3])) > 5.0f) return true;
  const glm::vec3 a = glm::normalize(glm::vec3(before[2])), b = glm::normalize(glm::vec3(now[2]));
  return glm::dot(a, b) < std::cos(glm::radians(30.0f));
}

}  // namespace engine
