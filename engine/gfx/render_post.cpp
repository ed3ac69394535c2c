// Full-screen passes after the cameras: post-process anti-aliasing (and the
// other screen effects built on the same helpers). Each effect's shaders and
// pipelines are made on first use; when one cannot be made the effect is
// turned off for good with a French warning, and the frame is drawn without
// it.
#include <cmath>

#include "engine/gfx/render_internal.hpp"

namespace engine {

namespace {

// SPIR-V, included as lists of 32-bit words, which also gives the alignment Vulkan asks of shader
// code. This vertex shader serves every effect in the file; the others are fragment shaders.
const std::uint32_t k_post_vert[] = {
#include "shaders/post.vert.inc"
};
const std::uint32_t k_post_aa_frag[] = {
#include "shaders/post_aa.frag.inc"
};
const std::uint32_t k_composite_frag[] = {
#include "shaders/composite.frag.inc"
};
const std::uint32_t k_bloom_down_frag[] = {
#include "shaders/bloom_down.frag.inc"
};
const std::uint32_t k_bloom_up_frag[] = {
#include "shaders/bloom_up.frag.inc"
};
const std::uint32_t k_ssao_frag[] = {
#include "shaders/ssao.frag.inc"
};
const std::uint32_t k_ssao_blur_frag[] = {
#include "shaders/ssao_blur.frag.inc"
};

// Half floats keep values above 1 until the composite pass writes them to an 8-bit target. The
// bloom pipelines and the images they draw into must both use this format, as Vulkan requires the
// two to match.
constexpr VkFormat k_hdr_format = VK_FORMAT_R16G16B16A16_SFLOAT;

// Weight of bloom level `i` of `n` (0 the largest) as it is added to the
// next larger one: lower frequencies get up to 70 % more, rising quickly
// from the first levels on.
float bloom_weight(std::uint32_t i, std::uint32_t n) {
  // The exponent comes to 1 / 0.05 = 20, hence the quick rise. With six levels, level 0 gets 1,
  // level 1 gets 1 + 0.7 * (1 - 0.8^20), about 1.69, and level 5 gets 1.7. A single level gets 1,
  // without dividing by zero.
  constexpr float boost = 0.7f, curvature = 0.95f;
  float t = n > 1 ? float(i) / float(n - 1) : 0.0f;
  return 1.0f + boost * (1.0f - std::pow(1.0f - t, 1.0f / (1.0f - curvature)));
}

}  // namespace

// Gives null on failure instead of raising an error, so that the caller can switch off one effect
// and go on. Only modules that were really made are counted and put in post_modules.
VkShaderModule Renderer::Impl::try_shader(std::span<const std::uint32_t> words) {
  VkShaderModuleCreateInfo ci{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  ci.codeSize = words.size_bytes();
  ci.pCode = words.data();
  VkShaderModule m = VK_NULL_HANDLE;
  if (vkCreateShaderModule(ctx->device, &ci, nullptr, &m) != VK_SUCCESS) return VK_NULL_HANDLE;
  ctx->tally.made(VkObjectKind::ShaderModule);
  post_modules.push_back(m);
  return m;
}

// Marks the effect as broken, which makes post_pipeline answer null from then on. The early return
// keeps the warning to one per effect, however many frames ask for it.
void Renderer::Impl::disable_effect(PostEffect& e, const std::string& name) {
  if (e.broken) return;
  e.broken = true;
  note(true, "effet « " + name + " » désactivé : son shader ou une fonction du périphérique manque");
}

// Makes what all effects share: the descriptor set layout, the pipeline layout and the vertex
// shader. post_ready is set before the work, so a vertex shader that failed is not tried again;
// later calls just repeat the answer.
bool Renderer::Impl::init_post() {
  if (post_ready) return post_vert != VK_NULL_HANDLE;
  post_ready = true;
  VkDescriptorSetLayoutBinding b[k_post_inputs];
  for (std::uint32_t i = 0; i < k_post_inputs; ++i)
    b[i] = {i, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
  VkDescriptorSetLayoutCreateInfo li{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  li.bindingCount = k_post_inputs;
  li.pBindings = b;
  ENGINE_VK(vkCreateDescriptorSetLayout(ctx->device, &li, nullptr, &post_set_layout));
  ctx->tally.made(VkObjectKind::DescriptorSetLayout);
  // Set 0 holds the pass's input images and set 1 the frame's data. record_post binds them in this
  // same order.
  VkDescriptorSetLayout sets[] = {post_set_layout, frame_layout};
  VkPushConstantRange push{VK_SHADER_STAGE_FRAGMENT_BIT, 0, k_post_push_size};
  VkPipelineLayoutCreateInfo pli{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  pli.setLayoutCount = 2;
  pli.pSetLayouts = sets;
  pli.pushConstantRangeCount = 1;
  pli.pPushConstantRanges = &push;
  ENGINE_VK(vkCreatePipelineLayout(ctx->device, &pli, nullptr, &post_pipeline_layout));
  ctx->tally.made(VkObjectKind::PipelineLayout);
  post_vert = try_shader(k_post_vert);
  return post_vert != VK_NULL_HANDLE;
}

// Returns the effect's pipeline for one target format, or null once the effect is broken. The
// fragment shader is made on the first call and kept in `e`, so later calls must pass the same
// `frag`. `outputs` must equal the number of colour targets that record_post is given.
VkPipeline Renderer::Impl::post_pipeline(PostEffect& e, const std::string& name, std::span<const std::uint32_t> frag,
                                         VkFormat format, bool additive, std::uint32_t outputs) {
  if (e.broken) return VK_NULL_HANDLE;
  if (!init_post()) {
    disable_effect(e, name);
    return VK_NULL_HANDLE;
  }
  if (!e.frag) e.frag = try_shader(frag);
  if (!e.frag) {
    disable_effect(e, name);
    return VK_NULL_HANDLE;
  }
  PipelineDesc pd;
  pd.vert = post_vert;
  pd.frag = e.frag;
  pd.layout = post_pipeline_layout;
  // No vertex buffer: the vertex shader has to build the three vertices from their index alone, to
  // suit the bare vkCmdDraw in record_post.
  pd.vertex = VertexKind::None;
  pd.cull = VK_CULL_MODE_NONE;
  pd.depth_test = pd.depth_write = false;
  pd.depth_format = VK_FORMAT_UNDEFINED;
  pd.color_format = format;
  pd.color_count = outputs;
  pd.blend = additive;
  pd.additive = additive;
  VkPipeline p = try_pipeline(pd);
  if (!p) disable_effect(e, name);
  return p;
}

// Finds or makes the descriptor set for this exact combination of image views. A set is written
// once, when made, and never changed, so reusing it can't disturb a command buffer still in
// flight.
VkDescriptorSet Renderer::Impl::post_set(const PostInputs& inputs) {
  auto it = post_sets.find(inputs);
  if (it != post_sets.end()) return it->second;
  VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  ai.descriptorPool = pool;
  ai.descriptorSetCount = 1;
  ai.pSetLayouts = &post_set_layout;
  VkDescriptorSet set;
  ENGINE_VK(vkAllocateDescriptorSets(ctx->device, &ai, &set));
  ctx->tally.made(VkObjectKind::DescriptorSet);
  SamplerDesc linear;
  // Clamped so that samples taken past the border repeat the edge and don't bring in the opposite
  // side of the image.
  linear.address_u = linear.address_v = AddressMode::ClampToEdge;
  VkDescriptorImageInfo info[k_post_inputs];
  VkWriteDescriptorSet w[k_post_inputs];
  for (std::uint32_t i = 0; i < k_post_inputs; ++i) {
    // Unused inputs show the colour target (any valid image will do).
    info[i] = {sampler(linear), inputs[i] ? inputs[i] : images[white.id - 1].view,
               VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    w[i] = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w[i].dstSet = set;
    w[i].dstBinding = i;
    w[i].descriptorCount = 1;
    w[i].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    w[i].pImageInfo = &info[i];
  }
  vkUpdateDescriptorSets(ctx->device, k_post_inputs, w, 0, nullptr);
  post_sets.emplace(inputs, set);
  return set;
}

// The cached sets refer to image views, so they have to go when those views are destroyed: a new
// view may be given an old handle's value and would then find a stale set. The GPU must be done
// with them first.
void Renderer::Impl::free_post_sets() {
  for (auto& [k, s] : post_sets) vkFreeDescriptorSets(ctx->device, pool, 1, &s);
  ctx->tally.gone(VkObjectKind::DescriptorSet, std::int64_t(post_sets.size()));
  post_sets.clear();
}

// Records one full-screen pass with its own rendering scope. It sets no barriers: the caller must
// already have the target in the colour attachment layout and the inputs in the shader read
// layout. `p` is bound unchecked, so it must not be null.
void Renderer::Impl::record_post(VkPipeline p, VkImageView target, VkExtent2D size, const PostInputs& inputs,
                                 const void* push, std::uint32_t push_size, VkDescriptorSet frame_set, bool load,
                                 const VkRect2D* area, VkImageView second_target) {
  VkRenderingAttachmentInfo ca[2]{{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO},
                                  {VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO}};
  ca[0].imageView = target;
  ca[1].imageView = second_target;
  for (auto& a : ca) {
    a.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    // Without `load` the old contents are undefined, so the triangle has to cover the whole render
    // area. Blended passes need `load`, or they would add to garbage.
    a.loadOp = load ? VK_ATTACHMENT_LOAD_OP_LOAD : VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    a.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  }
  VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
  ri.renderArea = {{0, 0}, size};
  ri.layerCount = 1;
  ri.colorAttachmentCount = second_target ? 2 : 1;
  ri.pColorAttachments = ca;
  if (area) ri.renderArea = *area;  // the pass covers the whole target, drawn only there
  vkCmdBeginRendering(cmd, &ri);
  // The viewport spans the full target even when `area` is smaller, so positions in the image stay
  // the same and only the scissor cuts the drawing down.
  set_viewport(cmd, {{0, 0}, size});
  vkCmdSetScissor(cmd, 0, 1, &ri.renderArea);
  vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, p);
  VkDescriptorSet sets[] = {post_set(inputs), frame_set};
  vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, post_pipeline_layout, 0, 2, sets, 0, nullptr);
  if (push_size) vkCmdPushConstants(cmd, post_pipeline_layout, VK_SHADER_STAGE_FRAGMENT_BIT, 0, push_size, push);
  vkCmdDraw(cmd, 3, 1, 0, 0);
  vkCmdEndRendering(cmd);
}

VkPipeline Renderer::Impl::aa_pipeline() {
  return post_pipeline(aa_effect, "anticrénelage", k_post_aa_frag, VK_FORMAT_R8G8B8A8_SRGB, false);
}

// Reads ldr and writes color, which must already be in the colour attachment layout. The push
// constant starts with the size of one pixel in texture coordinates: at 1600×800, 0.000625 and
// 0.00125.
void Renderer::Impl::record_aa(VkDescriptorSet frame_set) {
  VkPipeline p = aa_pipeline();
  image_barrier(cmd, ldr.image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  glm::vec4 push(1.0f / float(width), 1.0f / float(height), 12.0f, 0.0f);
  record_post(p, color.view, {width, height}, {ldr.view}, &push, sizeof(push), frame_set, false);
}

// Makes the images that depend on the frame size. The bloom list must be empty on entry, because
// the loop below counts the levels already in it; destroy_post_targets sees to that.
void Renderer::Impl::create_post_targets() {
  GpuImageDesc d;
  d.format = k_hdr_format;
  d.width = width;
  d.height = height;
  d.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  hdr = create_image(*ctx, d);
  if (samples != VK_SAMPLE_COUNT_1_BIT) {
    GpuImageDesc m = d;
    m.samples = samples;
    // Transient, because the multisampled image is only ever an attachment: it is never sampled or
    // copied, and on some GPUs needs no real memory.
    m.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT;
    msaa_hdr = create_image(*ctx, m);
  }
  GpuImageDesc t = d;
  t.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  transmission = create_image(*ctx, t);
  // Occlusion at half the resolution (it is smooth; a quarter of the cost).
  GpuImageDesc a = d;
  // The max keeps a frame one pixel wide or high from asking for an image of size 0.
  a.width = std::max(1u, width / 2);
  a.height = std::max(1u, height / 2);
  a.format = VK_FORMAT_R8_UNORM;
  a.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  ssao_raw = create_image(*ctx, a);
  ssao = create_image(*ctx, a);
  // The bloom chain starts at no more than 512 pixels on the long side.
  float scale = std::min(1.0f, 512.0f / float(std::max(width, height)));
  std::uint32_t bw = std::max(1u, std::uint32_t(float(width) * scale));
  std::uint32_t bh = std::max(1u, std::uint32_t(float(height) * scale));
  // Stops at six levels or when the short side falls below 8. At 1024×768 the scale is 0.5 and the
  // levels run from 512×384 to 16×12, six in all. At 2048×256 it is 0.25 and the chain ends after
  // four, at 64×8. A very small frame gets no level, and then no bloom.
  while (bloom.size() < 6 && std::min(bw, bh) >= 8) {
    GpuImageDesc b = d;
    b.width = bw;
    b.height = bh;
    b.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    bloom.push_back(create_image(*ctx, b));
    bw /= 2;
    bh /= 2;
  }
  submit_now(*ctx, [&](VkCommandBuffer c) {
    // Valid to sample before any effect wrote them: no occlusion, black.
    VkClearColorValue one{{1.0f, 1.0f, 1.0f, 1.0f}}, zero{{0.0f, 0.0f, 0.0f, 0.0f}};
    VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    // The bloom images are left out: each is taken from the undefined layout and fully drawn
    // before it is read.
    for (GpuImage* im : {&ssao, &ssao_raw, &transmission}) {
      image_barrier(c, im->image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
      vkCmdClearColorImage(c, im->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, im == &transmission ? &zero : &one, 1,
                           &range);
      image_barrier(c, im->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    }
    for (GpuImage* im : {&hdr}) image_barrier(c, im->image, VK_IMAGE_LAYOUT_UNDEFINED,
                                              VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  });
}

void Renderer::Impl::destroy_post_targets() {
  // msaa_hdr is listed even when there is one sample per pixel and it was never made, so
  // destroy_image must accept an empty image.
  for (GpuImage* im : {&hdr, &msaa_hdr, &transmission, &ssao_raw, &ssao}) destroy_image(*ctx, *im);
  for (GpuImage& b : bloom) destroy_image(*ctx, b);
  bloom.clear();
}

// Tells whether the whole HDR path can be drawn. The first failing effect ends the test, so the
// shared name "bloom" is warned about only once. record_bloom_and_composite doesn't check its
// pipelines and relies on this having returned true.
bool Renderer::Impl::hdr_ready() {
  return post_pipeline(composite_effect, "bloom", k_composite_frag, VK_FORMAT_R8G8B8A8_SRGB, false) &&
         post_pipeline(bloom_down_effect, "bloom", k_bloom_down_frag, k_hdr_format, false) &&
         post_pipeline(bloom_up_effect, "bloom", k_bloom_up_frag, k_hdr_format, true);
}

// Shrinks the HDR image level by level, adds the levels back up into bloom[0], then mixes that
// with the HDR image into `target`. It expects hdr in the colour attachment layout and leaves it
// readable by shaders.
void Renderer::Impl::record_bloom_and_composite(const Camera3d& cam, VkDescriptorSet frame_set,
                                                const GpuImage& target, const VkRect2D& drawn) {
  image_barrier(cmd, hdr.image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  const std::uint32_t n = std::uint32_t(bloom.size());
  float norm = 1.0f;
  const bool glow = cam.bloom > 0.0f && n > 0;
  if (glow) {
    VkPipeline down = post_pipeline(bloom_down_effect, "bloom", k_bloom_down_frag, k_hdr_format, false);
    VkPipeline up = post_pipeline(bloom_up_effect, "bloom", k_bloom_up_frag, k_hdr_format, true);
    const GpuImage* src = &hdr;
    for (std::uint32_t i = 0; i < n; ++i) {
      // From undefined, as last frame's contents are not needed. Each level becomes readable again
      // before the next one samples it.
      image_barrier(cmd, bloom[i].image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
      // The pixel size is that of the source, not the target. The third value marks the first
      // step, the only one that reads the HDR image itself.
      glm::vec4 push(1.0f / float(src->width), 1.0f / float(src->height), i == 0 ? 1.0f : 0.0f, 0.0f);
      record_post(down, bloom[i].view, {bloom[i].width, bloom[i].height}, {src->view}, &push, sizeof(push),
                  frame_set, false);
      image_barrier(cmd, bloom[i].image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
      src = &bloom[i];
    }
    // Up the chain: each level adds the weighted, blurred smaller one.
    float chain = 1.0f;
    // From the smallest level to bloom[1], each added to the one above it. The barrier starts from
    // the real layout and the pass loads, because the result of the way down must survive.
    for (std::uint32_t i = n - 1; i > 0; --i) {
      float w = bloom_weight(i, n);
      image_barrier(cmd, bloom[i - 1].image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                    VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
      glm::vec4 push(1.0f / float(bloom[i].width), 1.0f / float(bloom[i].height), w, 0.0f);
      record_post(up, bloom[i - 1].view, {bloom[i - 1].width, bloom[i - 1].height}, {bloom[i].view}, &push,
                  sizeof(push), frame_set, true);
      image_barrier(cmd, bloom[i - 1].image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
      // Follows the total weight gathered in bloom[0], so that norm can bring the sum back to the
      // brightness of one level. With three levels both weights are about 1.7: chain goes 1, 2.7,
      // 5.59, and norm is about 0.18.
      chain = 1.0f + w * chain;
    }
    norm = 1.0f / chain;
  }
  VkPipeline comp = post_pipeline(composite_effect, "bloom", k_composite_frag, VK_FORMAT_R8G8B8A8_SRGB, false);
  // Without glow the strength is 0 and the second input is the HDR image again, there only to fill
  // the slot. A strength above 1 is cut to 1. The second vector passes on the rectangle that was
  // drawn, while the pass itself covers the full frame.
  const glm::vec4 push[2] = {
      {glow ? std::min(cam.bloom, 1.0f) : 0.0f, norm, 0.0f, 0.0f},
      {float(drawn.offset.x), float(drawn.offset.y), float(drawn.extent.width), float(drawn.extent.height)}};
  record_post(comp, target.view, {width, height}, {hdr.view, glow ? bloom[0].view : hdr.view}, push, sizeof(push),
              frame_set, false);
}

// To be asked before record_ssao, which binds both pipelines without checking them.
bool Renderer::Impl::ssao_ready() {
  return post_pipeline(ssao_effect, "occlusion ambiante", k_ssao_frag, VK_FORMAT_R8_UNORM, false) &&
         post_pipeline(ssao_blur_effect, "occlusion ambiante", k_ssao_blur_frag, VK_FORMAT_R8_UNORM, false);
}

// Two passes at half resolution: occlusion from the scene depth into ssao_raw, then a blur into
// ssao. scene_depth must already be readable by shaders, since no barrier here sees to it.
void Renderer::Impl::record_ssao(VkDescriptorSet frame_set) {
  VkPipeline raw = post_pipeline(ssao_effect, "occlusion ambiante", k_ssao_frag, VK_FORMAT_R8_UNORM, false);
  VkPipeline blur = post_pipeline(ssao_blur_effect, "occlusion ambiante", k_ssao_blur_frag, VK_FORMAT_R8_UNORM,
                                  false);
  // Radius 0.9 m, occluders counted fully up to 0.3 m in front.
  glm::vec4 params(0.9f, 0.3f, quality.ambient_occlusion_high ? 16.0f : 10.0f, 1.0f);
  image_barrier(cmd, ssao_raw.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  record_post(raw, ssao_raw.view, {ssao_raw.width, ssao_raw.height}, {scene_depth.view}, &params, sizeof(params),
              frame_set, false);
  image_barrier(cmd, ssao_raw.image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  // ssao rests in the shader read layout between frames, from the first clear in
  // create_post_targets on, and is put back into it at the end. Frames that skip this pass can
  // therefore still sample it.
  image_barrier(cmd, ssao.image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  glm::vec4 texel(1.0f / float(ssao_raw.width), 1.0f / float(ssao_raw.height), 0.0f, 0.0f);
  record_post(blur, ssao.view, {ssao.width, ssao.height}, {ssao_raw.view}, &texel, sizeof(texel), frame_set, false);
  image_barrier(cmd, ssao.image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
}

}  // namespace engine
