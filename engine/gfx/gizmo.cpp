/*
 * Breaks polylines, circles and arrows down into straight segments, which line appends to the
 * shared segments list. A width of 0 or less is passed down unchanged, and line alone swaps it for
 * default_width.
 */
#include "engine/gfx/gizmo.hpp"

#include <glm/gtc/constants.hpp>

#include <cmath>

namespace engine {

namespace {

// Two unit vectors perpendicular to n and to each other.
void basis(glm::vec3 n, glm::vec3& u, glm::vec3& v) {
  n = glm::normalize(n);
  // A helper almost parallel to n would give a cross product near zero, which cannot be normalised
  // reliably, so normals close to the y axis use x instead.
  glm::vec3 helper = std::abs(n.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  u = glm::normalize(glm::cross(helper, n));
  v = glm::cross(n, u);
}

}  // namespace

void Gizmos::line(glm::vec3 a, glm::vec3 b, glm::vec4 color, float width) {
  segments.push_back({a, b, color, width > 0.0f ? width : default_width});
}

void Gizmos::linestrip(std::span<const glm::vec3> points, glm::vec4 color, float width) {
  for (std::size_t i = 1; i < points.size(); ++i) line(points[i - 1], points[i], color, width);
}

void Gizmos::circle(glm::vec3 center, glm::vec3 normal, float radius, glm::vec4 color, float width,
                    int n) {
  // A zero normal has no direction to normalise and would give NaN points.
  if (n < 3 || glm::dot(normal, normal) == 0.0f) return;
  glm::vec3 u, v;
  basis(normal, u, v);
  glm::vec3 prev = center + u * radius;
  for (int i = 1; i <= n; ++i) {
    float a = float(i) / float(n) * 2.0f * glm::pi<float>();
    glm::vec3 p = center + (u * std::cos(a) + v * std::sin(a)) * radius;
    line(prev, p, color, width);
    prev = p;
  }
}

void Gizmos::arrow(glm::vec3 from, glm::vec3 to, glm::vec4 color, float width) {
  line(from, to, color, width);
  glm::vec3 d = to - from;
  float len = glm::length(d);
  if (len <= 0.0f) return;
  glm::vec3 u, v;
  basis(d, u, v);
  // For an arrow of length 10, each stroke ends 2 back from the tip and 0.8 to one side.
  glm::vec3 back = to - d * 0.2f;
  line(to, back + u * (len * 0.08f), color, width);
  line(to, back - u * (len * 0.08f), color, width);
}

}  // namespace engine
