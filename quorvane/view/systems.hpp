// The view's engine systems: the view keys, click-to-aim, the replay of the
// last shot, the camera controller and the lighting sync. Each gathers its
// frame from the engine's resources and calls the plain frame functions of
// camera.hpp, input.hpp and screen.hpp.
#pragma once

#include "engine/ecs.hpp"
#include "engine/gfx/camera.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/gfx/window.hpp"
#include "engine/input.hpp"
#include "quorvane/play/online.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/rules/toasts.hpp"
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

// The view keys (G, F5, O, P, Space) and the flyover of a new hole. F5
// starts the free camera where the single 3-D camera stands.
void view_input(engine::Res<engine::ButtonInput<engine::KeyCode>> keys, engine::Res<Course> course,
                engine::Res<RoundRes> round, engine::Res<Origin> origin, engine::Res<ShotState> shot,
                engine::OptRes<Mode> mode, engine::ResMut<CamMode> cam_mode, engine::ResMut<CamState> cam,
                engine::ResMut<Settings> settings,
                engine::Query<const engine::Transform, engine::With<engine::Camera3d>> cameras);

// A left click on the 3-D view aims at the ground under the cursor, unless
// the interface holds the pointer or the moment forbids aiming.
void click_aim(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse, engine::Res<UiFlags> flags,
               engine::Res<CamMode> mode, engine::Res<CamState> cam, engine::Res<Origin> origin,
               engine::Res<Course> course, engine::Res<RoundRes> round, engine::Res<ClubTable> clubs,
               engine::Res<ShotState> shot, engine::OptRes<PlayOnline> online, engine::OptRes<engine::Window> window,
               engine::Query<const engine::Camera3d, const engine::GlobalTransform> cameras,
               engine::ResMut<Aim> aim, engine::ResMut<Oc> oc);

// Keeps a copy of the latest shot and, while a replay runs, moves the single
// ball entity along the copied trajectory.
void replay_system(engine::Res<engine::Time> time, engine::Res<Origin> origin, engine::Res<Settings> settings,
                   engine::Res<ShotState> shot, engine::ResMut<CamState> cam,
                   engine::Query<engine::Transform, engine::With<Ball>> balls);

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
