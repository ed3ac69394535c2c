// The cameras' passes: each one's depth prepass, then sky, opaque, gizmo
// lines, the transmission copy and blended objects, then its motion.
#include <algorithm>

#include "engine/gfx/render_frame_plan.hpp"

namespace engine {

void Renderer::Impl::record_cameras(const FrameInput& frame, const FramePlan& p) {
  // The cameras draw into `scene_target`: the colour target itself, or
  // `ldr` for the anti-aliasing pass, or `hdr` for bloom and the final pass.
  const GpuImage& scene_target = *p.scene_target;
  image_barrier(cmd, color.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  if (&scene_target != &color)
    image_barrier(cmd, scene_target.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  if (p.to_ldr && p.hdr_on)
    image_barrier(cmd, ldr.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  if (p.msaa)
    image_barrier(cmd, p.msaa_target->image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  image_barrier(cmd, (p.msaa ? msaa_depth : depth).image, VK_IMAGE_LAYOUT_UNDEFINED,
                VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_IMAGE_ASPECT_DEPTH_BIT);
  // The cameras clear only their own viewports. When the first one leaves
  // part of the target out (a square screen in a wide window), the rest is
  // made black first: the screen effects read the whole image, and bloom's
  // blur would spread whatever an unwritten half-float image holds (not a
  // number, as often as not) over the whole picture.
  if (p.partial) clear_whole(scene_target.view);
  for (std::size_t ci = 0; ci < p.n_slots; ++ci) record_camera(frame, p, ci);
}

void Renderer::Impl::record_camera(const FrameInput& frame, const FramePlan& p, std::size_t ci) {
  const CameraView* cv = p.cams.empty() ? nullptr : p.cams[ci];
  const CameraDraws& cd = p.draws[ci];
  const GpuImage& scene_target = *p.scene_target;
  const VkRect2D area = camera_area(cv);
  VkDescriptorSet fset = slots[ci].set;
  if (cv && quality.depth_prepass) record_depth_prepass(frame, area, fset, cd);
  mark("prépasse de profondeur");
  if (cv && p.ssao_on) record_ssao(fset);
  mark("occlusion ambiante");
  glm::vec4 clear = cv && cv->camera.clear_color ? *cv->camera.clear_color : frame.clear.color;
  bool clear_color_now = ci == 0 || (cv && cv->camera.clear_color);
  // The camera's pass; `resume` continues it after the transmission copy.
  auto begin = [&](bool resume) {
    VkRenderingAttachmentInfo ca{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    ca.imageView = p.msaa ? p.msaa_target->view : scene_target.view;
    ca.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    ca.loadOp = clear_color_now && !resume ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    ca.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    ca.clearValue.color = {{clear.r, clear.g, clear.b, clear.a}};
    if (p.msaa) {
      ca.resolveMode = VK_RESOLVE_MODE_AVERAGE_BIT;
      ca.resolveImageView = scene_target.view;
      ca.resolveImageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    }
    VkRenderingAttachmentInfo da{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    da.imageView = p.msaa ? msaa_depth.view : depth.view;
    da.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
    da.loadOp = resume ? VK_ATTACHMENT_LOAD_OP_LOAD : VK_ATTACHMENT_LOAD_OP_CLEAR;
    da.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    da.clearValue.depthStencil = {1.0f, 0};
    VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
    ri.renderArea = area;
    ri.layerCount = 1;
    ri.colorAttachmentCount = 1;
    ri.pColorAttachments = &ca;
    ri.pDepthAttachment = &da;
    vkCmdBeginRendering(cmd, &ri);
    set_viewport(cmd, area);
  };
  begin(false);

  if (cv) {
    if (frame.sky.enabled) {
      PipelineDesc pd;
      pd.vert = sky_vert;
      pd.frag = sky_frag;
      pd.layout = frame_pipeline_layout;
      pd.vertex = VertexKind::None;
      pd.cull = VK_CULL_MODE_NONE;
      pd.depth_test = pd.depth_write = false;
      pd.samples = samples;
      pd.color_format = p.scene_format;
      pd.frame_paths = slots[ci].paths;
      vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline(pd));
      vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, frame_pipeline_layout, 0, 1, &fset, 0, nullptr);
      vkCmdDraw(cmd, 3, 1, 0, 0);
    }
    VkPipeline bound = VK_NULL_HANDLE;
    auto draw_scene_batch = [&](const Batch& b) {
      const DrawItem& d = frame.items[b.item];
      const GpuMaterial* mat = mat_of(d);
      const StandardMaterial& s = mat->material.standard;
      PipelineDesc pd;
      pd.vert = mat->vert;
      pd.frag = mat->frag;
      pd.geom = mat->geom;
      if (pd.geom) pd.topology = VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
      pd.layout = mat->layout;
      pd.cull = s.double_sided ? VK_CULL_MODE_NONE : VK_CULL_MODE_BACK_BIT;
      pd.blend = s.alpha_mode == AlphaMode::Blend;
      pd.depth_write = !pd.blend;
      pd.samples = samples;
      pd.depth_bias = s.depth_bias != 0.0f;
      pd.color_format = p.scene_format;
      pd.may_discard = s.alpha_mode == AlphaMode::Mask || d.dither != 0;
      pd.cut_out = s.alpha_mode == AlphaMode::Mask;
      pd.material_paths = material_bits(s) & k_material_path_bits;
      pd.frame_paths = slots[ci].paths;
      VkPipeline pl = pipeline(pd);
      if (pl != bound) {
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pl);
        bound = pl;
      }
      if (pd.depth_bias) vkCmdSetDepthBias(cmd, -s.depth_bias, 0.0f, -s.depth_bias);
      VkDescriptorSet sets[3] = {fset, mat->set, mat->ext_set};
      vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, mat->layout, 0, mat->ext_set ? 3 : 2, sets, 0,
                              nullptr);
      draw_batch(b, frame, mat->layout, d.dither);
    };
    for (const Batch& b : cd.opaque) draw_scene_batch(b);
    mark("ciel et opaques");
    // The lines after what is opaque and before what is blended, writing
    // their depth: a blended surface in front of a line (a panel in the
    // world, water) covers it, and one behind it stays behind.
    if (p.gizmo_vertices) {
      record_gizmos(frame, p, fset);
      bound = VK_NULL_HANDLE;
    }
    if (!cd.blended.empty() && p.transmission_on) {
      // What lies behind the blended objects, for those that let it
      // through (water): a copy of the opaque scene so far.
      vkCmdEndRendering(cmd);
      image_barrier(cmd, scene_target.image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                    VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
      image_barrier(cmd, transmission.image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                    VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
      VkImageBlit blit{};
      blit.srcSubresource = blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
      blit.srcOffsets[1] = blit.dstOffsets[1] = {std::int32_t(width), std::int32_t(height), 1};
      vkCmdBlitImage(cmd, scene_target.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, transmission.image,
                     VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_NEAREST);
      image_barrier(cmd, transmission.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
      image_barrier(cmd, scene_target.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                    VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
      begin(true);
      bound = VK_NULL_HANDLE;
    }
    for (const Batch& b : cd.blended) draw_scene_batch(b);
  }
  vkCmdEndRendering(cmd);
  if (p.taa && cd.any_motion()) record_motion(frame, p, ci, area);
  // What this camera drew hides things from its next frame.
  if (ci == 0 && cv && quality.occlusion_culling && !p.msaa) record_depth_blocks(*cv, area, p.projections[0], fset);
}

void Renderer::Impl::record_gizmos(const FrameInput& frame, const FramePlan& p, VkDescriptorSet fset) {
  PipelineDesc pd;
  pd.vert = gizmo_vert;
  pd.frag = gizmo_frag;
  pd.layout = frame_pipeline_layout;
  pd.vertex = VertexKind::Gizmo;
  pd.cull = VK_CULL_MODE_NONE;
  pd.blend = true;
  pd.depth_write = true;
  pd.samples = samples;
  pd.topology = VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
  pd.color_format = p.scene_format;
  vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline(pd));
  vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, frame_pipeline_layout, 0, 1, &fset, 0, nullptr);
  VkDeviceSize off = 0;
  vkCmdBindVertexBuffers(cmd, 0, 1, &gizmo_buffer.buffer, &off);
  const auto& segs = frame.gizmos->segments;
  float lo = ctx->properties.limits.lineWidthRange[0], hi = ctx->properties.limits.lineWidthRange[1];
  std::size_t start = 0;
  while (start < segs.size()) {
    std::size_t end = start + 1;
    while (end < segs.size() && segs[end].width == segs[start].width) ++end;
    vkCmdSetLineWidth(cmd, ctx->wide_lines ? std::clamp(segs[start].width, lo, hi) : 1.0f);
    vkCmdDraw(cmd, std::uint32_t((end - start) * 2), 1, std::uint32_t(start * 2), 0);
    start = end;
  }
}

// Depth prepass of one camera: the opaque objects' depth, which blended
// materials (water) read through `scene_depth`. Masked and blended objects,
// and those whose extension replaces the vertex stage, are left out.
void Renderer::Impl::record_depth_prepass(const FrameInput& frame, VkRect2D area, VkDescriptorSet fset,
                                          const CameraDraws& cd) {
  image_barrier(cmd, scene_depth.image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_IMAGE_ASPECT_DEPTH_BIT);
  VkRenderingAttachmentInfo da{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  da.imageView = scene_depth.view;
  da.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
  da.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  da.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  da.clearValue.depthStencil = {1.0f, 0};
  VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
  ri.renderArea = {{0, 0}, {width, height}};  // all of it: far outside the viewport
  ri.layerCount = 1;
  ri.pDepthAttachment = &da;
  vkCmdBeginRendering(cmd, &ri);
  set_viewport(cmd, area);
  vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, frame_pipeline_layout, 0, 1, &fset, 0, nullptr);
  VkPipeline bound = VK_NULL_HANDLE;
  for (const Batch& b : cd.opaque) {
    const DrawItem& d = frame.items[b.item];
    const GpuMaterial* mat = mat_of(d);
    if (mat->material.standard.alpha_mode != AlphaMode::Opaque) continue;
    // A replaced vertex stage puts the vertices elsewhere than the
    // standard transform would (grass, swaying trees): left out.
    if (mat->material.extension && !mat->material.extension->vertex_spirv.empty()) continue;
    PipelineDesc pd;
    pd.vert = depth_vert;
    pd.layout = frame_pipeline_layout;
    pd.vertex = VertexKind::PositionOnly;
    pd.cull = mat->material.standard.double_sided ? VK_CULL_MODE_NONE : VK_CULL_MODE_BACK_BIT;
    pd.color = false;
    pd.may_discard = false;
    VkPipeline pl = pipeline(pd);
    if (pl != bound) {
      vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pl);
      bound = pl;
    }
    draw_batch(b, frame, frame_pipeline_layout, 0);
  }
  vkCmdEndRendering(cmd);
  image_barrier(cmd, scene_depth.image, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_ASPECT_DEPTH_BIT);
}

}  // namespace engine
