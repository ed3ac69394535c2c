// The test runtime's state: one instance, one session, their spaces,
// swapchains, action sets and actions, and what the test has set (poses,
// inputs, failures to come). The loader calls in from the application's
// threads; one lock guards everything.
#pragma once

#include <vulkan/vulkan.h>

#define XR_USE_GRAPHICS_API_VULKAN
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "quorvane/vr/tests/xr_runtime/control.hpp"

namespace xrt {

inline constexpr XrSystemId system_id = 1;
inline constexpr std::uint32_t image_count = 3;
inline constexpr std::uint32_t max_image_size = 4096;
inline constexpr std::uint32_t max_layers = 16;

struct Instance {
  std::string application;
  bool vulkan_enabled = false;
  bool requirements_queried = false;
  VkPhysicalDevice physical = VK_NULL_HANDLE;  // the one named to the application
  std::deque<XrEventDataBuffer> events;
  std::vector<std::string> paths;  // XrPath n is paths[n - 1]
};

struct Swapchain {
  XrSession session = XR_NULL_HANDLE;
  std::uint32_t width = 0, height = 0, array_size = 1;
  std::vector<VkImage> images;
  std::vector<VkDeviceMemory> memory;
  std::deque<std::uint32_t> acquired;  // in acquisition order
  std::optional<std::uint32_t> waited;
  std::optional<std::uint32_t> released;  // the last one
  std::uint32_t next = 0;
};

enum class SpaceKind : std::uint8_t { View, Local, Stage, Action };

struct Space {
  XrSession session = XR_NULL_HANDLE;
  SpaceKind kind = SpaceKind::Stage;
  XrPosef offset{{0, 0, 0, 1}, {0, 0, 0}};
  XrAction action = XR_NULL_HANDLE;
};

struct ActionSet {
  std::string name;
  std::uint32_t priority = 0;
  bool attached = false;
};

struct ActionSnapshot {
  bool active = false;
  float value = 0.0f;  // boolean and float
  float x = 0.0f, y = 0.0f;
  bool changed = false;
  XrTime last_change = 0;
};

struct Action {
  XrActionSet set = XR_NULL_HANDLE;
  std::string name;
  XrActionType type = XR_ACTION_TYPE_BOOLEAN_INPUT;
  std::vector<XrPath> subactions;
  ActionSnapshot state;
};

struct Session {
  XrSessionState state = XR_SESSION_STATE_UNKNOWN;
  bool running = false;
  bool exit_requested = false;
  bool lost = false;
  bool attached = false;
  std::string profile;  // the controllers' profile, once attached
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  std::uint32_t queue_family = 0;
  VkCommandPool pool = VK_NULL_HANDLE;
  std::uint64_t waited = 0, begun = 0;  // frames
  bool frame_open = false;
  XrTime next_time = 1'000'000'000;
  std::vector<XrTime> predicted;  // times handed out and not yet ended
};

struct Captured {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

struct Runtime {
  std::recursive_mutex lock;

  // What the test set.
  XrPosef head{};
  std::array<XrPosef, 2> aim{};
  std::map<std::string, float> inputs;
  std::string profile_choice;
  std::uint32_t view_width = 256, view_height = 256;
  std::int64_t period = 11'111'111;

  // What the test reads.
  std::map<std::string, std::uint32_t> calls;
  std::string last_error;
  std::uint64_t frames_submitted = 0;
  std::array<Captured, 2> eyes;

  // OpenXR objects.
  std::unique_ptr<Instance> instance;
  XrInstance instance_handle = XR_NULL_HANDLE;
  std::map<XrSession, std::unique_ptr<Session>> sessions;
  std::map<XrSpace, std::unique_ptr<Space>> spaces;
  std::map<XrSwapchain, std::unique_ptr<Swapchain>> swapchains;
  std::map<XrActionSet, std::unique_ptr<ActionSet>> action_sets;
  std::map<XrAction, std::unique_ptr<Action>> actions;
  // Suggested bindings by interaction profile.
  std::map<std::string, std::vector<std::pair<XrAction, std::string>>> bindings;
  std::uint64_t next_handle = 1;

  Runtime() { reset_test_state(); }
  void reset_test_state();
};

Runtime& rt();
// "XR_ERROR_SESSION_LOST" for its value.
const char* result_name(XrResult r);

// The call's name counted, the lock taken for the call's duration.
struct Call {
  explicit Call(const char* name);
  std::unique_lock<std::recursive_mutex> hold;
  const char* name;
  // Records a failure for `last_error` and gives it back.
  XrResult fail(XrResult r);
  // The call's result: a failure recorded, a success as it is.
  XrResult done(XrResult r) { return XR_FAILED(r) ? fail(r) : r; }
};

template <class H>
H new_handle() {
  return reinterpret_cast<H>(static_cast<std::uintptr_t>(rt().next_handle++));
}

// Two-call idiom: writes the count, and the items when there is room.
template <class T>
XrResult fill(std::uint32_t capacity, std::uint32_t* count, T* out, const std::vector<T>& items) {
  if (!count) return XR_ERROR_VALIDATION_FAILURE;
  *count = static_cast<std::uint32_t>(items.size());
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < items.size()) return XR_ERROR_SIZE_INSUFFICIENT;
  for (std::size_t i = 0; i < items.size(); ++i) out[i] = items[i];
  return XR_SUCCESS;
}

XrResult check_instance(XrInstance instance);
// The session when valid; `lost_is_error`: a lost session answers XR_ERROR_SESSION_LOST.
XrResult find_session(XrSession handle, Session** out, bool lost_is_error = true);
void push_event(const XrEventDataBuffer& event);
void set_session_state(XrSession handle, Session& s, XrSessionState state);
const std::string* path_text(XrPath path);
XrPath intern_path(const std::string& text);

// Poses: p ∘ q, inverse, and the pose of a in b's frame.
XrPosef compose(const XrPosef& p, const XrPosef& q);
XrPosef inverse(const XrPosef& p);
// The stage pose of a space now (head, controllers); none when untracked.
std::optional<XrPosef> stage_pose(const Space& space);

// The value of an input path of the current profile, as set by the test.
float input_value(const std::string& path);
// The aim pose of "/user/hand/left" or "/user/hand/right".
std::optional<XrPosef> hand_pose(const std::string& binding);

// Frees a swapchain's images.
void destroy_swapchain_images(Swapchain& sc, const Session& s);

}  // namespace xrt
