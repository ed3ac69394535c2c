/*
 * Connects the engine's resources and queries to the plain per-frame functions for input, replay,
 * camera and lighting. Each system collects its values, calls the matching function and writes the
 * result back. CamState is the shared link: view_input may start a replay or flyover in it,
 * replay_system advances the replay and moves the ball, and camera reads that ball's transform to
 * place the view. Several systems go around change detection and mark a resource themselves, so
 * that other systems react to real changes only.
 */
#include "quorvane/view/systems.hpp"

#include <cstdlib>

#include "common/utf8.hpp"
#include "quorvane/view/input.hpp"
#include "quorvane/view/screen.hpp"

namespace quorvane::view {

std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  // getenv returns null for an unset variable, so that test must come before the UTF-8 check.
  if (!v || !common::is_valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

void sync_lighting(engine::Res<Settings> settings, engine::OptResMut<scene::sky::Lighting> lighting) {
  if (!lighting) return;
  // The environment is read only after a change of either resource, so a variable altered later
  // has no effect until then.
  if (!settings.is_changed() && !lighting.is_changed()) return;
  const auto hour = env_text("QUORVANE_HOUR");
  const auto debug = env_text("QUORVANE_DEBUG");
  // Writing through the bypass and marking by hand keeps an unchanged lighting from being flagged,
  // which would otherwise make this system run its comparison again and again.
  if (sync_lighting_values(lighting.bypass_change_detection(), *settings, hour, debug)) lighting.set_changed();
}

void view_input(engine::Res<engine::ButtonInput<engine::KeyCode>> keys, engine::Res<Course> course,
                engine::Res<RoundRes> round, engine::Res<Origin> origin, engine::Res<ShotState> shot,
                engine::OptRes<Mode> mode, engine::ResMut<CamMode> cam_mode, engine::ResMut<CamState> cam,
                engine::ResMut<Settings> settings,
                engine::Query<const engine::Transform, engine::With<engine::Camera3d>> cameras) {
  using engine::KeyCode;
  ViewKeys k;
  k.g = keys->just_pressed(KeyCode::KeyG);
  k.f5 = keys->just_pressed(KeyCode::F5);
  k.o = keys->just_pressed(KeyCode::KeyO);
  k.p = keys->just_pressed(KeyCode::KeyP);
  k.space = keys->just_pressed(KeyCode::Space);
  const auto camera = cameras.single();
  // A missing Mode resource counts as 0, the value view_input_step requires for the automatic
  // flyover.
  ViewContext ctx{&*shot, &*round, &*course, &*origin, mode ? *mode : Mode{0},
                  camera ? &std::get<0>(*camera) : nullptr};
  // The settings and the mode are marked changed only when they change.
  CamMode m = cam_mode.read();
  // These values must be taken before the step, because s below refers to the live settings and
  // the step changes them in place.
  const bool aids_before[2] = {settings.read().green_grid, settings.read().green_heatmap};
  Settings& s = settings.bypass_change_detection();
  view_input_step(k, ctx, m, *cam, s);
  cam_mode.set_if_neq(m);
  // Just the two aid flags are compared, as they are the settings view_input_step alters. If it
  // ever changes another one, that field must join this test or its change goes unmarked.
  if (s.green_grid != aids_before[0] || s.green_heatmap != aids_before[1]) settings.set_changed();
}

void click_aim(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse, engine::Res<UiFlags> flags,
               engine::Res<CamMode> mode, engine::Res<CamState> cam, engine::Res<Origin> origin,
               engine::Res<Course> course, engine::Res<RoundRes> round, engine::Res<ClubTable> clubs,
               engine::Res<ShotState> shot, engine::OptRes<PlayOnline> online, engine::OptRes<engine::Window> window,
               engine::Query<const engine::Camera3d, const engine::GlobalTransform> cameras,
               engine::ResMut<Aim> aim, engine::ResMut<Oc> oc) {
  if (!mouse->just_pressed(engine::MouseButton::Left)) return;
  ClickContext ctx;
  ctx.pointer_over_ui = flags->pointer_over_ui;
  ctx.mode = *mode;
  ctx.cam = &*cam;
  ctx.shot = &*shot;
  ctx.round = &*round;
  ctx.online = online ? &*online : nullptr;
  if (!click_aim_allowed(ctx)) return;
  // Aiming needs exactly one camera, a window and a cursor position; lacking any of them, the
  // click does nothing.
  const auto camera = cameras.single();
  if (!camera || !window || !window->cursor) return;
  const auto& [cam3d, world] = *camera;
  // The cursor is in the window's pixels; a camera drawn into part of the
  // window sees it from its own corner.
  glm::vec2 size(static_cast<float>(window->width), static_cast<float>(window->height));
  glm::vec2 point = *window->cursor;
  if (cam3d.viewport) {
    size = glm::vec2(cam3d.viewport->size);
    // With a viewport at (420, 0), a cursor at (960, 540) becomes (540, 540), measured against the
    // viewport's size instead of the window's.
    point -= glm::vec2(cam3d.viewport->position);
  }
  const auto ray = engine::viewport_to_world(cam3d, world.matrix, size, point);
  if (!ray) return;
  const auto hit = ray_ground_point(Ray{ray->origin, ray->direction}, *course, *origin);
  if (!hit) return;
  // Aim and club are written only when they change, so that the launch
  // monitor and the HUD see a click on the same spot as no change.
  Aim next = aim.read();
  // next is a working copy, so a false result leaves the Aim resource untouched.
  if (!aim_and_club(*round, clubs->rows, next, oc.bypass_change_detection(), *hit)) return;
  aim.set_if_neq(std::move(next));
}

void replay_system(engine::Res<engine::Time> time, engine::Res<Origin> origin, engine::Res<Settings> settings,
                   engine::Res<ShotState> shot, engine::ResMut<CamState> cam,
                   engine::Query<engine::Transform, engine::With<Ball>> balls) {
  // Recording comes before the replay test, so the copy stays current while no replay is running.
  if (shot->flight) record_last_shot(*cam, *shot->flight);
  if (!cam.read().replay) return;
  // The replay clock advances even if there turns out to be no single ball to move.
  const auto ball = replay_step(*cam, settings->anim_speed, time->delta(), *origin);
  if (!ball) return;
  if (auto only = balls.single()) std::get<0>(*only)->translation = *ball;
}

// The camera query excludes entities with Ball, so the transform written here can't be the one
// read as the ball's position.
void camera(engine::Res<engine::Time> time, engine::Res<Course> course, engine::Res<RoundRes> round,
            engine::Res<Origin> origin, engine::Res<ShotState> shot, engine::Res<Aim> aim,
            engine::Res<CamMode> mode, engine::ResMut<CamState> cam,
            engine::OptRes<engine::ButtonInput<engine::KeyCode>> keys,
            engine::OptRes<engine::ButtonInput<engine::MouseButton>> mouse,
            engine::OptRes<engine::AccumulatedMouseMotion> motion,
            engine::OptRes<engine::AccumulatedMouseScroll> scroll,
            engine::Query<const engine::Transform, engine::With<Ball>> balls,
            engine::Query<engine::Transform, engine::With<engine::Camera3d>, engine::Without<Ball>,
                          engine::Without<engine::CameraTarget>> cameras) {
  auto ball = balls.first();
  if (!ball) return;
  CameraFrame frame;
  frame.dt = time->delta();
  frame.ball = std::get<0>(*ball).translation;
  frame.mode = *mode;
  // Input resources are optional; without one, its part of the frame keeps the defaults of
  // CameraFrame.
  if (keys) {
    using engine::KeyCode;
    frame.input.shift_left = keys->pressed(KeyCode::ShiftLeft);
    frame.input.up = keys->pressed(KeyCode::ArrowUp);
    frame.input.down = keys->pressed(KeyCode::ArrowDown);
    frame.input.left = keys->pressed(KeyCode::ArrowLeft);
    frame.input.right = keys->pressed(KeyCode::ArrowRight);
    frame.input.page_up = keys->pressed(KeyCode::PageUp);
    frame.input.page_down = keys->pressed(KeyCode::PageDown);
  }
  if (mouse) frame.input.right_mouse = mouse->pressed(engine::MouseButton::Right);
  if (motion) frame.input.mouse_motion = motion->delta;
  if (scroll) frame.input.scroll_y = scroll->delta.y;
  // An idle shot is passed as null, so camera_step has to accept a frame without a shot.
  frame.shot = shot->idle() ? nullptr : &*shot;
  frame.round = &*round;
  frame.aim = &*aim;
  frame.course = &*course;
  frame.origin = &*origin;
  for (auto tr : cameras) {
    // An empty result means the camera is not to be moved this frame, as during travel, and its
    // transform is left unwritten. The break below limits the step to one camera, since a second
    // call would advance the same CamState twice.
    if (auto next = camera_step(*cam, frame, tr.read())) *tr = *next;
    break;
  }
}

}  // namespace quorvane::view
