#pragma once
// OpenXR: the engine's plugin set for a headset. It makes the OpenXR
// instance first, then the renderer on the Vulkan instance and device the
// runtime asks for (XR_KHR_vulkan_enable2), and then runs the session: its
// life cycle, the frame loop, one swapchain and one eye camera per view,
// the play space (a tracking-root entity whose children are the eyes and the
// located spaces), action-set attachment and synchronisation.
//
// Frame: PreUpdate polls the runtime's events (creating the session when one
// is possible, beginning and ending it as the runtime asks), waits for and
// begins the headset's frame and places the eye cameras (`xr_frame_start`),
// synchronises the action sets asked for this frame (`xr_sync_actions`) and
// locates the spaces (`xr_locate_spaces`). Last draws each eye into its
// swapchain image and ends the headset's frame (`xr_end_frame`, before the
// window's frame so that both see the same gizmos).

#include <vulkan/vulkan.h>

#define XR_USE_GRAPHICS_API_VULKAN
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs.hpp"
#include "engine/gfx/render_plugin.hpp"

namespace engine {

// Where the session stands.
enum class XrStatus : std::uint8_t {
  Unavailable,  // no instance, or the session was lost: no session will be made
  Available,    // a session can be created
  Idle,
  Ready,
  Running,
  Stopping,
  Exiting,
};
std::string_view xr_status_name(XrStatus status);

// Resource, inserted by `XrPlugin`: the session's status; `detail` says why
// OpenXR is unavailable (the runtime's result, in French).
struct XrState {
  XrStatus status = XrStatus::Unavailable;
  std::string detail;
};

// Run conditions.
bool xr_session_available(OptRes<XrState> state);
bool xr_session_running(OptRes<XrState> state);

// Resource: the handles for OpenXR calls made directly (action sets,
// actions, action spaces, action states). `session` and `play_space` are
// null while there is no session.
struct XrHandles {
  XrInstance instance = XR_NULL_HANDLE;
  XrSystemId system = XR_NULL_SYSTEM_ID;
  XrSession session = XR_NULL_HANDLE;
  XrSpace play_space = XR_NULL_HANDLE;
};

// Resource: the frame the runtime predicted, present once a frame was waited on.
struct XrFrameTiming {
  std::int64_t predicted_display_time = 0;    // XrTime
  std::int64_t predicted_display_period = 0;  // nanoseconds
  bool should_render = false;
};

// Messages to the integration. Bindings are gathered by profile and
// suggested when a session is about to be made; attachments when it has
// been made; synchronisations in the frame they are written.
struct XrSuggestBinding {
  XrAction action = XR_NULL_HANDLE;
  std::string profile;
  std::vector<std::string> bindings;
};
struct XrAttachActionSets {
  std::vector<XrActionSet> sets;
};
struct XrSyncActionSet {
  XrActionSet set = XR_NULL_HANDLE;
};

// Message from the integration: the session ended for good. `lost`: the
// runtime or headset went away (the application goes on without it); else
// the runtime asked to exit (the application is asked to exit too).
// `detail` is the runtime's result text.
struct XrSessionEnded {
  bool lost = false;
  std::string detail;
};

// The play space in the scene: its children are the eye cameras and the
// located spaces, whose transforms are in play-space coordinates.
struct XrTrackingRoot {};
// A camera that renders one view (0 left, 1 right) into its swapchain.
struct XrEyeCamera {
  std::uint32_t view = 0;
};
// An entity placed each frame at the pose of an OpenXR space (relative to
// the play space; put it under the tracking root). The integration destroys
// the space and despawns the entity when its session ends.
struct XrSpaceEntity {
  XrSpace space = XR_NULL_HANDLE;
};

// Schedules run by the integration: bindings are suggested in the first,
// just before a session is made; the second runs once it has been made.
ScheduleLabel xr_bindings_schedule();
ScheduleLabel xr_session_created_schedule();

// Systems (for ordering against them).
void xr_frame_start(World& world);
void xr_sync_actions(World& world);
void xr_locate_spaces(World& world);
void xr_end_frame(World& world);

// The runtime's text for a result ("XR_ERROR_SESSION_LOST"), or its number.
std::string xr_result_text(XrInstance instance, XrResult result);

// The engine's plugin set for a headset: the OpenXR instance, then `render`
// on the runtime's Vulkan instance and device, then the session systems.
// Without a usable runtime only `XrState` (Unavailable) is inserted
// and the renderer is not added: the caller explains and stops.
struct XrPlugin {
  std::string application_name = "engine";
  std::uint32_t application_version = 1;
  RenderPlugin render;
  void build(App& app);
};

}  // namespace engine
