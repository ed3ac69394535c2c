#pragma once
// Application states: `State<S>` holds the current value, `NextState<S>`
// a requested change. A request is applied once per frame, after PreUpdate
// and before Update: OnExit of the old value runs, then OnEnter of the new.
// A request for the value already current changes nothing.

#include <optional>

#include "engine/schedule_label.hpp"
#include "engine/system.hpp"

namespace engine {

template <class S>
struct State {
  S current;
  const S& get() const { return current; }
  friend bool operator==(const State& a, const S& b) { return a.current == b; }
};

template <class S>
struct NextState {
  std::optional<S> pending;
  void set(S value) { pending = value; }
  void reset() { pending.reset(); }
};

// True when the state resource exists and holds `value`.
template <class S>
Condition in_state(S value) {
  return Condition([value](OptRes<State<S>> s) { return s && s->current == value; });
}

}  // namespace engine
