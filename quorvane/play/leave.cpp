/*
 * Runs the confirmation before a round is left, one frame per call; the caller's LeaveDialog is
 * the only memory between frames.
 */
#include "quorvane/play/leave.hpp"

namespace quorvane::inline play {

LeaveStep leave_step(const LeaveKeys& keys, bool keyboard_free, bool confirm, LeaveDialog& dialog) {
  if (!dialog.open) {
    if (!keys.escape || !keyboard_free) return LeaveStep::None;
    if (!confirm) return LeaveStep::Quit;
    dialog = LeaveDialog{true, false};
    return LeaveStep::Opened;
  }
  if (keys.escape) {
    dialog = LeaveDialog{};
    return LeaveStep::Resumed;
  }
  if (keys.left) dialog.quit_focused = false;
  // Tested after left, so right wins when both are pressed.
  if (keys.right) dialog.quit_focused = true;
  if (!keys.enter) return LeaveStep::None;
  const bool quit = dialog.quit_focused;
  dialog = LeaveDialog{};
  return quit ? LeaveStep::Quit : LeaveStep::Resumed;
}

}  // namespace quorvane::play
