#pragma once
// Inside of the OpenXR integration, shared by its source files.

#include <memory>

#include "engine/gfx/xr.hpp"

namespace engine::xr_detail {

// One view's swapchain and its images.
struct ViewTarget {
  XrSwapchain swapchain = XR_NULL_HANDLE;
  std::vector<VkImage> images;
  std::uint32_t width = 0, height = 0;
};

// The instance and session, shared by the resource and the renderer's
// shutdown hook: whichever goes first frees the session while the Vulkan
// device still works.
struct Shared {
  XrInstance instance = XR_NULL_HANDLE;
  XrSystemId system = XR_NULL_SYSTEM_ID;
  XrSession session = XR_NULL_HANDLE;
  XrSpace play_space = XR_NULL_HANDLE;
  std::vector<XrViewConfigurationView> config_views;
  std::vector<ViewTarget> targets;
  std::vector<XrView> views;  // located for the frame begun
  bool frame_begun = false;
  XrFrameState frame{XR_TYPE_FRAME_STATE};
  std::uint64_t binding_cursor = 0, attach_cursor = 0, sync_cursor = 0;

  PFN_xrGetVulkanGraphicsRequirements2KHR graphics_requirements = nullptr;
  PFN_xrCreateVulkanInstanceKHR create_vulkan_instance = nullptr;
  PFN_xrCreateVulkanDeviceKHR create_vulkan_device = nullptr;
  PFN_xrGetVulkanGraphicsDevice2KHR graphics_device = nullptr;

  Shared() = default;
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;
  ~Shared() { shutdown(); }

  // Frees the swapchains, the play space and the session.
  void destroy_session();
  // Everything, the instance last. Harmless twice.
  void shutdown();
};

// Resource holding the shared state; frees it when the world goes.
struct Integration {
  struct Guard {
    std::shared_ptr<Shared> shared;
    ~Guard() {
      if (shared) shared->shutdown();
    }
  };
  std::unique_ptr<Guard> guard;
  Shared& get() const { return *guard->shared; }
};

// Session life cycle (xr_session.cpp).
void create_session(World& world, Shared& x);
// Ends the session for good: frees it, despawns its eyes and spaces, and
// reports why (`lost`: the runtime went away).
void end_session(World& world, Shared& x, bool lost, XrResult why);
// True for the results that mean the session or instance is gone.
bool is_loss(XrResult r);

}  // namespace engine::xr_detail
