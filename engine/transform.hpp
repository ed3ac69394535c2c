#pragma once
// Local transforms and their propagation down the hierarchy into world
// transforms. Scene axes: x east, y up, z south; a camera looks along −z.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/system.hpp"

namespace engine {

class App;

struct Transform {
  glm::vec3 translation{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};

  static Transform from_xyz(float x, float y, float z) { return {{x, y, z}}; }
  static Transform from_translation(glm::vec3 t) { return {t}; }
  // At `eye`, turned so that −z points at `target`.
  static Transform looking_at(glm::vec3 eye, glm::vec3 target, glm::vec3 up = {0.0f, 1.0f, 0.0f});

  glm::mat4 matrix() const;
  glm::vec3 forward() const { return rotation * glm::vec3(0.0f, 0.0f, -1.0f); }
  glm::vec3 right() const { return rotation * glm::vec3(1.0f, 0.0f, 0.0f); }
  glm::vec3 up() const { return rotation * glm::vec3(0.0f, 1.0f, 0.0f); }
  friend bool operator==(const Transform&, const Transform&) = default;
};

// World transform, written by `propagate_transforms` only.
struct GlobalTransform {
  glm::mat4 matrix{1.0f};

  glm::vec3 translation() const { return glm::vec3(matrix[3]); }
  glm::vec3 transform_point(glm::vec3 p) const { return glm::vec3(matrix * glm::vec4(p, 1.0f)); }
  friend bool operator==(const GlobalTransform&, const GlobalTransform&) = default;
};

// PostUpdate: gives every entity with a `Transform` its `GlobalTransform`
// (added when missing): a root's is its own; a child's is its parent's
// times its own. Below an entity without `Transform` nothing is propagated.
// Values are written only when they differ.
void propagate_transforms(World& world);

struct TransformPlugin {
  void build(App& app);
};

}  // namespace engine
