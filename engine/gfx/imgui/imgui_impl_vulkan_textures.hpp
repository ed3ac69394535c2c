#pragma once
// Additions that our patch (imgui_impl_vulkan_textures.patch) makes to the GUI toolkit's Vulkan back end
// (built from the Debian package's source): an ImTextureID is a descriptor set of
// the back end's layout (one combined image sampler, its linear sampler).

#include <vulkan/vulkan.h>

// Allocates from the back end's descriptor pool a set showing `image_view`
// (in `image_layout` when drawn) for the current GUI context's back end.
// VK_NULL_HANDLE when the pool is exhausted.
VkDescriptorSet ImGui_ImplVulkan_AddTexture(VkImageView image_view, VkImageLayout image_layout);
void ImGui_ImplVulkan_RemoveTexture(VkDescriptorSet set);
