// The depth pyramid of occlusion culling on the device side: the farthest
// depth of each square block of the first camera's viewport, read back after
// the frame (render_occlusion.hpp builds the coarser levels).
#include <cstring>

#include "engine/gfx/render_internal.hpp"

namespace engine {

namespace {

// Shrinks the depth buffer to one farthest value per block and turns the blocks into the pyramid
// used to find hidden objects. record_depth_blocks draws and copies them and leaves a note in
// `pending_pyramid`; once the device has finished, take_depth_blocks reads them and stores the
// pyramid under the target's colour image. refresh_depth_pyramid does both at once, by drawing the
// occluders' depth in a submission of its own and waiting for it.
const std::uint32_t k_hzb_frag[] = {
#include "shaders/hzb.frag.inc"
};

}  // namespace

void Renderer::Impl::record_depth_blocks(const CameraView& cv, VkRect2D area, const glm::mat4& projection,
                                         VkDescriptorSet frame_set) {
  VkPipeline p = post_pipeline(hzb_effect, "élimination des objets cachés", k_hzb_frag, VK_FORMAT_R32_SFLOAT, false);
  // Without the effect no pending entry is made, and the target's stored pyramid is not replaced.
  if (!p) return;
  constexpr std::uint32_t k = k_depth_block_pixels;
  // Rounded up so that a partly covered edge block counts: with blocks of 8 pixels, 1081 rows give
  // 136, not 135.
  const glm::uvec2 size{(area.extent.width + k - 1) / k, (area.extent.height + k - 1) / k};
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
  // The old contents may be dropped, as the pass below redraws the whole image.
  image_barrier(cmd, hzb.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  const glm::ivec4 push[2] = {{area.offset.x, area.offset.y, area.extent.width, area.extent.height},
                              {int(k_depth_block_pixels), 0, 0, 0}};
  record_post(p, hzb.view, {size.x, size.y}, {depth.view}, push, sizeof(push), frame_set, false);
  image_barrier(cmd, hzb.image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  // Row length and image height stay zero, which means tightly packed: take_depth_blocks copies
  // the floats in one piece.
  VkBufferImageCopy c{};
  c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  c.imageExtent = {size.x, size.y, 1};
  vkCmdCopyImageToBuffer(cmd, hzb.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, blocks.readback.buffer, 1, &c);
  image_barrier(cmd, depth.image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                VK_IMAGE_ASPECT_DEPTH_BIT);
  PendingPyramid pp;
  pp.key = color.image;
  pp.size = size;
  // The pointer stays good while other sizes are added, because a std::map does not move its
  // entries.
  pp.readback = &blocks.readback;
  pp.meta.projection = projection;
  pp.meta.view_proj = projection * glm::inverse(cv.world);
  pp.meta.eye = glm::vec3(cv.world[3]);
  pp.meta.forward = -glm::vec3(cv.world[2]);
  pp.meta.area_origin = {float(area.offset.x), float(area.offset.y)};
  pp.meta.area_size = {float(area.extent.width), float(area.extent.height)};
  pending_pyramid = std::move(pp);
}

// Call it only once the commands that filled the buffer have finished, or old depth is read. The
// pending entry is emptied first, so it is used once. With eight pyramids held, a new target
// pushes out the first in key order, not the oldest; a known target just replaces its own.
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

namespace engine {

// Reuses the renderer's command buffer, fence and instance buffer, so the device must not be using
// them, and the frame has to fill them again afterwards. `depth` must already be in attachment
// layout, as no barrier here puts it there. The occluders' material handles must be valid, since
// they index the table directly.
void Renderer::Impl::refresh_depth_pyramid(const FrameInput& frame, const CameraView& cv, VkRect2D area,
                                           const glm::mat4& projection, VkDescriptorSet frame_set,
                                           std::span<const std::uint32_t> occluders,
                                           std::span<const std::uint32_t> index_counts, const ClusterPicks& picks,
                                           std::span<const std::vector<MeshCluster>* const> mesh_clusters) {
  std::vector<InstanceRecord> records;
  const std::vector<Batch> batches =
      make_batches(frame.items, occluders, index_counts, true, records, &picks, mesh_clusters);
  upload_instances(records);
  ENGINE_VK(vkResetCommandBuffer(cmd, 0));
  VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  ENGINE_VK(vkBeginCommandBuffer(cmd, &bi));
  VkRenderingAttachmentInfo da{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  da.imageView = depth.view;
  da.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
  da.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  da.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  // 1 is the farthest depth, so a block that the occluders don't fill completely keeps it and
  // hides nothing.
  da.clearValue.depthStencil = {1.0f, 0};
  VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
  ri.renderArea = area;
  ri.layerCount = 1;
  ri.pDepthAttachment = &da;
  vkCmdBeginRendering(cmd, &ri);
  set_viewport(cmd, area);
  vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, frame_pipeline_layout, 0, 1, &frame_set, 0, nullptr);
  VkPipeline bound = VK_NULL_HANDLE;
  for (const Batch& b : batches) {
    const GpuMaterial& mat = materials[frame.items[b.item].material.id - 1];
    PipelineDesc pd;
    pd.vert = depth_vert;
    pd.layout = frame_pipeline_layout;
    pd.vertex = VertexKind::PositionOnly;
    pd.cull = mat.material.standard.double_sided ? VK_CULL_MODE_NONE : VK_CULL_MODE_BACK_BIT;
    pd.color = false;
    pd.may_discard = false;
    VkPipeline p = pipeline(pd);
    if (p != bound) {
      vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, p);
      bound = p;
    }
    draw_batch(b, frame, frame_pipeline_layout, 0);
  }
  vkCmdEndRendering(cmd);
  record_depth_blocks(cv, area, projection, frame_set);
  ENGINE_VK(vkEndCommandBuffer(cmd));
  VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  si.commandBufferCount = 1;
  si.pCommandBuffers = &cmd;
  // A fence must be unsignalled when it is submitted, and the wait below must be for this work,
  // not an earlier frame's.
  ENGINE_VK(vkResetFences(ctx->device, 1, &fence));
  ENGINE_VK(vkQueueSubmit(ctx->queue, 1, &si, fence));
  // The device writes the mapped blocks, so reading them, or recording into `cmd` again, has to
  // wait for this.
  ENGINE_VK(vkWaitForFences(ctx->device, 1, &fence, VK_TRUE, UINT64_MAX));
  take_depth_blocks();
}

}  // namespace engine
