/*
 * Brings up a Vulkan 1.3 instance, device, graphics queue and command pool, then makes buffers,
 * images and one-off submissions on them. create_vk_context fills a VkContext step by step, and a
 * refused instance, physical device or device comes back as a French text. The helpers after it
 * check their calls through ENGINE_VK, which ends the process on failure. They count what they
 * make in ctx.tally, so each create needs its matching destroy while the context is still alive.
 */
#include "engine/gfx/vk_context.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

// Lets nothing but VK_SUCCESS through. Positive status codes such as VK_INCOMPLETE or
// VK_SUBOPTIMAL_KHR abort too, so a call that may return one of them must not be wrapped in
// ENGINE_VK. The `what` text is the source of the wrapped call, taken by the macro.
void vk_check(VkResult r, const char* what, const char* file, int line) {
  if (r == VK_SUCCESS) return;
  std::fprintf(stderr, "%s:%d: échec Vulkan (%d) : %s\n", file, line, static_cast<int>(r), what);
  std::abort();
}

// Tears down in reverse order of creation: the pool belongs to the device and the device to the
// instance. Null handles are skipped, so a context abandoned halfway by create_vk_context can be
// destroyed as well. Buffers and images are not tracked here and must be destroyed by their
// holders first.
VkContext::~VkContext() {
  if (device) {
    // Vulkan forbids destroying objects that submitted work still uses, so the device has to
    // finish first.
    vkDeviceWaitIdle(device);
    if (command_pool) vkDestroyCommandPool(device, command_pool, nullptr);
    vkDestroyDevice(device, nullptr);
  }
  if (instance) vkDestroyInstance(instance, nullptr);
}

namespace {

bool has_extension(VkPhysicalDevice pd, const char* name) {
  // The usual two calls: the first gets the count, the second fills an array of that size.
  std::uint32_t n = 0;
  vkEnumerateDeviceExtensionProperties(pd, nullptr, &n, nullptr);
  std::vector<VkExtensionProperties> exts(n);
  vkEnumerateDeviceExtensionProperties(pd, nullptr, &n, exts.data());
  for (const auto& e : exts)
    if (std::strcmp(e.extensionName, name) == 0) return true;
  return false;
}

}  // namespace

std::expected<std::unique_ptr<VkContext>, std::string> create_vk_context(const VkContextOptions& options) {
  // Owned from the start, so each early return below also destroys whatever was already created.
  auto ctx = std::make_unique<VkContext>();
  std::uint32_t loader_version = 0;
  if (vkEnumerateInstanceVersion(&loader_version) != VK_SUCCESS || loader_version < VK_API_VERSION_1_3)
    return std::unexpected(std::string(
        "Vulkan 1.3 introuvable : le chargeur Vulkan installé est trop ancien ou absent (paquet libvulkan1)"));

  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "Quorvane";
  app.pEngineName = "engine";
  app.apiVersion = VK_API_VERSION_1_3;
  VkInstanceCreateInfo ici{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  ici.pApplicationInfo = &app;
  ici.enabledExtensionCount = static_cast<std::uint32_t>(options.instance_extensions.size());
  ici.ppEnabledExtensionNames = options.instance_extensions.data();
  // Borrowed from options, which outlives this call. Each hook may be set or left empty on its
  // own, and an empty one falls back to the plain Vulkan call.
  const VulkanHooks* hooks = options.hooks.get();
  VkResult r = hooks && hooks->create_instance ? hooks->create_instance(ici, &ctx->instance)
                                               : vkCreateInstance(&ici, nullptr, &ctx->instance);
  if (r != VK_SUCCESS) {
    // A failed call may have left something in the handle, and the destructor destroys any
    // instance that is not null.
    ctx->instance = VK_NULL_HANDLE;
    return std::unexpected(
        r == VK_ERROR_INCOMPATIBLE_DRIVER
            ? std::string("aucun pilote Vulkan installé (pour le rendu sur processeur : paquet mesa-vulkan-drivers, lavapipe)")
            : r == VK_ERROR_EXTENSION_NOT_PRESENT
                  ? std::string("extension Vulkan de fenêtre absente du pilote (VK_KHR_surface)")
                  : "création de l'instance Vulkan impossible (code " + std::to_string(static_cast<int>(r)) + ")");
  }

  std::uint32_t count = 0;
  vkEnumeratePhysicalDevices(ctx->instance, &count, nullptr);
  if (count == 0)
    return std::unexpected(std::string(
        "aucun périphérique Vulkan trouvé (pour le rendu sur processeur : paquet mesa-vulkan-drivers, lavapipe)"));
  std::vector<VkPhysicalDevice> devices(count);
  vkEnumeratePhysicalDevices(ctx->instance, &count, devices.data());
  // A named device replaces the whole list but still goes through the checks below, so it can be
  // refused like any other.
  if (hooks && hooks->physical_device) {
    VkPhysicalDevice chosen = hooks->physical_device(ctx->instance);
    if (!chosen) return std::unexpected(std::string("aucun périphérique Vulkan désigné"));
    devices = {chosen};
  }

  // Prefer a real GPU, then anything that does Vulkan 1.3 with dynamic
  // rendering and a graphics queue.
  std::string why = "aucun périphérique Vulkan 1.3 avec rendu dynamique";
  // Below the lowest real score of 1, so the first suitable device is taken whatever its type.
  int best_score = -1;
  for (VkPhysicalDevice pd : devices) {
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(pd, &props);
    if (props.apiVersion < VK_API_VERSION_1_3) continue;
    VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    VkPhysicalDeviceFeatures2 f2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    // Chaining f13 makes the one query fill both the 1.0 features and the 1.3 ones.
    f2.pNext = &f13;
    vkGetPhysicalDeviceFeatures2(pd, &f2);
    if (!f13.dynamicRendering) continue;
    if (options.want_swapchain && !has_extension(pd, VK_KHR_SWAPCHAIN_EXTENSION_NAME)) {
      why = "aucun périphérique Vulkan ne gère l'affichage (VK_KHR_swapchain)";
      continue;
    }
    std::uint32_t qn = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(pd, &qn, nullptr);
    std::vector<VkQueueFamilyProperties> qs(qn);
    vkGetPhysicalDeviceQueueFamilyProperties(pd, &qn, qs.data());
    // The first family with graphics wins; -1 means none was found and rules the device out.
    int family = -1;
    for (std::uint32_t i = 0; i < qn; ++i)
      if (qs[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) { family = static_cast<int>(i); break; }
    if (family < 0) continue;
    int score = props.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU   ? 3
                : props.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU ? 2
                                                                             : 1;
    // Strictly greater, so the first device listed wins a tie. With an integrated GPU (2) followed
    // by two discrete ones (3 and 3), the first discrete GPU replaces the integrated one and the
    // second changes nothing.
    if (score > best_score) {
      // Everything kept from here to the end of the block describes the same device, so a new
      // per-device field must be set here too, or it would keep the value of a device that lost.
      best_score = score;
      ctx->physical = pd;
      ctx->queue_family = static_cast<std::uint32_t>(family);
      ctx->properties = props;
      ctx->wide_lines = f2.features.wideLines;
      // Software rasterisers (lavapipe) filter anisotropically at a crawl,
      // tens of seconds a frame for a terrain: leave it off there.
      ctx->anisotropy = f2.features.samplerAnisotropy && props.deviceType != VK_PHYSICAL_DEVICE_TYPE_CPU;
      ctx->bc_textures = f2.features.textureCompressionBC;
      ctx->geometry_shader = f2.features.geometryShader;
    }
  }
  // The physical handle is set only when a device passed every check, so null means that all were
  // refused.
  if (!ctx->physical) return std::unexpected(why);
  ctx->device_name = ctx->properties.deviceName;
  vkGetPhysicalDeviceMemoryProperties(ctx->physical, &ctx->memory);

  float prio = 1.0f;
  VkDeviceQueueCreateInfo qci{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  qci.queueFamilyIndex = ctx->queue_family;
  qci.queueCount = 1;
  qci.pQueuePriorities = &prio;
  VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  f13.dynamicRendering = VK_TRUE;
  VkPhysicalDeviceFeatures2 f2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  f2.pNext = &f13;
  // Asking for a feature the device lacks makes device creation fail, so these optional ones
  // repeat what the query reported. Code that needs one must test the matching flag in the
  // context.
  f2.features.wideLines = ctx->wide_lines;
  f2.features.samplerAnisotropy = ctx->anisotropy;
  f2.features.textureCompressionBC = ctx->bc_textures;
  f2.features.geometryShader = ctx->geometry_shader;
  std::vector<const char*> exts;
  if (options.want_swapchain) exts.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  VkDeviceCreateInfo dci{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  dci.pNext = &f2;
  dci.queueCreateInfoCount = 1;
  dci.pQueueCreateInfos = &qci;
  dci.enabledExtensionCount = static_cast<std::uint32_t>(exts.size());
  dci.ppEnabledExtensionNames = exts.data();
  // The create info points at locals of this function (prio, f2, exts), so a hook may read it
  // during the call but must not keep it.
  r = hooks && hooks->create_device ? hooks->create_device(ctx->physical, dci, &ctx->device)
                                    : vkCreateDevice(ctx->physical, &dci, nullptr, &ctx->device);
  if (r != VK_SUCCESS) {
    // As with the instance, the destructor must not be handed a handle from a failed call.
    ctx->device = VK_NULL_HANDLE;
    return std::unexpected("création du périphérique Vulkan « " + ctx->device_name + " » impossible (code " +
                           std::to_string(static_cast<int>(r)) + ")");
  }
  vkGetDeviceQueue(ctx->device, ctx->queue_family, 0, &ctx->queue);
  VkCommandPoolCreateInfo pci{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  // Allows one command buffer to be reset by itself; without this flag the pool can only be reset
  // as a whole.
  pci.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pci.queueFamilyIndex = ctx->queue_family;
  ENGINE_VK(vkCreateCommandPool(ctx->device, &pci, nullptr, &ctx->command_pool));
  return ctx;
}

namespace {

// Returns the lowest index that the resource accepts and that has all the wanted properties. With
// bits 0b1010 only types 1 and 3 are looked at, and type 1 is passed over if it lacks one of the
// wanted flags. Extra properties do no harm. Finding none aborts, so callers need no error path.
std::uint32_t memory_type(const VkContext& ctx, std::uint32_t bits, VkMemoryPropertyFlags want) {
  for (std::uint32_t i = 0; i < ctx.memory.memoryTypeCount; ++i)
    if ((bits & (1u << i)) && (ctx.memory.memoryTypes[i].propertyFlags & want) == want) return i;
  std::fprintf(stderr, "%s:%d: aucun type de mémoire Vulkan convenable\n", __FILE__, __LINE__);
  std::abort();
}

// Frees and takes off the tally together. `host_visible` and `bytes` must be those given when the
// memory was counted, or the two byte totals drift. A null handle leaves the tally alone.
void free_memory(VkContext& ctx, VkDeviceMemory memory, bool host_visible, VkDeviceSize bytes) {
  if (!memory) return;
  vkFreeMemory(ctx.device, memory, nullptr);
  ctx.tally.gone(VkObjectKind::Memory);
  ctx.tally.memory(host_visible, -std::int64_t(bytes));
}

}  // namespace

// Each buffer gets an allocation of its own, bound at offset 0. The caller owns the result and
// hands it back through destroy_buffer.
GpuBuffer create_buffer(VkContext& ctx, VkDeviceSize size, VkBufferUsageFlags usage, bool host_visible) {
  GpuBuffer b;
  b.size = size;
  VkBufferCreateInfo bci{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  // Vulkan refuses a buffer of zero bytes, so an empty request gets 4 while b.size still says 0.
  bci.size = size == 0 ? 4 : size;
  bci.usage = usage;
  ENGINE_VK(vkCreateBuffer(ctx.device, &bci, nullptr, &b.buffer));
  ctx.tally.made(VkObjectKind::Buffer);
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(ctx.device, b.buffer, &req);
  VkMemoryAllocateInfo mai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  mai.allocationSize = req.size;
  // Coherent memory makes host writes visible to the device without an explicit flush, so users of
  // `mapped` can simply write.
  mai.memoryTypeIndex = memory_type(
      ctx, req.memoryTypeBits,
      host_visible ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT
                   : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  ENGINE_VK(vkAllocateMemory(ctx.device, &mai, nullptr, &b.memory));
  b.host_visible = host_visible;
  // The driver may ask for more than `size` because of alignment, so the real amount is kept for
  // destroy_buffer to give back.
  b.allocated = req.size;
  ctx.tally.made(VkObjectKind::Memory);
  ctx.tally.memory(host_visible, std::int64_t(req.size));
  ENGINE_VK(vkBindBufferMemory(ctx.device, b.buffer, b.memory, 0));
  // Mapped once for the buffer's whole life; freeing the memory ends the mapping, so nothing
  // unmaps it explicitly.
  if (host_visible) ENGINE_VK(vkMapMemory(ctx.device, b.memory, 0, VK_WHOLE_SIZE, 0, &b.mapped));
  return b;
}

// The device must be done with the buffer before this call. Resetting `b` at the end makes a
// second call do nothing.
void destroy_buffer(VkContext& ctx, GpuBuffer& b) {
  if (b.buffer) {
    vkDestroyBuffer(ctx.device, b.buffer, nullptr);
    ctx.tally.gone(VkObjectKind::Buffer);
  }
  free_memory(ctx, b.memory, b.host_visible, b.allocated);
  b = {};
}

// Makes a 2-D image in device-local memory with one view over all its mips and layers. The
// contents start undefined, so a layout transition has to come before the first use.
GpuImage create_image(VkContext& ctx, const GpuImageDesc& d) {
  GpuImage img;
  img.format = d.format;
  img.width = d.width;
  img.height = d.height;
  img.layers = d.layers;
  img.mips = d.mips;
  img.samples = d.samples;
  VkImageCreateInfo ici{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  ici.imageType = VK_IMAGE_TYPE_2D;
  ici.flags = d.flags;
  ici.format = d.format;
  ici.extent = {d.width, d.height, 1};
  ici.mipLevels = d.mips;
  ici.arrayLayers = d.layers;
  ici.samples = d.samples;
  ici.tiling = VK_IMAGE_TILING_OPTIMAL;
  ici.usage = d.usage;
  ici.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  ENGINE_VK(vkCreateImage(ctx.device, &ici, nullptr, &img.image));
  ctx.tally.made(VkObjectKind::Image);
  VkMemoryRequirements req;
  vkGetImageMemoryRequirements(ctx.device, img.image, &req);
  VkMemoryAllocateInfo mai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  mai.allocationSize = req.size;
  mai.memoryTypeIndex = memory_type(ctx, req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  ENGINE_VK(vkAllocateMemory(ctx.device, &mai, nullptr, &img.memory));
  img.allocated = req.size;
  ctx.tally.made(VkObjectKind::Memory);
  ctx.tally.memory(false, std::int64_t(req.size));
  ENGINE_VK(vkBindImageMemory(ctx.device, img.image, img.memory, 0));
  // A view's aspect has to suit its format. For the combined depth and stencil format the view
  // shows depth alone.
  bool depth = d.format == VK_FORMAT_D32_SFLOAT || d.format == VK_FORMAT_D24_UNORM_S8_UINT ||
               d.format == VK_FORMAT_D16_UNORM;
  VkImageViewCreateInfo vci{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  vci.image = img.image;
  // Shaders tell a 2-D image from a 2-D array, so an array that may hold a single layer needs
  // array_view to keep the same view type: layers = 1 gives 2D without it and 2D_ARRAY with it.
  vci.viewType = (d.layers > 1 || d.array_view) ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
  vci.format = d.format;
  vci.subresourceRange = {depth ? VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT) : VkImageAspectFlags(VK_IMAGE_ASPECT_COLOR_BIT),
                          0, d.mips, 0, d.layers};
  ENGINE_VK(vkCreateImageView(ctx.device, &vci, nullptr, &img.view));
  ctx.tally.made(VkObjectKind::ImageView);
  return img;
}

// The view goes before the image it refers to, and the memory goes last. As with buffers, the
// device must no longer be using the image.
void destroy_image(VkContext& ctx, GpuImage& img) {
  if (img.view) {
    vkDestroyImageView(ctx.device, img.view, nullptr);
    ctx.tally.gone(VkObjectKind::ImageView);
  }
  if (img.image) {
    vkDestroyImage(ctx.device, img.image, nullptr);
    ctx.tally.gone(VkObjectKind::Image);
  }
  free_memory(ctx, img.memory, false, img.allocated);
  img = {};
}

// Returns a command buffer already in the recording state. It must be passed to end_one_shot,
// which is what submits it, frees it and takes it off the tally.
VkCommandBuffer begin_one_shot(VkContext& ctx) {
  VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  ai.commandPool = ctx.command_pool;
  ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  ai.commandBufferCount = 1;
  VkCommandBuffer cmd;
  ENGINE_VK(vkAllocateCommandBuffers(ctx.device, &ai, &cmd));
  ctx.tally.made(VkObjectKind::CommandBuffer);
  VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  ENGINE_VK(vkBeginCommandBuffer(cmd, &bi));
  return cmd;
}

void end_one_shot(VkContext& ctx, VkCommandBuffer cmd) {
  ENGINE_VK(vkEndCommandBuffer(cmd));
  VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  si.commandBufferCount = 1;
  si.pCommandBuffers = &cmd;
  ENGINE_VK(vkQueueSubmit(ctx.queue, 1, &si, VK_NULL_HANDLE));
  // Waits for everything on the queue, not just this submission. That makes it legal to free the
  // command buffer, and lets the caller drop staging resources on return, at the price of stalling
  // any frame in flight.
  ENGINE_VK(vkQueueWaitIdle(ctx.queue));
  vkFreeCommandBuffers(ctx.device, ctx.command_pool, 1, &cmd);
  ctx.tally.gone(VkObjectKind::CommandBuffer);
}

void image_barrier(VkCommandBuffer cmd, VkImage image, VkImageLayout from, VkImageLayout to,
                   VkImageAspectFlags aspect) {
  VkImageMemoryBarrier2 b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
  // All earlier commands finish and their writes become visible before any later command starts.
  // This spares callers from naming exact stages but costs parallel work on the GPU.
  b.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  b.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
  b.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  b.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
  // Passing UNDEFINED as `from` allows the old contents to be thrown away, so give the real layout
  // when they matter.
  b.oldLayout = from;
  b.newLayout = to;
  // No ownership transfer takes place, as the context works with a single queue family.
  b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = image;
  b.subresourceRange = {aspect, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
  VkDependencyInfo di{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  di.imageMemoryBarrierCount = 1;
  di.pImageMemoryBarriers = &b;
  vkCmdPipelineBarrier2(cmd, &di);
}

}  // namespace engine
