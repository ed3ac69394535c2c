// What a test may do with the test OpenXR runtime besides calling OpenXR:
// place the head and the controllers, press buttons, lose the session or
// ask it to exit, and read back the images the application submitted. The
// runtime library exports one C function, `quorvane_xr_test_control`, that
// returns this table; a test opens the library itself (dlopen) before the
// loader does, so that its state outlives the loader's unloading.
#pragma once

#include <cstdint>

extern "C" {

struct XrTestPose {
  float position[3] = {0.0f, 0.0f, 0.0f};
  float orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // x, y, z, w
};

struct XrTestControl {
  // Back to the start: head at (0, 1.6, 0) looking along -z, controllers
  // in front of it, nothing pressed, 256 x 256 views at 90 Hz, call counts
  // and captured images cleared.
  void (*reset)();
  void (*set_head)(XrTestPose pose);  // stage space
  // Aim pose of a controller (hand 0 left, 1 right), stage space.
  void (*set_aim)(int hand, XrTestPose pose);
  // An input of the controllers by its path, as bindings name it:
  // "/user/hand/right/input/trigger/value" (0..1), ".../a/click" (0 or 1).
  void (*set_input)(const char* path, float value);
  // A thumbstick's two axes (hand 0 left, 1 right).
  void (*set_stick)(int hand, float x, float y);
  // The controllers the user holds: the interaction profile's path. By
  // default the touch controller when the application suggested bindings
  // for it, else the simple controller.
  void (*set_profile)(const char* profile);
  void (*set_view_size)(std::uint32_t width, std::uint32_t height);
  void (*set_display_period)(std::int64_t nanoseconds);
  // The headset goes away: the session is lost.
  void (*lose_session)();
  // The user leaves VR from the runtime: the session stops, then exits.
  void (*request_exit)();
  // The current session's state (an XrSessionState value), 0 without one.
  int (*session_state)();
  std::uint64_t (*frames_submitted)();
  // The last image submitted for a view (RGBA, rows top to bottom, display
  // values); false before the first.
  bool (*eye_image)(std::uint32_t view, std::uint32_t* width, std::uint32_t* height, const std::uint8_t** rgba);
  // How many times an OpenXR function was called since the last reset.
  std::uint32_t (*calls)(const char* function);
  // The last call that failed and why ("xrEndFrame: XR_ERROR_LAYER_INVALID"), or "".
  const char* (*last_error)();
};

const XrTestControl* quorvane_xr_test_control();
}
