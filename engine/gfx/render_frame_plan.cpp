// A frame's choices before it draws: its cameras, the shadow cascades to draw
// again, the screen effects, and each camera's frame record.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/gfx/render_frame_plan.hpp"
#include "engine/gfx/temporal_aa.hpp"

namespace engine {

void Renderer::Impl::plan_frame(const FrameInput& frame, FramePlan& p) {
  // Cameras in order; an empty list still clears the target.
  for (const auto& c : frame.cameras)
    if (c.camera.active) p.cams.push_back(&c);
  std::stable_sort(p.cams.begin(), p.cams.end(),
                   [](const CameraView* a, const CameraView* b) { return a->camera.order < b->camera.order; });
  const std::vector<const CameraView*>& cams = p.cams;

  p.shadows = frame.sun && frame.sun->light.shadows_enabled && quality.shadow_map_size > 0;
  // Cascades follow the first camera (the shadow map is drawn once a frame);
  // only those whose box moved or whose casters changed are drawn again.
  ShadowCascades& cascades = p.cascades;
  if (p.shadows) {
    std::uint32_t n = std::min({frame.sun->light.cascades.count, quality.shadow_cascades, shadow.layers});
    if (cams.empty()) {
      // No camera: one box around the origin.
      Camera3d c;
      cascades = fit_shadow_cascades(frame.sun->light.cascades, 1, forward_of(frame.sun->world), c,
                                     glm::mat4(1.0f), 1.0f, shadow.width);
    } else {
      const CameraView& cv = *cams.front();
      const glm::uvec2 vsize = camera_size(cv);
      cascades = fit_shadow_cascades(frame.sun->light.cascades, std::max(n, 1u), forward_of(frame.sun->world),
                                     cv.camera, cv.world, float(vsize.x) / float(vsize.y), shadow.width);
      p.shadow_eye = glm::vec3(cv.world[3]);
      p.shadow_forward = forward_of(cv.world);
    }
    // A camera alone: the first cascade casts only on what it can show.
    std::optional<ReceiverPyramid> receivers;
    if (cams.size() == 1) {
      const CameraView& cv = *cams.front();
      receivers = receiver_pyramid(camera_projection_for(cv.camera, glm::vec2(camera_size(cv))), cv.world,
                                   cascades.cascades[0].far);
    }
    p.redraw = plan_shadow_cascades(shadow_cache, cascades, shadow_casters(frame), frame.time, receivers);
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

  // Screen effects of this frame. The first camera's bloom decides whether
  // the cameras write scene light for the final pass (and its grading).
  p.msaa = samples != VK_SAMPLE_COUNT_1_BIT;
  p.taa_on = quality.taa && !cams.empty() && taa_pipeline() != VK_NULL_HANDLE;
  p.aa = (post_aa || (quality.taa && !p.taa_on)) && aa_pipeline() != VK_NULL_HANDLE;
  p.to_ldr = p.aa || p.taa_on;
  p.hdr_on = !cams.empty() && cams.front()->camera.bloom > 0.0f && hdr_ready();
  p.ssao_on = quality.ambient_occlusion && quality.depth_prepass && ssao_ready();
  p.transmission_on = quality.transmission;
  p.scene_target = p.hdr_on ? &hdr : (p.to_ldr ? &ldr : &color);
  plan_taa(frame, p);
  p.msaa_target = p.hdr_on ? &msaa_hdr : &msaa_color;
  p.scene_format = p.scene_target->format;
  p.seconds = std::chrono::duration<float>(std::chrono::steady_clock::now() - started).count();
  p.n_slots = std::max<std::size_t>(cams.size(), 1);
  // The cameras clear only their own viewports; one that leaves part of the
  // target out has the rest made black first (record_cameras).
  if (!cams.empty()) {
    const VkRect2D first = camera_area(cams.front());
    p.partial = first.offset.x != 0 || first.offset.y != 0 || first.extent.width != width ||
                first.extent.height != height;
  }
}

void Renderer::Impl::write_frame_record(const FrameInput& frame, const FramePlan& p, FrameSlot& s,
                                        const CameraView* cv) {
  const ShadowCascades& cascades = p.cascades;
  FrameUniform u{};
  glm::uvec2 vsize{width, height};
  if (cv) vsize = camera_size(*cv);
  const VkRect2D area = camera_area(cv);
  u.viewport_rect = {float(area.offset.x), float(area.offset.y), float(area.extent.width),
                     float(area.extent.height)};
  u.view_params = {cv ? cv->camera.near : 0.1f, cv ? cv->camera.far : 1000.0f, float(width), float(height)};
  u.time = {p.seconds, 0.0f, 0.0f, 0.0f};
  if (cv) {
    glm::mat4 projection = camera_projection_for(cv->camera, glm::vec2(vsize));
    if (p.taa) projection = jittered_projection(projection, p.jitter, glm::vec2(vsize));
    glm::mat4 vp = projection * glm::inverse(cv->world);
    u.view_proj = vp;
    u.inv_view_proj = glm::inverse(vp);
    u.camera_pos = glm::vec4(glm::vec3(cv->world[3]), 1.0f);
  } else {
    u.view_proj = u.inv_view_proj = glm::mat4(1.0f);
  }
  u.shadow_eye = glm::vec4(p.shadow_eye, 0.0f);
  u.shadow_forward = glm::vec4(p.shadow_forward, 0.0f);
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
    u.light_dir = glm::vec4(forward_of(frame.sun->world), p.shadows ? 1.0f : 0.0f);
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
    u.post = {p.hdr_on ? 1.0f : 0.0f, p.ssao_on ? 1.0f : 0.0f, p.transmission_on ? 1.0f : 0.0f,
              frame.sky.enabled ? std::max(cv->camera.sky_light, 0.0f) : 0.0f};
  }
  // The same choices for the camera's scene pipelines.
  std::uint32_t paths = (u.post.x > 0.5f ? k_frame_scene_light : 0u) | (u.post.y > 0.5f ? k_frame_ssao : 0u) |
                        (u.fog_color.a > 0.0f ? k_frame_fog : 0u) | (u.fog_extinction.w > 0.5f ? k_frame_fog_air : 0u) |
                        (u.fog_glow.w > 0.0f ? k_frame_fog_glow : 0u) | (u.grading.w > 0.5f ? k_frame_grading : 0u);
  paths |= (std::uint32_t(std::clamp(u.fog_params.w, 0.0f, 7.0f) + 0.5f) & 7u) << k_frame_tonemap_shift;
  s.paths = paths;
  u.globals = {frame.time, frame.delta, p.previous_time, 0.0f};
  std::memcpy(s.ubo.mapped, &u, sizeof(u));
}

}  // namespace engine
