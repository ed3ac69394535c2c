/*
 * Turns a function or closure into a repeatable call whose arguments are fetched from the world.
 * The parameter types are read from the callable's signature, and each selects a SystemParam
 * specialisation that names its persistent state and how to fetch it. A definition holds the
 * callable and makes instances, each with separate state for its locals and message cursors.
 * Running an instance takes a new tick, fetches and calls, then applies the queued commands.
 * Conditions use the same machinery with a bool result, as a shared immutable tree from which each
 * use builds its own instances.
 */
#pragma once
// Systems are free functions (or closures) whose parameters say what they
// use; the engine supplies each parameter on every run:
//
//   World&                    exclusive access to everything
//   Commands                  deferred changes, applied right after the system
//   Res<T>, ResMut<T>         a resource, read or written (missing: stops)
//   OptRes<T>, OptResMut<T>   the same, empty when the resource is missing
//   Query<...>                components (see query.hpp)
//   MessageReader<T>          unread messages, cursor kept per system
//   MessageWriter<T>          writes messages
//   Local<T>                  state private to this system, kept across runs
//
// Run conditions are the same kind of function returning bool.

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/change.hpp"
#include "engine/commands.hpp"
#include "engine/messages.hpp"
#include "engine/query.hpp"
#include "engine/world.hpp"

namespace engine {

// Per-instance bookkeeping of one system.
struct SystemMeta {
  std::string name;
  // Tick of the previous completed run. It starts at 0, so on the first run every change stamp
  // above 0 counts as new.
  Tick last_run = 0;
  Tick this_run = 0;
  // Filled through the Commands parameter during the body and applied by run_instance once the
  // body has returned.
  CommandQueue commands;
};

// A read-only view that borrows the value and its change stamps from the world. A
// default-constructed one is empty; test it with operator bool before using the accessors or the
// change queries, which dereference their pointers unchecked.
template <class T>
class Res {
 public:
  Res() = default;
  Res(const T* value, const detail::ResourceSlot* slot, Tick last_run)
      : value_(value), slot_(slot), last_run_(last_run) {}
  explicit operator bool() const { return value_ != nullptr; }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_; }
  const T& get() const { return *value_; }
  // Inserted or written since this system last ran.
  bool is_changed() const { return slot_->changed > last_run_; }
  bool is_added() const { return slot_->added > last_run_; }

 private:
  const T* value_ = nullptr;
  const detail::ResourceSlot* slot_ = nullptr;
  Tick last_run_ = 0;
};

template <class T>
class ResMut : public Mut<T> {
 public:
  using Mut<T>::Mut;
};

// Adds nothing to Res but a distinct type, which lets SystemParam choose the fetch that tolerates
// a missing resource.
template <class T>
class OptRes : public Res<T> {
 public:
  using Res<T>::Res;
};

template <class T>
class OptResMut : public ResMut<T> {
 public:
  using ResMut<T>::ResMut;
};

// Points into the state tuple owned by the system instance, so what is written through it is there
// again on the next run.
template <class T>
class Local {
 public:
  explicit Local(T* value) : value_(value) {}
  T& operator*() const { return *value_; }
  T* operator->() const { return value_; }
  T& get() const { return *value_; }

 private:
  T* value_;
};

// Declared without a definition, so a system parameter of an unsupported type fails to compile.
// Each specialisation supplies State, kept between runs, Item, the argument handed to the system,
// and fetch, called on each run.
template <class P>
struct SystemParam;

namespace detail {

[[noreturn]] void missing_for_system(std::string_view what, std::string_view type, const SystemMeta& meta);

// Optional is decided at compile time: a missing resource gives an empty Res when it is true and
// stops through missing_for_system when it is false.
template <class T, bool Optional>
Res<T> fetch_res(World& w, const SystemMeta& m) {
  const ResourceSlot* slot = w.resource_slot<T>();
  if (!slot) {
    if constexpr (Optional) return {};
    missing_for_system("ressource absente", type_name<T>(), m);
  }
  return Res<T>(w.try_resource<T>(), slot, m.last_run);
}

template <class T, bool Optional>
Mut<T> fetch_res_mut(World& w, const SystemMeta& m) {
  ResourceSlot* slot = w.resource_slot<T>();
  if (!slot) {
    if constexpr (Optional) return {};
    missing_for_system("ressource absente", type_name<T>(), m);
  }
  return Mut<T>(w.resource_bypass<T>(), &slot->added, &slot->changed, m.last_run, m.this_run);
}

// Drops const and references, so a parameter written as const Res<T>& finds the same
// specialisation as Res<T>. World& is kept as it is because its specialisation is for the
// reference; const World& becomes plain World, which has none and does not compile.
template <class P>
using ParamOf = SystemParam<std::conditional_t<std::is_same_v<P, World&>, World&, std::remove_cvref_t<P>>>;

struct NoState {};

}  // namespace detail

template <>
struct SystemParam<World&> {
  using State = detail::NoState;
  using Item = World&;
  static World& fetch(State&, World& w, SystemMeta&) { return w; }
};

template <>
struct SystemParam<Commands> {
  using State = detail::NoState;
  using Item = Commands;
  // The handle writes into this instance's own queue, so commands of different systems never mix.
  static Commands fetch(State&, World& w, SystemMeta& m) { return Commands(w, m.commands); }
};

template <class T>
struct SystemParam<Res<T>> {
  using State = detail::NoState;
  using Item = Res<T>;
  static Item fetch(State&, World& w, SystemMeta& m) { return detail::fetch_res<T, false>(w, m); }
};

template <class T>
struct SystemParam<OptRes<T>> {
  using State = detail::NoState;
  using Item = OptRes<T>;
  static Item fetch(State&, World& w, SystemMeta& m) {
    auto r = detail::fetch_res<T, true>(w, m);
    // A Res cannot turn into the derived OptRes, so the item is built again from the same value
    // and slot.
    return r ? Item(&*r, w.resource_slot<T>(), m.last_run) : Item();
  }
};

template <class T>
struct SystemParam<ResMut<T>> {
  using State = detail::NoState;
  using Item = ResMut<T>;
  static Item fetch(State&, World& w, SystemMeta& m) {
    // Called only for its check: it stops when the resource is missing, so the slot looked up next
    // can be dereferenced.
    detail::fetch_res_mut<T, false>(w, m);
    auto* slot = w.resource_slot<T>();
    return Item(w.resource_bypass<T>(), &slot->added, &slot->changed, m.last_run, m.this_run);
  }
};

template <class T>
struct SystemParam<OptResMut<T>> {
  using State = detail::NoState;
  using Item = OptResMut<T>;
  static Item fetch(State&, World& w, SystemMeta& m) {
    auto* slot = w.resource_slot<T>();
    if (!slot) return Item();
    return Item(w.resource_bypass<T>(), &slot->added, &slot->changed, m.last_run, m.this_run);
  }
};

template <class... Terms>
struct SystemParam<Query<Terms...>> {
  using State = detail::NoState;
  using Item = Query<Terms...>;
  static Item fetch(State&, World& w, SystemMeta& m) { return Item(w, m.last_run, m.this_run); }
};

template <class T>
struct SystemParam<MessageReader<T>> {
  using State = MessageCursor;
  using Item = MessageReader<T>;
  // The cursor lives in the instance's state. Two registrations of one function therefore each
  // keep their own reading position.
  static Item fetch(State& cursor, World& w, SystemMeta& m) {
    auto* msgs = w.resource_bypass<Messages<T>>();
    if (!msgs) detail::missing_for_system("message non enregistré", detail::type_name<T>(), m);
    return Item(msgs, &cursor);
  }
};

template <class T>
struct SystemParam<MessageWriter<T>> {
  using State = detail::NoState;
  using Item = MessageWriter<T>;
  static Item fetch(State&, World& w, SystemMeta& m) {
    auto* msgs = w.resource_bypass<Messages<T>>();
    if (!msgs) detail::missing_for_system("message non enregistré", detail::type_name<T>(), m);
    return Item(msgs);
  }
};

template <class T>
struct SystemParam<Local<T>> {
  struct State {
    // Value-initialised, so a Local<int> starts at 0. T must be default-constructible.
    T value{};
  };
  using Item = Local<T>;
  static Item fetch(State& s, World&, SystemMeta&) { return Item(&s.value); }
};

namespace detail {

// For closures, the signature is taken from operator(). It must be a single non-template operator,
// so a lambda with auto parameters does not compile here.
template <class F>
struct FnTraits : FnTraits<decltype(&F::operator())> {};
template <class R, class... P>
struct FnTraits<R (*)(P...)> {
  using Ret = R;
  using Params = std::tuple<P...>;
  // Marks a callable whose address can serve as its identity; key_of and name_of branch on it.
  static constexpr bool is_function = true;
};
template <class C, class R, class... P>
struct FnTraits<R (C::*)(P...) const> {
  using Ret = R;
  using Params = std::tuple<P...>;
  static constexpr bool is_function = false;
};
// Matches a mutable lambda, whose operator() is not const.
template <class C, class R, class... P>
struct FnTraits<R (C::*)(P...)> {
  using Ret = R;
  using Params = std::tuple<P...>;
  static constexpr bool is_function = false;
};

template <class R, class F, class States, class... P, std::size_t... I>
R invoke_system(F& f, States& states, World& w, SystemMeta& m, std::tuple<P...>*,
                std::index_sequence<I...>) {
  // Braced initialisation fetches the parameters left to right.
  std::tuple<typename ParamOf<P>::Item...> items{ParamOf<P>::fetch(std::get<I>(states), w, m)...};
  // items is passed as an lvalue, so reference parameters bind to its elements, which live until
  // the call returns.
  return std::apply(f, items);
}

template <class R, class F, class... P>
std::function<R(World&, SystemMeta&)> make_runner(F f, std::tuple<P...>*) {
  // Created once per runner, not once per call, which is what makes state persist. Copies of the
  // resulting std::function share this tuple; separate state needs another call to make_runner.
  auto states = std::make_shared<std::tuple<typename ParamOf<P>::State...>>();
  return [f = std::move(f), states](World& w, SystemMeta& m) mutable -> R {
    return invoke_system<R>(f, *states, w, m, static_cast<std::tuple<P...>*>(nullptr),
                            std::index_sequence_for<P...>{});
  };
}

// Runs one system instance: new tick, body, then its commands.
template <class R>
R run_instance(const std::function<R(World&, SystemMeta&)>& body, SystemMeta& meta, World& w) {
  meta.this_run = w.increment_change_tick();
  if constexpr (std::is_void_v<R>) {
    body(w, meta);
    // Moved forward only after the body, because the parameters are fetched inside it and compare
    // against the previous run. A run at tick 12 that follows one at tick 9 looks for stamps above
    // 9.
    meta.last_run = meta.this_run;
    meta.commands.apply(w);
  } else {
    // The result is held back until the commands are applied, so what a condition queues has taken
    // effect before its caller acts on the answer.
    R r = body(w, meta);
    meta.last_run = meta.this_run;
    meta.commands.apply(w);
    return r;
  }
}

std::string name_of_function(const void* address);

template <class F>
const void* key_of(const F& f) {
  if constexpr (FnTraits<F>::is_function) {
    return reinterpret_cast<const void*>(f);
  } else {
    // A closure has no address to name it by, so before and after cannot refer to it.
    return nullptr;
  }
}

template <class F>
std::string name_of(const F& f) {
  if constexpr (FnTraits<F>::is_function) {
    return name_of_function(reinterpret_cast<const void*>(f));
  } else {
    return std::string(type_name<F>());
  }
}

}  // namespace detail

// What a registration makes: a name, an identity (the function's address,
// used by before/after) and a maker of fresh instances (each with its own
// parameter state).
template <class R>
struct SystemDef {
  std::string name;
  const void* key = nullptr;
  // Each call returns a runner with newly initialised state.
  std::function<std::function<R(World&, SystemMeta&)>()> make;
};

// Taking f by value turns a function name into a function pointer, the form FnTraits recognises.
// The return type must be exactly R: void for systems, bool for conditions.
template <class R, class F>
std::shared_ptr<const SystemDef<R>> make_system_def(F f) {
  using Traits = detail::FnTraits<F>;
  static_assert(std::is_same_v<typename Traits::Ret, R>, "type de retour inattendu pour ce système");
  auto def = std::make_shared<SystemDef<R>>();
  def->name = detail::name_of(f);
  def->key = detail::key_of(f);
  // Captures a copy and copies it again for each runner, so make can be called repeatedly and
  // captured values are not shared directly between instances.
  def->make = [f]() {
    return detail::make_runner<R>(f, static_cast<typename Traits::Params*>(nullptr));
  };
  return def;
}

// A run condition: a function of system parameters returning bool, or a
// combination of conditions with &&, || and !.
class Condition {
 public:
  enum class Kind { Leaf, And, Or, Not };
  // A leaf has a def and no kids. And and Or have two kids, Not has one, and their def is null.
  // ConditionInstance::evaluate indexes kids by these counts without checking.
  struct Node {
    Kind kind = Kind::Leaf;
    std::shared_ptr<const SystemDef<bool>> def;
    std::vector<std::shared_ptr<const Node>> kids;
  };

  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Condition>)
  Condition(F f) : node_(leaf(std::move(f))) {}

  // Builds a tree node and evaluates nothing; short-circuiting happens later, in
  // ConditionInstance::evaluate. The operands' nodes are shared, not cloned.
  friend Condition operator&&(Condition a, Condition b) { return Condition(Kind::And, {a.node_, b.node_}); }
  friend Condition operator||(Condition a, Condition b) { return Condition(Kind::Or, {a.node_, b.node_}); }
  friend Condition operator!(Condition a) { return Condition(Kind::Not, {a.node_}); }

  const std::shared_ptr<const Node>& node() const { return node_; }

 private:
  template <class F>
  static std::shared_ptr<const Node> leaf(F f) {
    // Two bare function names joined by && decay to pointers and give a plain bool before
    // Condition is involved. The assertion depends on F, so it fires only when that bool arrives
    // here.
    if constexpr (std::is_same_v<F, bool>) {
      static_assert(!std::is_same_v<F, bool>,
                    "a && b sur deux fonctions donne un bool : écrire Condition(a) && b");
      return nullptr;
    } else {
      return std::make_shared<Node>(Node{Kind::Leaf, make_system_def<bool>(std::move(f)), {}});
    }
  }
  Condition(Kind kind, std::vector<std::shared_ptr<const Node>> kids)
      : node_(std::make_shared<Node>(Node{kind, nullptr, std::move(kids)})) {}
  std::shared_ptr<const Node> node_;
};

// One registered use of a condition, with its own state.
class ConditionInstance {
 public:
  explicit ConditionInstance(const Condition::Node& node);
  bool evaluate(World& world);

 private:
  Condition::Kind kind_;
  std::function<bool(World&, SystemMeta&)> body_;
  // Each node of the tree has its own ticks and command queue, separate from those of the system
  // it guards.
  SystemMeta meta_;
  std::vector<ConditionInstance> kids_;
};

// Standard conditions.
template <class T>
Condition resource_exists() {
  // Takes OptRes because a Res parameter would stop the program in the very case this condition
  // has to answer with false.
  return Condition([](OptRes<T> r) { return static_cast<bool>(r); });
}
// The resource exists and was inserted or written since the condition was
// last evaluated.
template <class T>
Condition resource_changed() {
  // The first test also guards the second, since an empty OptRes has no slot to read. With
  // evaluations at ticks 5, 9 and 12 and a write stamped 7, the answer at 9 is true (7 > 5) and at
  // 12 false (7 < 9).
  return Condition([](OptRes<T> r) { return r && r.is_changed(); });
}

}  // namespace engine
