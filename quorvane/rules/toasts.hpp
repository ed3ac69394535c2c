// Short French messages shown on screen during play and in the menu, and the
// interface flags that gate the keyboard and click-to-aim.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::inline rules {

inline constexpr float toast_seconds = 3.5f;
inline constexpr std::size_t max_toasts = 5;

struct Toast {
  std::string text;
  float remaining = toast_seconds;  // seconds
  friend bool operator==(const Toast&, const Toast&) = default;
};

// The toasts on screen, oldest first.
struct Toasts {
  std::vector<Toast> list;
  friend bool operator==(const Toasts&, const Toasts&) = default;
};

// Appends a toast of 3.5 s.
void push_toast(Toasts& toasts, std::string_view text);
void push_toast_owned(Toasts& toasts, std::string text);

// Ages the toasts by one frame of `dt` seconds: expired ones go, and at most
// the 5 newest stay.
void tick_toasts(Toasts& toasts, float dt);

struct UiFlags {
  bool scorecard = false;  // the scorecard window is open
  bool help = false;  // the keyboard help window is open
  bool keyboard_captured = false;  // in-round keys and Escape are ignored
  bool pointer_over_ui = false;  // click-to-aim is ignored
  friend bool operator==(const UiFlags&, const UiFlags&) = default;
};

}  // namespace quorvane::rules
