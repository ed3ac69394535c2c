#pragma once
// The Vulkan device shared by the renderer, the GUI toolkit's back end and
// screenshots: instance, one graphics queue, a command pool, and small
// helpers for buffers, images and one-off command submissions.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/vk_tally.hpp"

namespace engine {

// Where the instance and device come from when someone else must make them
// (an OpenXR runtime adds its own extensions and names the physical device).
// Each hook gets the create info the renderer would use on its own.
struct VulkanHooks {
  std::function<VkResult(const VkInstanceCreateInfo&, VkInstance*)> create_instance;
  // The one physical device to use; null when there is none.
  std::function<VkPhysicalDevice(VkInstance)> physical_device;
  std::function<VkResult(VkPhysicalDevice, const VkDeviceCreateInfo&, VkDevice*)> create_device;
};

struct VkContextOptions {
  std::vector<const char*> instance_extensions;  // e.g. the window's surface extensions
  bool want_swapchain = false;
  std::shared_ptr<const VulkanHooks> hooks;  // none: the renderer makes its own
};

struct VkContext {
  VkInstance instance = VK_NULL_HANDLE;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  std::uint32_t queue_family = 0;
  VkCommandPool command_pool = VK_NULL_HANDLE;
  VkPhysicalDeviceProperties properties{};
  VkPhysicalDeviceMemoryProperties memory{};
  bool wide_lines = false;
  bool anisotropy = false;
  bool bc_textures = false;
  bool geometry_shader = false;
  std::string device_name;
  // What the engine made on this device and has not given back.
  VkObjectTally tally;

  VkContext() = default;
  VkContext(const VkContext&) = delete;
  VkContext& operator=(const VkContext&) = delete;
  ~VkContext();
};

// Creates the instance and device. Fails with a French text naming what is
// missing (loader, driver, Vulkan 1.3, dynamic rendering) — never aborts.
std::expected<std::unique_ptr<VkContext>, std::string> create_vk_context(const VkContextOptions& options);

struct GpuBuffer {
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  void* mapped = nullptr;  // host-visible buffers stay mapped
  VkDeviceSize size = 0;
  VkDeviceSize allocated = 0;  // bytes of `memory` (the tally gives them back)
  bool host_visible = false;
};

struct GpuImage {
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
  VkFormat format = VK_FORMAT_UNDEFINED;
  std::uint32_t width = 0, height = 0, layers = 1, mips = 1;
  VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
  VkDeviceSize allocated = 0;  // bytes of `memory`
};

struct GpuImageDesc {
  VkFormat format = VK_FORMAT_R8G8B8A8_SRGB;
  std::uint32_t width = 1, height = 1, layers = 1, mips = 1;
  VkImageUsageFlags usage = VK_IMAGE_USAGE_SAMPLED_BIT;
  VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
  bool array_view = false;  // view as a 2-D array even with one layer
  VkImageCreateFlags flags = 0;
};

// Invariant failures of the device (out of memory, lost device) abort with
// file and line: nothing sensible can go on after them.
void vk_check(VkResult r, const char* what, const char* file, int line);
#define ENGINE_VK(call) ::engine::vk_check((call), #call, __FILE__, __LINE__)

GpuBuffer create_buffer(VkContext& ctx, VkDeviceSize size, VkBufferUsageFlags usage, bool host_visible);
void destroy_buffer(VkContext& ctx, GpuBuffer& b);
GpuImage create_image(VkContext& ctx, const GpuImageDesc& desc);
void destroy_image(VkContext& ctx, GpuImage& img);

// Records into a fresh command buffer, submits and waits.
template <class F>
void submit_now(VkContext& ctx, F&& record);
VkCommandBuffer begin_one_shot(VkContext& ctx);
void end_one_shot(VkContext& ctx, VkCommandBuffer cmd);

// A full-image layout barrier (all mips and layers) with broad stage masks.
void image_barrier(VkCommandBuffer cmd, VkImage image, VkImageLayout from, VkImageLayout to,
                   VkImageAspectFlags aspect = VK_IMAGE_ASPECT_COLOR_BIT);

template <class F>
void submit_now(VkContext& ctx, F&& record) {
  VkCommandBuffer cmd = begin_one_shot(ctx);
  record(cmd);
  end_one_shot(ctx, cmd);
}

}  // namespace engine
