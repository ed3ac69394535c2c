/*
 * Appends messages at the back of a list and, on each tick, drops expired ones and then the oldest
 * surplus.
 */
#include "quorvane/rules/toasts.hpp"

#include <algorithm>

namespace quorvane::inline rules {

void push_toast(Toasts& toasts, std::string_view text) { toasts.list.push_back({std::string(text), toast_seconds}); }

void push_toast_owned(Toasts& toasts, std::string text) { toasts.list.push_back({std::move(text), toast_seconds}); }

void tick_toasts(Toasts& toasts, float dt) {
  for (auto& t : toasts.list) t.remaining -= dt;
  // Written as a negation so that a NaN time is removed too.
  std::erase_if(toasts.list, [](const Toast& t) { return !(t.remaining > 0.0f); });
  if (toasts.list.size() > max_toasts) {
    toasts.list.erase(toasts.list.begin(), toasts.list.end() - static_cast<std::ptrdiff_t>(max_toasts));
  }
}

}  // namespace quorvane::rules
