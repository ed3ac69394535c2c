// Temporal anti-aliasing within a frame: each camera's history, the items
// that moved, their motion pass, and the resolve into the colour target.
#include <algorithm>

#include "engine/gfx/render_frame_plan.hpp"
#include "engine/gfx/temporal_aa.hpp"

namespace engine {

// Blends each target's frames over time, with all steps sharing its TaaHistory. plan_taa picks the
// jitter, works out each camera's matrix from this frame's clip space to the last one's, then
// overwrites the stored camera. plan_motion finds the opaque items that this matrix alone can't
// follow, by comparing them with what keep_taa_models stored, which must therefore run after it.
// While recording, record_motion writes those items' screen motion, and record_taa_resolve reads
// it with the depth and the old blend to make the new one.
void Renderer::Impl::plan_taa(const FrameInput& frame, FramePlan& p) {
  // This target's history, the frame's jitter, and for each camera where its
  // pixels were last frame (or no history after a cut, a new viewport or a
  // first frame).
  TaaHistory* taa = p.taa_on ? &taa_history() : nullptr;
  p.taa = taa;
  // The counter is raised here, so further down it is 1 on a target's first frame and 2 on its
  // second, the first with an earlier clock to read.
  p.jitter = taa ? taa_jitter(taa->frame++) : glm::vec2(0.0f);
  // The clock at this target's last frame: swaying vertex stages give their
  // motion from it.
  p.previous_time = taa && taa->frame > 1 ? taa->time : frame.time;
  // Must come after `previous_time` is read, or each frame would seem to follow itself and no
  // swaying item would get motion.
  if (taa) taa->time = frame.time;
  p.taa_passes.resize(p.cams.size());
  if (!taa) return;
  // Histories are matched to cameras by their place in the list; an added camera gets a default
  // entry, whose `valid` is false.
  taa->cameras.resize(p.cams.size());
  for (std::size_t ci = 0; ci < p.cams.size(); ++ci) {
    const CameraView& cv = *p.cams[ci];
    // Kept in double: far from the origin large translations cancel between the two frames'
    // matrices, and a float near 100000 has steps of about 0.008.
    const glm::dmat4 vp =
        glm::dmat4(camera_projection_for(cv.camera, glm::vec2(camera_size(cv)))) * glm::inverse(glm::dmat4(cv.world));
    const VkRect2D area = camera_area(&cv);
    TaaCamera& before = taa->cameras[ci];
    const bool same_area = before.area.offset.x == area.offset.x && before.area.offset.y == area.offset.y &&
                           before.area.extent.width == area.extent.width &&
                           before.area.extent.height == area.extent.height;
    TaaPass& pass = p.taa_passes[ci];
    pass.valid = before.valid && same_area && !cv.camera.cut && !camera_cut(before.world, cv.world);
    // From this frame's clip space to the world, then to last frame's clip space; narrowed to
    // float only once the product is made.
    pass.reproject = glm::mat4(before.view_proj * glm::inverse(vp));
    pass.before = before.view_proj;
    // `before` refers to the stored entry, so it is replaced last: done earlier, the frame would
    // be compared with itself.
    before = TaaCamera{true, vp, cv.world, area};
  }
}

// Sorts a camera's opaque items into swaying ones (batched) and moved or rewritten ones (drawn one
// by one, as each has its own old matrix). An item in neither list is left to the camera's
// reprojection. `p.taa` must be set and the items' meshes and materials known, since none is
// checked for null.
void Renderer::Impl::plan_motion(const FrameInput& frame, FramePlan& p, std::size_t ci,
                                 std::span<const std::uint32_t> opaque) {
  CameraDraws& cd = p.draws[ci];
  std::vector<std::uint32_t> animated;
  for (std::uint32_t i : opaque) {
    const DrawItem& d = frame.items[i];
    if (d.dither != 0) continue;
    if (mat_of(d)->motion_vert) {
      if (p.previous_time != frame.time) animated.push_back(i);  // else nothing swayed
      continue;
    }
    if (!d.key) continue;
    const Material& m = mat_of(d)->material;
    // Drawn whole with the standard transform: the motion pass puts its
    // fragments exactly where the colour pass did.
    if (m.standard.alpha_mode != AlphaMode::Opaque || (m.extension && !m.extension->vertex_spirv.empty())) continue;
    auto was = p.taa->models.find(d.key);
    if (was == p.taa->models.end()) continue;
    // An item seen at version 4 and now at 5, with `previous_of` 5, has last frame's positions
    // kept. At version 6 the kept ones would be those of 5, not what was seen, so only its matrix
    // is followed.
    const GpuMesh& mesh = *mesh_of(d);
    // Rewritten once since last frame, with the vertices it had then kept.
    const bool deformed = was->second.mesh == d.mesh.id && was->second.version + 1 == mesh.version &&
                          mesh.previous_of == mesh.version && mesh.previous_positions.buffer;
    if (!deformed && was->second.model == d.model) continue;
    // The index is read before the record is appended, so it names the one pushed just below;
    // record_motion passes it as the first instance.
    cd.moving.push_back({i, std::uint32_t(p.records.size()), was->second.model, deformed});
    p.records.push_back(instance_record(d.model, d.instance));
  }
  cd.animated = make_batches(frame.items, animated, p.index_counts, true, p.records);
}

// Takes all keyed items, in view or not, so that one coming into view still has its last matrix.
// Items gone from the frame are forgotten, and of two with the same key the later one stays.
void Renderer::Impl::keep_taa_models(const FrameInput& frame, TaaHistory& taa) {
  // Next frame tells what moved against this one's transforms.
  taa.models.clear();
  for (const DrawItem& d : frame.items)
    if (d.key) {
      const GpuMesh* m = mesh_of(d);
      taa.models[d.key] = {d.model, d.mesh.id, m ? m->version : 0};
    }
}

// The screen motion of one camera's moving items into the target's motion
// image: cleared over the viewport to "none", then written where the colour
// pass left them visible (equal depth).
void Renderer::Impl::record_motion(const FrameInput& frame, const FramePlan& p, std::size_t ci, VkRect2D area) {
  const CameraDraws& cd = p.draws[ci];
  const VkDescriptorSet fset = slots[ci].set;
  const glm::dmat4& before = p.taa_passes[ci].before;
  // From pixels to clip units, which span 2 across the viewport: a jitter of 0.25 pixel in a width
  // of 1000 gives 0.0005.
  const glm::vec2 jitter_ndc = p.jitter * 2.0f / glm::vec2(camera_size(*p.cams[ci]));
  TaaHistory* taa = p.taa;
  const std::vector<MovingItem>& moving = cd.moving;
  image_barrier(cmd, taa->motion.image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  image_barrier(cmd, depth.image, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                VK_IMAGE_ASPECT_DEPTH_BIT);
  VkRenderingAttachmentInfo ca{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  ca.imageView = taa->motion.view;
  ca.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  ca.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  ca.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  ca.clearValue.color = {{k_taa_no_motion, k_taa_no_motion, 0.0f, 0.0f}};
  VkRenderingAttachmentInfo da{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  da.imageView = depth.view;
  da.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
  // Loaded, not cleared: the test needs the colour pass's depth, and the resolve reads it
  // afterwards.
  da.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
  da.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
  ri.renderArea = area;
  ri.layerCount = 1;
  ri.colorAttachmentCount = 1;
  ri.pColorAttachments = &ca;
  ri.pDepthAttachment = &da;
  vkCmdBeginRendering(cmd, &ri);
  set_viewport(cmd, area);
  vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, motion_pipeline_layout, 0, 1, &fset, 0, nullptr);
  VkPipeline bound = VK_NULL_HANDLE;
  for (const MovingItem& mi : moving) {
    const DrawItem& d = frame.items[mi.item];
    const GpuMesh& m = *mesh_of(d);
    PipelineDesc pd;
    pd.vert = mi.deformed ? motion_deform_vert : motion_vert;
    pd.frag = motion_frag;
    pd.layout = motion_pipeline_layout;
    pd.vertex = mi.deformed ? VertexKind::PositionAndPrevious : VertexKind::PositionOnly;
    pd.cull = mat_of(d)->material.standard.double_sided ? VK_CULL_MODE_NONE : VK_CULL_MODE_BACK_BIT;
    pd.depth_write = false;
    pd.color_format = VK_FORMAT_R16G16_SFLOAT;
    pd.may_discard = false;
    VkPipeline pl = pipeline(pd);
    if (pl != bound) {
      vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pl);
      bound = pl;
    }
    struct {
      glm::mat4 before;
      glm::vec4 jitter;
    } push{glm::mat4(before * glm::dmat4(mi.before)), glm::vec4(jitter_ndc, 0.0f, 0.0f)};
    vkCmdPushConstants(cmd, motion_pipeline_layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(push), &push);
    // A rigid item binds the first two only, as its mesh may have no previous positions.
    const VkBuffer buffers[3] = {m.vertices.buffer, instance_buffer.buffer, m.previous_positions.buffer};
    const VkDeviceSize offsets[3] = {0, 0, 0};
    vkCmdBindVertexBuffers(cmd, 0, mi.deformed ? 3 : 2, buffers, offsets);
    vkCmdBindIndexBuffer(cmd, m.indices.buffer, 0, VK_INDEX_TYPE_UINT32);
    // Zero stands for the whole mesh, and a larger request is cut down: 900 asked of a mesh of 600
    // draws 600.
    const std::uint32_t count = d.index_count ? std::min(d.index_count, m.index_count) : m.index_count;
    vkCmdDrawIndexed(cmd, count, 1, 0, 0, mi.record);
  }
  // Swaying items: their material's stage gives where each vertex was at
  // the last frame's time (their model matrices are taken as unchanged).
  const struct {
    // Holds no model matrix, unlike the push above: a batch can have several instances, each
    // placed by its own record.
    glm::mat4 before;
    glm::vec4 jitter;
  } animated_push{glm::mat4(before), glm::vec4(jitter_ndc, 0.0f, 0.0f)};
  VkPipelineLayout bound_layout = VK_NULL_HANDLE;
  const GpuMaterial* bound_material = nullptr;
  for (const Batch& b : cd.animated) {
    const DrawItem& d = frame.items[b.item];
    const GpuMaterial& mat = *mat_of(d);
    const bool masked = mat.material.standard.alpha_mode == AlphaMode::Mask && mat.material.standard.base_color_texture;
    PipelineDesc pd;
    pd.vert = mat.motion_vert;
    pd.frag = masked ? motion_mask_frag : motion_frag;
    pd.layout = motion_ext_layout(mat.ext_textures);
    pd.vertex = VertexKind::Standard;
    pd.cull = mat.material.standard.double_sided ? VK_CULL_MODE_NONE : VK_CULL_MODE_BACK_BIT;
    pd.depth_write = false;
    pd.color_format = VK_FORMAT_R16G16_SFLOAT;
    pd.may_discard = masked;
    VkPipeline pl = pipeline(pd);
    if (pl != bound) {
      vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pl);
      bound = pl;
    }
    // A layout made for another texture count disturbs the sets bound past the first, so the
    // material's sets must be bound again after it.
    if (pd.layout != bound_layout) {
      vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pd.layout, 0, 1, &fset, 0, nullptr);
      vkCmdPushConstants(cmd, pd.layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(animated_push), &animated_push);
      bound_layout = pd.layout;
      bound_material = nullptr;
    }
    if (&mat != bound_material) {
      const VkDescriptorSet sets[2] = {mat.set, mat.ext_set};
      vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pd.layout, 1, 2, sets, 0, nullptr);
      bound_material = &mat;
    }
    const GpuMesh& m = *mesh_of(d);
    const VkBuffer buffers[2] = {m.vertices.buffer, instance_buffer.buffer};
    const VkDeviceSize offsets[2] = {0, 0};
    vkCmdBindVertexBuffers(cmd, 0, 2, buffers, offsets);
    vkCmdBindIndexBuffer(cmd, m.indices.buffer, 0, VK_INDEX_TYPE_UINT32);
    vkCmdDrawIndexed(cmd, b.index_count, b.instances, b.first_index, 0, b.first_instance);
  }
  vkCmdEndRendering(cmd);
  image_barrier(cmd, taa->motion.image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
}

void Renderer::Impl::record_taa_resolve(const FramePlan& p) {
  // Each camera's viewport blended with its history into the other history
  // image (next frame's), and shown sharpened in the colour target (before
  // the GUI is drawn over it).
  TaaHistory* taa = p.taa;
  VkPipeline pl = taa_pipeline();
  // Taken before the flip: with `newest` at 0, image 0 is read, image 1 is written, and `newest`
  // becomes 1 for the next frame.
  const GpuImage& was = taa->images[taa->newest];
  taa->newest ^= 1;
  const GpuImage& next = taa->images[taa->newest];
  image_barrier(cmd, ldr.image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  image_barrier(cmd, depth.image, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                VK_IMAGE_ASPECT_DEPTH_BIT);
  image_barrier(cmd, next.image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  // The passes below load the target and draw inside the cameras' areas, so pixels outside them
  // would otherwise keep old contents.
  if (p.partial) clear_whole(color.view);
  const float sharpening = std::clamp(quality.sharpening, 0.0f, 1.0f);
  for (std::size_t ci = 0; ci < p.cams.size(); ++ci) {
    struct {
      glm::mat4 reproject;
      glm::vec4 params;
    } push{p.taa_passes[ci].reproject,
           {k_taa_blend, p.taa_passes[ci].valid ? 1.0f : 0.0f, p.draws[ci].any_motion() ? 1.0f : 0.0f, sharpening}};
    const VkRect2D a = camera_area(p.cams[ci]);
    record_post(pl, color.view, {width, height}, {ldr.view, was.view, depth.view, taa->motion.view}, &push,
                sizeof(push), slots[ci].set, true, &a, next.view);
  }
  // Back to the layout in which the history images rest between frames: next time this one is read
  // as `was` with no barrier of its own.
  image_barrier(cmd, next.image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  image_barrier(cmd, depth.image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                VK_IMAGE_ASPECT_DEPTH_BIT);
}

}  // namespace engine
