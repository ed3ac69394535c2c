/*
 * Adds up, copies and prints the counts of live Vulkan objects. counts() turns the atomic tally
 * into plain numbers, and vk_objects_line formats such a copy as one French line, taking the words
 * from vk_object_kind_name.
 */
#include "engine/gfx/vk_tally.hpp"

#include <cstdio>

namespace engine {

std::int64_t VkObjectCounts::total() const {
  std::int64_t n = 0;
  for (std::int64_t v : live) n += v;
  return n;
}

// Each counter is read by itself with relaxed ordering. While other threads are counting, the copy
// may show a new allocation whose bytes are not in yet.
VkObjectCounts VkObjectTally::counts() const {
  VkObjectCounts c;
  for (std::size_t i = 0; i < k_vk_object_kinds; ++i) c.live[i] = live[i].load(std::memory_order_relaxed);
  c.device_local_bytes = device_local_bytes.load(std::memory_order_relaxed);
  c.host_visible_bytes = host_visible_bytes.load(std::memory_order_relaxed);
  return c;
}

// With no default label, a compiler can warn when a new kind has no name here.
const char* vk_object_kind_name(VkObjectKind kind) {
  switch (kind) {
    case VkObjectKind::Buffer: return "tampons";
    case VkObjectKind::Image: return "images";
    case VkObjectKind::ImageView: return "vues";
    case VkObjectKind::Memory: return "allocations";
    case VkObjectKind::DescriptorSet: return "jeux de descripteurs";
    case VkObjectKind::DescriptorPool: return "réserves de descripteurs";
    case VkObjectKind::DescriptorSetLayout: return "dispositions de jeux";
    case VkObjectKind::Pipeline: return "pipelines";
    case VkObjectKind::PipelineLayout: return "dispositions de pipelines";
    case VkObjectKind::ShaderModule: return "modules de shaders";
    case VkObjectKind::Sampler: return "échantillonneurs";
    case VkObjectKind::Framebuffer: return "framebuffers";
    case VkObjectKind::RenderPass: return "passes";
    case VkObjectKind::CommandBuffer: return "tampons de commandes";
    case VkObjectKind::Fence: return "barrières";
    case VkObjectKind::Semaphore: return "sémaphores";
    case VkObjectKind::QueryPool: return "réserves de requêtes";
    case VkObjectKind::Swapchain: return "chaînes d'échange";
  }
  return "?";
}

std::string vk_objects_line(const VkObjectCounts& c) {
  std::string out = "objets Vulkan vivants : " + std::to_string(c.total()) + " (";
  bool first = true;
  for (std::size_t i = 0; i < k_vk_object_kinds; ++i) {
    // Only zero is skipped: a negative count, left by more gone() than made(), still shows up.
    if (c.live[i] == 0) continue;
    if (!first) out += ", ";
    first = false;
    // The index is the enum value, so the kinds must stay numbered from 0 without gaps.
    out += vk_object_kind_name(VkObjectKind(i));
    out += ' ';
    out += std::to_string(c.live[i]);
  }
  char mem[128];
  // Opens with the parenthesis that closes the list above. Sizes are in units of 1024 * 1024
  // bytes, so 5242880 prints as 5.0.
  std::snprintf(mem, sizeof mem, ") ; mémoire : %.1f Mio locale, %.1f Mio visible par le processeur",
                double(c.device_local_bytes) / (1024.0 * 1024.0), double(c.host_visible_bytes) / (1024.0 * 1024.0));
  return out + mem;
}

}  // namespace engine
