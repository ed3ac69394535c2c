// Shot playback: the ball moves along the simulated trajectory at the chosen
// animation speed; at the end the shot is recorded, `ShotFinished` goes out,
// the ball rests 1.6 s, then the shot's end is applied to the round and
// announced, and the next shot is aimed. Also the display data of the tracer,
// aim line and pin marker, drawn by whoever owns the gizmos.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/play/announce.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/events.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::inline play {

// Marker components of the ball, flag and tee-marker entities (spawned once
// by the scene).
struct Ball {};
struct Flag {};
struct TeeMarker {};

using ScenePoint = std::array<float, 3>;
using Rgba = std::array<float, 4>;

// Course point to scene point (no ball radius).
ScenePoint course_to_scene(const Point3& p, const Origin& origin);

// "trou en un", "albatros" ... "triple bogey", or empty.
std::string_view score_word(std::int32_t strokes, std::int32_t par);

// One toast per event of a rule operation (the commentary takes the same
// list from `PlaybackStep::events`).
void announce_round_events(const RoundEvents& events, const RoundRes& round, Toasts& toasts);

// Where the ball is `clock` simulated seconds into the flight.
Point3 flight_position(const ballflight::SimResult& result, double clock);

// The trajectory as `ShotFinished` carries it: points at least 0.1 s apart,
// then the final position; course coordinates.
std::vector<ScenePoint> finished_trace(const ballflight::SimResult& result);

// Distance from the pin to where the next shot is played from.
double to_pin_after(const ShotEnd& end, const Point3& pin, const ballflight::Vec3& final_pos, const Point3& from);

// What one frame of playback produced.
struct PlaybackStep {
  std::optional<Point3> ball_at;  // course point the ball stands on
  std::optional<ShotFinished> finished;
  RoundEvents events;  // applied at the end of the pause (for the commentary)
  bool ready_sound = false;
};

struct PlaybackContext {
  ShotState& state;
  RoundRes& round;
  const Course& course;
  const Settings& settings;
  Mode mode;
  Origin origin;
  Toasts& toasts;
  Aim& aim;
  Oc& oc;
  const ClubTable& clubs;
};

// One frame of `dt` real seconds.
PlaybackStep advance_playback(PlaybackContext& ctx, float dt);

// --- display data ------------------------------------------------------------

// sRGB colour of the tracer; none for no tracer.
std::optional<Rgba> tracer_colour(TracerColor tracer);
inline constexpr Rgba pin_marker_colour{1.0f, 0.95f, 0.3f, 1.0f};
inline constexpr Rgba aim_line_colour{0.3f, 0.8f, 1.0f, 0.8f};

struct LineStrip {
  std::vector<ScenePoint> points;
  Rgba colour{};
};

// The lines to draw this frame (scene coordinates).
std::vector<LineStrip> shot_gizmo_lines(const ShotState& state, const Settings& settings, const Origin& origin,
                                        const Aim& aim, const RoundRes& round, const Course& course);

// Line width of the tracer.
inline float tracer_line_width(const Settings& settings) { return settings.tracer_thick ? 4.0f : 2.0f; }

// Uniform scale of the ball seen from `distance` scene units.
inline float ball_scale(float distance) { return distance / 12.0f < 1.0f ? 1.0f : (distance / 12.0f > 60.0f ? 60.0f : distance / 12.0f); }

void animate_shot(engine::Res<engine::Time> time, engine::Res<Origin> origin, engine::Res<Course> course,
                  engine::Res<ClubTable> clubs, engine::Res<Settings> settings, engine::Res<Mode> mode,
                  engine::ResMut<RoundRes> round, engine::ResMut<Aim> aim, engine::ResMut<ShotState> state,
                  engine::ResMut<Oc> oc, engine::ResMut<Toasts> toasts,
                  engine::MessageWriter<ShotFinished> finished, engine::MessageWriter<PlaySfx> sfx,
                  engine::Query<engine::Transform, engine::With<Ball>> balls,
                  engine::OptRes<CommentaryEvents> commentary_events);

// Places the first flag at the pin and the first tee marker 0.06 m above the
// tee of the current hole. (The ball's distance scaling, `ball_scale`, needs
// the 3-D camera of the renderer and is left to the scene.)
void update_markers(engine::Res<Origin> origin, engine::Res<RoundRes> round,
                    engine::Query<engine::Transform, engine::With<Flag>> flags,
                    engine::Query<engine::Transform, engine::With<TeeMarker>> tees);

}  // namespace quorvane::play
