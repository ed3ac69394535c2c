// One frame in its order: the window's image, the plan, the shadow map, the
// cameras, the screen effects and the GUI, then capture and presentation.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

#include "engine/gfx/render_frame_plan.hpp"

namespace engine {

// Must run before the draws are recorded, since `draw_batch` binds whichever buffer is current,
// and while no frame is using the old one.
void Renderer::Impl::upload_instances(const std::vector<InstanceRecord>& records) {
  const VkDeviceSize need = std::max<VkDeviceSize>(records.size(), 1) * sizeof(InstanceRecord);
  // Grown with some room, given back when the frame draws far fewer.
  if (instance_buffer.size < need || instance_buffer.size > 4 * need + (64u << 10)) {
    destroy_buffer(*ctx, instance_buffer);
    // 1000 records need 64,000 bytes and get 80,000. That buffer is replaced when a frame needs
    // more, or when it has 56 records or fewer: 4 * 3584 + 65,536 is then below 80,000.
    instance_buffer = create_buffer(*ctx, need + need / 4, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, true);
  }
  if (!records.empty()) std::memcpy(instance_buffer.mapped, records.data(), records.size() * sizeof(InstanceRecord));
}

// The pipeline must already be bound and the item's mesh id valid. The fade is pushed at offset 4,
// which leaves the first four bytes of the push constants as they were. The instance buffer is
// bound from its start, so `first_instance` alone selects the batch's records.
void Renderer::Impl::draw_batch(const Batch& b, const FrameInput& frame, VkPipelineLayout layout,
                                std::int32_t dither) {
  const GpuMesh& m = meshes[frame.items[b.item].mesh.id - 1];
  vkCmdPushConstants(cmd, layout, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 4,
                     sizeof(std::int32_t), &dither);
  const VkBuffer buffers[2] = {m.vertices.buffer, instance_buffer.buffer};
  const VkDeviceSize offsets[2] = {0, 0};
  vkCmdBindVertexBuffers(cmd, 0, 2, buffers, offsets);
  vkCmdBindIndexBuffer(cmd, m.indices.buffer, 0, VK_INDEX_TYPE_UINT32);
  vkCmdDrawIndexed(cmd, b.index_count, b.instances, b.first_index, 0, b.first_instance);
}

// The candidates point into the frame's items and the meshes' cluster lists, so they must not
// outlive the frame or a change to the meshes.
std::vector<ClusterCandidate> Renderer::Impl::cluster_candidates(const FrameInput& frame,
                                                               std::span<const std::uint32_t> items) const {
  std::vector<ClusterCandidate> out;
  for (std::uint32_t i : items) {
    const DrawItem& d = frame.items[i];
    const GpuMesh& m = meshes[d.mesh.id - 1];
    // An item drawing only the first part of its mesh is drawn as it asks.
    if (m.clusters.empty() || (d.index_count && d.index_count / 3 * 3 < m.index_count)) continue;
    const Material& mat = materials[d.material.id - 1].material;
    // A vertex stage of the material's own may move vertices away from the positions the clusters
    // were built from, so the margin is told of it.
    const bool stage = mat.extension && !mat.extension->vertex_spirv.empty();
    out.push_back({i, &d.model, &m.clusters, cluster_margin(m.lo, m.hi, stage)});
  }
  return out;
}

void Renderer::Impl::mark(const char* name) {
  // The pool has 64 queries and query 0 holds the frame's start, which leaves 63 for names. The
  // name is added first, so the first one writes query 1.
  if (!timestamps || timestamp_names.size() >= 63) return;
  timestamp_names.emplace_back(name);
  vkCmdWriteTimestamp(cmd, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, timestamps,
                      std::uint32_t(timestamp_names.size()));
}

// The size as the camera asks for it, at least 1x1 but not cut to the target, unlike
// `camera_area`.
glm::uvec2 Renderer::Impl::camera_size(const CameraView& cv) const {
  if (cv.camera.viewport) return glm::max(cv.camera.viewport->size, glm::uvec2(1));
  return {width, height};
}

VkRect2D Renderer::Impl::camera_area(const CameraView* cv) const {
  VkRect2D area{{0, 0}, {width, height}};
  if (cv && cv->camera.viewport) {
    const auto& v = *cv->camera.viewport;
    // The result is never empty and stays inside the target. On a width of 800, a viewport at 700
    // and 300 wide is cut to 100; one at 900 is moved to 799 and is 1 wide.
    std::uint32_t x = std::min(v.position.x, width - 1), y = std::min(v.position.y, height - 1);
    area = {{std::int32_t(x), std::int32_t(y)},
            {std::max(1u, std::min(v.size.x, width - x)), std::max(1u, std::min(v.size.y, height - y))}};
  }
  return area;
}

// Null for id 0, an unknown id or a mesh without indices, which includes a removed one, as its
// slot was reset.
const GpuMesh* Renderer::Impl::mesh_of(const DrawItem& d) const {
  return d.mesh.id && d.mesh.id <= meshes.size() && meshes[d.mesh.id - 1].index_count ? &meshes[d.mesh.id - 1] : nullptr;
}

const GpuMaterial* Renderer::Impl::mat_of(const DrawItem& d) const {
  return d.material.id && d.material.id <= materials.size() ? &materials[d.material.id - 1] : nullptr;
}

// Nothing is drawn: the load operation does the clearing. The image must already be in the colour
// attachment layout, and no other rendering may be open.
void Renderer::Impl::clear_whole(VkImageView view) {
  VkRenderingAttachmentInfo ca{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  ca.imageView = view;
  ca.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  ca.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  ca.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  ca.clearValue.color = {{0.0f, 0.0f, 0.0f, 1.0f}};
  VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
  ri.renderArea = {{0, 0}, {width, height}};
  ri.layerCount = 1;
  ri.colorAttachmentCount = 1;
  ri.pColorAttachments = &ca;
  vkCmdBeginRendering(cmd, &ri);
  vkCmdEndRendering(cmd);
}

VkRect2D Renderer::Impl::drawn_area(const FramePlan& p) const {
  // The smallest rectangle holding every camera's viewport.
  VkRect2D drawn{{0, 0}, {width, height}};
  if (!p.partial) return drawn;
  // The starting values form no rectangle, so a partial plan must have at least one camera.
  std::int32_t x0 = std::numeric_limits<std::int32_t>::max(), y0 = x0, x1 = 0, y1 = 0;
  for (const CameraView* cv : p.cams) {
    const VkRect2D a = camera_area(cv);
    x0 = std::min(x0, a.offset.x);
    y0 = std::min(y0, a.offset.y);
    x1 = std::max(x1, a.offset.x + std::int32_t(a.extent.width));
    y1 = std::max(y1, a.offset.y + std::int32_t(a.extent.height));
  }
  return {{x0, y0}, {std::uint32_t(x1 - x0), std::uint32_t(y1 - y0)}};
}

// Prepares the CPU side, records one command buffer, submits it and waits for it. That final wait
// is what lets meshes, materials and buffers be changed or freed between frames without further
// synchronisation.
std::expected<void, std::string> Renderer::Impl::render(const FrameInput& frame) {
  // Items of a removed mesh or material (their entity goes this frame) are
  // left out; a copy of the frame is made only then.
  for (const DrawItem& d : frame.items)
    if (!mesh_live(d.mesh) || !material_live(d.material)) {
      FrameInput kept = frame;
      std::erase_if(kept.items, [&](const DrawItem& i) { return !mesh_live(i.mesh) || !material_live(i.material); });
      // Goes one level deep, since the copy has no such items left. It happens before the window's
      // image is acquired, so none is acquired twice.
      return render(kept);
    }
  VkDevice dev = ctx->device;
  auto t_acquire = std::chrono::steady_clock::now();
  std::uint32_t swap_index = 0;
  bool present = window && swapchain;
  if (present) {
    VkResult r = vkAcquireNextImageKHR(dev, swapchain, UINT64_MAX, acquired, VK_NULL_HANDLE, &swap_index);
    if (r == VK_ERROR_OUT_OF_DATE_KHR) {
      destroy_swapchain();
      if (auto c = create_swapchain(); !c) return c;
      // No image was acquired, so `acquired` won't be signalled. The frame is still drawn and can
      // be captured, but the submit must not wait for the semaphore and nothing is presented.
      present = false;
    } else if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR) {
      return std::unexpected("image de la fenêtre indisponible (code " + std::to_string(int(r)) + ")");
    }
  }

  // Waiting for the window's image is the driver's time, not ours.
  auto t0 = std::chrono::steady_clock::now();
  const double acquire_seconds = std::chrono::duration<double>(t0 - t_acquire).count();

  FramePlan p;
  plan_frame(frame, p);
  for (std::size_t i = 0; i < p.n_slots; ++i) write_frame_record(frame, p, slot(i), p.cams.empty() ? nullptr : p.cams[i]);
  upload_gizmos(frame, p);
  plan_draws(frame, p);

  ENGINE_VK(vkResetCommandBuffer(cmd, 0));
  VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  ENGINE_VK(vkBeginCommandBuffer(cmd, &bi));
  timestamp_names.clear();
  if (timestamps) {
    vkCmdResetQueryPool(cmd, timestamps, 0, 64);
    // The start from which the first pass is timed.
    vkCmdWriteTimestamp(cmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, timestamps, 0);
  }

  if (p.shadows) record_shadows(frame, p.shadow_batches, slots[0].set);
  // These marks are written even if their pass was skipped, which then shows a time close to zero
  // instead of vanishing from the list.
  mark("ombres");
  record_cameras(frame, p);
  mark("transparents et repères");
  if (p.hdr_on) record_bloom_and_composite(p.cams.front()->camera, slots[0].set, p.to_ldr ? ldr : color, drawn_area(p));
  mark("bloom et tons");
  if (p.taa) record_taa_resolve(p);
  else if (p.aa) record_aa(slots[0].set);
  mark("anticrénelage");
  if (frame.gui && gui_ready) record_gui(*this, frame.gui);
  mark("interface");

  if (frame.capture || present) {
    // One transition serves both readers, the capture and the blit to the window.
    image_barrier(cmd, color.image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    if (frame.capture) {
      VkBufferImageCopy c{};
      c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
      c.imageExtent = {width, height, 1};
      vkCmdCopyImageToBuffer(cmd, color.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readback.buffer, 1, &c);
    }
    if (present) {
      VkImage target = swap_images[swap_index];
      // The old content can be discarded, as the blit covers the whole image.
      image_barrier(cmd, target, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
      VkImageBlit b{};
      b.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
      // The blit scales from the render size to the window's, which may differ; the corners left
      // out are zero.
      b.srcOffsets[1] = {std::int32_t(width), std::int32_t(height), 1};
      b.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
      b.dstOffsets[1] = {std::int32_t(swap_extent.width), std::int32_t(swap_extent.height), 1};
      vkCmdBlitImage(cmd, color.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, target,
                     VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &b, VK_FILTER_LINEAR);
      image_barrier(cmd, target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    }
  }
  ENGINE_VK(vkEndCommandBuffer(cmd));

  VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
  if (present) {
    si.waitSemaphoreCount = 1;
    si.pWaitSemaphores = &acquired;
    si.pWaitDstStageMask = &wait_stage;
    si.signalSemaphoreCount = 1;
    si.pSignalSemaphores = &finished;
  }
  si.commandBufferCount = 1;
  si.pCommandBuffers = &cmd;
  auto t1 = std::chrono::steady_clock::now();
  // Reset only right before the submit, so that a return on an earlier error doesn't leave a fence
  // nobody will signal.
  ENGINE_VK(vkResetFences(dev, 1, &fence));
  ENGINE_VK(vkQueueSubmit(ctx->queue, 1, &si, fence));
  if (present) {
    VkPresentInfoKHR pi{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    pi.waitSemaphoreCount = 1;
    pi.pWaitSemaphores = &finished;
    pi.swapchainCount = 1;
    pi.pSwapchains = &swapchain;
    pi.pImageIndices = &swap_index;
    VkResult r = vkQueuePresentKHR(ctx->queue, &pi);
    if (r == VK_ERROR_OUT_OF_DATE_KHR || r == VK_SUBOPTIMAL_KHR) {
      // The frame blits into an image of this swapchain, so it has to finish before the swapchain
      // goes. The wait further down then returns at once.
      ENGINE_VK(vkWaitForFences(dev, 1, &fence, VK_TRUE, UINT64_MAX));
      destroy_swapchain();
      if (auto c = create_swapchain(); !c) return c;
    }
  }
  // Depth blocks, timestamps and the readback buffer are read below and hold this frame's results
  // only once the fence is signalled.
  ENGINE_VK(vkWaitForFences(dev, 1, &fence, VK_TRUE, UINT64_MAX));
  take_depth_blocks();
  // Planning and recording only; the wait for the window's image is added to the submit time
  // instead.
  stats.prepare_seconds = std::chrono::duration<double>(t1 - t0).count();
  stats.submit_seconds =
      acquire_seconds + std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
  read_pass_times();
  if (frame.capture) {
    captured.width = width;
    captured.height = height;
    captured.pixels.resize(std::size_t(width) * height * 4);
    std::memcpy(captured.pixels.data(), readback.mapped, captured.pixels.size());
  }
  return {};
}

void Renderer::Impl::read_pass_times() {
  stats.passes.clear();
  if (timestamps && !timestamp_names.empty()) {
    std::vector<std::uint64_t> ticks(timestamp_names.size() + 1);
    // Asks without waiting, as the fence has already been waited for. If the results can't be had,
    // the list of passes stays empty.
    if (vkGetQueryPoolResults(ctx->device, timestamps, 0, std::uint32_t(ticks.size()), ticks.size() * 8, ticks.data(), 8,
                              VK_QUERY_RESULT_64_BIT) == VK_SUCCESS) {
      // The period is in nanoseconds per tick: at 10 ns, 250,000 ticks are 2.5 ms.
      const double ms_per_tick = double(ctx->properties.limits.timestampPeriod) * 1e-6;
      for (std::size_t i = 0; i < timestamp_names.size(); ++i) {
        double ms = double(ticks[i + 1] - ticks[i]) * ms_per_tick;
        // A name marked several times in a frame gets one entry with the times added up, placed
        // where it first appeared.
        auto same = std::find_if(stats.passes.begin(), stats.passes.end(),
                                 [&](const auto& p) { return p.first == timestamp_names[i]; });
        if (same != stats.passes.end()) same->second += ms;
        else stats.passes.emplace_back(timestamp_names[i], ms);
      }
    }
  }
}

}  // namespace engine
