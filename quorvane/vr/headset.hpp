// The headset's side of the VR plugin: the OpenXR-enabled plugin set and
// its runtime check, the eye cameras' marking, the tracking root placed at
// the rig, and the end of the headset's session.
#pragma once

#include <string>
#include <string_view>

#include "engine/ecs.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/gfx/xr.hpp"
#include "quorvane/vr/panel_content.hpp"
#include "quorvane/vr/state.hpp"

namespace quorvane::inline rules {
struct Toasts;
}  // namespace quorvane::rules

namespace quorvane::vr {

// In place of adding the engine's default plugins with VR on: the bench
// adds `render` unchanged; the headset adds the OpenXR-enabled set named
// "Quorvane" around it, then checks the runtime (`find_openxr_runtime`).
void add_xr_plugins(engine::App& app, VrMode mode, engine::RenderPlugin render);

// Returns when the OpenXR instance was made; otherwise prints the
// explanation and ends the process with code 3, before any window opens.
void find_openxr_runtime(engine::App& app);

// Every new OpenXR eye camera becomes a `VrEye`.
void tag_eyes(engine::Query<engine::Entity, engine::Added<engine::XrEyeCamera>> eyes, engine::Commands commands);

// The tracking root at the rig's placement, and the headset's frame target.
void apply_root(engine::Res<Rig> rig, engine::OptRes<engine::XrFrameTiming> timing,
                engine::Query<engine::Transform, engine::With<engine::XrTrackingRoot>> roots,
                engine::ResMut<FrameTarget> target);

// What the player reads when the headset's session ends: lost (the game
// goes on on the PC's screen) or ended by the runtime (the game closes).
std::string session_lost_text(std::string_view detail);
inline constexpr std::string_view session_lost_toast =
    "Casque VR perdu : la partie continue sur l'écran du PC.";
inline constexpr std::string_view session_exit_log = "VR : session terminée par le runtime OpenXR, fermeture du jeu";

// Logs the end and, on a loss, forgets the head and the controllers, hides
// the panel from the desktop's view and tells the player.
void session_ended(engine::MessageReader<engine::XrSessionEnded> ended, engine::Res<engine::Log> log,
                   engine::OptResMut<Toasts> toasts, engine::ResMut<HeadPose> pose, engine::ResMut<VrInput> input,
                   engine::ResMut<PanelMode> panel);

}  // namespace quorvane::vr
