// The OpenXR functions the test runtime implements; the loader reaches them
// through `GetInstanceProcAddr`.
#pragma once

#include "quorvane/vr/tests/xr_runtime/runtime.hpp"

// Declares the entry points with the linkage attributes and calling convention that OpenXR
// expects, so that their addresses can be handed out as plain function pointers. The names lack
// the `xr` prefix and sit in a namespace; the lookup table in loader.cpp adds the prefix when it
// builds the public names. A new function therefore needs a declaration here, a definition and a
// table entry. Signatures must match the OpenXR prototypes exactly, because the table casts the
// pointers and the compiler cannot catch a difference.
#define XRT_FN(name, ...) XRAPI_ATTR XrResult XRAPI_CALL name(__VA_ARGS__)

namespace xrt {

// The only function handed over during negotiation; the others are found by name through it.
XRT_FN(GetInstanceProcAddr, XrInstance instance, const char* name, PFN_xrVoidFunction* function);

// Instance, system, paths, events.
XRT_FN(EnumerateInstanceExtensionProperties, const char* layer, std::uint32_t capacity, std::uint32_t* count,
       XrExtensionProperties* out);
// One instance may live at a time; a second request fails until the first is destroyed.
XRT_FN(CreateInstance, const XrInstanceCreateInfo* info, XrInstance* out);
// Also ends the sessions, action sets, actions and bindings that are still there.
XRT_FN(DestroyInstance, XrInstance instance);
XRT_FN(GetInstanceProperties, XrInstance instance, XrInstanceProperties* out);
// An empty queue gives XR_EVENT_UNAVAILABLE, which is a success code, so callers must compare with
// XR_SUCCESS to know that an event arrived.
XRT_FN(PollEvent, XrInstance instance, XrEventDataBuffer* out);
XRT_FN(ResultToString, XrInstance instance, XrResult value, char buffer[XR_MAX_RESULT_STRING_SIZE]);
XRT_FN(StructureTypeToString, XrInstance instance, XrStructureType value,
       char buffer[XR_MAX_STRUCTURE_NAME_SIZE]);
// The id it gives is what the system queries and the Vulkan functions check against.
XRT_FN(GetSystem, XrInstance instance, const XrSystemGetInfo* info, XrSystemId* out);
XRT_FN(GetSystemProperties, XrInstance instance, XrSystemId system, XrSystemProperties* out);
XRT_FN(EnumerateEnvironmentBlendModes, XrInstance instance, XrSystemId system, XrViewConfigurationType type,
       std::uint32_t capacity, std::uint32_t* count, XrEnvironmentBlendMode* out);
XRT_FN(EnumerateViewConfigurations, XrInstance instance, XrSystemId system, std::uint32_t capacity,
       std::uint32_t* count, XrViewConfigurationType* out);
XRT_FN(GetViewConfigurationProperties, XrInstance instance, XrSystemId system, XrViewConfigurationType type,
       XrViewConfigurationProperties* out);
XRT_FN(EnumerateViewConfigurationViews, XrInstance instance, XrSystemId system, XrViewConfigurationType type,
       std::uint32_t capacity, std::uint32_t* count, XrViewConfigurationView* out);
// Ids belong to the instance that made them and must not be kept beyond it.
XRT_FN(StringToPath, XrInstance instance, const char* text, XrPath* out);
XRT_FN(PathToString, XrInstance instance, XrPath path, std::uint32_t capacity, std::uint32_t* count, char* out);

// Vulkan through the runtime.
XRT_FN(GetVulkanGraphicsRequirements2KHR, XrInstance instance, XrSystemId system,
       XrGraphicsRequirementsVulkanKHR* out);
XRT_FN(CreateVulkanInstanceKHR, XrInstance instance, const XrVulkanInstanceCreateInfoKHR* info, VkInstance* out,
       VkResult* result);
// Takes only the physical device that `GetVulkanGraphicsDevice2KHR` has chosen, so that one must
// be called earlier.
XRT_FN(CreateVulkanDeviceKHR, XrInstance instance, const XrVulkanDeviceCreateInfoKHR* info, VkDevice* out,
       VkResult* result);
XRT_FN(GetVulkanGraphicsDevice2KHR, XrInstance instance, const XrVulkanGraphicsDeviceGetInfoKHR* info,
       VkPhysicalDevice* out);

// Session, spaces, views, frames.
XRT_FN(CreateSession, XrInstance instance, const XrSessionCreateInfo* info, XrSession* out);
XRT_FN(DestroySession, XrSession session);
// In OpenXR a session may begin only once it has reached the ready state, which the application
// learns from `PollEvent`.
XRT_FN(BeginSession, XrSession session, const XrSessionBeginInfo* info);
XRT_FN(EndSession, XrSession session);
// Asks for an orderly end: the application still has to follow the state events and call
// `EndSession`.
XRT_FN(RequestExitSession, XrSession session);
XRT_FN(EnumerateReferenceSpaces, XrSession session, std::uint32_t capacity, std::uint32_t* count,
       XrReferenceSpaceType* out);
XRT_FN(CreateReferenceSpace, XrSession session, const XrReferenceSpaceCreateInfo* info, XrSpace* out);
XRT_FN(GetReferenceSpaceBoundsRect, XrSession session, XrReferenceSpaceType type, XrExtent2Df* out);
XRT_FN(CreateActionSpace, XrSession session, const XrActionSpaceCreateInfo* info, XrSpace* out);
// The result is the pose of `space` as seen from `base`; the location flags tell whether it may be
// used.
XRT_FN(LocateSpace, XrSpace space, XrSpace base, XrTime time, XrSpaceLocation* out);
XRT_FN(DestroySpace, XrSpace space);
XRT_FN(LocateViews, XrSession session, const XrViewLocateInfo* info, XrViewState* state, std::uint32_t capacity,
       std::uint32_t* count, XrView* out);
// A frame goes through wait, begin and end in this order; the predicted display time from the wait
// is what the application passes to `LocateViews` and `EndFrame`.
XRT_FN(WaitFrame, XrSession session, const XrFrameWaitInfo* info, XrFrameState* out);
XRT_FN(BeginFrame, XrSession session, const XrFrameBeginInfo* info);
XRT_FN(EndFrame, XrSession session, const XrFrameEndInfo* info);

// Swapchains.
XRT_FN(EnumerateSwapchainFormats, XrSession session, std::uint32_t capacity, std::uint32_t* count,
       std::int64_t* out);
XRT_FN(CreateSwapchain, XrSession session, const XrSwapchainCreateInfo* info, XrSwapchain* out);
XRT_FN(DestroySwapchain, XrSwapchain swapchain);
XRT_FN(EnumerateSwapchainImages, XrSwapchain swapchain, std::uint32_t capacity, std::uint32_t* count,
       XrSwapchainImageBaseHeader* out);
// Each image goes through acquire, wait and release; the application may render to it only between
// the wait and the release.
XRT_FN(AcquireSwapchainImage, XrSwapchain swapchain, const XrSwapchainImageAcquireInfo* info, std::uint32_t* index);
XRT_FN(WaitSwapchainImage, XrSwapchain swapchain, const XrSwapchainImageWaitInfo* info);
XRT_FN(ReleaseSwapchainImage, XrSwapchain swapchain, const XrSwapchainImageReleaseInfo* info);

// Actions.
XRT_FN(CreateActionSet, XrInstance instance, const XrActionSetCreateInfo* info, XrActionSet* out);
XRT_FN(DestroyActionSet, XrActionSet set);
XRT_FN(CreateAction, XrActionSet set, const XrActionCreateInfo* info, XrAction* out);
XRT_FN(DestroyAction, XrAction action);
// Must come before the action sets are attached, since attaching fixes the bindings for the
// session.
XRT_FN(SuggestInteractionProfileBindings, XrInstance instance, const XrInteractionProfileSuggestedBinding* info);
XRT_FN(AttachSessionActionSets, XrSession session, const XrSessionActionSetsAttachInfo* info);
XRT_FN(GetCurrentInteractionProfile, XrSession session, XrPath user_path, XrInteractionProfileState* out);
XRT_FN(GetActionStateBoolean, XrSession session, const XrActionStateGetInfo* info, XrActionStateBoolean* out);
XRT_FN(GetActionStateFloat, XrSession session, const XrActionStateGetInfo* info, XrActionStateFloat* out);
XRT_FN(GetActionStateVector2f, XrSession session, const XrActionStateGetInfo* info, XrActionStateVector2f* out);
XRT_FN(GetActionStatePose, XrSession session, const XrActionStateGetInfo* info, XrActionStatePose* out);
// The action state getters report what the latest sync took in, so input is sampled here and stays
// steady between two syncs.
XRT_FN(SyncActions, XrSession session, const XrActionsSyncInfo* info);
XRT_FN(EnumerateBoundSourcesForAction, XrSession session, const XrBoundSourcesForActionEnumerateInfo* info,
       std::uint32_t capacity, std::uint32_t* count, XrPath* out);
XRT_FN(GetInputSourceLocalizedName, XrSession session, const XrInputSourceLocalizedNameGetInfo* info,
       std::uint32_t capacity, std::uint32_t* count, char* out);
XRT_FN(ApplyHapticFeedback, XrSession session, const XrHapticActionInfo* info, const XrHapticBaseHeader* feedback);
XRT_FN(StopHapticFeedback, XrSession session, const XrHapticActionInfo* info);

}  // namespace xrt
