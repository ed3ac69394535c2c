// Temporal anti-aliasing on the device side: the resolve pass's pipeline and
// the history images, one per target (render_frame_taa.cpp records the pass).
#include "engine/gfx/render_internal.hpp"

namespace engine {

namespace {

const std::uint32_t k_taa_frag[] = {
#include "shaders/taa.frag.inc"
};

}  // namespace

VkPipeline Renderer::Impl::taa_pipeline() {
  // Two outputs: the shown picture (sharpened) and the blend kept as history.
  VkPipeline p = post_pipeline(taa_effect, "anticrénelage temporel", k_taa_frag, VK_FORMAT_R8G8B8A8_SRGB, false, 2);
  if (!p && !told_taa_missing) {
    told_taa_missing = true;
    note(true, "anticrénelage temporel indisponible : anticrénelage en post-traitement à la place");
  }
  return p;
}

namespace {

std::uint64_t history_key(VkImage color_image) { return std::uint64_t(reinterpret_cast<std::uintptr_t>(color_image)); }

}  // namespace

TaaHistory& Renderer::Impl::taa_history() {
  const std::uint64_t key = taa_history_key ? taa_history_key : history_key(color.image);
  TaaHistory& h = taa_histories[key];
  if (h.images[0].image && (h.images[0].width != width || h.images[0].height != height)) {
    // A new size: the old picture no longer fits. Nothing is in flight
    // between frames.
    free_post_sets();
    for (GpuImage& im : h.images) destroy_image(*ctx, im);
    destroy_image(*ctx, h.motion);
    h = TaaHistory{};
  }
  if (!h.images[0].image) {
    GpuImageDesc d;
    d.format = VK_FORMAT_R8G8B8A8_SRGB;
    d.width = width;
    d.height = height;
    d.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    for (GpuImage& im : h.images) im = create_image(*ctx, d);
    d.format = VK_FORMAT_R16G16_SFLOAT;
    d.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    h.motion = create_image(*ctx, d);
    submit_now(*ctx, [&](VkCommandBuffer c) {
      for (GpuImage& im : h.images)
        image_barrier(c, im.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
      image_barrier(c, h.motion.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    });
  }
  return h;
}

void Renderer::Impl::destroy_taa_history(VkImage color_image) {
  auto h = taa_histories.find(history_key(color_image));
  if (h == taa_histories.end()) return;
  vkDeviceWaitIdle(ctx->device);
  free_post_sets();
  for (GpuImage& im : h->second.images) destroy_image(*ctx, im);
  destroy_image(*ctx, h->second.motion);
  taa_histories.erase(h);
}

void Renderer::Impl::destroy_taa_histories() {
  if (taa_histories.empty()) return;
  vkDeviceWaitIdle(ctx->device);
  free_post_sets();
  for (auto& [key, h] : taa_histories) {
    for (GpuImage& im : h.images) destroy_image(*ctx, im);
    destroy_image(*ctx, h.motion);
  }
  taa_histories.clear();
}

}  // namespace engine
