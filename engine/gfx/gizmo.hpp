#pragma once
// Immediate-mode debug and guide lines: whatever is queued during a frame is
// drawn over the scene (depth-tested) at the end of it, then cleared.

#include <glm/glm.hpp>

#include <span>
#include <vector>

namespace engine {

struct GizmoSegment {
  glm::vec3 a, b;
  glm::vec4 color;  // linear RGBA
  float width;      // pixels (1 where the device has no wide lines)
};

// Resource.
struct Gizmos {
  std::vector<GizmoSegment> segments;
  float default_width = 2.0f;

  void line(glm::vec3 a, glm::vec3 b, glm::vec4 color, float width = 0.0f);
  void linestrip(std::span<const glm::vec3> points, glm::vec4 color, float width = 0.0f);
  // Circle around `normal` through `center` with `segments` sides.
  void circle(glm::vec3 center, glm::vec3 normal, float radius, glm::vec4 color, float width = 0.0f,
              int segments = 48);
  // Shaft from `from` to `to` with a two-stroke head a fifth of its length.
  void arrow(glm::vec3 from, glm::vec3 to, glm::vec4 color, float width = 0.0f);
  void clear() { segments.clear(); }
};

}  // namespace engine
