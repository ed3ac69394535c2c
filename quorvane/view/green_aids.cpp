/*
 * Puts the green reading data on screen in three systems. green_aids and putt_preview redraw their
 * lines through gizmos on each run, while green_heatmap keeps one spawned sheet and replaces it
 * when the hole changes. The GreenHeat component carries the hole number, which is how a later run
 * knows whether the sheet still fits. Colours from the data side are sRGB and are converted to
 * linear before they are drawn.
 */
#include "quorvane/view/green_aids.hpp"

#include <cmath>

#include "engine/gfx/color.hpp"
#include "engine/gfx/material.hpp"
#include "engine/gfx/mesh.hpp"
#include "quorvane/scene/course_entity.hpp"

namespace quorvane::view {
namespace {

constexpr int circle_sides = 32;
const glm::vec3 scene_up(0.0f, 1.0f, 0.0f);

glm::vec4 to_linear(const glm::vec4& srgb) {
  return {engine::srgb_to_linear(srgb.r), engine::srgb_to_linear(srgb.g), engine::srgb_to_linear(srgb.b), srgb.a};
}

// A small sphere: three circles about the scene's axes.
void sphere(engine::Gizmos& gizmos, glm::vec3 centre, float radius, glm::vec4 colour) {
  gizmos.circle(centre, glm::vec3(1.0f, 0.0f, 0.0f), radius, colour, 0.0f, circle_sides);
  gizmos.circle(centre, glm::vec3(0.0f, 1.0f, 0.0f), radius, colour, 0.0f, circle_sides);
  gizmos.circle(centre, glm::vec3(0.0f, 0.0f, 1.0f), radius, colour, 0.0f, circle_sides);
}

// Shaft from `from` to `to`, with a two-stroke head a tenth of its length
// spread sideways in the horizontal.
void slope_arrow(engine::Gizmos& gizmos, glm::vec3 from, glm::vec3 to, glm::vec4 colour) {
  gizmos.line(from, to, colour);
  const glm::vec3 d = to - from;
  const float len = glm::length(d);
  // A zero or NaN length has no direction, so the head is left off.
  if (!(len > 0.0f)) return;
  glm::vec3 side = glm::cross(d, scene_up);
  const float side_len = glm::length(side);
  // A vertical shaft has no sideways direction; returning here avoids dividing by zero.
  if (!(side_len > 0.0f)) return;
  side /= side_len;
  // For a 0.5 m shaft the strokes run back 0.05 m and out 0.02 m to each side.
  const glm::vec3 back = to - d * 0.1f;
  gizmos.line(to, back + side * (len * 0.04f), colour);
  gizmos.line(to, back - side * (len * 0.04f), colour);
}

}  // namespace

void green_aids(engine::Res<Settings> settings, engine::Res<Origin> origin, engine::Res<Course> course,
                engine::Res<RoundRes> round, engine::Res<ShotState> shot, engine::ResMut<engine::Gizmos> gizmos) {
  if (!green_aids_shown(*round, *shot)) return;
  if (const auto circle = gimme_circle(*round, *settings, *origin)) {
    gizmos->circle(circle->centre, scene_up, circle->radius, to_linear(circle->colour), 0.0f, circle_sides);
  }
  // The grid setting is tested after the gimme ring, which has its own switch.
  if (!settings->green_grid || round->hole >= round->holes.size()) return;
  for (const SlopeMark& mark : slope_grid(*course, round->holes[round->hole].green, *origin)) {
    const glm::vec4 colour = to_linear(mark.colour);
    if (mark.tip) {
      slope_arrow(*gizmos, mark.base, *mark.tip, colour);
    } else {
      sphere(*gizmos, mark.base, 0.04f, colour);
    }
  }
}

void green_heatmap(engine::Commands commands, engine::Res<Settings> settings, engine::Res<Course> course,
                   engine::Res<RoundRes> round, engine::Res<Origin> origin,
                   engine::Query<engine::Entity, const GreenHeat> heats,
                   engine::OptResMut<engine::RenderDevice> device) {
  const auto existing = heats.first();
  if (!settings->green_heatmap || round->over) {
    // Switching the setting off or ending the round removes the sheet; switching it on again
    // builds a new one.
    if (existing) commands.despawn(std::get<0>(*existing));
    return;
  }
  if (existing) {
    if (std::get<1>(*existing).hole == round->hole) return;
    // Removed before the new mesh is tried, so the old hole's sheet does not linger if the new
    // hole yields none.
    commands.despawn(std::get<0>(*existing));
  }
  if (round->hole >= round->holes.size()) return;
  auto heat = heat_map_mesh(*course, round->holes[round->hole].green, *origin);
  if (!heat) return;  // tried again next frame
  const auto hole = static_cast<std::uint64_t>(round->hole);
  // Without a renderer the marker is spawned alone, so the next run finds this hole done and does
  // not rebuild the mesh.
  if (!device || !device->renderer) {
    commands.spawn(GreenHeat{hole}, engine::Transform{}, scene::CourseEntity{});
    return;
  }
  engine::Mesh mesh;
  mesh.positions = std::move(heat->positions);
  mesh.normals = std::move(heat->normals);
  mesh.colors = std::move(heat->colours);
  mesh.indices = std::move(heat->indices);
  engine::Material material;
  material.standard.base_color = {1.0f, 1.0f, 1.0f, 1.0f};
  material.standard.alpha_mode = engine::AlphaMode::Blend;
  // The cells' triangles face down; the sheet is seen from above.
  material.standard.double_sided = true;
  auto& renderer = *device->renderer;
  // The material is added first: if that fails, no mesh has been handed over that would have no
  // owner, and with nothing spawned the next run tries again.
  const auto handle = renderer.add_material(material);
  if (!handle) return;
  // A sheet and material for each hole: freed with the sheet, when the
  // next hole's replaces it.
  const engine::MeshHandle sheet = renderer.add_mesh(std::move(mesh));
  commands.spawn(engine::Mesh3d{sheet}, engine::MeshMaterial3d{*handle}, GreenHeat{hole}, engine::Transform{},
                 scene::CourseEntity{}, engine::OwnedRenderAssets{{{sheet}, {*handle}, {}}});
}

void putt_preview(engine::Res<Settings> settings, engine::Res<Course> course, engine::Res<RoundRes> round,
                  engine::Res<Aim> aim, engine::Res<ShotState> shot, engine::Res<Origin> origin,
                  engine::ResMut<engine::Gizmos> gizmos, engine::Local<PuttPreviewCache> cache) {
  // Returning before the refresh keeps the solver from running while the preview is hidden. The
  // cache outlives hidden frames, so an unchanged putt comes back without a new solve.
  if (!putt_preview_shown(*settings, *round, *shot, *aim)) return;
  refresh_putt_preview(*cache, *course, *round, *aim, *settings, *origin);
  for (const PreviewDot& dot : putt_preview_dots(cache->points)) {
    // White is the same in sRGB and linear, so it needs no conversion.
    sphere(*gizmos, dot.pos, 0.025f, glm::vec4(1.0f, 1.0f, 1.0f, dot.alpha));
  }
}

}  // namespace quorvane::view
