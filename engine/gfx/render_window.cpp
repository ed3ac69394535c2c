// The window's side of the renderer: surface and swap chain.
#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include <algorithm>

#include "engine/gfx/render_internal.hpp"
#include "engine/gfx/window.hpp"

namespace engine {

// The first call only asks for the count, the second fills the names.
std::expected<std::vector<const char*>, std::string> window_instance_extensions(SDL_Window* window) {
  unsigned n = 0;
  if (!SDL_Vulkan_GetInstanceExtensions(window, &n, nullptr))
    return std::unexpected("la fenêtre ne gère pas Vulkan : le pilote graphique ne sait pas y afficher" + sdl_words());
  std::vector<const char*> names(n);
  SDL_Vulkan_GetInstanceExtensions(window, &n, names.data());
  return names;
}

// Needs the instance, the chosen physical device and its queue family. Whether a queue can present
// depends on the surface, so it can be asked only once the surface exists; on a refusal
// `r.surface` stays set.
std::expected<void, std::string> create_window_surface(Renderer::Impl& r) {
  if (!SDL_Vulkan_CreateSurface(r.window, r.ctx->instance, &r.surface))
    return std::unexpected("surface Vulkan de la fenêtre impossible à créer : le pilote graphique refuse la fenêtre" +
                           sdl_words());
  VkBool32 ok = VK_FALSE;
  vkGetPhysicalDeviceSurfaceSupportKHR(r.ctx->physical, r.ctx->queue_family, r.surface, &ok);
  if (!ok) return std::unexpected(std::string("le périphérique Vulkan ne peut pas afficher dans cette fenêtre"));
  return {};
}

// Fills `swapchain`, `swap_extent` and `swap_images`. An earlier chain is neither reused nor
// released here, so destroy_swapchain() has to come first. Success does not promise a chain: a
// surface of zero size returns without one, and callers must test `swapchain`.
std::expected<void, std::string> Renderer::Impl::create_swapchain() {
  VkSurfaceCapabilitiesKHR caps;
  ENGINE_VK(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(ctx->physical, surface, &caps));
  std::uint32_t n = 0;
  vkGetPhysicalDeviceSurfaceFormatsKHR(ctx->physical, surface, &n, nullptr);
  std::vector<VkSurfaceFormatKHR> formats(n);
  vkGetPhysicalDeviceSurfaceFormatsKHR(ctx->physical, surface, &n, formats.data());
  if (formats.empty()) return std::unexpected(std::string("aucun format d'affichage pour la fenêtre"));
  // The first format is the fallback. The loop does not stop at a match, so when both sRGB formats
  // are offered the later one in the list wins.
  VkSurfaceFormatKHR format = formats[0];
  for (const auto& f : formats)
    if ((f.format == VK_FORMAT_B8G8R8A8_SRGB || f.format == VK_FORMAT_R8G8B8A8_SRGB) &&
        f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR)
      format = f;
  vkGetPhysicalDeviceSurfacePresentModesKHR(ctx->physical, surface, &n, nullptr);
  std::vector<VkPresentModeKHR> modes(n);
  vkGetPhysicalDeviceSurfacePresentModesKHR(ctx->physical, surface, &n, modes.data());
  auto has = [&](VkPresentModeKHR m) { return std::find(modes.begin(), modes.end(), m) != modes.end(); };
  VkPresentModeKHR mode = VK_PRESENT_MODE_FIFO_KHR;  // always there
  // Each choice falls back on FIFO when the surface lacks the mode asked for. AutoNoVsync tries
  // immediate first, then mailbox.
  switch (config.present_mode) {
    case PresentMode::AutoVsync:
      if (has(VK_PRESENT_MODE_FIFO_RELAXED_KHR)) mode = VK_PRESENT_MODE_FIFO_RELAXED_KHR;
      break;
    case PresentMode::AutoNoVsync:
      if (has(VK_PRESENT_MODE_IMMEDIATE_KHR)) mode = VK_PRESENT_MODE_IMMEDIATE_KHR;
      else if (has(VK_PRESENT_MODE_MAILBOX_KHR)) mode = VK_PRESENT_MODE_MAILBOX_KHR;
      break;
    case PresentMode::Fifo: break;
    case PresentMode::Mailbox:
      if (has(VK_PRESENT_MODE_MAILBOX_KHR)) mode = VK_PRESENT_MODE_MAILBOX_KHR;
      break;
    case PresentMode::Immediate:
      if (has(VK_PRESENT_MODE_IMMEDIATE_KHR)) mode = VK_PRESENT_MODE_IMMEDIATE_KHR;
      break;
  }
  VkExtent2D extent = caps.currentExtent;
  // UINT32_MAX means the surface takes its size from the swap chain, so the renderer's own size is
  // used, then clamped to the allowed range.
  if (extent.width == UINT32_MAX) extent = {width, height};
  extent.width = std::clamp(extent.width, caps.minImageExtent.width, caps.maxImageExtent.width);
  extent.height = std::clamp(extent.height, caps.minImageExtent.height, caps.maxImageExtent.height);
  if (extent.width == 0 || extent.height == 0) return {};  // minimised: nothing to present
  // Checked because the chain below is created with this usage, which a surface need not support.
  if (!(caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT))
    return std::unexpected(std::string("la fenêtre n'accepte pas de copie d'image (VK_IMAGE_USAGE_TRANSFER_DST)"));
  VkSwapchainCreateInfoKHR sci{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
  sci.surface = surface;
  // At least two images, within the surface's limits: a minimum of 1 gives 2, a minimum of 3 gives
  // 3, and a maximum of 1 brings it down to 1. A maximum of 0 means no limit, hence the test.
  sci.minImageCount = std::max(2u, caps.minImageCount);
  if (caps.maxImageCount) sci.minImageCount = std::min(sci.minImageCount, caps.maxImageCount);
  sci.imageFormat = format.format;
  sci.imageColorSpace = format.colorSpace;
  sci.imageExtent = extent;
  sci.imageArrayLayers = 1;
  sci.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  sci.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  sci.preTransform = caps.currentTransform;
  sci.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
  sci.presentMode = mode;
  sci.clipped = VK_TRUE;
  VkResult r = vkCreateSwapchainKHR(ctx->device, &sci, nullptr, &swapchain);
  if (r != VK_SUCCESS) {
    // destroy_swapchain() goes by this handle, so a failed creation must leave it null.
    swapchain = VK_NULL_HANDLE;
    return std::unexpected("chaîne d'affichage de la fenêtre impossible à créer (code " + std::to_string(int(r)) + ")");
  }
  ctx->tally.made(VkObjectKind::Swapchain);
  swap_extent = extent;
  // The driver may create more images than the minimum asked for, so the count is read back.
  vkGetSwapchainImagesKHR(ctx->device, swapchain, &n, nullptr);
  swap_images.resize(n);
  vkGetSwapchainImagesKHR(ctx->device, swapchain, &n, swap_images.data());
  return {};
}

// Does nothing without a chain, so it can be called twice. The images belong to the chain and go
// with it; their handles are only forgotten.
void Renderer::Impl::destroy_swapchain() {
  if (!swapchain) return;
  vkDeviceWaitIdle(ctx->device);
  vkDestroySwapchainKHR(ctx->device, swapchain, nullptr);
  ctx->tally.gone(VkObjectKind::Swapchain);
  swapchain = VK_NULL_HANDLE;
  swap_images.clear();
}

}  // namespace engine
