/*
 * Walks the entity tree from its roots with an explicit stack, so a parent is settled before its
 * children. A first pass fills in absent results, which lets the walk read them without a null
 * check. The plugin schedules this in PostUpdate.
 */
#include "engine/visibility.hpp"

#include <vector>

#include "engine/app.hpp"
#include "engine/hierarchy.hpp"
#include "engine/transform.hpp"

namespace engine {

void propagate_visibility(World& world) {
  std::vector<Entity> missing;
  // Collected first, since inserting changes the storage this query filters on.
  for (Entity e : world.query<Entity, With<Visibility>, Without<InheritedVisibility>>()) missing.push_back(e);
  for (Entity e : missing) world.insert(e, InheritedVisibility{});

  struct Item {
    Entity e;
    bool parent_visible;
  };
  std::vector<Item> stack;
  for (Entity r : world.query<Entity, Without<Parent>>()) {
    if (world.has<Visibility>(r) || world.has<Children>(r)) stack.push_back({r, true});
  }
  while (!stack.empty()) {
    Item it = stack.back();
    stack.pop_back();
    bool visible = it.parent_visible;
    if (const Visibility* v = world.get<Visibility>(it.e)) {
      if (*v == Visibility::Visible) visible = true;
      if (*v == Visibility::Hidden) visible = false;
      // Compared through get, because get_mut stamps the change tick even if nothing is then
      // written.
      if (world.get<InheritedVisibility>(it.e)->visible != visible) {
        world.get_mut<InheritedVisibility>(it.e)->visible = visible;
      }
    }
    if (const Children* c = world.get<Children>(it.e)) {
      for (Entity child : c->entities) stack.push_back({child, visible});
    }
  }
}

void VisibilityPlugin::build(App& app) {
  app.add_systems(PostUpdate, SystemConfig(propagate_visibility).after(propagate_transforms));
}

}  // namespace engine
