/*
 * Hands out and recycles entity slots, and keeps Parent and Children in step with each other. A
 * freed slot is reused under a new generation, which tells stale handles apart. Despawning gathers
 * the subtree with the hierarchy walk, then empties its slots one by one.
 */
#include "engine/world.hpp"

#include <algorithm>
#include <atomic>
#include <string>

#include "engine/hierarchy.hpp"

namespace engine {

Entity World::spawn_empty() {
  std::uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(generations_.size());
    generations_.push_back(0);
    alive_.push_back(false);
  }
  alive_[index] = true;
  ++live_count_;
  return Entity{index, generations_[index]};
}

void World::despawn(Entity e) {
  if (!alive(e)) return;
  if (const Parent* p = get<Parent>(e)) {
    if (auto* siblings = get_mut<Children>(p->entity)) std::erase(siblings->entities, e);
  }
  // The list is complete before the first removal, because the walk reads the Children that
  // despawn_one deletes.
  for (Entity d : descendants_and_self(*this, e)) despawn_one(d);
}

void World::despawn_one(Entity e) {
  if (!alive(e)) return;
  for (auto& storage : storages_) {
    if (storage) storage->remove_index(e.index);
  }
  alive_[e.index] = false;
  // Handle {3, 0} dies here: slot 3 comes back as {3, 1}, so alive() rejects the old one.
  ++generations_[e.index];
  free_.push_back(e.index);
  --live_count_;
}

namespace detail {

std::size_t next_type_index() {
  static std::atomic<std::size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace detail

void World::missing_resource(std::string_view name, std::source_location where) {
  fail("ressource absente : " + std::string(name), where);
}

// ---- hierarchy ----

std::vector<Entity> descendants_and_self(const World& world, Entity root) {
  std::vector<Entity> out;
  if (!world.alive(root)) return out;
  std::vector<Entity> stack{root};
  while (!stack.empty()) {
    Entity e = stack.back();
    stack.pop_back();
    if (!world.alive(e)) continue;
    out.push_back(e);
    if (const Children* c = world.get<Children>(e)) {
      // Reversed because the stack pops the last first: children [A, B] come out as A, A's
      // descendants, then B.
      for (auto it = c->entities.rbegin(); it != c->entities.rend(); ++it) stack.push_back(*it);
    }
  }
  return out;
}

void remove_parent(World& world, Entity child) {
  auto parent = world.remove<Parent>(child);
  if (!parent) return;
  if (auto* c = world.get_mut<Children>(parent->entity)) std::erase(c->entities, child);
}

void set_parent(World& world, Entity child, Entity parent) {
  if (!world.alive(child) || !world.alive(parent)) return;
  // Climbs from the new parent before anything changes: with A above B, putting A under B visits
  // B, then meets A.
  for (Entity a = parent; !a.is_null();) {
    check(a != child, "hiérarchie : une entité ne peut pas être son propre ancêtre");
    const Parent* p = world.get<Parent>(a);
    a = p ? p->entity : Entity::null();
  }
  // Returning here keeps the child's place among its siblings and leaves the change ticks alone.
  if (const Parent* old = world.get<Parent>(child); old && old->entity == parent) return;
  remove_parent(world, child);
  world.insert(child, Parent{parent});
  if (auto* c = world.get_mut<Children>(parent)) {
    c->entities.push_back(child);
  } else {
    world.insert(parent, Children{{child}});
  }
}

}  // namespace engine
