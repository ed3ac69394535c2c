// The shadow pass: the casters of the frame, which cascades must be drawn
// again (the others keep their layer from an earlier frame), and the drawing
// of those layers.
#include <algorithm>
#include <cstring>

#include "engine/gfx/render_internal.hpp"

namespace engine {

namespace {

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xFF51AFD7ED558CCDull;
}

// Points made into triangles by a geometry stage are drawn by the colour
// pass alone.
bool casts(const GpuMaterial& m) {
  return m.material.standard.casts_shadows && m.material.standard.alpha_mode != AlphaMode::Blend && !m.geom;
}

// Masked materials with a texture cast the shadow of what their mask keeps.
// Those whose own fragment stage draws something else than their mesh's
// texture (impostor cards) keep the plain depth-only pass.
bool casts_masked(const GpuMaterial& m) {
  const StandardMaterial& s = m.material.standard;
  const auto& e = m.material.extension;
  return s.alpha_mode == AlphaMode::Mask && s.base_color_texture &&
         (!e || e->fragment_spirv.empty() || e->keeps_texture_mask);
}

}  // namespace

std::vector<ShadowCaster> Renderer::Impl::shadow_casters(const FrameInput& frame) const {
  std::vector<ShadowCaster> out;
  out.reserve(frame.items.size());
  for (std::uint32_t i = 0; i < frame.items.size(); ++i) {
    const DrawItem& d = frame.items[i];
    if (!d.casts_shadows) continue;  // the entity is marked as casting none
    if (!d.mesh.id || d.mesh.id > meshes.size() || !d.material.id || d.material.id > materials.size()) continue;
    const GpuMesh& m = meshes[d.mesh.id - 1];
    if (!m.index_count || !casts(materials[d.material.id - 1])) continue;
    std::uint64_t h = mix(0, d.mesh.id);
    std::uint32_t words[16];
    std::memcpy(words, &d.model, sizeof(words));
    for (std::uint32_t w : words) h = mix(h, w);
    ShadowCaster c;
    c.key = h;
    c.item = i;
    // A caster whose vertex stage sways it changes with the clock, and so
    // does a mesh rewritten as it goes (a cloth).
    c.animated = materials[d.material.id - 1].shadow_vert != VK_NULL_HANDLE || m.version > 0;
    c.lo = glm::vec3(1e30f);
    c.hi = glm::vec3(-1e30f);
    for (int i = 0; i < 8; ++i) {
      glm::vec3 p((i & 1) ? m.hi.x : m.lo.x, (i & 2) ? m.hi.y : m.lo.y, (i & 4) ? m.hi.z : m.lo.z);
      glm::vec3 w(d.model * glm::vec4(p, 1.0f));
      c.lo = glm::min(c.lo, w);
      c.hi = glm::max(c.hi, w);
    }
    out.push_back(c);
  }
  return out;
}

ShadowBatches Renderer::Impl::plan_shadow_batches(const FrameInput& frame,
                                                 const std::array<bool, k_max_shadow_cascades>& redraw,
                                                 std::span<const std::uint32_t> index_counts,
                                                 std::span<const std::vector<MeshCluster>* const> mesh_clusters,
                                                 std::vector<InstanceRecord>& records) {
  ShadowBatches out;
  std::vector<std::uint32_t> inside;
  stats.shadow_casters = {};
  stats.shadow_culled_clusters = 0;
  for (std::uint32_t ci = 0; ci < k_max_shadow_cascades && ci < shadow_layers.size(); ++ci) {
    if (!redraw[ci]) continue;
    // Casters outside this cascade's box would only be clipped, and those
    // in the box's corners cast on no receiver. The first cascade also
    // shades what lies nearer than its slice's start, round the camera,
    // which its sphere may leave out by up to that distance: its disc is
    // that much wider.
    inside.clear();
    float disc = cascade_receiver_disc(shadow.width);
    if (ci == 0) {
      const float radius = 0.5f * shadow_cache.texel[0] * float(shadow.width);
      const float nearest = frame.sun ? std::max(frame.sun->light.cascades.minimum_distance, 0.0f) : 0.0f;
      disc = radius > 0.0f ? disc + 2.0f * (nearest + 0.1f) / radius : 2.0f;
    }
    // The first cascade of a camera alone: only what shades its view's
    // pyramid, a part of the sphere.
    const glm::mat4& view_proj = shadow_cache.view_proj[ci];
    std::vector<glm::vec2> outline;
    if (ci == 0 && shadow_cache.first_receivers) outline = receiver_outline(view_proj, *shadow_cache.first_receivers);
    auto shades = [&](glm::vec3 lo, glm::vec3 hi) {
      return box_shadows_disc(view_proj, lo, hi, disc) &&
             (outline.empty() || box_shadows_outline(view_proj, lo, hi, outline, disc - 1.0f));
    };
    for (const ShadowCaster& c : shadow_cache.casters)
      if (shades(c.lo, c.hi)) inside.push_back(c.item);
    stats.shadow_casters[ci] = std::uint32_t(inside.size());
    // Big casters cluster by cluster, by the same test.
    ClusterPicks picks;
    pick_clusters(
        cluster_candidates(frame, inside), frame.items.size(),
        [&](const WorldBox& b) { return shades(b.lo, b.hi); }, frame.tasks, picks);
    stats.shadow_culled_clusters += picks.culled;
    out[ci] = make_batches(frame.items, inside, index_counts, false, records, &picks, mesh_clusters);
  }
  return out;
}

void Renderer::Impl::record_shadows(const FrameInput& frame, const ShadowBatches& batches, VkDescriptorSet frame_set) {
  bool any = false;
  for (const auto& b : batches) any = any || b.has_value();
  stats.shadow_cascades_drawn = 0;
  if (!any) return;
  // The old layout keeps the layers that are not drawn again.
  image_barrier(cmd, shadow.image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                VK_IMAGE_ASPECT_DEPTH_BIT);
  PipelineDesc pd;
  pd.vert = shadow_vert;
  pd.layout = frame_pipeline_layout;
  pd.vertex = VertexKind::PositionOnly;
  pd.cull = VK_CULL_MODE_NONE;
  pd.color = false;
  pd.depth_format = shadow_format;
  pd.may_discard = false;
  VkPipeline shadow_pipeline = pipeline(pd);
  PipelineDesc md = pd;
  md.vert = shadow_mask_vert;
  md.frag = shadow_mask_frag;
  md.layout = standard_pipeline_layout;
  md.vertex = VertexKind::Standard;
  md.may_discard = true;
  VkPipeline mask_pipeline = pipeline(md);
  for (std::uint32_t ci = 0; ci < k_max_shadow_cascades && ci < shadow_layers.size(); ++ci) {
    if (!batches[ci]) continue;
    ++stats.shadow_cascades_drawn;
    VkRenderingAttachmentInfo da{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    da.imageView = shadow_layers[ci];
    da.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
    da.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    da.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    da.clearValue.depthStencil = {1.0f, 0};
    VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
    ri.renderArea = {{0, 0}, {shadow.width, shadow.height}};
    ri.layerCount = 1;
    ri.pDepthAttachment = &da;
    vkCmdBeginRendering(cmd, &ri);
    set_viewport(cmd, ri.renderArea);
    VkPipeline bound = VK_NULL_HANDLE;
    VkPipelineLayout bound_layout = VK_NULL_HANDLE;
    const GpuMaterial* bound_material = nullptr;
    for (const Batch& b : *batches[ci]) {
      const GpuMaterial& mat = materials[frame.items[b.item].material.id - 1];
      const bool masked = casts_masked(mat);
      VkPipeline p = masked ? mask_pipeline : shadow_pipeline;
      VkPipelineLayout layout = masked ? standard_pipeline_layout : frame_pipeline_layout;
      if (mat.shadow_vert) {
        // Its own stage sways the mesh as its colour pass does.
        PipelineDesc ad = masked ? md : pd;
        ad.vert = mat.shadow_vert;
        ad.layout = layout = mat.layout;
        ad.vertex = VertexKind::Standard;
        p = pipeline(ad);
      }
      if (p != bound) {
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, p);
        bound = p;
      }
      if (layout != bound_layout) {
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &frame_set, 0, nullptr);
        vkCmdPushConstants(cmd, layout, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                           sizeof(std::uint32_t), &ci);
        bound_layout = layout;
        bound_material = nullptr;
      }
      if ((masked || mat.shadow_vert) && &mat != bound_material) {
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 1, 1, &mat.set, 0, nullptr);
        if (mat.shadow_vert)
          vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 2, 1, &mat.ext_set, 0, nullptr);
        bound_material = &mat;
      }
      draw_batch(b, frame, layout, 0);
    }
    vkCmdEndRendering(cmd);
  }
  image_barrier(cmd, shadow.image, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                VK_IMAGE_ASPECT_DEPTH_BIT);
}

}  // namespace engine
