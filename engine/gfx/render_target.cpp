// Cameras that draw into images of their own: a headset's swapchain images
// and the bench's eye images. The frame's code draws one camera into them by
// standing in, for that one frame, targets of the image's size for the
// window-sized ones (colour, depth, multisampling, the depth prepass and the
// screen effects' images).
#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "engine/gfx/color.hpp"
#include "engine/gfx/render_internal.hpp"

namespace engine {

namespace {

// One set is used for each combination of size and sample count. The multisampled images stay
// empty when `samples` is VK_SAMPLE_COUNT_1_BIT, so whoever walks a set has to expect images
// without a handle.
struct TargetSet {
  std::uint32_t width = 0, height = 0;
  VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
  GpuImage depth, msaa_color, msaa_depth, scene_depth;
  // The screen effects' images (display image, scene light, occlusion,
  // transmission, bloom chain).
  GpuImage ldr, hdr, msaa_hdr, transmission, ssao_raw, ssao;
  std::vector<GpuImage> bloom;
};

}  // namespace

// Owned by the renderer through ImageTargetsDeleter and made on first use. `sets` owns its images,
// while `render_images` holds ids alone: the images behind them live in the renderer's `images`.
struct ImageTargets {
  VkContext* ctx = nullptr;
  std::vector<TargetSet> sets;
  std::set<std::uint32_t> render_images;  // ids of images made by add_render_image
};

// Looks without creating the ImageTargets, unlike targets_of(): a renderer that has none yet
// simply answers false.
bool is_render_image(const Renderer::Impl& r, std::uint32_t id) {
  return r.image_targets && r.image_targets->render_images.contains(id);
}

// `ctx` is a plain pointer into the renderer, so the context object must still exist when this
// runs. Once its device is gone, only the bookkeeping is freed. The wait comes first because an
// image may not be destroyed while submitted work still uses it.
void ImageTargetsDeleter::operator()(ImageTargets* t) const {
  if (t->ctx && t->ctx->device) {
    vkDeviceWaitIdle(t->ctx->device);
    for (auto& s : t->sets) {
      // The test on `image` skips what was never made, such as the multisampled images of a set
      // with one sample.
      for (GpuImage* g : {&s.depth, &s.msaa_color, &s.msaa_depth, &s.scene_depth, &s.ldr, &s.hdr, &s.msaa_hdr,
                          &s.transmission, &s.ssao_raw, &s.ssao})
        if (g->image) destroy_image(*t->ctx, *g);
      for (GpuImage& g : s.bloom) destroy_image(*t->ctx, g);
    }
  }
  delete t;
}

namespace {

ImageTargets& targets_of(Renderer::Impl& r) {
  if (!r.image_targets) {
    r.image_targets.reset(new ImageTargets);
    r.image_targets->ctx = r.ctx.get();
  }
  return *r.image_targets;
}

// The targets of one size, made on first use; they mirror the window's.
TargetSet& target_set(Renderer::Impl& r, std::uint32_t width, std::uint32_t height) {
  ImageTargets& t = targets_of(r);
  // The sample count is part of the match, so after a change of multisampling the same size gets a
  // new set and the older one stays in the list.
  for (auto& s : t.sets)
    if (s.width == width && s.height == height && s.samples == r.samples) return s;
  TargetSet s;
  s.width = width;
  s.height = height;
  s.samples = r.samples;
  GpuImageDesc dd;
  dd.format = VK_FORMAT_D32_SFLOAT;
  dd.width = width;
  dd.height = height;
  dd.usage = VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
  s.depth = create_image(*r.ctx, dd);
  s.scene_depth = create_image(*r.ctx, dd);
  // Without multisampling these two stay empty. The multisampled depth drops the sampled usage
  // that `dd` carries and serves as an attachment only.
  if (r.samples != VK_SAMPLE_COUNT_1_BIT) {
    GpuImageDesc m;
    m.format = VK_FORMAT_R8G8B8A8_SRGB;
    m.width = width;
    m.height = height;
    m.samples = r.samples;
    m.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT;
    s.msaa_color = create_image(*r.ctx, m);
    GpuImageDesc md = dd;
    md.samples = r.samples;
    md.usage = VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    s.msaa_depth = create_image(*r.ctx, md);
  }
  // The screen effects' images of this size, made by the frame's own code
  // with the size stood in for a moment.
  {
    const std::uint32_t window_width = std::exchange(r.width, width);
    const std::uint32_t window_height = std::exchange(r.height, height);
    // Plain copies of the window's images, taken before create_post_targets() writes over the
    // members; without them the window's handles would be lost. Each exchange below moves the new
    // image into the set and puts the window's back in one step.
    GpuImage window_hdr = r.hdr, window_msaa_hdr = r.msaa_hdr, window_transmission = r.transmission,
             window_ssao_raw = r.ssao_raw, window_ssao = r.ssao;
    // The chain is moved out whole, so that create_post_targets() starts from an empty one and the
    // window's levels are left alone.
    std::vector<GpuImage> window_bloom = std::exchange(r.bloom, {});
    // Emptied first: should create_post_targets() make no multisampled image, the set then
    // receives an empty one and not a second copy of the window's handle, which the deleter would
    // destroy as well.
    r.msaa_hdr = GpuImage{};
    r.create_post_targets();
    s.hdr = std::exchange(r.hdr, window_hdr);
    s.msaa_hdr = std::exchange(r.msaa_hdr, window_msaa_hdr);
    s.transmission = std::exchange(r.transmission, window_transmission);
    s.ssao_raw = std::exchange(r.ssao_raw, window_ssao_raw);
    s.ssao = std::exchange(r.ssao, window_ssao);
    s.bloom = std::exchange(r.bloom, std::move(window_bloom));
    r.width = window_width;
    r.height = window_height;
    // The display image is not among the members exchanged above, so it is made here, after the
    // window's size is back; it therefore takes its size from the parameters.
    GpuImageDesc ld;
    ld.format = VK_FORMAT_R8G8B8A8_SRGB;
    ld.width = width;
    ld.height = height;
    ld.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    s.ldr = create_image(*r.ctx, ld);
  }
  // The frame expects the prepass depth ready for sampling.
  submit_now(*r.ctx, [&](VkCommandBuffer c) {
    image_barrier(c, s.scene_depth.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                  VK_IMAGE_ASPECT_DEPTH_BIT);
  });
  // The reference returned points into the vector. Adding another set may move the elements, so it
  // must not be kept past the next call that could add one.
  t.sets.push_back(std::move(s));
  return t.sets.back();
}

// Wraps the caller's image as a colour target, swaps it and the set of its size into the renderer,
// renders one frame with one camera, then swaps the window's images back. The image must allow an
// R8G8B8A8_SRGB view and stays the caller's; just the view made here is destroyed. Bad sizes are
// refused before anything is created.
std::expected<void, std::string> draw_camera_into(Renderer::Impl& r, const FrameInput& frame,
                                                  const CameraView& camera, VkImage image, std::uint32_t width,
                                                  std::uint32_t height, VkImageLayout final_layout) {
  if (!image || width == 0 || height == 0)
    return std::unexpected(std::string("image cible de la caméra invalide"));
  const auto& limits = r.ctx->properties.limits;
  if (width > limits.maxImageDimension2D || height > limits.maxImageDimension2D)
    return std::unexpected("image cible de la caméra trop grande (" + std::to_string(width) + "×" +
                           std::to_string(height) + ")");
  TargetSet& set = target_set(r, width, height);
  GpuImage target;
  target.image = image;
  target.format = VK_FORMAT_R8G8B8A8_SRGB;
  target.width = width;
  target.height = height;
  VkImageViewCreateInfo vci{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  vci.image = image;
  vci.viewType = VK_IMAGE_VIEW_TYPE_2D;
  vci.format = VK_FORMAT_R8G8B8A8_SRGB;
  // Only the first mip level and the first array layer are drawn into.
  vci.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  ENGINE_VK(vkCreateImageView(r.ctx->device, &vci, nullptr, &target.view));
  r.ctx->tally.made(VkObjectKind::ImageView);

  // Used twice, before and after the render: the second call brings the window's images back out
  // of `set` and `target`. An image added to TargetSet needs its line here too, or the frame would
  // draw into the window-sized one.
  auto swap_targets = [&] {
    std::swap(r.width, target.width);
    std::swap(r.height, target.height);
    std::swap(r.color, target);
    std::swap(r.depth, set.depth);
    std::swap(r.msaa_color, set.msaa_color);
    std::swap(r.msaa_depth, set.msaa_depth);
    std::swap(r.scene_depth, set.scene_depth);
    std::swap(r.ldr, set.ldr);
    std::swap(r.hdr, set.hdr);
    std::swap(r.msaa_hdr, set.msaa_hdr);
    std::swap(r.transmission, set.transmission);
    std::swap(r.ssao_raw, set.ssao_raw);
    std::swap(r.ssao, set.ssao);
    std::swap(r.bloom, set.bloom);
    // Comes last because the members must already hold their new images when the frame sets of the
    // slots are written again.
    for (auto& s : r.slots) r.write_frame_set(s);
  };
  // Only what is copied here reaches the render; other fields keep their defaults. The caller's
  // `capture` flag, for one, is not passed on.
  FrameInput one;
  one.cameras = {camera};
  // Set on the copy, so the camera is drawn as active whatever the caller's view says.
  one.cameras.front().camera.active = true;
  one.sun = frame.sun;
  one.ambient = frame.ambient;
  one.sky = frame.sky;
  one.clear = frame.clear;
  one.items = frame.items;
  one.gizmos = frame.gizmos;
  SDL_Window* window = std::exchange(r.window, nullptr);  // nothing to present
  swap_targets();
  // The result is kept and not returned at once, so that the swap back and the window's return
  // also happen when the render fails.
  auto done = r.render(one);
  swap_targets();
  r.window = window;
  // The barrier takes COLOR_ATTACHMENT_OPTIMAL as the layout a finished frame leaves, which holds
  // only for a render that succeeded; after a failure no transition is made.
  if (done && final_layout != VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL) {
    submit_now(*r.ctx, [&](VkCommandBuffer c) {
      image_barrier(c, image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, final_layout);
    });
  }
  // After the second swap `target` holds the caller's image again, so this is the view created
  // above and not the window's.
  r.destroy_view(target.view);
  return done;
}

}  // namespace

// A history number of 5 gives the key (5 << 1) | 1 = 11, shared by all images drawn with that
// number. With 0 the key stays 0 and taa_history() falls back on the image's handle.
std::expected<void, std::string> Renderer::render_camera_to(const FrameInput& frame, const CameraView& camera,
                                                            const ExternalImage& target) {
  // Keys of cycling sets are kept apart from image handles (never odd).
  impl_->taa_history_key = target.history ? (target.history << 1) | 1 : 0;
  auto done = draw_camera_into(*impl_, frame, camera, reinterpret_cast<VkImage>(target.image), target.width,
                               target.height, static_cast<VkImageLayout>(target.final_layout));
  // Back to 0 on success and failure alike, or later draws into other images would pick up this
  // history.
  impl_->taa_history_key = 0;
  return done;
}

// The image is cleared and left ready for sampling, so a material can show it before any camera
// has drawn into it.
std::expected<ImageHandle, std::string> Renderer::add_render_image(std::uint32_t width, std::uint32_t height,
                                                                   glm::vec4 clear) {
  Impl& r = *impl_;
  const auto& limits = r.ctx->properties.limits;
  if (width == 0 || height == 0 || width > limits.maxImageDimension2D || height > limits.maxImageDimension2D)
    return std::unexpected("taille d'image de rendu invalide (" + std::to_string(width) + "×" +
                           std::to_string(height) + ")");
  GpuImageDesc d;
  d.format = VK_FORMAT_R8G8B8A8_SRGB;
  d.width = width;
  d.height = height;
  d.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
            VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  GpuImage g = create_image(*r.ctx, d);
  VkClearColorValue cv{};
  // `clear` is given in sRGB, but clearing an sRGB image takes linear values and encodes them: 0.5
  // becomes about 0.214 here and is stored as about 0.5 again. Alpha is not encoded, so it goes
  // through unchanged.
  cv.float32[0] = srgb_to_linear(clear.r);
  cv.float32[1] = srgb_to_linear(clear.g);
  cv.float32[2] = srgb_to_linear(clear.b);
  cv.float32[3] = clear.a;
  submit_now(*r.ctx, [&](VkCommandBuffer c) {
    image_barrier(c, g.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdClearColorImage(c, g.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &cv, 1, &range);
    image_barrier(c, g.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  });
  const std::uint32_t id = Renderer::Impl::place(r.images, r.free_images, g);
  r.note_image(id);
  // This entry is what render_camera_to_image() and read_render_image() check before they accept a
  // handle.
  targets_of(r).render_images.insert(id);
  return ImageHandle{id};
}

// Ids start at 1, and the lookup in `render_images` comes before the `id - 1` index, so 0 or an
// ordinary texture's id is refused. The final layout is the one read_render_image() expects to
// find.
std::expected<void, std::string> Renderer::render_camera_to_image(const FrameInput& frame, const CameraView& camera,
                                                                  ImageHandle image) {
  Impl& r = *impl_;
  if (!targets_of(r).render_images.contains(image.id))
    return std::unexpected(std::string("image de rendu inconnue"));
  const GpuImage& g = r.images[image.id - 1];
  return draw_camera_into(r, frame, camera, g.image, g.width, g.height, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
}

RgbaImage Renderer::read_render_image(ImageHandle image) {
  Impl& r = *impl_;
  if (!targets_of(r).render_images.contains(image.id)) return {};
  const GpuImage& g = r.images[image.id - 1];
  // The width is widened before multiplying: 32768 × 32768 × 4 is 2^32, which would wrap to 0 in
  // 32 bits.
  GpuBuffer buf = create_buffer(*r.ctx, VkDeviceSize(g.width) * g.height * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT, true);
  submit_now(*r.ctx, [&](VkCommandBuffer c) {
    image_barrier(c, g.image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    // A row length and image height of zero mean tightly packed rows, which is the layout of
    // `out.pixels`.
    VkBufferImageCopy copy{};
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {g.width, g.height, 1};
    vkCmdCopyImageToBuffer(c, g.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buf.buffer, 1, &copy);
    image_barrier(c, g.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  });
  RgbaImage out;
  out.width = g.width;
  out.height = g.height;
  out.pixels.resize(std::size_t(g.width) * g.height * 4);
  // Relies on submit_now() having waited for the copy to end.
  std::memcpy(out.pixels.data(), buf.mapped, out.pixels.size());
  destroy_buffer(*r.ctx, buf);
  return out;
}

}  // namespace engine
