// The test's side: poses, inputs and events of the pretend headset, and the
// images the application submitted.
#include <string>

#include "quorvane/vr/tests/xr_runtime/functions.hpp"

namespace xrt {
namespace {

// Gives a test its hand on the pretend headset through a table of plain functions. The setters
// store poses, inputs and settings in the state behind rt(), which the runtime's OpenXR functions
// read later. Other entries push the session through its states or read back images, call counts
// and errors. Each entry takes the shared lock first, and the exported function at the end hands
// out the table.
XrPosef to_pose(const XrTestPose& p) {
  XrPosef out;
  out.position = {p.position[0], p.position[1], p.position[2]};
  out.orientation = {p.orientation[0], p.orientation[1], p.orientation[2], p.orientation[3]};
  return out;
}

// The caller must keep the result in a named variable, or the lock is released at once. The mutex
// is recursive, so code called under it may lock it again on the same thread.
std::unique_lock<std::recursive_mutex> hold() { return std::unique_lock(rt().lock); }

// The current session, if any.
std::pair<XrSession, Session*> current() {
  // Picks the first entry of the session map, and gives a null pointer when there is none.
  if (rt().sessions.empty()) return {XR_NULL_HANDLE, nullptr};
  auto& [h, s] = *rt().sessions.begin();
  return {h, s.get()};
}

void reset() {
  auto l = hold();
  rt().reset_test_state();
}

void set_head(XrTestPose pose) {
  auto l = hold();
  rt().head = to_pose(pose);
}

void set_aim(int hand, XrTestPose pose) {
  auto l = hold();
  rt().aim[hand == 0 ? 0 : 1] = to_pose(pose);
}

void set_input(const char* path, float value) {
  auto l = hold();
  rt().inputs[path] = value;
}

void set_stick(int hand, float x, float y) {
  auto l = hold();
  std::string base = hand == 0 ? "/user/hand/left/input/thumbstick" : "/user/hand/right/input/thumbstick";
  rt().inputs[base + "/x"] = x;
  rt().inputs[base + "/y"] = y;
}

void set_profile(const char* profile) {
  auto l = hold();
  // Null clears the choice, so the next attach goes back to choosing from the suggested bindings.
  rt().profile_choice = profile ? profile : "";
}

void set_view_size(std::uint32_t width, std::uint32_t height) {
  auto l = hold();
  rt().view_width = width;
  rt().view_height = height;
}

void set_display_period(std::int64_t nanoseconds) {
  auto l = hold();
  rt().period = nanoseconds;
}

void lose_session() {
  auto l = hold();
  auto [h, s] = current();
  // A session is lost only once, so a repeated call adds no second state change.
  if (!s || s->lost) return;
  set_session_state(h, *s, XR_SESSION_STATE_LOSS_PENDING);
  s->lost = true;
}

void request_exit() {
  auto l = hold();
  auto [h, s] = current();
  if (!s || s->lost) return;
  s->exit_requested = true;
  // A session that isn't running has no frame loop to wind down, so it goes straight to exiting.
  if (!s->running) {
    set_session_state(h, *s, XR_SESSION_STATE_EXITING);
    return;
  }
  // Steps down one state at a time, as OpenXR orders them. These are separate ifs so that a
  // focused session can pass through visible and synchronized before stopping.
  if (s->state == XR_SESSION_STATE_FOCUSED) set_session_state(h, *s, XR_SESSION_STATE_VISIBLE);
  if (s->state == XR_SESSION_STATE_VISIBLE) set_session_state(h, *s, XR_SESSION_STATE_SYNCHRONIZED);
  set_session_state(h, *s, XR_SESSION_STATE_STOPPING);
}

int session_state() {
  auto l = hold();
  auto [h, s] = current();
  // Zero is OpenXR's unknown state, used here for no session.
  return s ? static_cast<int>(s->state) : 0;
}

std::uint64_t frames_submitted() {
  auto l = hold();
  return rt().frames_submitted;
}

bool eye_image(std::uint32_t view, std::uint32_t* width, std::uint32_t* height, const std::uint8_t** rgba) {
  auto l = hold();
  // On false the out parameters stay untouched. On success the pixel pointer refers to the
  // runtime's own buffer, so it must be used before that eye's image is replaced.
  if (view > 1 || rt().eyes[view].rgba.empty()) return false;
  *width = rt().eyes[view].width;
  *height = rt().eyes[view].height;
  *rgba = rt().eyes[view].rgba.data();
  return true;
}

std::uint32_t calls(const char* function) {
  auto l = hold();
  // Uses find so that asking about a function doesn't add an entry for it.
  auto it = rt().calls.find(function);
  return it == rt().calls.end() ? 0 : it->second;
}

const char* last_error() {
  auto l = hold();
  // The text belongs to the runtime and may change with a later error, so copy it to keep it.
  return rt().last_error.c_str();
}

// The entries are matched by position, so their order must follow the members of XrTestControl.
const XrTestControl control{reset,       set_head,      set_aim,          set_input,  set_stick,
                            set_profile, set_view_size, set_display_period, lose_session, request_exit,
                            session_state, frames_submitted, eye_image,   calls,      last_error};

}  // namespace
}  // namespace xrt

// C linkage and default visibility keep the plain name findable when the runtime is loaded as a
// shared library.
extern "C" __attribute__((visibility("default"))) const XrTestControl* quorvane_xr_test_control() {
  return &xrt::control;
}
