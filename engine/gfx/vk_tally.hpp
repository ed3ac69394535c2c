#pragma once
// Live Vulkan objects that the engine made on one device, by kind, and the
// device memory they hold by where it lives. Kept so that a long session can
// show that nothing only grows: a count that rises frame after frame is an
// object made each frame and never given back. Device-local and host-visible
// memory are kept apart because a software device puts both in the same
// RAM, where a real GPU has two heaps of very different sizes.
//
// Objects made inside the GUI toolkit's back end (its pipeline, font atlas
// and per-frame draw buffers, a fixed set) are not counted; the descriptor
// sets it hands out for GUI textures are.

#include <vulkan/vulkan.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace engine {

enum class VkObjectKind : std::uint8_t {
  Buffer,
  Image,
  ImageView,
  Memory,
  DescriptorSet,
  DescriptorPool,
  DescriptorSetLayout,
  Pipeline,
  PipelineLayout,
  ShaderModule,
  Sampler,
  Framebuffer,
  RenderPass,
  CommandBuffer,
  Fence,
  Semaphore,
  QueryPool,
  Swapchain,
};
inline constexpr std::size_t k_vk_object_kinds = std::size_t(VkObjectKind::Swapchain) + 1;

// A copy of the tally at one moment.
struct VkObjectCounts {
  std::array<std::int64_t, k_vk_object_kinds> live{};
  std::int64_t device_local_bytes = 0, host_visible_bytes = 0;
  std::int64_t total() const;
  friend bool operator==(const VkObjectCounts&, const VkObjectCounts&) = default;
};

// Counted from any thread (textures are uploaded by workers too).
struct VkObjectTally {
  std::array<std::atomic<std::int64_t>, k_vk_object_kinds> live{};
  std::atomic<std::int64_t> device_local_bytes{0}, host_visible_bytes{0};

  void made(VkObjectKind kind, std::int64_t n = 1) { live[std::size_t(kind)].fetch_add(n, std::memory_order_relaxed); }
  void gone(VkObjectKind kind, std::int64_t n = 1) { live[std::size_t(kind)].fetch_sub(n, std::memory_order_relaxed); }
  // A memory allocation of `bytes`; negative when freed.
  void memory(bool host_visible, std::int64_t bytes) {
    (host_visible ? host_visible_bytes : device_local_bytes).fetch_add(bytes, std::memory_order_relaxed);
  }
  VkObjectCounts counts() const;
};

// The kind's name as the report gives it ("tampons", "images", …).
const char* vk_object_kind_name(VkObjectKind kind);
// One line for the log: "objets Vulkan vivants : 812 (tampons 240, …) ;
// mémoire : 410.2 Mio locale, 22.5 Mio visible par le processeur". Kinds
// with no live object are left out.
std::string vk_objects_line(const VkObjectCounts& counts);

}  // namespace engine
