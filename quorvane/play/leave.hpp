// Leaving a round with Escape: the key opens a confirmation ("Quitter la
// partie ?") instead of throwing the played holes away at once. The dialog's
// keys are read here; its drawing and its mouse buttons are the menu's
// (menu::leave_round_ui), which shares the home page's quit dialog look.
#pragma once

#include <cstdint>

namespace quorvane::inline play {

// Resource: the confirmation's state during a round.
struct LeaveDialog {
  bool open = false;
  bool quit_focused = false;  // false: "Reprendre" has the keyboard focus
  friend bool operator==(const LeaveDialog&, const LeaveDialog&) = default;
};

// The keys of one frame that the confirmation reads.
struct LeaveKeys {
  bool escape = false;
  bool enter = false;
  bool left = false;   // Left or Up arrow: towards "Reprendre"
  bool right = false;  // Right or Down arrow: towards "Quitter"
};

enum class LeaveStep : std::uint8_t { None, Opened, Resumed, Quit };

// One frame of the confirmation. Closed: Escape opens it (focus on
// "Reprendre") unless a text field has the keyboard (`keyboard_free`
// false); on the practice range (`confirm` false) Escape leaves at once.
// Open: Escape resumes, the arrows move the focus, Enter does what the
// focused button says. The dialog has the keyboard while it is open.
LeaveStep leave_step(const LeaveKeys& keys, bool keyboard_free, bool confirm, LeaveDialog& dialog);

}  // namespace quorvane::play
