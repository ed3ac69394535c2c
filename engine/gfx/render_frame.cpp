// One frame: shadow map, then each camera (sky, opaque, gizmos, blended),
// then the GUI, then capture and presentation.
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "engine/gfx/render_internal.hpp"
#include "engine/gfx/temporal_aa.hpp"

namespace engine {

namespace {

glm::vec3 forward_of(const glm::mat4& world) { return glm::normalize(glm::vec3(world * glm::vec4(0, 0, -1, 0))); }

}  // namespace

void Renderer::Impl::upload_instances(const std::vector<InstanceRecord>& records) {
  const VkDeviceSize need = std::max<VkDeviceSize>(records.size(), 1) * sizeof(InstanceRecord);
  // Grown with some room, given back when the frame draws far fewer.
  if (instance_buffer.size < need || instance_buffer.size > 4 * need + (64u << 10)) {
    destroy_buffer(*ctx, instance_buffer);
    instance_buffer = create_buffer(*ctx, need + need / 4, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, true);
  }
  if (!records.empty()) std::memcpy(instance_buffer.mapped, records.data(), records.size() * sizeof(InstanceRecord));
}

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

std::vector<ClusterCandidate> Renderer::Impl::cluster_candidates(const FrameInput& frame,
                                                               std::span<const std::uint32_t> items) const {
  std::vector<ClusterCandidate> out;
  for (std::uint32_t i : items) {
    const DrawItem& d = frame.items[i];
    const GpuMesh& m = meshes[d.mesh.id - 1];
    // An item drawing only the first part of its mesh is drawn as it asks.
    if (m.clusters.empty() || (d.index_count && d.index_count / 3 * 3 < m.index_count)) continue;
    const Material& mat = materials[d.material.id - 1].material;
    const bool stage = mat.extension && !mat.extension->vertex_spirv.empty();
    out.push_back({i, &d.model, &m.clusters, cluster_margin(m.lo, m.hi, stage)});
  }
  return out;
}

void Renderer::Impl::mark(const char* name) {
  if (!timestamps || timestamp_names.size() >= 63) return;
  timestamp_names.emplace_back(name);
  vkCmdWriteTimestamp(cmd, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, timestamps,
                      std::uint32_t(timestamp_names.size()));
}

std::expected<void, std::string> Renderer::Impl::render(const FrameInput& frame) {
  // Items of a removed mesh or material (their entity goes this frame) are
  // left out; a copy of the frame is made only then.
  for (const DrawItem& d : frame.items)
    if (!mesh_live(d.mesh) || !material_live(d.material)) {
      FrameInput kept = frame;
      std::erase_if(kept.items, [&](const DrawItem& i) { return !mesh_live(i.mesh) || !material_live(i.material); });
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
      present = false;
    } else if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR) {
      return std::unexpected("image de la fenêtre indisponible (code " + std::to_string(int(r)) + ")");
    }
  }

  // Waiting for the window's image is the driver's time, not ours.
  auto t0 = std::chrono::steady_clock::now();
  const double acquire_seconds = std::chrono::duration<double>(t0 - t_acquire).count();

  // Cameras in order; an empty list still clears the target.
  std::vector<const CameraView*> cams;
  for (const auto& c : frame.cameras)
    if (c.camera.active) cams.push_back(&c);
  std::stable_sort(cams.begin(), cams.end(),
                   [](const CameraView* a, const CameraView* b) { return a->camera.order < b->camera.order; });

  bool shadows = frame.sun && frame.sun->light.shadows_enabled && quality.shadow_map_size > 0;
  // Cascades follow the first camera (the shadow map is drawn once a frame);
  // only those whose box moved or whose casters changed are drawn again.
  ShadowCascades cascades;
  std::array<bool, k_max_shadow_cascades> redraw{};
  glm::vec3 shadow_eye(0.0f), shadow_forward(0, 0, -1);
  if (shadows) {
    std::uint32_t n = std::min({frame.sun->light.cascades.count, quality.shadow_cascades, shadow.layers});
    if (cams.empty()) {
      // No camera: one box around the origin.
      Camera3d c;
      cascades = fit_shadow_cascades(frame.sun->light.cascades, 1, forward_of(frame.sun->world), c,
                                     glm::mat4(1.0f), 1.0f, shadow.width);
    } else {
      const CameraView& cv = *cams.front();
      glm::uvec2 vsize{width, height};
      if (cv.camera.viewport) vsize = glm::max(cv.camera.viewport->size, glm::uvec2(1));
      cascades = fit_shadow_cascades(frame.sun->light.cascades, std::max(n, 1u), forward_of(frame.sun->world),
                                     cv.camera, cv.world, float(vsize.x) / float(vsize.y), shadow.width);
      shadow_eye = glm::vec3(cv.world[3]);
      shadow_forward = forward_of(cv.world);
    }
    // A camera alone: the first cascade casts only on what it can show.
    std::optional<ReceiverPyramid> receivers;
    if (cams.size() == 1) {
      const CameraView& cv = *cams.front();
      glm::uvec2 vsize{width, height};
      if (cv.camera.viewport) vsize = glm::max(cv.camera.viewport->size, glm::uvec2(1));
      receivers = receiver_pyramid(camera_projection_for(cv.camera, glm::vec2(vsize)), cv.world,
                                   cascades.cascades[0].far);
    }
    redraw = plan_shadow_cascades(shadow_cache, cascades, shadow_casters(frame), frame.time, receivers);
    // The shaders look each cascade up with the box its layer was drawn with.
    for (std::uint32_t i = 0; i < cascades.count; ++i) {
      cascades.cascades[i].view_proj = shadow_cache.view_proj[i];
      cascades.cascades[i].texel_size = shadow_cache.texel[i];
    }
  } else {
    shadow_cache.invalidate();
    stats.shadow_cascades_drawn = 0;
    stats.shadow_casters = {};
  }

  // Where each camera draws in the target.
  auto area_of = [&](const CameraView* cv) {
    VkRect2D area{{0, 0}, {width, height}};
    if (cv && cv->camera.viewport) {
      const auto& v = *cv->camera.viewport;
      std::uint32_t x = std::min(v.position.x, width - 1), y = std::min(v.position.y, height - 1);
      area = {{std::int32_t(x), std::int32_t(y)},
              {std::max(1u, std::min(v.size.x, width - x)), std::max(1u, std::min(v.size.y, height - y))}};
    }
    return area;
  };
  // Screen effects of this frame. The first camera's bloom decides whether
  // the cameras write scene light for the final pass (and its grading).
  const bool msaa = samples != VK_SAMPLE_COUNT_1_BIT;
  const bool taa_on = quality.taa && !cams.empty() && taa_pipeline() != VK_NULL_HANDLE;
  const bool aa = (post_aa || (quality.taa && !taa_on)) && aa_pipeline() != VK_NULL_HANDLE;
  const bool to_ldr = aa || taa_on;  // a last pass writes the colour target
  const bool hdr_on = !cams.empty() && cams.front()->camera.bloom > 0.0f && hdr_ready();
  const bool ssao_on = quality.ambient_occlusion && quality.depth_prepass && ssao_ready();
  const bool transmission_on = quality.transmission;
  const GpuImage& scene_target = hdr_on ? hdr : (to_ldr ? ldr : color);
  // Temporal anti-aliasing: this target's history, the frame's jitter, and
  // for each camera where its pixels were last frame (or no history after a
  // cut, a new viewport or a first frame).
  TaaHistory* taa = taa_on ? &taa_history() : nullptr;
  const glm::vec2 jitter = taa ? taa_jitter(taa->frame++) : glm::vec2(0.0f);
  // The clock at this target's last frame: swaying vertex stages give their
  // motion from it.
  const float previous_time = taa && taa->frame > 1 ? taa->time : frame.time;
  if (taa) taa->time = frame.time;
  struct TaaPass {
    glm::mat4 reproject{1.0f};
    glm::dmat4 before{1.0};  // last frame's view-projection (unjittered)
    bool valid = false;
  };
  std::vector<TaaPass> taa_passes(cams.size());
  if (taa) {
    taa->cameras.resize(cams.size());
    for (std::size_t ci = 0; ci < cams.size(); ++ci) {
      const CameraView& cv = *cams[ci];
      glm::uvec2 vsize{width, height};
      if (cv.camera.viewport) vsize = glm::max(cv.camera.viewport->size, glm::uvec2(1));
      const glm::dmat4 vp =
          glm::dmat4(camera_projection_for(cv.camera, glm::vec2(vsize))) * glm::inverse(glm::dmat4(cv.world));
      const VkRect2D area = area_of(&cv);
      TaaCamera& before = taa->cameras[ci];
      const bool same_area = before.area.offset.x == area.offset.x && before.area.offset.y == area.offset.y &&
                             before.area.extent.width == area.extent.width &&
                             before.area.extent.height == area.extent.height;
      taa_passes[ci].valid = before.valid && same_area && !cv.camera.cut && !camera_cut(before.world, cv.world);
      taa_passes[ci].reproject = glm::mat4(before.view_proj * glm::inverse(vp));
      taa_passes[ci].before = before.view_proj;
      before = TaaCamera{true, vp, cv.world, area};
    }
  }
  const GpuImage& msaa_target = hdr_on ? msaa_hdr : msaa_color;
  const VkFormat scene_format = scene_target.format;
  const float seconds = std::chrono::duration<float>(std::chrono::steady_clock::now() - started).count();

  auto fill = [&](FrameSlot& s, const CameraView* cv) {
    FrameUniform u{};
    glm::uvec2 vsize{width, height};
    if (cv && cv->camera.viewport) vsize = glm::max(cv->camera.viewport->size, glm::uvec2(1));
    const VkRect2D area = area_of(cv);
    u.viewport_rect = {float(area.offset.x), float(area.offset.y), float(area.extent.width),
                       float(area.extent.height)};
    u.view_params = {cv ? cv->camera.near : 0.1f, cv ? cv->camera.far : 1000.0f, float(width), float(height)};
    u.time = {seconds, 0.0f, 0.0f, 0.0f};
    if (cv) {
      glm::mat4 projection = camera_projection_for(cv->camera, glm::vec2(vsize));
      if (taa) projection = jittered_projection(projection, jitter, glm::vec2(vsize));
      glm::mat4 vp = projection * glm::inverse(cv->world);
      u.view_proj = vp;
      u.inv_view_proj = glm::inverse(vp);
      u.camera_pos = glm::vec4(glm::vec3(cv->world[3]), 1.0f);
    } else {
      u.view_proj = u.inv_view_proj = glm::mat4(1.0f);
    }
    u.shadow_eye = glm::vec4(shadow_eye, 0.0f);
    u.shadow_forward = glm::vec4(shadow_forward, 0.0f);
    for (std::uint32_t i = 0; i < k_max_shadow_cascades; ++i) {
      const ShadowCascade& c = cascades.cascades[i];
      u.cascade_view_proj[i] = c.view_proj;
      u.cascade_far[int(i)] = i < cascades.count ? c.far : 0.0f;
      // Blending into the next cascade starts where that one begins.
      u.cascade_blend[int(i)] = c.far;
      if (i + 1 < std::min(cascades.count, k_max_shadow_cascades))
        u.cascade_blend[int(i)] = cascades.cascades[std::min(i + 1, k_max_shadow_cascades - 1)].near;
      u.cascade_texel[int(i)] = c.texel_size;
    }
    if (frame.sun) {
      const auto& l = frame.sun->light;
      u.light_dir = glm::vec4(forward_of(frame.sun->world), shadows ? 1.0f : 0.0f);
      u.light_color = glm::vec4(l.color * l.illuminance, 1.0f);
      u.shadow_params = {l.shadow_depth_bias, l.shadow_normal_bias, 1.0f / float(std::max(1u, shadow.width)),
                         float(cascades.count)};
    } else {
      u.light_dir = {0, -1, 0, 0};
    }
    u.ambient = glm::vec4(frame.ambient.color * frame.ambient.brightness, 0.0f);
    Tonemapping tm = cv ? cv->camera.tonemapping : Tonemapping::AcesFitted;
    float exposure = cv ? cv->camera.exposure : 1.0f;
    if (cv && cv->camera.fog) {
      const auto& f = *cv->camera.fog;
      u.fog_color = f.color;
      u.fog_params = {f.start, f.end, exposure, float(int(tm))};
      if (f.atmospheric) {
        // Both reach 95 % at the visibility distance for a white colour:
        // exp(−3) ≈ 0.05. Brighter extinction colours let more through.
        const AtmosphericFalloff& a = *f.atmospheric;
        float k = 3.0f / std::max(a.visibility, 1.0f);
        auto per_metre = [&](glm::vec3 c) {
          return glm::vec3(std::pow(std::max(c.r, 0.0f), 2.718f), std::pow(std::max(c.g, 0.0f), 2.718f),
                           std::pow(std::max(c.b, 0.0f), 2.718f)) * k;
        };
        u.fog_extinction = glm::vec4(per_metre(glm::vec3(1.0f) - a.extinction), 1.0f);
        u.fog_inscatter = glm::vec4(per_metre(a.inscattering), 0.0f);
      }
      if (frame.sun && f.sun_glow.a > 0.0f) {
        const auto& l = frame.sun->light;
        u.fog_glow = glm::vec4(glm::vec3(f.sun_glow) * f.sun_glow.a * l.color * l.illuminance, f.sun_glow_exponent);
      }
    } else {
      u.fog_color = glm::vec4(0.0f);
      u.fog_params = {0, 1, exposure, float(int(tm))};
    }
    u.sky_zenith = glm::vec4(frame.sky.zenith, frame.sky.enabled ? 1.0f : 0.0f);
    u.sky_horizon = glm::vec4(frame.sky.horizon, frame.sky.sun_disk);
    u.sky_ground = glm::vec4(frame.sky.ground, frame.sky.brightness);
    u.clear_color = cv && cv->camera.clear_color ? *cv->camera.clear_color : frame.clear.color;
    if (cv) {
      const ColorGrading& g = cv->camera.grading;
      u.grading = {g.temperature, g.contrast, g.saturation, g == ColorGrading{} ? 0.0f : 1.0f};
      u.post = {hdr_on ? 1.0f : 0.0f, ssao_on ? 1.0f : 0.0f, transmission_on ? 1.0f : 0.0f,
                frame.sky.enabled ? std::max(cv->camera.sky_light, 0.0f) : 0.0f};
    }
    // The same choices for the camera's scene pipelines.
    std::uint32_t paths = (u.post.x > 0.5f ? k_frame_scene_light : 0u) | (u.post.y > 0.5f ? k_frame_ssao : 0u) |
                          (u.fog_color.a > 0.0f ? k_frame_fog : 0u) | (u.fog_extinction.w > 0.5f ? k_frame_fog_air : 0u) |
                          (u.fog_glow.w > 0.0f ? k_frame_fog_glow : 0u) | (u.grading.w > 0.5f ? k_frame_grading : 0u);
    paths |= (std::uint32_t(std::clamp(u.fog_params.w, 0.0f, 7.0f) + 0.5f) & 7u) << k_frame_tonemap_shift;
    s.paths = paths;
    u.globals = {frame.time, frame.delta, previous_time, 0.0f};
    std::memcpy(s.ubo.mapped, &u, sizeof(u));
  };
  std::size_t n_slots = std::max<std::size_t>(cams.size(), 1);
  for (std::size_t i = 0; i < n_slots; ++i) fill(slot(i), cams.empty() ? nullptr : cams[i]);

  // Valid draws only: unknown handles are skipped.
  auto mesh_of = [&](const DrawItem& d) -> const GpuMesh* {
    return d.mesh.id && d.mesh.id <= meshes.size() && meshes[d.mesh.id - 1].index_count ? &meshes[d.mesh.id - 1] : nullptr;
  };
  auto mat_of = [&](const DrawItem& d) -> const GpuMaterial* {
    return d.material.id && d.material.id <= materials.size() ? &materials[d.material.id - 1] : nullptr;
  };

  // Gizmo vertices.
  std::uint32_t gizmo_vertices = 0;
  if (frame.gizmos && !frame.gizmos->segments.empty()) {
    const auto& segs = frame.gizmos->segments;
    VkDeviceSize need = segs.size() * 2 * 7 * sizeof(float);
    if (gizmo_buffer.size < need) {
      destroy_buffer(*ctx, gizmo_buffer);
      gizmo_buffer = create_buffer(*ctx, need * 2, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, true);
    }
    float* o = static_cast<float*>(gizmo_buffer.mapped);
    for (const auto& s : segs) {
      for (glm::vec3 p : {s.a, s.b}) {
        float v[7] = {p.x, p.y, p.z, s.color.r, s.color.g, s.color.b, s.color.a};
        std::memcpy(o, v, sizeof(v));
        o += 7;
      }
    }
    gizmo_vertices = static_cast<std::uint32_t>(segs.size() * 2);
  }

  // What each camera draws, culled and in drawing order, then grouped into
  // instanced draws; the shadow casters likewise per cascade. All instance
  // records of the frame go into one buffer before recording.
  std::vector<std::uint32_t> index_counts(meshes.size());
  for (std::size_t i = 0; i < meshes.size(); ++i) index_counts[i] = meshes[i].index_count;
  std::vector<const std::vector<MeshCluster>*> mesh_clusters(meshes.size(), nullptr);
  for (std::size_t i = 0; i < meshes.size(); ++i)
    if (!meshes[i].clusters.empty()) mesh_clusters[i] = &meshes[i].clusters;
  std::vector<InstanceRecord> records;
  struct MovingItem {
    std::uint32_t item, record;
    glm::mat4 before;  // its model matrix last frame
    bool deformed;     // its vertices were rewritten: each has its own motion
  };
  struct CameraDraws {
    std::vector<Batch> opaque, blended;  // opaque and masked near to far, then blended far to near
    // Opaque items that moved since the target's last frame, with their
    // instance record (temporal anti-aliasing follows them).
    std::vector<MovingItem> moving;
    // Opaque and masked items whose material's own stage sways them, drawn
    // into the motion image through that material's motion stage.
    std::vector<Batch> animated;
    bool any_motion() const { return !moving.empty() || !animated.empty(); }
  };
  std::vector<CameraDraws> draws(n_slots);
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
  std::vector<glm::mat4> projections(cams.size());
  for (std::size_t ci = 0; ci < cams.size(); ++ci) {
    const CameraView* cv = cams[ci];
    glm::uvec2 vsize{width, height};
    if (cv->camera.viewport) vsize = glm::max(cv->camera.viewport->size, glm::uvec2(1));
    projections[ci] = camera_projection(cv->camera, float(vsize.x) / float(vsize.y));
    const glm::mat4 view_proj = projections[ci] * glm::inverse(cv->world);
    const glm::vec3 eye(cv->world[3]);
    // The first camera's last frame tells what is hidden, while it stays.
    const Frustum view_frustum = frustum_of(view_proj);
    const DepthPyramid* hidden = nullptr;
    if (ci == 0 && quality.occlusion_culling && samples == VK_SAMPLE_COUNT_1_BIT) {
      auto it = pyramids.find(color.image);
      if (it != pyramids.end() && pyramid_usable(it->second, eye, forward_of(cv->world), projections[ci])) {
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
          refresh_depth_pyramid(frame, *cv, area_of(cv), projections[ci], slots[0].set, occluders, index_counts,
                                in_view, mesh_clusters);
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
    draws[ci].opaque = make_batches(frame.items, opaque, index_counts, true, records, &picks, mesh_clusters, bands);
    if (taa && taa_passes[ci].valid) {
      std::vector<std::uint32_t> animated;
      for (std::uint32_t i : opaque) {
        const DrawItem& d = frame.items[i];
        if (d.dither != 0) continue;
        if (mat_of(d)->motion_vert) {
          if (previous_time != frame.time) animated.push_back(i);  // else nothing swayed
          continue;
        }
        if (!d.key) continue;
        const Material& m = mat_of(d)->material;
        // Drawn whole with the standard transform: the motion pass puts its
        // fragments exactly where the colour pass did.
        if (m.standard.alpha_mode != AlphaMode::Opaque || (m.extension && !m.extension->vertex_spirv.empty()))
          continue;
        auto was = taa->models.find(d.key);
        if (was == taa->models.end()) continue;
        const GpuMesh& mesh = *mesh_of(d);
        // Rewritten once since last frame, with the vertices it had then kept.
        const bool deformed = was->second.mesh == d.mesh.id && was->second.version + 1 == mesh.version &&
                              mesh.previous_of == mesh.version && mesh.previous_positions.buffer;
        if (!deformed && was->second.model == d.model) continue;
        draws[ci].moving.push_back({i, std::uint32_t(records.size()), was->second.model, deformed});
        records.push_back(instance_record(d.model, d.instance));
      }
      draws[ci].animated = make_batches(frame.items, animated, index_counts, true, records);
    }
    // Blended ones one by one, so that their order holds.
    for (std::uint32_t i : blended) {
      auto one = make_batches(frame.items, std::span(&i, 1), index_counts, true, records);
      draws[ci].blended.insert(draws[ci].blended.end(), one.begin(), one.end());
    }
  }
  if (taa) {
    // Next frame tells what moved against this one's transforms.
    taa->models.clear();
    for (const DrawItem& d : frame.items)
      if (d.key) {
        const GpuMesh* m = mesh_of(d);
        taa->models[d.key] = {d.model, d.mesh.id, m ? m->version : 0};
      }
  }
  const ShadowBatches shadow_batches =
      shadows ? plan_shadow_batches(frame, redraw, index_counts, mesh_clusters, records) : ShadowBatches{};
  upload_instances(records);
  stats.instances = std::uint32_t(records.size());
  stats.draw_calls = 0;
  stats.camera_indices = 0;
  for (const CameraDraws& cd : draws) {
    stats.draw_calls += std::uint32_t(cd.opaque.size() + cd.blended.size());
    for (const auto* list : {&cd.opaque, &cd.blended})
      for (const Batch& b : *list) stats.camera_indices += std::uint64_t(b.index_count) * b.instances;
  }
  for (const auto& b : shadow_batches)
    if (b) stats.draw_calls += std::uint32_t(b->size());

  ENGINE_VK(vkResetCommandBuffer(cmd, 0));
  VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  ENGINE_VK(vkBeginCommandBuffer(cmd, &bi));
  timestamp_names.clear();
  if (timestamps) {
    vkCmdResetQueryPool(cmd, timestamps, 0, 64);
    vkCmdWriteTimestamp(cmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, timestamps, 0);
  }

  // Depth prepass of one camera: the opaque objects' depth, which blended
  // materials (water) read through `scene_depth`. Masked and blended
  // objects, and those whose extension replaces the vertex stage, are left
  // out.
  auto record_depth_prepass = [&](VkRect2D area, VkDescriptorSet fset, const CameraDraws& cd) {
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
      VkPipeline p = pipeline(pd);
      if (p != bound) {
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, p);
        bound = p;
      }
      draw_batch(b, frame, frame_pipeline_layout, 0);
    }
    vkCmdEndRendering(cmd);
    image_barrier(cmd, scene_depth.image, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                  VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_ASPECT_DEPTH_BIT);
  };

  // The screen motion of one camera's moving items into the target's motion
  // image: cleared over the viewport to "none", then written where the
  // colour pass left them visible (equal depth).
  auto record_motion = [&](VkRect2D area, VkDescriptorSet fset, const CameraDraws& cd, const glm::dmat4& before,
                           glm::vec2 jitter_ndc) {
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
      VkPipeline p = pipeline(pd);
      if (p != bound) {
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, p);
        bound = p;
      }
      struct {
        glm::mat4 before;
        glm::vec4 jitter;
      } push{glm::mat4(before * glm::dmat4(mi.before)), glm::vec4(jitter_ndc, 0.0f, 0.0f)};
      vkCmdPushConstants(cmd, motion_pipeline_layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(push), &push);
      const VkBuffer buffers[3] = {m.vertices.buffer, instance_buffer.buffer, m.previous_positions.buffer};
      const VkDeviceSize offsets[3] = {0, 0, 0};
      vkCmdBindVertexBuffers(cmd, 0, mi.deformed ? 3 : 2, buffers, offsets);
      vkCmdBindIndexBuffer(cmd, m.indices.buffer, 0, VK_INDEX_TYPE_UINT32);
      const std::uint32_t count = d.index_count ? std::min(d.index_count, m.index_count) : m.index_count;
      vkCmdDrawIndexed(cmd, count, 1, 0, 0, mi.record);
    }
    // Swaying items: their material's stage gives where each vertex was at
    // the last frame's time (their model matrices are taken as unchanged).
    const struct {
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
      VkPipeline p = pipeline(pd);
      if (p != bound) {
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, p);
        bound = p;
      }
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
  };

  if (shadows) record_shadows(frame, shadow_batches, slots[0].set);
  mark("ombres");

  // The cameras draw into `scene_target`: the colour target itself, or
  // `ldr` for the anti-aliasing pass, or `hdr` for bloom and the final pass.
  image_barrier(cmd, color.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  if (&scene_target != &color)
    image_barrier(cmd, scene_target.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  if (to_ldr && hdr_on) image_barrier(cmd, ldr.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  if (msaa) image_barrier(cmd, msaa_target.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  image_barrier(cmd, (msaa ? msaa_depth : depth).image, VK_IMAGE_LAYOUT_UNDEFINED,
                VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_IMAGE_ASPECT_DEPTH_BIT);
  // The cameras clear only their own viewports. When the first one leaves
  // part of the target out (a square screen in a wide window), the rest is
  // made black first: the screen effects read the whole image, and bloom's
  // blur would spread whatever an unwritten half-float image holds (not a
  // number, as often as not) over the whole picture.
  const bool partial = [&] {
    if (cams.empty()) return false;
    const VkRect2D first = area_of(cams.front());
    return first.offset.x != 0 || first.offset.y != 0 || first.extent.width != width || first.extent.height != height;
  }();
  auto clear_whole = [&](VkImageView view) {
    {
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
  };
  if (partial) clear_whole(scene_target.view);

  for (std::size_t ci = 0; ci < n_slots; ++ci) {
    const CameraView* cv = cams.empty() ? nullptr : cams[ci];
    const VkRect2D area = area_of(cv);
    VkDescriptorSet fset = slots[ci].set;
    if (cv && quality.depth_prepass) record_depth_prepass(area, fset, draws[ci]);
    mark("prépasse de profondeur");
    if (cv && ssao_on) record_ssao(fset);
    mark("occlusion ambiante");
    glm::vec4 clear = cv && cv->camera.clear_color ? *cv->camera.clear_color : frame.clear.color;
    bool clear_color_now = ci == 0 || (cv && cv->camera.clear_color);
    // The camera's pass; `resume` continues it after the transmission copy.
    auto begin = [&](bool resume) {
      VkRenderingAttachmentInfo ca{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
      ca.imageView = msaa ? msaa_target.view : scene_target.view;
      ca.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
      ca.loadOp = clear_color_now && !resume ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
      ca.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
      ca.clearValue.color = {{clear.r, clear.g, clear.b, clear.a}};
      if (msaa) {
        ca.resolveMode = VK_RESOLVE_MODE_AVERAGE_BIT;
        ca.resolveImageView = scene_target.view;
        ca.resolveImageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
      }
      VkRenderingAttachmentInfo da{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
      da.imageView = msaa ? msaa_depth.view : depth.view;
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
        pd.color_format = scene_format;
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
        pd.color_format = scene_format;
        pd.may_discard = s.alpha_mode == AlphaMode::Mask || d.dither != 0;
        pd.cut_out = s.alpha_mode == AlphaMode::Mask;
        pd.material_paths = material_bits(s) & k_material_path_bits;
        pd.frame_paths = slots[ci].paths;
        VkPipeline p = pipeline(pd);
        if (p != bound) {
          vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, p);
          bound = p;
        }
        if (pd.depth_bias) vkCmdSetDepthBias(cmd, -s.depth_bias, 0.0f, -s.depth_bias);
        VkDescriptorSet sets[3] = {fset, mat->set, mat->ext_set};
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, mat->layout, 0, mat->ext_set ? 3 : 2, sets, 0,
                                nullptr);
        draw_batch(b, frame, mat->layout, d.dither);
      };
      for (const Batch& b : draws[ci].opaque) draw_scene_batch(b);
      mark("ciel et opaques");
      // The lines after what is opaque and before what is blended, writing
      // their depth: a blended surface in front of a line (a panel in the
      // world, water) covers it, and one behind it stays behind.
      if (gizmo_vertices) {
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
        pd.color_format = scene_format;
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
        bound = VK_NULL_HANDLE;
      }
      if (!draws[ci].blended.empty() && transmission_on) {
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
      for (const Batch& b : draws[ci].blended) draw_scene_batch(b);
    }
    vkCmdEndRendering(cmd);
    if (taa && draws[ci].any_motion()) {
      glm::uvec2 vsize{width, height};
      if (cv->camera.viewport) vsize = glm::max(cv->camera.viewport->size, glm::uvec2(1));
      record_motion(area, fset, draws[ci], taa_passes[ci].before, jitter * 2.0f / glm::vec2(vsize));
    }
    // What this camera drew hides things from its next frame.
    if (ci == 0 && cv && quality.occlusion_culling && !msaa) record_depth_blocks(*cv, area, projections[0], fset);
  }

  mark("transparents et repères");
  if (hdr_on) {
    // The smallest rectangle holding every camera's viewport.
    VkRect2D drawn{{0, 0}, {width, height}};
    if (partial) {
      std::int32_t x0 = std::numeric_limits<std::int32_t>::max(), y0 = x0, x1 = 0, y1 = 0;
      for (const CameraView* cv : cams) {
        const VkRect2D a = area_of(cv);
        x0 = std::min(x0, a.offset.x);
        y0 = std::min(y0, a.offset.y);
        x1 = std::max(x1, a.offset.x + std::int32_t(a.extent.width));
        y1 = std::max(y1, a.offset.y + std::int32_t(a.extent.height));
      }
      drawn = {{x0, y0}, {std::uint32_t(x1 - x0), std::uint32_t(y1 - y0)}};
    }
    record_bloom_and_composite(cams.front()->camera, slots[0].set, to_ldr ? ldr : color, drawn);
  }
  mark("bloom et tons");
  if (taa) {
    // Each camera's viewport blended with its history into the other
    // history image (next frame's), and shown sharpened in the colour
    // target (before the GUI is drawn over it).
    VkPipeline p = taa_pipeline();
    const GpuImage& was = taa->images[taa->newest];
    taa->newest ^= 1;
    const GpuImage& next = taa->images[taa->newest];
    image_barrier(cmd, ldr.image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    image_barrier(cmd, depth.image, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                  VK_IMAGE_ASPECT_DEPTH_BIT);
    image_barrier(cmd, next.image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    if (partial) clear_whole(color.view);
    const float sharpening = std::clamp(quality.sharpening, 0.0f, 1.0f);
    for (std::size_t ci = 0; ci < cams.size(); ++ci) {
      struct {
        glm::mat4 reproject;
        glm::vec4 params;
      } push{taa_passes[ci].reproject,
             {k_taa_blend, taa_passes[ci].valid ? 1.0f : 0.0f, draws[ci].any_motion() ? 1.0f : 0.0f, sharpening}};
      const VkRect2D a = area_of(cams[ci]);
      record_post(p, color.view, {width, height}, {ldr.view, was.view, depth.view, taa->motion.view}, &push,
                  sizeof(push), slots[ci].set, true, &a, next.view);
    }
    image_barrier(cmd, next.image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    image_barrier(cmd, depth.image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                  VK_IMAGE_ASPECT_DEPTH_BIT);
  } else if (aa) {
    record_aa(slots[0].set);
  }
  mark("anticrénelage");
  if (frame.gui && gui_ready) record_gui(*this, frame.gui);
  mark("interface");

  if (frame.capture || present) {
    image_barrier(cmd, color.image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    if (frame.capture) {
      VkBufferImageCopy c{};
      c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
      c.imageExtent = {width, height, 1};
      vkCmdCopyImageToBuffer(cmd, color.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readback.buffer, 1, &c);
    }
    if (present) {
      VkImage target = swap_images[swap_index];
      image_barrier(cmd, target, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
      VkImageBlit b{};
      b.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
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
      ENGINE_VK(vkWaitForFences(dev, 1, &fence, VK_TRUE, UINT64_MAX));
      destroy_swapchain();
      if (auto c = create_swapchain(); !c) return c;
    }
  }
  ENGINE_VK(vkWaitForFences(dev, 1, &fence, VK_TRUE, UINT64_MAX));
  take_depth_blocks();
  stats.prepare_seconds = std::chrono::duration<double>(t1 - t0).count();
  stats.submit_seconds =
      acquire_seconds + std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
  stats.passes.clear();
  if (timestamps && !timestamp_names.empty()) {
    std::vector<std::uint64_t> ticks(timestamp_names.size() + 1);
    if (vkGetQueryPoolResults(dev, timestamps, 0, std::uint32_t(ticks.size()), ticks.size() * 8, ticks.data(), 8,
                              VK_QUERY_RESULT_64_BIT) == VK_SUCCESS) {
      const double ms_per_tick = double(ctx->properties.limits.timestampPeriod) * 1e-6;
      for (std::size_t i = 0; i < timestamp_names.size(); ++i) {
        double ms = double(ticks[i + 1] - ticks[i]) * ms_per_tick;
        auto same = std::find_if(stats.passes.begin(), stats.passes.end(),
                                 [&](const auto& p) { return p.first == timestamp_names[i]; });
        if (same != stats.passes.end()) same->second += ms;
        else stats.passes.emplace_back(timestamp_names[i], ms);
      }
    }
  }
  if (frame.capture) {
    captured.width = width;
    captured.height = height;
    captured.pixels.resize(std::size_t(width) * height * 4);
    std::memcpy(captured.pixels.data(), readback.mapped, captured.pixels.size());
  }
  return {};
}

}  // namespace engine
