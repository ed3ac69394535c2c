/*
 * Records world changes as closures and runs them later, in the order they were queued. Commands
 * and EntityCommands push into a CommandQueue, whose apply calls each closure with the world.
 * Spawning is the exception: the empty entity is created at once, so its id can be used in further
 * commands. The helpers hold plain pointers, so the world, the queue and the Commands object must
 * outlive them.
 */
#pragma once
// Deferred world changes, queued by a system and applied right after it.

#include <functional>
#include <utility>
#include <vector>

#include "engine/hierarchy.hpp"
#include "engine/world.hpp"

namespace engine {

class CommandQueue {
 public:
  void push(std::function<void(World&)> op) { ops_.push_back(std::move(op)); }
  bool empty() const { return ops_.empty(); }
  // Runs the queued changes in order; changes queued meanwhile run too.
  void apply(World& world) {
    // A running change may push more and reallocate ops_, so the loop uses an index and reads the
    // size again each time.
    for (std::size_t i = 0; i < ops_.size(); ++i) {
      // Moved out before the call, since growth of ops_ would otherwise relocate the function
      // while it runs.
      auto op = std::move(ops_[i]);
      op(world);
    }
    ops_.clear();
  }

 private:
  std::vector<std::function<void(World&)>> ops_;
};

class Commands;

class EntityCommands {
 public:
  EntityCommands(Commands& commands, Entity e) : commands_(&commands), entity_(e) {}
  Entity id() const { return entity_; }
  template <class T>
  EntityCommands& insert(T&& component);
  template <class T>
  EntityCommands& remove();
  // Despawns the entity and its descendants; harmless when already gone.
  void despawn();
  EntityCommands& set_parent(Entity parent);
  EntityCommands& remove_parent();
  EntityCommands& add_child(Entity child);

 private:
  Commands* commands_;
  Entity entity_;
};

class Commands {
 public:
  Commands(World& world, CommandQueue& queue) : world_(&world), queue_(&queue) {}

  // The entity exists (empty) at once; its components arrive when the
  // queue is applied.
  template <class... Cs>
  EntityCommands spawn(Cs&&... components) {
    Entity e = world_->spawn_empty();
    EntityCommands ec(*this, e);
    (ec.insert(std::forward<Cs>(components)), ...);
    return ec;
  }
  EntityCommands entity(Entity e) { return EntityCommands(*this, e); }
  void despawn(Entity e) {
    queue([e](World& w) { w.despawn(e); });
  }

  template <class T>
  void insert_resource(T&& value) {
    // The closure owns its value and is mutable so that the value can be moved into the world.
    // std::function needs a copyable closure, so T must be copy-constructible even though it is
    // moved here.
    queue([v = std::remove_cvref_t<T>(std::forward<T>(value))](World& w) mutable {
      w.insert_resource(std::move(v));
    });
  }
  template <class T>
  void init_resource() {
    queue([](World& w) { w.init_resource<T>(); });
  }
  template <class T>
  void remove_resource() {
    queue([](World& w) { w.remove_resource<T>(); });
  }
  // Any change with full access to the world.
  void queue(std::function<void(World&)> op) { queue_->push(std::move(op)); }

 private:
  World* world_;
  CommandQueue* queue_;
};

template <class T>
EntityCommands& EntityCommands::insert(T&& component) {
  // Copied to a local so that the closure doesn't capture `this`: the EntityCommands is often a
  // temporary, gone before the queue is applied.
  Entity e = entity_;
  commands_->queue([e, c = std::remove_cvref_t<T>(std::forward<T>(component))](World& w) mutable {
    w.insert(e, std::move(c));
  });
  return *this;
}

template <class T>
EntityCommands& EntityCommands::remove() {
  Entity e = entity_;
  commands_->queue([e](World& w) { w.remove<T>(e); });
  return *this;
}

inline void EntityCommands::despawn() { commands_->despawn(entity_); }

inline EntityCommands& EntityCommands::set_parent(Entity parent) {
  Entity e = entity_;
  commands_->queue([e, parent](World& w) { engine::set_parent(w, e, parent); });
  return *this;
}

inline EntityCommands& EntityCommands::remove_parent() {
  Entity e = entity_;
  commands_->queue([e](World& w) { engine::remove_parent(w, e); });
  return *this;
}

inline EntityCommands& EntityCommands::add_child(Entity child) {
  Entity e = entity_;
  // The arguments swap roles here: the given child is the entity that changes parent, and this
  // entity becomes that parent.
  commands_->queue([e, child](World& w) { engine::set_parent(w, child, e); });
  return *this;
}

}  // namespace engine
