// The engine systems of the view that run on the headless engine: the view
// keys and the lighting sync. The camera placement, click-to-aim, replay
// playback, green aids and screen set-up need the renderer's camera, the
// window and the ball entity; they call the frame functions of
// view_camera.hpp, view_input.hpp, view_green.hpp and view_screen.hpp.
#pragma once

#include "engine/ecs.hpp"
#include "quorvane/course.hpp"
#include "quorvane/course_scene_data.hpp"
#include "quorvane/play_state.hpp"
#include "quorvane/round.hpp"
#include "quorvane/scene/lighting.hpp"
#include "quorvane/settings.hpp"
#include "quorvane/view_camera.hpp"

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

}  // namespace quorvane::view
