/*
 * Runs a table of key presses through the step function of the leave confirmation and checks both
 * the step it returns and the dialog state it leaves behind. The function changes the dialog in
 * place, so each row works on its own copy and rows cannot affect one another. The rows also fix
 * the order within a frame: a focus move takes effect before Enter is read.
 */
#include "quorvane/play/leave.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::play {
namespace {

struct Case {
  std::string name;
  LeaveDialog before;
  LeaveKeys keys;
  // Matters only while the dialog is closed, where false keeps Escape from opening it; an open
  // dialog reacts to its keys either way.
  bool keyboard_free;
  bool confirm;  // a round (not the range)
  LeaveStep step;
  LeaveDialog after;
};

TEST(LeaveStep, KeysOfTheConfirmation) {
  const LeaveDialog closed{};
  // The first flag means open, the second means the focus is on Quitter. Opening starts with the
  // second one false, so a quick Escape then Enter resumes the round instead of leaving it.
  const LeaveDialog resume{true, false};
  const LeaveDialog quit{true, true};
  const std::vector<Case> cases{
      {"no key, closed", closed, {}, true, true, LeaveStep::None, closed},
      {"Escape in a round opens on Reprendre", closed, {.escape = true}, true, true, LeaveStep::Opened, resume},
      {"Escape while typing in a field", closed, {.escape = true}, false, true, LeaveStep::None, closed},
      {"Escape on the range leaves at once", closed, {.escape = true}, true, false, LeaveStep::Quit, closed},
      {"Enter while closed does nothing", closed, {.enter = true}, true, true, LeaveStep::None, closed},
      {"Escape again resumes", resume, {.escape = true}, true, true, LeaveStep::Resumed, closed},
      {"Escape resumes even with Quitter focused", quit, {.escape = true}, true, true, LeaveStep::Resumed, closed},
      {"Enter on Reprendre resumes", resume, {.enter = true}, true, true, LeaveStep::Resumed, closed},
      {"Right moves to Quitter", resume, {.right = true}, true, true, LeaveStep::None, quit},
      {"Left moves back to Reprendre", quit, {.left = true}, true, true, LeaveStep::None, resume},
      {"Enter on Quitter leaves", quit, {.enter = true}, true, true, LeaveStep::Quit, closed},
      {"Right then Enter in one frame leaves", resume, {.enter = true, .right = true}, true, true, LeaveStep::Quit,
       closed},
      // The dialog holds the keyboard itself: the captured flag it sets
      // does not stop its own keys.
      {"open dialog ignores the captured flag", quit, {.enter = true}, false, true, LeaveStep::Quit, closed},
  };
  for (const Case& c : cases) {
    LeaveDialog d = c.before;
    EXPECT_EQ(leave_step(c.keys, c.keyboard_free, c.confirm, d), c.step) << c.name;
    // Checked as well as the step, since a correct step with a dialog left open would still block
    // the game.
    EXPECT_EQ(d, c.after) << c.name;
  }
}

}  // namespace
}  // namespace quorvane::play
