/*
 * Holds the renderer's life cycle, its caches of Vulkan objects, its render targets and its
 * quality settings. Renderer forwards to an Impl, whose init() makes the context first, then
 * layouts, shader modules and synchronisation objects, then the shadow map and targets. Samplers,
 * layouts and pipelines made on demand are cached until the destructor. Changing size or quality
 * rebuilds the images concerned and rewrites the frame descriptor sets that point at them, which
 * needs an idle device. Creation and destruction are also entered in ctx->tally, which holdings()
 * reports.
 */
#include "engine/gfx/render.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/check.hpp"
#include "engine/gfx/render_internal.hpp"

namespace engine {

namespace {

// The arrays down to k_gizmo_frag hold shader code as 32-bit words, the element type and alignment
// vkCreateShaderModule asks for. init() turns each into a module.
const std::uint32_t k_standard_vert[] = {
#include "shaders/standard.vert.inc"
};
const std::uint32_t k_standard_frag[] = {
#include "shaders/standard.frag.inc"
};
const std::uint32_t k_shadow_vert[] = {
#include "shaders/shadow.vert.inc"
};
const std::uint32_t k_shadow_mask_vert[] = {
#include "shaders/shadow_mask.vert.inc"
};
const std::uint32_t k_shadow_mask_frag[] = {
#include "shaders/shadow_mask.frag.inc"
};
const std::uint32_t k_depth_vert[] = {
#include "shaders/depth.vert.inc"
};
const std::uint32_t k_motion_vert[] = {
#include "shaders/motion.vert.inc"
};
const std::uint32_t k_motion_deform_vert[] = {
#include "shaders/motion_deform.vert.inc"
};
const std::uint32_t k_motion_frag[] = {
#include "shaders/motion.frag.inc"
};
const std::uint32_t k_motion_mask_frag[] = {
#include "shaders/motion_mask.frag.inc"
};
const std::uint32_t k_sky_vert[] = {
#include "shaders/sky.vert.inc"
};
const std::uint32_t k_sky_frag[] = {
#include "shaders/sky.frag.inc"
};
const std::uint32_t k_gizmo_vert[] = {
#include "shaders/gizmo.vert.inc"
};
const std::uint32_t k_gizmo_frag[] = {
#include "shaders/gizmo.frag.inc"
};

VkFilter vk_filter(FilterMode m) { return m == FilterMode::Nearest ? VK_FILTER_NEAREST : VK_FILTER_LINEAR; }

VkSamplerAddressMode vk_address(AddressMode m) {
  switch (m) {
    case AddressMode::Repeat: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case AddressMode::MirroredRepeat: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case AddressMode::ClampToEdge: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  }
  // Any value not listed above falls back to repeating.
  return VK_SAMPLER_ADDRESS_MODE_REPEAT;
}

// Picks the highest count of 8, 4 or 2 that does not exceed `want` and that colour and depth
// attachments both support, since they are rendered together. Vulkan's flag for a count has the
// count's own value, so s serves as number and mask: wanting 8 where only 1 and 4 are offered
// gives 4.
VkSampleCountFlagBits sample_count(const VkContext& ctx, std::uint32_t want) {
  VkSampleCountFlags ok = ctx.properties.limits.framebufferColorSampleCounts &
                          ctx.properties.limits.framebufferDepthSampleCounts;
  for (std::uint32_t s : {8u, 4u, 2u})
    if (want >= s && (ok & s)) return static_cast<VkSampleCountFlagBits>(s);
  return VK_SAMPLE_COUNT_1_BIT;
}

}  // namespace

// --- life cycle ---------------------------------------------------------

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is a complete type, because unique_ptr needs that to delete it.
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;
Renderer::~Renderer() = default;

// A failing init() returns its message and drops the half-built Impl, whose destructor therefore
// has to cope with handles that were not made yet.
std::expected<Renderer, std::string> Renderer::create(const RendererConfig& config) {
  auto impl = std::make_unique<Impl>();
  impl->config = config;
  // A working copy: set_quality() changes this one and leaves config as it was given.
  impl->quality = config.quality;
  // Vulkan refuses images of zero extent, so a side of 0 becomes 1.
  impl->width = std::max(1u, config.width);
  impl->height = std::max(1u, config.height);
  impl->window = config.window;
  if (auto r = impl->init(); !r) return std::unexpected(r.error());
  return Renderer(std::move(impl));
}

// Releases what the Impl made, in dependency order: sets before their pool, views before images,
// swapchain before surface. The context is a member, so the device outlives this body. Each
// release has to be entered in the tally as well, or holdings of later checks would not balance.
Renderer::Impl::~Impl() {
  // Without a device, when context creation failed, there is nothing to release.
  if (!ctx || !ctx->device) return;
  VkDevice dev = ctx->device;
  // Vulkan forbids destroying objects that submitted commands still use.
  vkDeviceWaitIdle(dev);
  destroy_taa_histories();
  free_post_sets();  // before their pool goes
  shutdown_gui();
  for (auto& [k, p] : pipelines) vkDestroyPipeline(dev, p, nullptr);
  // vkDestroyPipeline is called directly, so the whole table is counted off in one go.
  ctx->tally.gone(VkObjectKind::Pipeline, std::int64_t(pipelines.size()));
  for (auto& m : meshes) {
    destroy_buffer(*ctx, m.vertices);
    destroy_buffer(*ctx, m.indices);
    destroy_buffer(*ctx, m.previous_positions);
  }
  for (auto& i : images) destroy_image(*ctx, i);
  for (auto& m : materials) { destroy_buffer(*ctx, m.ubo); destroy_buffer(*ctx, m.ext_ubo); }
  for (auto& s : slots) destroy_buffer(*ctx, s.ubo);
  for (auto& [k, m] : ext_modules) destroy_shader(m);
  for (VkShaderModule m : post_modules) destroy_shader(m);
  destroy_pipeline_layout(post_pipeline_layout);
  destroy_set_layout(post_set_layout);
  for (VkShaderModule m :
       {standard_vert, standard_frag, shadow_vert, shadow_mask_vert, shadow_mask_frag, depth_vert, motion_vert,
        motion_deform_vert, motion_frag, motion_mask_frag, sky_vert, sky_frag,
        gizmo_vert, gizmo_frag})
    destroy_shader(m);
  for (auto& [k, s] : samplers) destroy_sampler(s);
  destroy_sampler(shadow_sampler);
  for (auto& [k, l] : ext_pipeline_layouts) destroy_pipeline_layout(l);
  for (auto& [k, l] : motion_ext_layouts) destroy_pipeline_layout(l);
  for (auto& [k, l] : ext_layouts) destroy_set_layout(l);
  destroy_pipeline_layout(frame_pipeline_layout);
  destroy_pipeline_layout(motion_pipeline_layout);
  destroy_pipeline_layout(standard_pipeline_layout);
  destroy_set_layout(frame_layout);
  destroy_set_layout(material_layout);
  // The sets still allocated from the pool go with it.
  for (const GpuMaterial& m : materials) ctx->tally.gone(VkObjectKind::DescriptorSet, (m.set ? 1 : 0) + (m.ext_set ? 1 : 0));
  // A set is counted only if its handle exists, matching the count made when it was allocated.
  for (const FrameSlot& s : slots) ctx->tally.gone(VkObjectKind::DescriptorSet, s.set ? 1 : 0);
  if (pool) {
    vkDestroyDescriptorPool(dev, pool, nullptr);
    ctx->tally.gone(VkObjectKind::DescriptorPool);
  }
  destroy_buffer(*ctx, gizmo_buffer);
  destroy_buffer(*ctx, instance_buffer);
  for (auto& [k, b] : depth_blocks) {
    destroy_image(*ctx, b.image);
    destroy_buffer(*ctx, b.readback);
  }
  destroy_buffer(*ctx, readback);
  destroy_targets();
  destroy_shadow_map();
  if (fence) vkDestroyFence(dev, fence, nullptr);
  if (timestamps) vkDestroyQueryPool(dev, timestamps, nullptr);
  if (acquired) vkDestroySemaphore(dev, acquired, nullptr);
  if (finished) vkDestroySemaphore(dev, finished, nullptr);
  // The command pool belongs to the context, so this buffer is handed back by itself.
  if (cmd) vkFreeCommandBuffers(dev, ctx->command_pool, 1, &cmd);
  ctx->tally.gone(VkObjectKind::Fence, fence ? 1 : 0);
  ctx->tally.gone(VkObjectKind::QueryPool, timestamps ? 1 : 0);
  ctx->tally.gone(VkObjectKind::Semaphore, (acquired ? 1 : 0) + (finished ? 1 : 0));
  ctx->tally.gone(VkObjectKind::CommandBuffer, cmd ? 1 : 0);
  // Vulkan requires a surface's swapchain to be gone before the surface.
  destroy_swapchain();
  if (surface) vkDestroySurfaceKHR(ctx->instance, surface, nullptr);
}

// Order matters throughout: the window's extensions go into the instance, the device's limits
// decide the sample count, the set layouts feed the pipeline layouts, and the sample count shapes
// the targets. Expected failures return a message; Vulkan calls go through ENGINE_VK.
std::expected<void, std::string> Renderer::Impl::init() {
  VkContextOptions opts;
  opts.hooks = config.vulkan;
  std::vector<const char*> exts;
  if (window) {
    auto r = window_instance_extensions(window);
    if (!r) return std::unexpected(r.error());
    // Extensions can be enabled only while the instance is being created, so the window is asked
    // first.
    opts.instance_extensions = *r;
    opts.want_swapchain = true;
  }
  auto made = create_vk_context(opts);
  if (!made) return std::unexpected(made.error());
  ctx = std::move(*made);
  VkDevice dev = ctx->device;
  // Set before choose_samples(), which reads it; create_shadow_map() passes it on too.
  cpu_device = ctx->properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
  choose_samples();

  // One pool serves the sets of the whole renderer, so these numbers are shared limits, not limits
  // per kind of set.
  VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 4096},
                                  {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 8192}};
  VkDescriptorPoolCreateInfo dpi{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  // Lets single sets be given back; without the flag a pool can only be reset or destroyed whole.
  dpi.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
  dpi.maxSets = 4096;
  dpi.poolSizeCount = 2;
  dpi.pPoolSizes = sizes;
  ENGINE_VK(vkCreateDescriptorPool(dev, &dpi, nullptr, &pool));
  ctx->tally.made(VkObjectKind::DescriptorPool);

  // Geometry stages read the frame record (its transforms).
  const VkShaderStageFlags record_stages = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT |
                                           (ctx->geometry_shader ? VK_SHADER_STAGE_GEOMETRY_BIT : 0);
  // Builds a layout with a uniform buffer at binding 0 and textures from binding 1 on: layout(4)
  // has bindings 0 to 4, the five that write_frame_set() fills.
  auto layout = [&](std::uint32_t textures) {
    std::vector<VkDescriptorSetLayoutBinding> b;
    b.push_back({0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, record_stages, nullptr});
    for (std::uint32_t i = 0; i < textures; ++i)
      b.push_back({i + 1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1,
                   VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, nullptr});
    VkDescriptorSetLayoutCreateInfo li{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    li.bindingCount = static_cast<std::uint32_t>(b.size());
    li.pBindings = b.data();
    VkDescriptorSetLayout l;
    ENGINE_VK(vkCreateDescriptorSetLayout(dev, &li, nullptr, &l));
    ctx->tally.made(VkObjectKind::DescriptorSetLayout);
    return l;
  };
  frame_layout = layout(4);  // frame record, shadow map, scene depth, occlusion, transmission
  material_layout = layout(3);
  VkPushConstantRange push{VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, k_push_constant_size};
  VkPipelineLayoutCreateInfo pli{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  pli.setLayoutCount = 1;
  pli.pSetLayouts = &frame_layout;
  pli.pushConstantRangeCount = 1;
  pli.pPushConstantRanges = &push;
  ENGINE_VK(vkCreatePipelineLayout(dev, &pli, nullptr, &frame_pipeline_layout));
  ctx->tally.made(VkObjectKind::PipelineLayout);
  // Last frame's transform (a matrix) and the jitter (a vector).
  VkPushConstantRange motion_push{VK_SHADER_STAGE_VERTEX_BIT, 0, 80};
  pli.pPushConstantRanges = &motion_push;
  ENGINE_VK(vkCreatePipelineLayout(dev, &pli, nullptr, &motion_pipeline_layout));
  ctx->tally.made(VkObjectKind::PipelineLayout);
  // pli is reused from one layout to the next; without putting the common range back, the standard
  // layout would inherit the motion one.
  pli.pPushConstantRanges = &push;
  // The frame set is number 0 and the material set number 1. Same set 0 and same push range as
  // frame_pipeline_layout make the two compatible, so a bound frame set stays valid when switching
  // between them.
  VkDescriptorSetLayout two[] = {frame_layout, material_layout};
  pli.setLayoutCount = 2;
  pli.pSetLayouts = two;
  ENGINE_VK(vkCreatePipelineLayout(dev, &pli, nullptr, &standard_pipeline_layout));
  ctx->tally.made(VkObjectKind::PipelineLayout);

  standard_vert = shader(k_standard_vert);
  standard_frag = shader(k_standard_frag);
  shadow_vert = shader(k_shadow_vert);
  shadow_mask_vert = shader(k_shadow_mask_vert);
  shadow_mask_frag = shader(k_shadow_mask_frag);
  depth_vert = shader(k_depth_vert);
  motion_vert = shader(k_motion_vert);
  motion_deform_vert = shader(k_motion_deform_vert);
  motion_frag = shader(k_motion_frag);
  motion_mask_frag = shader(k_motion_mask_frag);
  sky_vert = shader(k_sky_vert);
  sky_frag = shader(k_sky_frag);
  gizmo_vert = shader(k_gizmo_vert);
  gizmo_frag = shader(k_gizmo_frag);

  VkSamplerCreateInfo sci{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  sci.magFilter = sci.minFilter = VK_FILTER_LINEAR;
  // A lookup outside the shadow map reads the border depth 1.0. With the comparison below, any
  // reference depth up to 1 passes there, so what lies beyond the map counts as lit.
  sci.addressModeU = sci.addressModeV = sci.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
  sci.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
  sci.compareEnable = VK_TRUE;
  sci.compareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
  ENGINE_VK(vkCreateSampler(dev, &sci, nullptr, &shadow_sampler));
  ctx->tally.made(VkObjectKind::Sampler);

  // Timing is optional: if the device lacks timestamps or the pool cannot be made, the handle
  // stays null and the rest carries on.
  if (ctx->properties.limits.timestampComputeAndGraphics) {
    VkQueryPoolCreateInfo qi{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    qi.queryType = VK_QUERY_TYPE_TIMESTAMP;
    qi.queryCount = 64;
    if (vkCreateQueryPool(dev, &qi, nullptr, &timestamps) != VK_SUCCESS) timestamps = VK_NULL_HANDLE;
    else ctx->tally.made(VkObjectKind::QueryPool);
  }
  VkFenceCreateInfo fci{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
  // Created unsignalled, so waiting on it before a submission that signals it would block.
  ENGINE_VK(vkCreateFence(dev, &fci, nullptr, &fence));
  ctx->tally.made(VkObjectKind::Fence);
  VkSemaphoreCreateInfo sem{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  ENGINE_VK(vkCreateSemaphore(dev, &sem, nullptr, &acquired));
  ENGINE_VK(vkCreateSemaphore(dev, &sem, nullptr, &finished));
  ctx->tally.made(VkObjectKind::Semaphore, 2);
  VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  ai.commandPool = ctx->command_pool;
  ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  ai.commandBufferCount = 1;
  ENGINE_VK(vkAllocateCommandBuffers(dev, &ai, &cmd));
  ctx->tally.made(VkObjectKind::CommandBuffer);

  auto w = add_image_impl(*this, image_solid(255, 255, 255, 255));
  // Decoded as 2c - 1, the texel is about (0.004, 0.004, 1): a normal that leaves the surface's
  // own direction almost unchanged.
  auto n = add_image_impl(*this, image_solid(128, 128, 255, 255, false));
  if (!w || !n) return std::unexpected(std::string("textures par défaut impossibles à créer"));
  white = *w;
  flat_normal = *n;

  create_shadow_map();
  create_targets();
  if (window) {
    // The surface has to exist before a swapchain can be made for it.
    if (auto r = create_window_surface(*this); !r) return r;
    if (auto r = create_swapchain(); !r) return r;
  }
  // Comes after the targets; create_targets() makes the GUI framebuffer itself only once gui_ready
  // is set.
  if (config.gui)
    if (auto r = init_gui(); !r) return r;
  return {};
}

// Derives `samples` and `post_aa` from the quality settings and the device. Run it before the
// targets are made, since `samples` decides whether multisampled images exist. With 4 samples
// asked, hardware that offers them gets 4 and keeps the smaa setting; a software device gets 1 and
// the post-process pass whatever smaa says.
void Renderer::Impl::choose_samples() {
  samples = sample_count(*ctx, quality.msaa);
  post_aa = quality.smaa;
  if (quality.taa) {
    // Temporal anti-aliasing replaces the others (the post-process pass
    // stands in only when its shader cannot be made).
    samples = VK_SAMPLE_COUNT_1_BIT;
    post_aa = false;
    return;
  }
  if (cpu_device && quality.msaa > 1) {
    // A software rasteriser shades every sample: multisampling there costs
    // more than the rest of the frame (or is not offered at the preset's
    // count), so the preset's anti-aliasing comes from the post-process pass.
    if (!told_msaa_replaced)
      note(false, "périphérique logiciel : anticrénelage multi-échantillons remplacé par l'anticrénelage en "
                  "post-traitement");
    // set_quality() comes through here again, so the flag limits the message to once per renderer.
    told_msaa_replaced = true;
    samples = VK_SAMPLE_COUNT_1_BIT;
    post_aa = true;
  }
}

// Makes a module that the caller must destroy; the words are needed only during the call.
VkShaderModule Renderer::Impl::shader(std::span<const std::uint32_t> words) {
  VkShaderModuleCreateInfo ci{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  // codeSize is in bytes, not words, which is why size_bytes() is used.
  ci.codeSize = words.size_bytes();
  ci.pCode = words.data();
  VkShaderModule m;
  ENGINE_VK(vkCreateShaderModule(ctx->device, &ci, nullptr, &m));
  ctx->tally.made(VkObjectKind::ShaderModule);
  return m;
}

// Returns the cached sampler for an equal description or makes one. Handles are shared between
// users and stay in the table until the destructor, so no user may destroy one.
VkSampler Renderer::Impl::sampler(const SamplerDesc& d) {
  for (auto& [k, s] : samplers)
    if (k == d) return s;
  VkSamplerCreateInfo sci{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  sci.magFilter = vk_filter(d.mag);
  sci.minFilter = vk_filter(d.min);
  sci.mipmapMode = d.mip == FilterMode::Nearest ? VK_SAMPLER_MIPMAP_MODE_NEAREST : VK_SAMPLER_MIPMAP_MODE_LINEAR;
  sci.addressModeU = vk_address(d.address_u);
  sci.addressModeV = vk_address(d.address_v);
  sci.addressModeW = VK_SAMPLER_ADDRESS_MODE_REPEAT;
  // Leaves the top mip level unclamped; the zero default would hold sampling at the largest level.
  sci.maxLod = VK_LOD_CLAMP_NONE;
  // A request beyond the device's limit is lowered to it, such as 16 to 8. The table is still
  // keyed by the request, so 16 and 8 make two entries there.
  float aniso = std::min(d.anisotropy, ctx->properties.limits.maxSamplerAnisotropy);
  // Anisotropy may be enabled only if the device feature was, and a value of 1 or less adds
  // nothing.
  if (ctx->anisotropy && aniso > 1.0f) {
    sci.anisotropyEnable = VK_TRUE;
    sci.maxAnisotropy = aniso;
  }
  VkSampler s;
  ENGINE_VK(vkCreateSampler(ctx->device, &sci, nullptr, &s));
  ctx->tally.made(VkObjectKind::Sampler);
  samplers.emplace_back(d, s);
  return s;
}

// Layout of a material extension's set: its uniform buffer at 0, then `textures` images. The
// texture count alone determines the shape, so extensions with the same count share one layout.
VkDescriptorSetLayout Renderer::Impl::ext_layout(std::uint32_t textures) {
  auto it = ext_layouts.find(textures);
  if (it != ext_layouts.end()) return it->second;
  std::vector<VkDescriptorSetLayoutBinding> b;
  b.push_back({0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT,
               nullptr});
  for (std::uint32_t i = 0; i < textures; ++i)
    b.push_back({i + 1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1,
                 VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, nullptr});
  VkDescriptorSetLayoutCreateInfo li{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  li.bindingCount = static_cast<std::uint32_t>(b.size());
  li.pBindings = b.data();
  VkDescriptorSetLayout l;
  ENGINE_VK(vkCreateDescriptorSetLayout(ctx->device, &li, nullptr, &l));
  ctx->tally.made(VkObjectKind::DescriptorSetLayout);
  ext_layouts.emplace(textures, l);
  return l;
}

// The standard layout with the extension's set added as number 2. Sets 0 and 1 and the push range
// must stay identical to the standard ones, or sets bound through one layout would not be valid
// with the other.
VkPipelineLayout Renderer::Impl::ext_pipeline_layout(std::uint32_t textures) {
  auto it = ext_pipeline_layouts.find(textures);
  if (it != ext_pipeline_layouts.end()) return it->second;
  VkDescriptorSetLayout three[] = {frame_layout, material_layout, ext_layout(textures)};
  VkPushConstantRange push{VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, k_push_constant_size};
  VkPipelineLayoutCreateInfo pli{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  pli.setLayoutCount = 3;
  pli.pSetLayouts = three;
  pli.pushConstantRangeCount = 1;
  pli.pPushConstantRanges = &push;
  VkPipelineLayout l;
  ENGINE_VK(vkCreatePipelineLayout(ctx->device, &pli, nullptr, &l));
  ctx->tally.made(VkObjectKind::PipelineLayout);
  ext_pipeline_layouts.emplace(textures, l);
  return l;
}

// Same three sets as ext_pipeline_layout(), but with the motion pass's push range. Layouts with
// different ranges are not compatible, hence the separate table.
VkPipelineLayout Renderer::Impl::motion_ext_layout(std::uint32_t textures) {
  auto it = motion_ext_layouts.find(textures);
  if (it != motion_ext_layouts.end()) return it->second;
  VkDescriptorSetLayout three[] = {frame_layout, material_layout, ext_layout(textures)};
  // Must change together with the range in init(), or set 0 could no longer stay bound across the
  // motion layouts.
  VkPushConstantRange push{VK_SHADER_STAGE_VERTEX_BIT, 0, 80};  // as motion_pipeline_layout
  VkPipelineLayoutCreateInfo pli{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  pli.setLayoutCount = 3;
  pli.pSetLayouts = three;
  pli.pushConstantRangeCount = 1;
  pli.pPushConstantRanges = &push;
  VkPipelineLayout l;
  ENGINE_VK(vkCreatePipelineLayout(ctx->device, &pli, nullptr, &l));
  ctx->tally.made(VkObjectKind::PipelineLayout);
  motion_ext_layouts.emplace(textures, l);
  return l;
}

// Packs the features a material uses into one mask. Textures count by being present, and
// transmission by being above zero, so a material with fog, a base texture and a transmission of 0
// yields two bits.
std::uint32_t material_bits(const StandardMaterial& s) {
  return (s.unlit ? k_material_unlit : 0u) | (s.fog_enabled ? k_material_fog : 0u) |
         (s.receives_shadows ? k_material_receives_shadows : 0u) |
         (s.normal_map_texture ? k_material_normal_map : 0u) | (s.double_sided ? k_material_double_sided : 0u) |
         (s.occlusion_texture ? k_material_occlusion_map : 0u) |
         (s.diffuse_transmission > 0.0f ? k_material_transmission : 0u) |
         (s.base_color_texture ? k_material_base_texture : 0u);
}

// For callers that cannot go on without the pipeline: a null result is turned into a Vulkan error
// through ENGINE_VK. try_pipeline() is for those with a fallback.
VkPipeline Renderer::Impl::pipeline(const PipelineDesc& d) {
  VkPipeline p = try_pipeline(d);
  if (!p) ENGINE_VK(VK_ERROR_INITIALIZATION_FAILED);
  return p;
}

// Looks the description up by key and builds the pipeline on a miss, returning null if the driver
// refuses. The create info points into locals of this function, so they must stay alive until
// vkCreateGraphicsPipelines returns.
VkPipeline Renderer::Impl::try_pipeline(const PipelineDesc& d) {
  // The key has to cover each field of the description read below; a field left out would hand
  // back a pipeline built for another value.
  auto key = d.key();
  auto it = pipelines.find(key);
  if (it != pipelines.end()) return it->second;

  // Constants of the scene shaders: 0, whether fragments may be dropped;
  // 1, whether the material is cut out; 2, its path bits; 3, the camera's.
  const std::uint32_t constants[4] = {d.may_discard ? VK_TRUE : VK_FALSE, d.cut_out ? VK_TRUE : VK_FALSE,
                                      d.material_paths, d.frame_paths};
  // Constant id, byte offset and size. Each takes 4 bytes, booleans included, since VkBool32 is a
  // 32-bit type.
  const VkSpecializationMapEntry entries[4] = {{0, 0, 4}, {1, 4, 4}, {2, 8, 4}, {3, 12, 4}};
  const VkSpecializationInfo spec{4, entries, sizeof(constants), constants};
  std::vector<VkPipelineShaderStageCreateInfo> stages;
  // All stages receive the same constants; Vulkan ignores an id that a shader does not declare.
  stages.push_back({VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0, VK_SHADER_STAGE_VERTEX_BIT,
                    d.vert, "main", &spec});
  if (d.geom)
    stages.push_back({VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0,
                      VK_SHADER_STAGE_GEOMETRY_BIT, d.geom, "main", &spec});
  // Without a fragment stage the pipeline writes depth alone.
  if (d.frag)
    stages.push_back({VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0,
                      VK_SHADER_STAGE_FRAGMENT_BIT, d.frag, "main", &spec});

  std::vector<VkVertexInputBindingDescription> bindings;
  std::vector<VkVertexInputAttributeDescription> attrs;
  if (d.vertex == VertexKind::Standard || d.vertex == VertexKind::PositionOnly ||
      d.vertex == VertexKind::PositionAndPrevious) {
    // The attributes are interleaved, so the stride is the full vertex even when only the position
    // is read.
    bindings.push_back({0, k_vertex_floats * sizeof(float), VK_VERTEX_INPUT_RATE_VERTEX});
    attrs.push_back({0, 0, VK_FORMAT_R32G32B32_SFLOAT, 0});
    if (d.vertex == VertexKind::Standard) {
      // Offsets follow the order normal 3, UV 6, tangent 8, colour 12, second UV 16, in floats
      // after the position. They have to match the way vertices are packed at upload.
      attrs.push_back({1, 0, VK_FORMAT_R32G32B32_SFLOAT, 3 * sizeof(float)});
      attrs.push_back({2, 0, VK_FORMAT_R32G32_SFLOAT, 6 * sizeof(float)});
      attrs.push_back({3, 0, VK_FORMAT_R32G32B32A32_SFLOAT, 8 * sizeof(float)});
      attrs.push_back({4, 0, VK_FORMAT_R32G32B32A32_SFLOAT, 12 * sizeof(float)});
      attrs.push_back({5, 0, VK_FORMAT_R32G32_SFLOAT, 16 * sizeof(float)});
    }
    // One record per instance: the model matrix's rows, the item's numbers.
    bindings.push_back({1, sizeof(InstanceRecord), VK_VERTEX_INPUT_RATE_INSTANCE});
    // The instance record is read as four vectors at locations 6 to 9, byte offsets 0, 16, 32 and
    // 48, so it must begin with those 64 bytes.
    for (std::uint32_t i = 0; i < 4; ++i)
      attrs.push_back({6 + i, 1, VK_FORMAT_R32G32B32A32_SFLOAT, i * std::uint32_t(sizeof(glm::vec4))});
    if (d.vertex == VertexKind::PositionAndPrevious) {
      // Earlier positions come from a buffer of their own, tightly packed at 12 bytes a vertex,
      // and must follow the vertex order of binding 0.
      bindings.push_back({2, 3 * sizeof(float), VK_VERTEX_INPUT_RATE_VERTEX});
      attrs.push_back({10, 2, VK_FORMAT_R32G32B32_SFLOAT, 0});
    }
  } else if (d.vertex == VertexKind::Gizmo) {
    // Three floats of position and four of colour, 28 bytes a vertex.
    bindings.push_back({0, 7 * sizeof(float), VK_VERTEX_INPUT_RATE_VERTEX});
    attrs.push_back({0, 0, VK_FORMAT_R32G32B32_SFLOAT, 0});
    attrs.push_back({1, 0, VK_FORMAT_R32G32B32A32_SFLOAT, 3 * sizeof(float)});
  }
  // A vertex kind matching neither branch leaves both lists empty, for shaders that need no vertex
  // buffer.
  VkPipelineVertexInputStateCreateInfo vi{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vi.vertexBindingDescriptionCount = static_cast<std::uint32_t>(bindings.size());
  vi.pVertexBindingDescriptions = bindings.data();
  vi.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attrs.size());
  vi.pVertexAttributeDescriptions = attrs.data();
  VkPipelineInputAssemblyStateCreateInfo ia{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  ia.topology = d.topology;
  VkPipelineViewportStateCreateInfo vp{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  // Only the counts are fixed; the rectangles are dynamic state and have to be set while
  // recording.
  vp.viewportCount = 1;
  vp.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo rs{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  rs.polygonMode = VK_POLYGON_MODE_FILL;
  rs.cullMode = d.cull;
  rs.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
  rs.lineWidth = 1.0f;
  rs.depthBiasEnable = d.depth_bias;
  VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  ms.rasterizationSamples = d.samples;
  VkPipelineDepthStencilStateCreateInfo ds{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  ds.depthTestEnable = d.depth_test;
  ds.depthWriteEnable = d.depth_write;
  // Equal passes too, so a surface drawn again at a depth it has already written is not rejected.
  ds.depthCompareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
  VkPipelineColorBlendAttachmentState atts[2]{};
  VkPipelineColorBlendAttachmentState& att = atts[0];
  att.colorWriteMask = 0xF;
  if (d.blend) {
    att.blendEnable = VK_TRUE;
    // Usual transparency: colour 1 at alpha 0.25 over 0 gives 0.25. The alpha channel adds
    // coverage instead, so 0.25 over 0.5 gives 0.25 + 0.5 * 0.75 = 0.625.
    att.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
    att.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    att.colorBlendOp = VK_BLEND_OP_ADD;
    att.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    att.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    att.alphaBlendOp = VK_BLEND_OP_ADD;
    if (d.additive)
      att.srcColorBlendFactor = att.dstColorBlendFactor = att.srcAlphaBlendFactor = att.dstAlphaBlendFactor =
          VK_BLEND_FACTOR_ONE;
  }
  VkPipelineColorBlendStateCreateInfo cb{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  // The arrays passed below have two entries, so a larger count would read past them.
  check(d.color_count >= 1 && d.color_count <= 2, "un ou deux attachements de couleur");
  // Copied after the blend settings are complete. Vulkan wants equal blend states on all
  // attachments unless independent blending is enabled.
  atts[1] = att;
  cb.attachmentCount = d.color ? d.color_count : 0;
  cb.pAttachments = atts;
  std::vector<VkDynamicState> dyn = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  // State listed as dynamic must be set before drawing: line lists need a line width, biased
  // pipelines a depth bias.
  if (d.topology == VK_PRIMITIVE_TOPOLOGY_LINE_LIST) dyn.push_back(VK_DYNAMIC_STATE_LINE_WIDTH);
  if (d.depth_bias) dyn.push_back(VK_DYNAMIC_STATE_DEPTH_BIAS);
  VkPipelineDynamicStateCreateInfo dy{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dy.dynamicStateCount = static_cast<std::uint32_t>(dyn.size());
  dy.pDynamicStates = dyn.data();
  const VkFormat color_formats[2] = {d.color_format, d.color_format};
  // Takes the place of a render pass: the formats given here must be those of the attachments the
  // pipeline is used with.
  VkPipelineRenderingCreateInfo ri{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  ri.colorAttachmentCount = d.color ? d.color_count : 0;
  ri.pColorAttachmentFormats = color_formats;
  ri.depthAttachmentFormat = d.depth_format;
  VkGraphicsPipelineCreateInfo gi{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  gi.pNext = &ri;
  gi.stageCount = static_cast<std::uint32_t>(stages.size());
  gi.pStages = stages.data();
  gi.pVertexInputState = &vi;
  gi.pInputAssemblyState = &ia;
  gi.pViewportState = &vp;
  gi.pRasterizationState = &rs;
  gi.pMultisampleState = &ms;
  gi.pDepthStencilState = &ds;
  gi.pColorBlendState = &cb;
  gi.pDynamicState = &dy;
  gi.layout = d.layout;
  VkPipeline p = VK_NULL_HANDLE;
  // A failure is not stored, so the next request for the same description tries again.
  if (vkCreateGraphicsPipelines(ctx->device, VK_NULL_HANDLE, 1, &gi, nullptr, &p) != VK_SUCCESS) return VK_NULL_HANDLE;
  ctx->tally.made(VkObjectKind::Pipeline);
  pipelines.emplace(key, p);
  return p;
}

// --- targets ------------------------------------------------------------

void Renderer::Impl::create_targets() {
  // Makes the images that depend on size or sample count, then points the frame sets at them. It
  // does not release earlier ones, except the readback buffer, so destroy_targets() has to run
  // first on a rebuild.
  GpuImageDesc cd;
  cd.format = VK_FORMAT_R8G8B8A8_SRGB;
  cd.width = width;
  cd.height = height;
  cd.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
  // Vulkan allows a view in another format only on a mutable image; color_unorm_view below depends
  // on it.
  cd.flags = VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
  color = create_image(*ctx, cd);
  VkImageViewCreateInfo vci{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  vci.image = color.image;
  vci.viewType = VK_IMAGE_VIEW_TYPE_2D;
  // Through this view the stored bytes are read and written as they are, without the sRGB
  // conversion of the main view.
  vci.format = VK_FORMAT_R8G8B8A8_UNORM;
  vci.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  ENGINE_VK(vkCreateImageView(ctx->device, &vci, nullptr, &color_unorm_view));
  ctx->tally.made(VkObjectKind::ImageView);
  GpuImageDesc ld = cd;
  ld.flags = 0;
  ld.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  ldr = create_image(*ctx, ld);
  create_post_targets();
  GpuImageDesc dd;
  dd.format = VK_FORMAT_D32_SFLOAT;
  dd.width = width;
  dd.height = height;
  dd.usage = VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
  depth = create_image(*ctx, dd);
  if (samples != VK_SAMPLE_COUNT_1_BIT) {
    GpuImageDesc m = cd;
    m.flags = 0;
    m.samples = samples;
    // The multisampled colour serves only as an attachment, which the transient flag requires:
    // such an image can be neither sampled nor copied.
    m.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT;
    msaa_color = create_image(*ctx, m);
    GpuImageDesc md = dd;
    // Has to equal the colour image's count, as attachments rendered together share it.
    md.samples = samples;
    md.usage = VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    msaa_depth = create_image(*ctx, md);
  }
  GpuImageDesc sdd = dd;
  sdd.usage = VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
  scene_depth = create_image(*ctx, sdd);
  submit_now(*ctx, [&](VkCommandBuffer c) {
    // Far everywhere until a camera's prepass writes it.
    VkClearDepthStencilValue far{1.0f, 0};
    VkImageSubresourceRange range{VK_IMAGE_ASPECT_DEPTH_BIT, 0, 1, 0, 1};
    image_barrier(c, scene_depth.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                  VK_IMAGE_ASPECT_DEPTH_BIT);
    vkCmdClearDepthStencilImage(c, scene_depth.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &far, 1, &range);
    // Leaves the image in the layout that write_frame_set() declares, so it can be sampled even if
    // no prepass runs.
    image_barrier(c, scene_depth.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                  VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_ASPECT_DEPTH_BIT);
  });
  // Existing sets still name the views of the former images, so they are rewritten before the next
  // frame uses them.
  for (auto& s : slots) write_frame_set(s);
  destroy_buffer(*ctx, readback);
  // Four bytes a pixel: 1920 by 1080 needs 8,294,400 bytes. Casting the width first makes the
  // product 64-bit.
  readback = create_buffer(*ctx, VkDeviceSize(width) * height * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT, true);
  if (gui_ready) create_gui_framebuffer();
}

void Renderer::Impl::destroy_targets() {
  if (!ctx) return;
  // Resize and quality changes come here while frames may still be running; the images cannot go
  // until those end.
  vkDeviceWaitIdle(ctx->device);
  destroy_framebuffer(gui_framebuffer);
  gui_framebuffer = VK_NULL_HANDLE;
  // Views go before the image they look into, here `color`.
  destroy_view(color_unorm_view);
  color_unorm_view = VK_NULL_HANDLE;
  free_post_sets();
  // The window's temporal history is found by its colour image: it goes
  // with it (a new image may get another handle, and the old history would
  // stay for good).
  destroy_taa_history(color.image);
  destroy_image(*ctx, color);
  destroy_image(*ctx, ldr);
  destroy_post_targets();
  destroy_image(*ctx, depth);
  destroy_image(*ctx, msaa_color);
  destroy_image(*ctx, msaa_depth);
  destroy_image(*ctx, scene_depth);
}

// The per-layer views refer to the image, so they are destroyed first. The readback and target
// images are not touched.
void Renderer::Impl::destroy_shadow_map() {
  for (VkImageView v : shadow_layers) destroy_view(v);
  shadow_layers.clear();
  if (shadow.image) destroy_image(*ctx, shadow);
}

// Replaces the shadow map by one that fits the current quality settings. It does not wait for the
// device itself: set_quality() has done so before calling, and init() has submitted no frame yet.
void Renderer::Impl::create_shadow_map() {
  destroy_shadow_map();
  // The cache describes what was drawn into the old image, and the new one starts without
  // contents.
  shadow_cache.invalidate();
  GpuImageDesc sd;
  // At least one cascade and at most k_max_shadow_cascades; with shadows off, a single layer.
  sd.layers = quality.shadow_map_size ? std::clamp(quality.shadow_cascades, 1u, k_max_shadow_cascades) : 1u;
  // Without shadows a 1-texel map keeps the descriptor valid.
  sd.width = sd.height = 1;
  sd.format = VK_FORMAT_D32_SFLOAT;
  if (quality.shadow_map_size) {
    VkFormatProperties fp;
    vkGetPhysicalDeviceFormatProperties(ctx->physical, VK_FORMAT_D16_UNORM, &fp);
    // All three features are needed: rendering into the map, sampling it, and filtering it
    // linearly as shadow_sampler does. One missing rules out the 16-bit format.
    const VkFormatFeatureFlags need = VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT |
                                      VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT |
                                      VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT;
    // Size of the largest device-local heap, which choose_shadow_map() gets along with the wanted
    // size; the size it returns is the one used.
    VkDeviceSize heap = 0;
    for (std::uint32_t i = 0; i < ctx->memory.memoryHeapCount; ++i)
      if (ctx->memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT)
        heap = std::max(heap, ctx->memory.memoryHeaps[i].size);
    ShadowMapChoice choice = choose_shadow_map(quality.shadow_map_size, sd.layers, cpu_device,
                                               (fp.optimalTilingFeatures & need) == need, heap);
    sd.width = sd.height = choice.size;
    sd.format = choice.depth16 ? VK_FORMAT_D16_UNORM : VK_FORMAT_D32_SFLOAT;
    note(false, describe_shadow_map(choice, quality.shadow_map_size, sd.layers));
  }
  shadow_format = sd.format;
  sd.array_view = true;
  sd.usage = VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
  shadow = create_image(*ctx, sd);
  for (std::uint32_t i = 0; i < sd.layers; ++i) {
    VkImageViewCreateInfo vci{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    vci.image = shadow.image;
    vci.viewType = VK_IMAGE_VIEW_TYPE_2D;
    vci.format = sd.format;
    // One layer per view, starting at i, so that cascades can be rendered one at a time.
    vci.subresourceRange = {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 1, i, 1};
    VkImageView v;
    ENGINE_VK(vkCreateImageView(ctx->device, &vci, nullptr, &v));
    ctx->tally.made(VkObjectKind::ImageView);
    shadow_layers.push_back(v);
  }
  submit_now(*ctx, [&](VkCommandBuffer c) {
    // The old contents are undefined and nothing is drawn yet, but the frame sets declare this
    // layout for the map, so it must hold from the start.
    image_barrier(c, shadow.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                  VK_IMAGE_ASPECT_DEPTH_BIT);
  });
  for (auto& s : slots) write_frame_set(s);
}

// Grows the list up to index i and returns that slot: with one slot present, slot(3) makes three
// more. Slots are kept for later frames, each with a uniform buffer and a descriptor set of its
// own.
FrameSlot& Renderer::Impl::slot(std::size_t i) {
  while (slots.size() <= i) {
    FrameSlot s;
    s.ubo = create_buffer(*ctx, sizeof(FrameUniform), VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, true);
    VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    ai.descriptorPool = pool;
    ai.descriptorSetCount = 1;
    ai.pSetLayouts = &frame_layout;
    ENGINE_VK(vkAllocateDescriptorSets(ctx->device, &ai, &s.set));
    ctx->tally.made(VkObjectKind::DescriptorSet);
    // Done before the slot joins the list, so a listed slot has its set filled in.
    write_frame_set(s);
    slots.push_back(s);
  }
  return slots[i];
}

// Points a slot's set at the present shadow map, scene depth, occlusion and transmission images.
// It must run again whenever one of those is replaced, and not while the GPU uses the set.
void Renderer::Impl::write_frame_set(FrameSlot& s) {
  VkDescriptorBufferInfo bi{s.ubo.buffer, 0, sizeof(FrameUniform)};
  VkDescriptorImageInfo ii{shadow_sampler, shadow.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  SamplerDesc nearest;
  // Depths are read unblended: an average across an edge would belong to neither surface.
  nearest.mag = nearest.min = nearest.mip = FilterMode::Nearest;
  nearest.address_u = nearest.address_v = AddressMode::ClampToEdge;
  VkDescriptorImageInfo di{sampler(nearest), scene_depth.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  SamplerDesc clamp_linear;
  clamp_linear.address_u = clamp_linear.address_v = AddressMode::ClampToEdge;
  VkDescriptorImageInfo ai{sampler(clamp_linear), ssao.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  VkDescriptorImageInfo ti{sampler(clamp_linear), transmission.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  VkWriteDescriptorSet w[5] = {{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET}, {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET},
                               {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET}, {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET},
                               {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET}};
  w[0].dstSet = s.set;
  w[0].dstBinding = 0;
  w[0].descriptorCount = 1;
  w[0].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
  w[0].pBufferInfo = &bi;
  w[1].dstSet = s.set;
  w[1].dstBinding = 1;
  w[1].descriptorCount = 1;
  w[1].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  w[1].pImageInfo = &ii;
  // Copies set, count and type from the shadow map's entry, so just the binding and the image
  // change.
  w[2] = w[1];
  w[2].dstBinding = 2;
  w[2].pImageInfo = &di;
  w[3] = w[1];
  w[3].dstBinding = 3;
  w[3].pImageInfo = &ai;
  w[4] = w[1];
  w[4].dstBinding = 4;
  w[4].pImageInfo = &ti;
  // Before the targets exist only the record and the shadow map are there.
  vkUpdateDescriptorSets(ctx->device, scene_depth.view ? 5 : 2, w, 0, nullptr);
}

// --- settings -----------------------------------------------------------

void Renderer::set_quality(const RenderQuality& q) {
  // Compares old and new settings to rebuild only what they affect: a change of cascades alone
  // replaces the shadow map and leaves the colour and depth targets.
  Impl& r = *impl_;
  if (q == r.quality) return;
  // Needed here as well as in destroy_targets(), because a change of shadows alone does not go
  // through that function.
  vkDeviceWaitIdle(r.ctx->device);
  bool shadow_changed =
      q.shadow_map_size != r.quality.shadow_map_size || q.shadow_cascades != r.quality.shadow_cascades;
  // Kept aside because choose_samples() overwrites it. The comparison is between resulting counts,
  // so asking for more samples than the device offers may rebuild nothing.
  VkSampleCountFlagBits before = r.samples;
  const bool prepass_before = r.quality.depth_prepass;
  // Temporal anti-aliasing turned on starts from a fresh history.
  if (q.taa != r.quality.taa) r.destroy_taa_histories();
  // Stored before the calls below, which read the settings from here rather than from q.
  r.quality = q;
  r.choose_samples();
  // Without the prepass the scene depth must read "nothing" again.
  if (r.samples != before || q.depth_prepass != prepass_before) {
    r.destroy_targets();
    r.create_targets();
  }
  if (shadow_changed) r.create_shadow_map();
}

const RenderQuality& Renderer::quality() const { return impl_->quality; }

void Renderer::resize(std::uint32_t w, std::uint32_t h) {
  Impl& r = *impl_;
  // A side of 0, as a minimised window may report, keeps the former targets; so does an unchanged
  // size.
  if (w == 0 || h == 0 || (w == r.width && h == r.height)) return;
  // Set before the rebuild, since create_targets() takes its extent from these two.
  r.width = w;
  r.height = h;
  r.pyramids.clear();
  // Also waits for the device, so the swapchain below is replaced with no frame in flight.
  r.destroy_targets();
  r.create_targets();
  if (r.window) {
    r.destroy_swapchain();
    (void)r.create_swapchain();
  }
}

glm::uvec2 Renderer::size() const { return {impl_->width, impl_->height}; }
// Returns a copy of the last captured image, which later frames cannot change.
RgbaImage Renderer::read_pixels() const { return impl_->captured; }
const RenderStats& Renderer::stats() const { return impl_->stats; }

// Snapshot of the live Vulkan objects and the sizes of the renderer's tables. Comparing two of
// them shows what a stretch of work left behind.
RendererHoldings Renderer::holdings() const {
  const Impl& r = *impl_;
  RendererHoldings h;
  h.vulkan = r.ctx->tally.counts();
  h.meshes = r.meshes.size();
  h.images = r.images.size();
  h.materials = r.materials.size();
  h.pipelines = r.pipelines.size();
  h.samplers = r.samplers.size();
  h.gui_textures = r.gui_textures.size();
  h.gui_canvases = r.gui_canvases.size();
  h.post_sets = r.post_sets.size();
  h.depth_pyramids = r.pyramids.size();
  h.taa_histories = r.taa_histories.size();
  return h;
}

// Puts the Vulkan counts first and the table sizes on a new line after them.
std::string renderer_holdings_lines(const RendererHoldings& h) {
  auto n = [](std::size_t v) { return std::to_string(v); };
  return vk_objects_line(h.vulkan) + "\ntables du rendu : maillages " + n(h.meshes) + ", images " + n(h.images) +
         ", matériaux " + n(h.materials) + ", pipelines " + n(h.pipelines) + ", échantillonneurs " + n(h.samplers) +
         ", textures d'interface " + n(h.gui_textures) + ", canevas " + n(h.gui_canvases) +
         ", jeux de post-traitement " + n(h.post_sets) + ", pyramides de profondeur " + n(h.depth_pyramids) +
         ", historiques temporels " + n(h.taa_histories);
}
// Empties the list while returning it, so a message is handed out once.
std::vector<RenderMessage> Renderer::take_messages() { return std::exchange(impl_->messages, {}); }
VkContext& Renderer::context() { return *impl_->ctx; }
std::string Renderer::device_name() const { return impl_->ctx->device_name; }
bool Renderer::software_device() const { return impl_->cpu_device; }
bool Renderer::geometry_stages() const { return impl_->ctx->geometry_shader; }
bool Renderer::windowed() const { return impl_->window != nullptr; }
std::expected<void, std::string> Renderer::render(const FrameInput& frame) { return impl_->render(frame); }

}  // namespace engine
