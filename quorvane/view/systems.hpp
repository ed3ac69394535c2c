// The engine systems of the view that run on the headless engine: the view
// keys and the lighting sync. The camera placement, click-to-aim, replay
// playback, green aids and screen set-up need the renderer's camera, the
// window and the ball entity; they call the frame functions of
// view_camera.hpp, view_input.hpp, view_green.hpp and view_screen.hpp.
#pragma once

#include "engine/ecs.hpp"
#include "engine/gfx/camera.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/input.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/play/playback.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/scene/lighting.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/view/camera.hpp"

namespace quorvane::view {

// The value of an environment variable when it is set to valid UTF-8 text.
std::optional<std::string> env_text(const char* name);

// Mirrors hour, clouds and shadows of the settings into the lighting, only
// when either resource changed and only the values that differ.
void sync_lighting(engine::Res<Settings> settings, engine::OptResMut<scene::sky::Lighting> lighting);

// The view keys (G, F5, O, P, Space) and the flyover of a new hole. The
// free camera copies the pose of `camera` when given one (the engine side
// passes the single 3-D camera's transform).
void view_input(engine::Res<engine::ButtonInput<engine::KeyCode>> keys, engine::Res<Course> course,
                engine::Res<RoundRes> round, engine::Res<Origin> origin, engine::Res<ShotState> shot,
                engine::OptRes<Mode> mode, engine::ResMut<CamMode> cam_mode, engine::ResMut<CamState> cam,
                engine::ResMut<Settings> settings);

// The camera controller: one frame of `camera_step` for the single 3-D
// camera, following the ball entity (behind it, looking down the hole; the
// chase, replay, flyover and free modes of `CamMode`). Travel and the
// screenshot tour own the camera while they run.
void camera(engine::Res<engine::Time> time, engine::Res<Course> course, engine::Res<RoundRes> round,
            engine::Res<Origin> origin, engine::Res<ShotState> shot, engine::Res<Aim> aim,
            engine::Res<CamMode> mode, engine::ResMut<CamState> cam,
            engine::OptRes<engine::ButtonInput<engine::KeyCode>> keys,
            engine::OptRes<engine::ButtonInput<engine::MouseButton>> mouse,
            engine::OptRes<engine::AccumulatedMouseMotion> motion,
            engine::OptRes<engine::AccumulatedMouseScroll> scroll,
            engine::Query<const engine::Transform, engine::With<Ball>> balls,
            engine::Query<engine::Transform, engine::With<engine::Camera3d>, engine::Without<Ball>,
                          engine::Without<engine::CameraTarget>> cameras);

}  // namespace quorvane::view
