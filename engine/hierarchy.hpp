#pragma once
// Parent/child links between entities. `Parent` and `Children` are kept in
// step by these functions (and the matching commands); despawning an entity
// despawns its descendants.

#include <vector>

#include "engine/entity.hpp"

namespace engine {

class World;

struct Parent {
  Entity entity;
  friend bool operator==(const Parent&, const Parent&) = default;
};

struct Children {
  std::vector<Entity> entities;  // in the order they were attached
};

// Attaches `child` under `parent` (detaching it from any previous parent).
// Making an entity its own ancestor is a broken invariant.
void set_parent(World& world, Entity child, Entity parent);
// Detaches `child` from its parent; it becomes a root.
void remove_parent(World& world, Entity child);
// The entity and all its descendants, depth first, the entity first.
std::vector<Entity> descendants_and_self(const World& world, Entity root);

}  // namespace engine
