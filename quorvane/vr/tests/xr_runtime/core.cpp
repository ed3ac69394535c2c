// Shared helpers of the test runtime: its state, calls, events, paths and
// pose arithmetic.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstring>
#include <openxr/openxr_reflection.h>

#include "quorvane/vr/tests/xr_runtime/runtime.hpp"

namespace xrt {

namespace {

}  // namespace

// Holds the runtime's one global state and the small operations that the entry points build on. A
// `Call` at the top of an entry point takes the lock and counts the call, and its `fail` records
// the reason that a test can read back. Events and interned paths belong to the instance, so they
// exist only while one does. `stage_pose` resolves each kind of space to stage coordinates, from
// which `inverse` and `compose` can express one space relative to another.
const char* result_name(XrResult r) {
#define XRT_RESULT_CASE(name, value) \
  case name: return #name;
  switch (r) {
    XR_LIST_ENUM_XrResult(XRT_RESULT_CASE)
    default: return "XR_UNKNOWN";
  }
#undef XRT_RESULT_CASE
}

namespace {

// Sets w to 1 because a zeroed quaternion is not a rotation; the result faces along -z.
XrPosef pose_at(float x, float y, float z) {
  XrPosef p{};
  p.orientation.w = 1.0f;
  p.position = {x, y, z};
  return p;
}

// glm's constructor takes w first, while the OpenXR struct stores it last.
glm::quat q_of(const XrQuaternionf& q) { return glm::quat(q.w, q.x, q.y, q.z); }
glm::vec3 v_of(const XrVector3f& v) { return {v.x, v.y, v.z}; }
XrPosef pose_of(const glm::quat& q, const glm::vec3& v) {
  XrPosef p;
  p.orientation = {q.x, q.y, q.z, q.w};
  p.position = {v.x, v.y, v.z};
  return p;
}

}  // namespace

Runtime& rt() {
  static Runtime runtime;
  return runtime;
}

// Resets only what a test controls or reads back; a live instance, its sessions and its actions
// stay as they are.
void Runtime::reset_test_state() {
  head = pose_at(0.0f, 1.6f, 0.0f);
  aim[0] = pose_at(-0.2f, 1.2f, -0.3f);
  aim[1] = pose_at(0.2f, 1.2f, -0.3f);
  inputs.clear();
  profile_choice.clear();
  view_width = view_height = 256;
  // In nanoseconds: 1,000,000,000 / 90 is about 11,111,111.
  period = 11'111'111;
  calls.clear();
  last_error.clear();
  frames_submitted = 0;
  eyes = {};
}

Call::Call(const char* n) : hold(rt().lock), name(n) { ++rt().calls[n]; }

// Hands back the code it was given, so an entry point can record and return in one statement.
XrResult Call::fail(XrResult r) {
  rt().last_error = std::string(name) + ": " + result_name(r);
  return r;
}

XrResult check_instance(XrInstance instance) {
  return instance && instance == rt().instance_handle && rt().instance ? XR_SUCCESS : XR_ERROR_HANDLE_INVALID;
}

// `out` is written only on success. With `lost_is_error` false, a lost session is still found.
XrResult find_session(XrSession handle, Session** out, bool lost_is_error) {
  auto it = rt().sessions.find(handle);
  if (it == rt().sessions.end()) return XR_ERROR_HANDLE_INVALID;
  if (lost_is_error && it->second->lost) return XR_ERROR_SESSION_LOST;
  *out = it->second.get();
  return XR_SUCCESS;
}

// Without an instance there is no queue, and the event is dropped.
void push_event(const XrEventDataBuffer& event) {
  if (rt().instance) rt().instance->events.push_back(event);
}

void set_session_state(XrSession handle, Session& s, XrSessionState state) {
  s.state = state;
  // The generic buffer is filled in place as a state change event; the type must be overwritten,
  // since the application tells events apart by it.
  XrEventDataBuffer buffer{XR_TYPE_EVENT_DATA_BUFFER};
  auto& e = reinterpret_cast<XrEventDataSessionStateChanged&>(buffer);
  e.type = XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED;
  e.next = nullptr;
  e.session = handle;
  e.state = state;
  e.time = s.next_time;
  push_event(buffer);
}

// Path ids are one-based because 0 is XR_NULL_PATH: id 1 is `paths[0]`.
const std::string* path_text(XrPath path) {
  if (!rt().instance || path == XR_NULL_PATH || path > rt().instance->paths.size()) return nullptr;
  return &rt().instance->paths[path - 1];
}

// Equal text gives the same id, so paths can be compared as numbers. The caller must have checked
// that an instance exists.
XrPath intern_path(const std::string& text) {
  auto& paths = rt().instance->paths;
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (paths[i] == text) return XrPath(i + 1);
  paths.push_back(text);
  return XrPath(paths.size());
}

// Takes `q` as given in the frame of `p`: a head at (0, 1.6, 0) without rotation and an offset of
// (0, 0, -1) give (0, 1.6, -1).
XrPosef compose(const XrPosef& p, const XrPosef& q) {
  glm::quat pr = q_of(p.orientation);
  return pose_of(glm::normalize(pr * q_of(q.orientation)), v_of(p.position) + pr * v_of(q.position));
}

// The translation has to be turned back as well as negated, so that composing `p` with the result
// gives the identity.
XrPosef inverse(const XrPosef& p) {
  glm::quat r = glm::inverse(q_of(p.orientation));
  return pose_of(r, -(r * v_of(p.position)));
}

float input_value(const std::string& path) {
  auto it = rt().inputs.find(path);
  return it == rt().inputs.end() ? 0.0f : it->second;
}

// Only the start of the path counts, so every pose source under one hand yields that hand's aim
// pose.
std::optional<XrPosef> hand_pose(const std::string& binding) {
  if (binding.rfind("/user/hand/left/", 0) == 0) return rt().aim[0];
  if (binding.rfind("/user/hand/right/", 0) == 0) return rt().aim[1];
  return std::nullopt;
}

std::optional<XrPosef> stage_pose(const Space& space) {
  switch (space.kind) {
    case SpaceKind::Stage: return space.offset;
    case SpaceKind::Local: return compose(pose_at(0.0f, 1.6f, 0.0f), space.offset);
    case SpaceKind::View: return compose(rt().head, space.offset);
    case SpaceKind::Action: {
      auto s = rt().sessions.find(space.session);
      auto a = rt().actions.find(space.action);
      // Controllers are tracked only while the session has focus; otherwise the space has no pose.
      if (s == rt().sessions.end() || a == rt().actions.end() || s->second->state != XR_SESSION_STATE_FOCUSED)
        return std::nullopt;
      for (const auto& [action, path] : rt().bindings[s->second->profile]) {
        if (action != space.action) continue;
        if (auto p = hand_pose(path)) return compose(*p, space.offset);
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

void destroy_swapchain_images(Swapchain& sc, const Session& s) {
  if (!s.device) return;
  // The GPU may still be using the images, so the queue must drain before they are destroyed.
  vkQueueWaitIdle(s.queue);
  for (VkImage i : sc.images) vkDestroyImage(s.device, i, nullptr);
  for (VkDeviceMemory m : sc.memory) vkFreeMemory(s.device, m, nullptr);
  sc.images.clear();
  sc.memory.clear();
}

}  // namespace xrt
