// What a frame draws: the gizmo lines, each camera's items culled (frustum,
// cells, hidden behind what its last frame drew) and batched in drawing
// order, the shadow cascades' batches, and the frame's instance records.
#include <algorithm>
#include <cstring>

#include "engine/gfx/render_frame_plan.hpp"

namespace engine {

void Renderer::Impl::upload_gizmos(const FrameInput& frame, FramePlan& p) {
  if (!frame.gizmos || frame.gizmos->segments.empty()) return;
  const auto& segs = frame.gizmos->segments;
  VkDeviceSize need = segs.size() * 2 * 7 * sizeof(float);
  if (gizmo_buffer.size < need) {
    destroy_buffer(*ctx, gizmo_buffer);
    gizmo_buffer = create_buffer(*ctx, need * 2, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, true);
  }
  float* o = static_cast<float*>(gizmo_buffer.mapped);
  for (const auto& s : segs) {
    for (glm::vec3 a : {s.a, s.b}) {
      float v[7] = {a.x, a.y, a.z, s.color.r, s.color.g, s.color.b, s.color.a};
      std::memcpy(o, v, sizeof(v));
      o += 7;
    }
  }
  p.gizmo_vertices = static_cast<std::uint32_t>(segs.size() * 2);
}

void Renderer::Impl::plan_draws(const FrameInput& frame, FramePlan& p) {
  // What each camera draws, culled and in drawing order, then grouped into
  // instanced draws; the shadow casters likewise per cascade. All instance
  // records of the frame go into one buffer before recording.
  const std::vector<const CameraView*>& cams = p.cams;
  p.index_counts.resize(meshes.size());
  for (std::size_t i = 0; i < meshes.size(); ++i) p.index_counts[i] = meshes[i].index_count;
  p.mesh_clusters.assign(meshes.size(), nullptr);
  for (std::size_t i = 0; i < meshes.size(); ++i)
    if (!meshes[i].clusters.empty()) p.mesh_clusters[i] = &meshes[i].clusters;
  std::vector<InstanceRecord>& records = p.records;
  p.draws.resize(p.n_slots);
  // Culling: items in 64 m cells (a cell out of view or hidden takes its
  // items with it), then each item; items that must always be drawn aside.
  std::vector<WorldBox> boxes(frame.items.size());
  std::vector<std::uint32_t> cullable, always;
  for (std::uint32_t i = 0; i < frame.items.size(); ++i) {
    const DrawItem& d = frame.items[i];
    const GpuMesh* m = mesh_of(d);
    if (!m || !mat_of(d) || d.shadow_only) continue;
    if (!d.frustum_cull) {
      always.push_back(i);
      continue;
    }
    boxes[i] = world_box(m->lo, m->hi, d.model);
    cullable.push_back(i);
  }
  const std::vector<CellGroup> cells = group_into_cells(boxes, cullable);
  stats.occluded_items.clear();
  stats.occluders_drawn = 0;
  const glm::mat4 identity(1.0f);
  p.projections.resize(cams.size());
  for (std::size_t ci = 0; ci < cams.size(); ++ci) {
    const CameraView* cv = cams[ci];
    const glm::uvec2 vsize = camera_size(*cv);
    p.projections[ci] = camera_projection(cv->camera, float(vsize.x) / float(vsize.y));
    const glm::mat4 view_proj = p.projections[ci] * glm::inverse(cv->world);
    const glm::vec3 eye(cv->world[3]);
    // The first camera's last frame tells what is hidden, while it stays.
    const Frustum view_frustum = frustum_of(view_proj);
    const DepthPyramid* hidden = nullptr;
    if (ci == 0 && quality.occlusion_culling && samples == VK_SAMPLE_COUNT_1_BIT) {
      auto it = pyramids.find(color.image);
      if (it != pyramids.end() && pyramid_usable(it->second, eye, forward_of(cv->world), p.projections[ci])) {
        hidden = &it->second;
      } else {
        // Moved (or first frame): the solid occluders in view are drawn
        // first and tell what they hide from this very frame.
        std::vector<std::uint32_t> occluders;
        auto solid = [&](std::uint32_t i) {
          const DrawItem& d = frame.items[i];
          const Material& m = mat_of(d)->material;
          return d.dither == 0 && m.standard.alpha_mode == AlphaMode::Opaque &&
                 !(m.extension && !m.extension->vertex_spirv.empty());
        };
        for (const CellGroup& g : cells) {
          if (!box_in_frustum(view_frustum, g.box.lo, g.box.hi, identity)) continue;
          for (std::uint32_t i : g.items) {
            const DrawItem& d = frame.items[i];
            const GpuMesh* m = mesh_of(d);
            if (solid(i) && sphere_in_frustum(view_frustum, transform_sphere(m->bounds, d.model)) &&
                box_in_frustum(view_frustum, m->lo, m->hi, d.model))
              occluders.push_back(i);
          }
        }
        for (std::uint32_t i : always)
          if (solid(i)) occluders.push_back(i);
        if (!occluders.empty()) {
          std::vector<float> near(frame.items.size(), 0.0f);
          for (std::uint32_t i : occluders) near[i] = glm::distance(eye, glm::vec3(frame.items[i].model[3]));
          std::stable_sort(occluders.begin(), occluders.end(),
                           [&](std::uint32_t a, std::uint32_t b) { return near[a] < near[b]; });
          // Big occluders (the terrain) only by their clusters in view.
          ClusterPicks in_view;
          pick_clusters(
              cluster_candidates(frame, occluders), frame.items.size(),
              [&](const WorldBox& b) { return box_in_frustum(view_frustum, b.lo, b.hi, identity); }, frame.tasks,
              in_view);
          refresh_depth_pyramid(frame, *cv, camera_area(cv), p.projections[ci], slots[0].set, occluders,
                                p.index_counts, in_view, p.mesh_clusters);
          stats.occluders_drawn = std::uint32_t(occluders.size());
          auto fresh = pyramids.find(color.image);
          if (fresh != pyramids.end()) hidden = &fresh->second;
        }
      }
    }
    std::vector<std::uint32_t> opaque, blended;
    std::vector<float> distances(frame.items.size(), 0.0f);
    auto keep = [&](std::uint32_t i) {
      const bool blend = mat_of(frame.items[i])->material.standard.alpha_mode == AlphaMode::Blend;
      distances[i] = blend ? blend_sort_distance(eye, transform_sphere(mesh_of(frame.items[i])->bounds, frame.items[i].model))
                           : glm::distance(eye, glm::vec3(frame.items[i].model[3]));
      (blend ? blended : opaque).push_back(i);
    };
    for (const CellGroup& g : cells) {
      if (!box_in_frustum(view_frustum, g.box.lo, g.box.hi, identity)) continue;
      if (hidden && box_occluded(*hidden, g.box)) {
        stats.occluded_items.insert(stats.occluded_items.end(), g.items.begin(), g.items.end());
        continue;
      }
      for (std::uint32_t i : g.items) {
        const DrawItem& d = frame.items[i];
        const GpuMesh* m = mesh_of(d);
        if (!sphere_in_frustum(view_frustum, transform_sphere(m->bounds, d.model)) ||
            !box_in_frustum(view_frustum, m->lo, m->hi, d.model))
          continue;
        if (hidden && box_occluded(*hidden, boxes[i])) {
          stats.occluded_items.push_back(i);
          continue;
        }
        keep(i);
      }
    }
    for (std::uint32_t i : always) keep(i);
    // Opaque ones near to far: hidden fragments fail the depth test before
    // they are shaded (the costliest part on a software rasteriser).
    auto dist = [&](std::uint32_t i) { return distances[i]; };
    std::stable_sort(opaque.begin(), opaque.end(), [&](std::uint32_t a, std::uint32_t b) { return dist(a) < dist(b); });
    std::stable_sort(blended.begin(), blended.end(), [&](std::uint32_t a, std::uint32_t b) { return dist(a) > dist(b); });
    // Big meshes cluster by cluster: the parts of an instance out of view or
    // hidden (behind other instances, or its own front) are left out.
    const std::vector<ClusterCandidate> candidates = cluster_candidates(frame, opaque);
    ClusterPicks picks;
    pick_clusters(
        candidates, frame.items.size(),
        [&](const WorldBox& b) {
          return box_in_frustum(view_frustum, b.lo, b.hi, identity) && !(hidden && box_occluded(*hidden, b));
        },
        frame.tasks, picks);
    if (ci == 0) stats.culled_clusters = picks.culled;
    std::vector<std::uint8_t> bands(frame.items.size(), 0);
    for (std::uint32_t i : opaque) bands[i] = distance_band(distances[i]);
    p.draws[ci].opaque =
        make_batches(frame.items, opaque, p.index_counts, true, records, &picks, p.mesh_clusters, bands);
    if (p.taa && p.taa_passes[ci].valid) plan_motion(frame, p, ci, opaque);
    // Blended ones one by one, so that their order holds.
    for (std::uint32_t i : blended) {
      auto one = make_batches(frame.items, std::span(&i, 1), p.index_counts, true, records);
      p.draws[ci].blended.insert(p.draws[ci].blended.end(), one.begin(), one.end());
    }
  }
  if (p.taa) keep_taa_models(frame, *p.taa);
  if (p.shadows) p.shadow_batches = plan_shadow_batches(frame, p.redraw, p.index_counts, p.mesh_clusters, records);
  upload_instances(records);
  stats.instances = std::uint32_t(records.size());
  stats.draw_calls = 0;
  stats.camera_indices = 0;
  for (const CameraDraws& cd : p.draws) {
    stats.draw_calls += std::uint32_t(cd.opaque.size() + cd.blended.size());
    for (const auto* list : {&cd.opaque, &cd.blended})
      for (const Batch& b : *list) stats.camera_indices += std::uint64_t(b.index_count) * b.instances;
  }
  for (const auto& b : p.shadow_batches)
    if (b) stats.draw_calls += std::uint32_t(b->size());
}

}  // namespace engine
