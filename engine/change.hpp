#pragma once
// Mutable access that records changes, for components and resources.

#include "engine/entity.hpp"

namespace engine {

// Writable view of a value with change detection: going through `->` or `*`
// marks the value changed; `read()` and `set_if_neq` do not (the latter only
// when the value is already equal).
template <class T>
class Mut {
 public:
  Mut() = default;
  Mut(T* value, Tick* added, Tick* changed, Tick last_run, Tick this_run)
      : value_(value), added_(added), changed_(changed), last_run_(last_run), this_run_(this_run) {}

  explicit operator bool() const { return value_ != nullptr; }

  T* operator->() {
    set_changed();
    return value_;
  }
  T& operator*() {
    set_changed();
    return *value_;
  }
  const T& read() const { return *value_; }
  // Write access that leaves the change tick alone.
  T& bypass_change_detection() { return *value_; }

  // Assigns only when the value differs, so readers are not told of a change
  // that did not happen. Returns whether it wrote.
  bool set_if_neq(const T& v) {
    if (*value_ == v) return false;
    *value_ = v;
    set_changed();
    return true;
  }

  void set_changed() { *changed_ = this_run_; }
  bool is_changed() const { return *changed_ > last_run_; }
  bool is_added() const { return *added_ > last_run_; }

 private:
  T* value_ = nullptr;
  Tick* added_ = nullptr;
  Tick* changed_ = nullptr;
  Tick last_run_ = 0;
  Tick this_run_ = 0;
};

}  // namespace engine
