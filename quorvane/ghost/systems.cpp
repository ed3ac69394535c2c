/*
 * Connects the ghost logic to the engine. Setup starts a ghost from the chosen record and, given a
 * renderer, spawns its ball. Update passes the player's shot count to ghost_step and applies the
 * result to the gizmos and the ball, while the HUD line is worded from the same Ghost resource.
 * That resource is the switch: without it, update and hud return at once.
 */
#include "quorvane/ghost/systems.hpp"

#include <imgui_internal.h>

#include <algorithm>

#include "engine/gfx/color.hpp"
#include "engine/gfx/gui.hpp"
#include "engine/gfx/mesh.hpp"
#include "quorvane/impacts/systems.hpp"
#include "quorvane/scene/course_entity.hpp"

namespace quorvane::ghost {

void remove_ghost_command(engine::Commands& commands) { commands.remove_resource<Ghost>(); }

void setup(engine::OptRes<GhostChoice> choice, engine::OptRes<Course> course, engine::OptRes<Mode> mode,
           engine::OptResMut<Toasts> toasts, engine::OptResMut<engine::RenderDevice> device, engine::Commands commands) {
  // Queued before anything else, so each early return below leaves no ghost from an earlier round,
  // and the removal precedes the insertion of the new one.
  remove_ghost_command(commands);
  if (!choice || !course) return;
  // A non-zero mode counts as the range, where no ghost starts; a missing Mode does not.
  const bool range = mode && mode->value != 0;
  GhostStart start = start_ghost(*choice, std::optional<std::string>(course->package.course.name), range);
  if (start.toast && toasts) push_toast_owned(*toasts, *start.toast);
  if (!start.ghost) return;
  commands.insert_resource(std::move(*start.ghost));
  // The ghost is already queued here, so without a renderer only the ball is missing; replay state
  // and HUD line still work.
  if (!device || !device->renderer) return;
  engine::Renderer& r = *device->renderer;
  engine::Material m = impacts::make_material(
      {{ghost_srgba.r, ghost_srgba.g, ghost_srgba.b}, ghost_srgba.a, 1.0f, 0.5f, ghost_emissive, false}, false);
  m.standard.unlit = true;
  m.standard.casts_shadows = true;
  auto material = r.add_material(m);
  if (!material) return;
  // Made for each round, freed with the ball when the round ends.
  const engine::MeshHandle ball = r.add_mesh(engine::mesh_uv_sphere(ghost_ball_radius, 16, 10));
  // Spawned hidden because its transform is still the default; update shows it once a position
  // exists.
  commands.spawn(engine::Mesh3d{ball}, engine::MeshMaterial3d{*material}, engine::Transform{}, engine::Visibility::Hidden,
                 GhostBall{}, scene::CourseEntity{}, engine::OwnedRenderAssets{{{ball}, {*material}, {}}});
}

void update(engine::OptResMut<Ghost> ghost, engine::Res<engine::Time> time, engine::OptRes<RoundRes> round,
            engine::OptRes<Origin> origin, engine::OptRes<history::RoundLog> log, engine::OptResMut<engine::Gizmos> gizmos,
            engine::Query<engine::Transform, engine::Visibility, engine::With<GhostBall>> balls) {
  if (!ghost || !round || !origin || round->hole >= round->holes.size()) return;
  // Without a log the count is 0, so no ghost shot is shown.
  const std::size_t k = log ? shots_on_hole(log->shots, round->hole, round->player) : 0;
  const GhostFrame frame =
      ghost_step(*ghost, round->hole, round->holes[round->hole].number, round->player, k, *origin, time->delta());
  if (gizmos) {
    // The colour channels are converted from sRGB to linear; alpha is an opacity and passes
    // unchanged.
    const glm::vec4 colour(engine::srgb_to_linear(trace_srgba.r), engine::srgb_to_linear(trace_srgba.g),
                           engine::srgb_to_linear(trace_srgba.b), trace_srgba.a);
    for (const auto& line : frame.lines) gizmos->linestrip(line, colour);
  }
  for (auto [transform, visibility] : balls) {
    if (frame.ball) {
      transform->translation = *frame.ball;
      visibility.set_if_neq(engine::Visibility::Visible);
    } else {
      visibility.set_if_neq(engine::Visibility::Hidden);
    }
  }
}

void hud(engine::OptRes<Ghost> ghost, engine::OptRes<RoundRes> round) {
  if (!ghost || !round) return;
  if (ImGui::GetCurrentContext() == nullptr) return;  // no primary GUI context: nothing drawn
  const std::string text = ghost_hud_text(*ghost, *round);
  const ImGuiIO& io = ImGui::GetIO();
  // Above the HUD's shot panel along the bottom edge (the window "shot",
  // drawn before in the frame) when that panel reaches up to here.
  float bottom = io.DisplaySize.y - 52.0f;
  // On a 720-high display the default is 668; a panel whose top is at 600 lifts the line to 594.
  if (const ImGuiWindow* shot = ImGui::FindWindowByName("shot"); shot && shot->Active && !shot->Hidden)
    bottom = std::min(bottom, shot->Pos.y - 6.0f);
  // The pivot (0.5, 1) makes the point the window's bottom centre, so the text sits above it.
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, bottom), ImGuiCond_Always, ImVec2(0.5f, 1.0f));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs;
  if (ImGui::Begin("ghost_hud", nullptr, flags)) {
    // The text is passed as an argument, not as the format, so a percent sign in a player's name
    // prints literally.
    ImGui::TextColored(ImVec4(190.0f / 255.0f, 225.0f / 255.0f, 1.0f, 1.0f), "%s", text.c_str());
  }
  // ImGui needs End after Begin even when Begin returns false.
  ImGui::End();
}

// Removes the resource alone; the ball entity is not touched here.
void cleanup(engine::Commands commands) { remove_ghost_command(commands); }

}  // namespace quorvane::ghost
