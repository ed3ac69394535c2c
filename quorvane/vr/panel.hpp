// The headset's panel: a GUI context of its own drawn into a 1400 × 860
// image, shown by a 1.8 m × 1.1 m quad that floats beside the ball spot,
// cycled by the panel action between the shot view, the scorecard and
// hidden.
#pragma once

#include <cstdint>
#include <optional>

#include <glm/glm.hpp>

#include "engine/ecs.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "quorvane/vr/panel_content.hpp"
#include "quorvane/vr/state.hpp"

namespace quorvane::vr {

inline constexpr std::uint32_t panel_width = 1400, panel_height = 860;
inline constexpr float panel_gui_scale = 2.0f;  // image pixels per GUI point
inline constexpr glm::vec2 panel_half_size{0.9f, 0.55f};
inline constexpr glm::vec3 panel_start{0.0f, 1.5f, -2.5f};
inline constexpr glm::vec4 panel_clear_srgb{0.05f, 0.07f, 0.09f, 1.0f};

// The entity that carries the panel's GUI context.
struct PanelCam {
  engine::GuiCanvas canvas;
};
// The quad that shows the panel in the scene.
struct PanelQuad {};

// The schedule of the panel's GUI pass ("VrPanelPass").
struct VrPanelPass {};
engine::ScheduleLabel vr_panel_pass();

// The calibrated ball spot and forward direction in the scene; none
// without a calibration.
struct PanelPose {
  glm::vec3 ball{0.0f};
  glm::vec3 forward{0.0f, 0.0f, -1.0f};
};
std::optional<PanelPose> panel_pose(const Rig& rig);
// The quad 2.2 m ahead, 1.6 m to the right and 1.5 m up from the ball
// spot, its front facing the eye point 1.55 m above the spot.
engine::Transform panel_transform(const PanelPose& pose);

namespace panel {

// Until the quad exists and as soon as the GUI can draw: the panel's image,
// GUI context, quad mesh and material.
void spawn_panel(engine::World& world);
void place_panel(engine::Res<VrInput> input, engine::Res<Rig> rig, engine::ResMut<PanelMode> mode,
                 engine::Query<engine::Transform, engine::Visibility, engine::With<PanelQuad>> quads);
// Runs the panel's GUI pass on its context and draws it into the image.
void draw_panel(engine::World& world);
// The same, keeping a copy of the image that the renderer's
// `read_gui_canvas` gives back when `capture` is set.
void render_panel(engine::World& world, bool capture);
// The pass itself: the panel's content.
void panel_ui(engine::Res<PanelMode> mode, engine::Res<ShotState> shot, engine::Res<Settings> settings,
              engine::Res<VrMode> vr_mode, engine::OptRes<RoundRes> round, engine::OptRes<Aim> aim,
              engine::OptRes<Oc> oc, engine::OptRes<Mode> play_mode);

}  // namespace panel
}  // namespace quorvane::vr
