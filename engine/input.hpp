#pragma once
// Input state, fed by the platform layer (or by tests) between frames:
// pressed, pressed this frame, released this frame. The "this frame" marks
// and the accumulated motion and wheel are cleared at the end of each frame.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/system.hpp"

namespace engine {

class App;

template <class K>
class ButtonInput {
 public:
  void press(const K& k) {
    if (!pressed(k)) {
      pressed_.push_back(k);
      just_pressed_.push_back(k);
    }
  }
  void release(const K& k) {
    auto it = std::find(pressed_.begin(), pressed_.end(), k);
    if (it != pressed_.end()) {
      pressed_.erase(it);
      just_released_.push_back(k);
    }
  }
  void release_all() {
    for (auto& k : pressed_) just_released_.push_back(k);
    pressed_.clear();
  }
  bool pressed(const K& k) const { return contains(pressed_, k); }
  bool just_pressed(const K& k) const { return contains(just_pressed_, k); }
  bool just_released(const K& k) const { return contains(just_released_, k); }
  bool any_pressed(std::initializer_list<K> ks) const {
    return std::any_of(ks.begin(), ks.end(), [&](const K& k) { return pressed(k); });
  }
  bool any_just_pressed(std::initializer_list<K> ks) const {
    return std::any_of(ks.begin(), ks.end(), [&](const K& k) { return just_pressed(k); });
  }
  const std::vector<K>& get_pressed() const { return pressed_; }
  const std::vector<K>& get_just_pressed() const { return just_pressed_; }
  const std::vector<K>& get_just_released() const { return just_released_; }
  // End of frame: the "this frame" marks go, held keys stay held.
  void clear() {
    just_pressed_.clear();
    just_released_.clear();
  }
  // Forget everything (focus lost).
  void reset_all() {
    pressed_.clear();
    clear();
  }

 private:
  static bool contains(const std::vector<K>& v, const K& k) {
    return std::find(v.begin(), v.end(), k) != v.end();
  }
  std::vector<K> pressed_;
  std::vector<K> just_pressed_;
  std::vector<K> just_released_;
};

// Physical keys: the position on the keyboard, whatever the layout (a US
// layout names them).
enum class KeyCode : std::uint16_t {
  Unknown,
  KeyA, KeyB, KeyC, KeyD, KeyE, KeyF, KeyG, KeyH, KeyI, KeyJ, KeyK, KeyL, KeyM,
  KeyN, KeyO, KeyP, KeyQ, KeyR, KeyS, KeyT, KeyU, KeyV, KeyW, KeyX, KeyY, KeyZ,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
  NumpadAdd, NumpadSubtract, NumpadMultiply, NumpadDivide, NumpadDecimal, NumpadEnter,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Escape, Enter, Space, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
  ArrowUp, ArrowDown, ArrowLeft, ArrowRight,
  ShiftLeft, ShiftRight, ControlLeft, ControlRight, AltLeft, AltRight, SuperLeft, SuperRight,
  Minus, Equal, BracketLeft, BracketRight, Backslash, Semicolon, Quote, Backquote, Comma,
  Period, Slash, IntlBackslash, CapsLock, PrintScreen, Pause,
};

// Logical keys: what the key means in the active layout. Keys that produce
// text carry it in `text` (as produced, e.g. "a" or "A"); others are named.
enum class NamedKey : std::uint16_t {
  Character,
  Unknown,
  Escape, Enter, Space, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
  ArrowUp, ArrowDown, ArrowLeft, ArrowRight, Shift, Control, Alt, Super,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

struct Key {
  NamedKey named = NamedKey::Character;
  std::string text;  // for Character

  static Key character(std::string t) { return {NamedKey::Character, std::move(t)}; }
  static Key named_key(NamedKey n) { return {n, {}}; }
  friend bool operator==(const Key&, const Key&) = default;
};

enum class MouseButton : std::uint8_t { Left, Right, Middle, Back, Forward };

// Mouse movement and wheel summed over the frame (pixels, x right, y down;
// wheel lines, y up).
struct AccumulatedMouseMotion {
  glm::vec2 delta{0.0f};
};
struct AccumulatedMouseScroll {
  glm::vec2 delta{0.0f};
};

enum class GamepadButton : std::uint8_t {
  South, East, North, West,
  LeftTrigger, LeftTrigger2, RightTrigger, RightTrigger2,
  Select, Start, Mode, LeftThumb, RightThumb,
  DPadUp, DPadDown, DPadLeft, DPadRight,
};

enum class GamepadAxis : std::uint8_t { LeftStickX, LeftStickY, LeftZ, RightStickX, RightStickY, RightZ };

// Component of a connected gamepad's entity. Stick axes lie in −1…1,
// y up.
struct Gamepad {
  ButtonInput<GamepadButton> buttons;
  std::array<float, 6> axes{};

  float axis(GamepadAxis a) const { return axes[static_cast<std::size_t>(a)]; }
  void set_axis(GamepadAxis a, float v) { axes[static_cast<std::size_t>(a)] = v; }
  glm::vec2 left_stick() const { return {axis(GamepadAxis::LeftStickX), axis(GamepadAxis::LeftStickY)}; }
  glm::vec2 right_stick() const { return {axis(GamepadAxis::RightStickX), axis(GamepadAxis::RightStickY)}; }
  bool pressed(GamepadButton b) const { return buttons.pressed(b); }
  bool just_pressed(GamepadButton b) const { return buttons.just_pressed(b); }
  bool just_released(GamepadButton b) const { return buttons.just_released(b); }
};

// FrameEnd: clears the per-frame marks and sums.
void clear_input_frame(World& world);

// Inserts the keyboard (physical and logical), mouse and wheel resources.
struct InputPlugin {
  void build(App& app);
};

}  // namespace engine
