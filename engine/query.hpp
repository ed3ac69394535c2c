/*
 * Resolves a list of terms into a filtered walk over entities. Building a Query fetches the
 * storage behind each term and picks a driver, the smallest storage among the required terms.
 * Iterators step through the driver's entity list, skip entities that fail a term's matches, and
 * build items by joining what each term's item returns. Each kind of term is a specialisation of
 * detail::Term, so a new kind needs Fetch, required, matches and item.
 */
#pragma once
// Queries over component sets.
//
//   Query<Entity, const Transform, Velocity, With<Ball>, Without<Hidden>>
//
// Data terms give one item each, in order: `Entity`, `const T` (read:
// const T&), `T` (write: Mut<T>), `Opt<const T>` (const T*, null when
// absent), `Opt<T>` (Mut<T>, empty when absent). Filter terms give nothing:
// `With<T>`, `Without<T>`, `Added<T>` (inserted since the system last ran),
// `Changed<T>` (inserted or written since then).
//
// Iterating yields the item itself when there is one data term, else a
// tuple. `get`, `single` and `first` give tuples. Iteration follows the
// storage of the smallest required term. Spawning, despawning, inserting or
// removing components while iterating goes through `Commands`: direct
// structural changes to the world invalidate a running iteration.

#include <cstdint>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/world.hpp"

namespace engine {

// The tags from here to Opt are empty; their meaning lies in the matching detail::Term
// specialisations.
template <class T>
struct With {};
template <class T>
struct Without {};
template <class T>
struct Added {};
template <class T>
struct Changed {};
template <class T>
struct Opt {};

namespace detail {

// Added and Changed compare against last_run; both ticks are also handed to each Mut.
struct QueryTicks {
  Tick last_run = 0;
  Tick this_run = 0;
};

template <class C>
struct ComponentFetch {
  // Looked up once, when the query is built. Null means the world had no storage for C at that
  // moment, and this query will not notice one created later.
  Storage<C>* s = nullptr;
  static ComponentFetch init(const World& w) { return {w.storage<C>()}; }
  StorageBase* base() const { return s; }
};

// Writable component.
template <class T>
struct Term {
  // Without this check, "const T&" would miss the const T specialisation, since the reference
  // itself is not const, and land here as a writable term.
  static_assert(!std::is_reference_v<T>, "les termes de requête s'écrivent sans référence");
  using Fetch = ComponentFetch<T>;
  static constexpr bool required = true;
  static bool matches(const Fetch& f, std::uint32_t i, const QueryTicks&) { return f.s && f.s->contains(i); }
  static std::tuple<Mut<T>> item(const Fetch& f, Entity e, const QueryTicks& t) {
    // The slot is used unchecked, so matches must have accepted the entity first. The same slot
    // indexes data, added and changed, which run in parallel.
    auto s = f.s->slot_of(e.index);
    return {Mut<T>(&f.s->data[s], &f.s->added[s], &f.s->changed[s], t.last_run, t.this_run)};
  }
};

template <class T>
struct Term<const T> {
  using Fetch = ComponentFetch<T>;
  static constexpr bool required = true;
  static bool matches(const Fetch& f, std::uint32_t i, const QueryTicks&) { return f.s && f.s->contains(i); }
  // Gives a plain reference and touches no ticks, so reading does not count as a change.
  static std::tuple<const T&> item(const Fetch& f, Entity e, const QueryTicks&) {
    return {f.s->data[f.s->slot_of(e.index)]};
  }
};

template <>
struct Term<Entity> {
  struct Fetch {
    static Fetch init(const World&) { return {}; }
    // No storage stands behind an entity id, so this term can neither drive the walk nor empty the
    // query.
    StorageBase* base() const { return nullptr; }
  };
  static constexpr bool required = false;
  static bool matches(const Fetch&, std::uint32_t, const QueryTicks&) { return true; }
  static std::tuple<Entity> item(const Fetch&, Entity e, const QueryTicks&) { return {e}; }
};

template <class T>
struct Term<Opt<const T>> {
  using Fetch = ComponentFetch<T>;
  // Not required: an absent component must neither reject the entity nor let this storage limit
  // the walk.
  static constexpr bool required = false;
  static bool matches(const Fetch&, std::uint32_t, const QueryTicks&) { return true; }
  static std::tuple<const T*> item(const Fetch& f, Entity e, const QueryTicks&) {
    return {f.s ? f.s->get(e.index) : nullptr};
  }
};

template <class T>
struct Term<Opt<T>> {
  using Fetch = ComponentFetch<T>;
  static constexpr bool required = false;
  static bool matches(const Fetch&, std::uint32_t, const QueryTicks&) { return true; }
  static std::tuple<Mut<T>> item(const Fetch& f, Entity e, const QueryTicks& t) {
    // This term accepts entities without the component, so presence has to be tested here, unlike
    // in the writable term.
    if (!f.s || !f.s->contains(e.index)) return {Mut<T>()};
    auto s = f.s->slot_of(e.index);
    return {Mut<T>(&f.s->data[s], &f.s->added[s], &f.s->changed[s], t.last_run, t.this_run)};
  }
};

template <class T>
struct Term<With<T>> {
  using Fetch = ComponentFetch<T>;
  // Required although it yields no item, so it can drive: with 3 Ball and 1000 Transform
  // components, the walk visits 3 entities.
  static constexpr bool required = true;
  static bool matches(const Fetch& f, std::uint32_t i, const QueryTicks&) { return f.s && f.s->contains(i); }
  static std::tuple<> item(const Fetch&, Entity, const QueryTicks&) { return {}; }
};

template <class T>
struct Term<Without<T>> {
  using Fetch = ComponentFetch<T>;
  // Must not drive, as its storage lists exactly the entities to leave out. With no storage at
  // all, every entity passes.
  static constexpr bool required = false;
  static bool matches(const Fetch& f, std::uint32_t i, const QueryTicks&) { return !f.s || !f.s->contains(i); }
  static std::tuple<> item(const Fetch&, Entity, const QueryTicks&) { return {}; }
};

template <class T>
struct Term<Added<T>> {
  using Fetch = ComponentFetch<T>;
  static constexpr bool required = true;
  static bool matches(const Fetch& f, std::uint32_t i, const QueryTicks& t) {
    if (!f.s) return false;
    auto s = f.s->slot_of(i);
    // Strictly later than the last run: with last_run 7, a component added at tick 7 is left out
    // and one added at tick 8 matches.
    return s != npos && f.s->added[s] > t.last_run;
  }
  static std::tuple<> item(const Fetch&, Entity, const QueryTicks&) { return {}; }
};

template <class T>
struct Term<Changed<T>> {
  using Fetch = ComponentFetch<T>;
  static constexpr bool required = true;
  static bool matches(const Fetch& f, std::uint32_t i, const QueryTicks& t) {
    if (!f.s) return false;
    auto s = f.s->slot_of(i);
    // Same strict comparison as Added, on the changed tick.
    return s != npos && f.s->changed[s] > t.last_run;
  }
  static std::tuple<> item(const Fetch&, Entity, const QueryTicks&) { return {}; }
};

}  // namespace detail

template <class... Terms>
class Query {
  using Fetches = std::tuple<typename detail::Term<Terms>::Fetch...>;
  using Indices = std::index_sequence_for<Terms...>;

 public:
  using Tuple = decltype(std::tuple_cat(detail::Term<Terms>::item(
      std::declval<const typename detail::Term<Terms>::Fetch&>(), Entity{}, detail::QueryTicks{})...));
  using Item = std::conditional_t<std::tuple_size_v<Tuple> == 1, std::tuple_element_t<0, Tuple>, Tuple>;

  // Keeps a pointer to the world, which must outlive the query.
  Query(const World& world, Tick last_run, Tick this_run)
      : world_(&world), ticks_{last_run, this_run} {
    init(Indices{});
  }

  class iterator {
   public:
    // Skips at once, so an iterator rests either on a match or on the end position. It points into
    // its Query, which must outlive it.
    iterator(const Query* q, std::uint32_t pos) : q_(q), pos_(pos) { skip(); }
    Item operator*() const {
      if constexpr (std::tuple_size_v<Tuple> == 1) {
        return std::get<0>(q_->make(q_->entity_at(pos_), Indices{}));
      } else {
        return q_->make(q_->entity_at(pos_), Indices{});
      }
    }
    iterator& operator++() {
      ++pos_;
      skip();
      return *this;
    }
    // Compares positions only, so both iterators must come from the same query.
    bool operator!=(const iterator& o) const { return pos_ != o.pos_; }
    bool operator==(const iterator& o) const { return pos_ == o.pos_; }
    std::uint32_t position() const { return pos_; }

   private:
    void skip() {
      while (pos_ < q_->end_pos() && !q_->matches(q_->entity_at(pos_), Indices{})) ++pos_;
    }
    const Query* q_;
    std::uint32_t pos_;
  };

  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, end_pos()); }

  // Items of one entity, when it matches.
  std::optional<Tuple> get(Entity e) const {
    // The check must come first, because item reads the slots of required terms without testing
    // them.
    if (!contains(e)) return std::nullopt;
    return make(e, Indices{});
  }
  bool contains(Entity e) const {
    // Term matching looks only at the index, so alive is what rejects a handle whose entity is
    // gone.
    return !empty_ && world_->alive(e) && matches(e, Indices{});
  }
  // Items of the only matching entity; nothing when there are none or several.
  std::optional<Tuple> single() const {
    auto it = begin();
    if (it == end()) return std::nullopt;
    // Keeps the first match before moving on; the increment then scans until a second match or the
    // end.
    auto pos = it;
    if (++it != end()) return std::nullopt;
    return make(entity_of(pos), Indices{});
  }
  std::optional<Tuple> first() const {
    auto it = begin();
    if (it == end()) return std::nullopt;
    return make(entity_of(it), Indices{});
  }
  // Walks the whole driver, since filters are tested per entity; is_empty stops at the first match
  // and is cheaper for a yes or no.
  std::size_t count() const {
    std::size_t n = 0;
    for (auto it = begin(); it != end(); ++it) ++n;
    return n;
  }
  bool is_empty() const { return begin() == end(); }
  // Calls f with the items of every match, unpacked.
  template <class F>
  void each(F&& f) const {
    for (auto it = begin(); it != end(); ++it) std::apply(f, make(entity_of(it), Indices{}));
  }

 private:
  template <std::size_t... I>
  void init(std::index_sequence<I...>) {
    fetches_ = Fetches{detail::Term<Terms>::Fetch::init(*world_)...};
    bool any_required = false;
    // Folds one term into the choice of driver. Storages of sizes 1000, 40 and 7 give the one of
    // size 7; on a tie the earlier term stays. A required term without storage means nothing can
    // match.
    auto consider = [&](bool required, detail::StorageBase* base) {
      if (!required) return;
      any_required = true;
      if (!base) {
        empty_ = true;
        return;
      }
      if (!driver_ || base->size() < driver_->size()) driver_ = base;
    };
    (consider(detail::Term<Terms>::required, std::get<I>(fetches_).base()), ...);
    // An earlier term may already have set a driver before a missing storage was found.
    if (empty_) driver_ = nullptr;
    // With no required term, as in Query<Entity, Without<T>>, there is no list to follow, so the
    // walk covers the world's entity slots.
    all_entities_ = !any_required;
  }

  std::uint32_t end_pos() const {
    if (empty_) return 0;
    if (all_entities_) return world_->slot_count();
    return static_cast<std::uint32_t>(driver_->entities.size());
  }
  Entity entity_at(std::uint32_t pos) const {
    return all_entities_ ? world_->entity_at(pos) : driver_->entities[pos];
  }
  Entity entity_of(const iterator& it) const { return entity_at(it.position()); }

  template <std::size_t... I>
  bool matches(Entity e, std::index_sequence<I...>) const {
    // A walk over the world's slots can meet null entities, which optional terms would otherwise
    // accept.
    if (e.is_null()) return false;
    return (detail::Term<Terms>::matches(std::get<I>(fetches_), e.index, ticks_) && ...);
  }
  template <std::size_t... I>
  Tuple make(Entity e, std::index_sequence<I...>) const {
    // Filters return empty tuples and so vanish: Entity, const T, With<U> gives a tuple of Entity
    // and const T&.
    return std::tuple_cat(detail::Term<Terms>::item(std::get<I>(fetches_), e, ticks_)...);
  }

  const World* world_;
  detail::QueryTicks ticks_;
  Fetches fetches_{};
  // Null when a required storage is missing or no term is required; end_pos and entity_at test the
  // flags below before using it.
  detail::StorageBase* driver_ = nullptr;
  bool empty_ = false;
  bool all_entities_ = false;
};

template <class... Terms>
Query<Terms...> World::query() {
  // With last_run 0, Added and Changed accept any component stamped at tick 1 or later.
  return Query<Terms...>(*this, 0, tick_);
}

}  // namespace engine
