// The small confirmation dialog drawn over the whole screen: the home
// page's "QUITTER QUORVANE ?" and the round's "Quitter la partie ?" share
// it. A dark veil catches every click (nothing underneath reacts), the
// 520 × 230 panel sits in the middle with a title, one line of text and two
// buttons: "no" on the left (neutral), "yes" on the right (accent).
#pragma once

#include <string>
#include <string_view>

namespace quorvane::menu {

struct ConfirmDialog {
  std::string_view window_id;  // the GUI window's id
  std::string_view title;
  std::string text;
  std::string_view no_id, no_label;
  std::string_view yes_id, yes_label;
  int focus = -1;  // button drawn with the keyboard focus: 0 no, 1 yes, else none
};

struct DialogClicks {
  bool no = false;
  bool yes = false;
};

// Draws the dialog in this frame and reports the button clicked.
DialogClicks confirm_dialog(const ConfirmDialog& dialog);

}  // namespace quorvane::menu
