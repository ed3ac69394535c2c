// The depth pyramid of occlusion culling on the device side: the farthest
// depth of each 8 × 8 block of the first camera's viewport, read back after
// the frame (render_occlusion.hpp builds the coarser levels).
#include <cstring>

#include "engine/gfx/render_internal.hpp"

namespace engine {

namespace {

const std::uint32_t k_hzb_frag[] = {
#include "shaders/hzb.frag.inc"
};

}  // namespace

void Renderer::Impl::record_depth_blocks(const CameraView& cv, VkRect2D area, const glm::mat4& projection,
                                         VkDescriptorSet frame_set) {
  VkPipeline p = post_pipeline(hzb_effect, "élimination des objets cachés", k_hzb_frag, VK_FORMAT_R32_SFLOAT, false);
  if (!p) return;
  const glm::uvec2 size{(area.extent.width + 7) / 8, (area.extent.height + 7) / 8};
  // One image and buffer per size (window, image cameras), kept: the
  // frame's recorded passes may still name the descriptor sets of a view.
  DepthBlocks& blocks = depth_blocks[{size.x, size.y}];
  if (!blocks.image.image) {
    GpuImageDesc d;
    d.format = VK_FORMAT_R32_SFLOAT;
    d.width = size.x;
    d.height = size.y;
    d.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    blocks.image = create_image(*ctx, d);
    blocks.readback = create_buffer(*ctx, VkDeviceSize(size.x) * size.y * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT, true);
  }
  const GpuImage& hzb = blocks.image;
  image_barrier(cmd, depth.image, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                VK_IMAGE_ASPECT_DEPTH_BIT);
  image_barrier(cmd, hzb.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  const glm::ivec4 push(area.offset.x, area.offset.y, area.extent.width, area.extent.height);
  record_post(p, hzb.view, {size.x, size.y}, {depth.view}, &push, sizeof(push), frame_set, false);
  image_barrier(cmd, hzb.image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  VkBufferImageCopy c{};
  c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  c.imageExtent = {size.x, size.y, 1};
  vkCmdCopyImageToBuffer(cmd, hzb.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, blocks.readback.buffer, 1, &c);
  image_barrier(cmd, depth.image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                VK_IMAGE_ASPECT_DEPTH_BIT);
  PendingPyramid pp;
  pp.key = color.image;
  pp.size = size;
  pp.readback = &blocks.readback;
  pp.meta.projection = projection;
  pp.meta.view_proj = projection * glm::inverse(cv.world);
  pp.meta.eye = glm::vec3(cv.world[3]);
  pp.meta.forward = -glm::vec3(cv.world[2]);
  pp.meta.area_origin = {float(area.offset.x), float(area.offset.y)};
  pp.meta.area_size = {float(area.extent.width), float(area.extent.height)};
  pending_pyramid = std::move(pp);
}

void Renderer::Impl::take_depth_blocks() {
  if (!pending_pyramid) return;
  PendingPyramid pp = std::move(*pending_pyramid);
  pending_pyramid.reset();
  std::vector<float> base(std::size_t(pp.size.x) * pp.size.y);
  std::memcpy(base.data(), pp.readback->mapped, base.size() * sizeof(float));
  build_depth_pyramid(pp.meta, std::move(base), pp.size.x, pp.size.y);
  // A few targets at most (window, image cameras, headset eyes).
  if (pyramids.size() >= 8 && !pyramids.contains(pp.key)) pyramids.erase(pyramids.begin());
  pyramids[pp.key] = std::move(pp.meta);
}

}  // namespace engine
