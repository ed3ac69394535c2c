/*
 * Turns local transforms into world matrices in PostUpdate. `propagate_transforms` first adds the
 * missing `GlobalTransform`s, then walks down from the entities without a `Parent`, multiplying
 * each local matrix by its parent's result.
 */
#include "engine/transform.hpp"

#include <vector>

#include "engine/app.hpp"
#include "engine/hierarchy.hpp"

namespace engine {

Transform Transform::looking_at(glm::vec3 eye, glm::vec3 target, glm::vec3 up) {
  Transform t{eye};
  glm::vec3 dir = target - eye;
  // With `eye` equal to `target` there is no direction to normalize, so the identity rotation
  // stays.
  if (glm::dot(dir, dir) > 0.0f) t.rotation = glm::quatLookAtRH(glm::normalize(dir), up);
  return t;
}

glm::mat4 Transform::matrix() const {
  // Scaling the rotation's columns means a point is scaled first, then rotated, then moved.
  glm::mat4 m = glm::mat4_cast(rotation);
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = glm::vec4(translation, 1.0f);
  return m;
}

namespace {

void set_global(World& world, Entity e, const glm::mat4& m) {
  // Leaves before `get_mut`, so an equal matrix does not count as a change.
  if (const auto* g = world.get<GlobalTransform>(e); g && g->matrix == m) return;
  *world.get_mut<GlobalTransform>(e) = GlobalTransform{m};
}

}  // namespace

void propagate_transforms(World& world) {
  // Collected first, so that nothing is inserted while the query is still iterating.
  std::vector<Entity> missing;
  for (Entity e : world.query<Entity, With<Transform>, Without<GlobalTransform>>()) missing.push_back(e);
  for (Entity e : missing) world.insert(e, GlobalTransform{});

  std::vector<Entity> roots;
  for (Entity e : world.query<Entity, With<Transform>, Without<Parent>>()) roots.push_back(e);
  struct Item {
    Entity e;
    glm::mat4 parent;
  };
  std::vector<Item> stack;
  for (Entity r : roots) stack.push_back({r, glm::mat4(1.0f)});
  while (!stack.empty()) {
    Item it = stack.back();
    stack.pop_back();
    const Transform* t = world.get<Transform>(it.e);
    if (!t) continue;
    glm::mat4 m = it.parent * t->matrix();
    set_global(world, it.e, m);
    if (const Children* c = world.get<Children>(it.e)) {
      for (Entity child : c->entities) stack.push_back({child, m});
    }
  }
}

void TransformPlugin::build(App& app) { app.add_systems(PostUpdate, propagate_transforms); }

}  // namespace engine
