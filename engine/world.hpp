#pragma once
// The world: entities, their components in one storage per type, and
// resources (one value per type), all with change ticks.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/change.hpp"
#include "engine/check.hpp"
#include "engine/entity.hpp"

namespace engine {

template <class... Terms>
class Query;

namespace detail {

inline constexpr std::uint32_t npos = std::numeric_limits<std::uint32_t>::max();

// Sparse set of one component type: `sparse` maps an entity index to the
// dense slot; the dense arrays hold entity, ticks and (in Storage<T>) value.
struct StorageBase {
  virtual ~StorageBase() = default;
  virtual void remove_index(std::uint32_t index) = 0;

  std::uint32_t slot_of(std::uint32_t index) const {
    return index < sparse.size() ? sparse[index] : npos;
  }
  bool contains(std::uint32_t index) const { return slot_of(index) != npos; }
  std::size_t size() const { return entities.size(); }

  std::vector<std::uint32_t> sparse;
  std::vector<Entity> entities;
  std::vector<Tick> added;
  std::vector<Tick> changed;
};

template <class T>
struct Storage final : StorageBase {
  std::vector<T> data;

  T* get(std::uint32_t index) {
    auto s = slot_of(index);
    return s == npos ? nullptr : &data[s];
  }

  void put(Entity e, T&& value, Tick now) {
    auto s = slot_of(e.index);
    if (s != npos) {
      data[s] = std::move(value);
      changed[s] = now;
      return;
    }
    if (sparse.size() <= e.index) sparse.resize(e.index + 1, npos);
    sparse[e.index] = static_cast<std::uint32_t>(entities.size());
    entities.push_back(e);
    data.push_back(std::move(value));
    added.push_back(now);
    changed.push_back(now);
  }

  std::optional<T> take(std::uint32_t index) {
    auto s = slot_of(index);
    if (s == npos) return std::nullopt;
    std::optional<T> out(std::move(data[s]));
    erase_slot(s);
    return out;
  }

  void remove_index(std::uint32_t index) override {
    auto s = slot_of(index);
    if (s != npos) erase_slot(s);
  }

 private:
  void erase_slot(std::uint32_t s) {
    auto last = static_cast<std::uint32_t>(entities.size() - 1);
    sparse[entities[s].index] = npos;
    if (s != last) {
      entities[s] = entities[last];
      data[s] = std::move(data[last]);
      added[s] = added[last];
      changed[s] = changed[last];
      sparse[entities[s].index] = s;
    }
    entities.pop_back();
    data.pop_back();
    added.pop_back();
    changed.pop_back();
  }
};

struct ResourceBase {
  virtual ~ResourceBase() = default;
};
template <class T>
struct ResourceBox final : ResourceBase {
  explicit ResourceBox(T&& v) : value(std::move(v)) {}
  T value;
};

struct ResourceSlot {
  std::unique_ptr<ResourceBase> box;  // null: the resource is absent
  Tick added = 0;
  Tick changed = 0;
};

// A small dense number per type, handed out at a type's first use. Every
// system parameter finds its resource or storage by indexing a vector with
// it instead of hashing the type on every run.
std::size_t next_type_index();
template <class T>
std::size_t type_index() {
  static const std::size_t index = next_type_index();
  return index;
}

}  // namespace detail

class World {
 public:
  World() = default;
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // ---- ticks ----
  Tick change_tick() const { return tick_; }
  // Gives the tick for a system run and moves the world past it, so that
  // later writes (commands, direct access) count as newer than that run.
  Tick increment_change_tick() { return tick_++; }

  // ---- entities ----
  Entity spawn_empty();
  template <class... Cs>
  Entity spawn(Cs&&... components) {
    Entity e = spawn_empty();
    (insert(e, std::forward<Cs>(components)), ...);
    return e;
  }
  bool alive(Entity e) const {
    return e.index < generations_.size() && alive_[e.index] && generations_[e.index] == e.generation;
  }
  // Despawns the entity and all its descendants; a dead entity is ignored.
  void despawn(Entity e);
  std::size_t entity_count() const { return live_count_; }
  // Entity currently living in slot `index`, or null.
  Entity entity_at(std::uint32_t index) const {
    if (index >= generations_.size() || !alive_[index]) return Entity::null();
    return Entity{index, generations_[index]};
  }
  std::uint32_t slot_count() const { return static_cast<std::uint32_t>(generations_.size()); }

  // ---- components ----
  // Inserting onto a dead entity does nothing; inserting an existing
  // component replaces its value and marks it changed.
  template <class T>
  void insert(Entity e, T&& value) {
    using C = std::remove_cvref_t<T>;
    if (!alive(e)) return;
    storage_or_create<C>().put(e, C(std::forward<T>(value)), tick_);
  }
  template <class T>
  std::optional<T> remove(Entity e) {
    if (!alive(e)) return std::nullopt;
    auto* s = storage<T>();
    return s ? s->take(e.index) : std::nullopt;
  }
  template <class T>
  bool has(Entity e) const {
    auto* s = storage<T>();
    return alive(e) && s && s->contains(e.index);
  }
  template <class T>
  const T* get(Entity e) const {
    auto* s = storage<T>();
    return (alive(e) && s) ? s->get(e.index) : nullptr;
  }
  // Writable access; marks the component changed.
  template <class T>
  T* get_mut(Entity e) {
    auto* s = storage<T>();
    if (!alive(e) || !s) return nullptr;
    auto slot = s->slot_of(e.index);
    if (slot == detail::npos) return nullptr;
    s->changed[slot] = tick_;
    return &s->data[slot];
  }
  // Writable access with change detection relative to `last_run`.
  template <class T>
  Mut<T> entity_mut(Entity e, Tick last_run = 0) {
    auto* s = storage<T>();
    if (!alive(e) || !s) return {};
    auto slot = s->slot_of(e.index);
    if (slot == detail::npos) return {};
    return Mut<T>(&s->data[slot], &s->added[slot], &s->changed[slot], last_run, tick_);
  }

  // Query over the whole world; Added/Changed count from tick 0.
  template <class... Terms>
  Query<Terms...> query();

  // ---- resources ----
  template <class T>
  void insert_resource(T&& value) {
    using R = std::remove_cvref_t<T>;
    const std::size_t i = detail::type_index<R>();
    if (i >= resources_.size()) resources_.resize(i + 1);
    auto& slot = resources_[i];
    if (slot.box) {
      static_cast<detail::ResourceBox<R>*>(slot.box.get())->value = std::forward<T>(value);
    } else {
      slot.box = std::make_unique<detail::ResourceBox<R>>(R(std::forward<T>(value)));
      slot.added = tick_;
    }
    slot.changed = tick_;
  }
  // Inserts the default value only when the resource is absent.
  template <class T>
  T& init_resource() {
    if (!has_resource<T>()) insert_resource(T{});
    return box<T>(*resource_slot<T>())->value;
  }
  template <class T>
  bool has_resource() const {
    return resource_slot<T>() != nullptr;
  }
  template <class T>
  const T* try_resource() const {
    auto* slot = resource_slot<T>();
    return slot ? &box<T>(*slot)->value : nullptr;
  }
  // Writable access; marks the resource changed.
  template <class T>
  T* try_resource_mut() {
    auto* slot = resource_slot<T>();
    if (!slot) return nullptr;
    slot->changed = tick_;
    return &box<T>(*slot)->value;
  }
  // Writable access that leaves the change tick alone (engine bookkeeping).
  template <class T>
  T* resource_bypass() {
    auto* slot = resource_slot<T>();
    return slot ? &box<T>(*slot)->value : nullptr;
  }
  // A missing resource is a broken invariant: stops naming the type.
  template <class T>
  const T& resource(std::source_location where = std::source_location::current()) const {
    auto* r = try_resource<T>();
    if (!r) missing_resource(detail::type_name<T>(), where);
    return *r;
  }
  template <class T>
  T& resource_mut(std::source_location where = std::source_location::current()) {
    auto* r = try_resource_mut<T>();
    if (!r) missing_resource(detail::type_name<T>(), where);
    return *r;
  }
  template <class T>
  std::optional<T> remove_resource() {
    detail::ResourceSlot* slot = resource_slot<T>();
    if (!slot) return std::nullopt;
    std::optional<T> out(std::move(box<T>(*slot)->value));
    *slot = detail::ResourceSlot{};
    return out;
  }
  template <class T>
  detail::ResourceSlot* resource_slot() {
    const std::size_t i = detail::type_index<T>();
    return i < resources_.size() && resources_[i].box ? &resources_[i] : nullptr;
  }
  template <class T>
  const detail::ResourceSlot* resource_slot() const {
    const std::size_t i = detail::type_index<T>();
    return i < resources_.size() && resources_[i].box ? &resources_[i] : nullptr;
  }

  // ---- storages (for queries) ----
  template <class T>
  detail::Storage<T>* storage() const {
    const std::size_t i = detail::type_index<T>();
    return i < storages_.size() ? static_cast<detail::Storage<T>*>(storages_[i].get()) : nullptr;
  }

  [[noreturn]] static void missing_resource(std::string_view name, std::source_location where);

 private:
  template <class T>
  static detail::ResourceBox<T>* box(const detail::ResourceSlot& slot) {
    return static_cast<detail::ResourceBox<T>*>(slot.box.get());
  }
  template <class T>
  detail::Storage<T>& storage_or_create() {
    const std::size_t i = detail::type_index<T>();
    if (i >= storages_.size()) storages_.resize(i + 1);
    auto& p = storages_[i];
    if (!p) p = std::make_unique<detail::Storage<T>>();
    return *static_cast<detail::Storage<T>*>(p.get());
  }
  void despawn_one(Entity e);

  Tick tick_ = 1;
  std::vector<std::uint32_t> generations_;
  std::vector<bool> alive_;
  std::vector<std::uint32_t> free_;
  std::size_t live_count_ = 0;
  std::vector<std::unique_ptr<detail::StorageBase>> storages_;  // by detail::type_index
  std::vector<detail::ResourceSlot> resources_;                 // by detail::type_index
};

}  // namespace engine
