/*
 * Decides where the player's real floor sits in the scene. A calibration gives the ball's spot and
 * heading in play space; place_step combines it with the ball and aim, or with a teleport point,
 * into a target transform, and fade_step swaps the rig to it while the view is dark.
 * calibration_step changes the calibration and drops the pending target, so the next placement
 * starts afresh. The Rig resource carries all of this between frames, and nothing is placed until
 * it has a calibration. Only calibrations made with a controller go to disk and come back.
 */
#include "quorvane/vr/rig.hpp"

#include <cmath>
#include <system_error>

#include "common/atomic_file.hpp"
#include "common/format.hpp"
#include "json/json.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/files/plain_file.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/view/camera.hpp"
#include "quorvane/vr/rays.hpp"

namespace quorvane::vr {

// --- yaw helpers ---------------------------------------------------------------

glm::vec2 ground_forward(const glm::quat& rotation) {
  glm::vec3 f = rotation * glm::vec3(0.0f, 0.0f, -1.0f);
  glm::vec2 g{f.x, f.z};
  float len = glm::length(g);
  glm::vec2 n = g / len;
  // Looking straight up or down leaves no ground direction and the division gives NaN, so the test
  // follows it and falls back to scene forward.
  if (!(len > 0.0f) || !std::isfinite(n.x) || !std::isfinite(n.y)) return {0.0f, -1.0f};
  return n;
}

float yaw_of(const glm::quat& rotation) {
  glm::vec2 f = ground_forward(rotation);
  return std::atan2(-f.x, -f.y);
}

// Inverse of yaw_of: a positive yaw turns forward from -z towards -x, so facing -x reads as +90
// degrees.
glm::quat yaw_rotation(float yaw) { return glm::quat(std::cos(yaw / 2.0f), 0.0f, std::sin(yaw / 2.0f), 0.0f); }

float rotation_angle(const glm::quat& a, const glm::quat& b) {
  // A quaternion and its negative are the same rotation, hence the absolute value. The cap keeps a
  // dot product rounded just above 1 from making acos return NaN.
  float d = std::min(1.0f, std::abs(glm::dot(a, b)));
  return 2.0f * std::acos(d);
}

// --- calibration -----------------------------------------------------------------

Calib calib_from_head(const engine::Transform& head) {
  glm::vec2 f = ground_forward(head.rotation);
  Calib c;
  // Guesses the ball 0.45 m ahead of the head on the floor. The second component of ball holds
  // play-space z, not a height.
  c.ball = {head.translation.x + 0.45f * f.x, head.translation.z + 0.45f * f.y};
  c.yaw = std::atan2(-f.x, -f.y);
  c.precise = false;
  return c;
}

Calib calib_from_controller(const engine::Transform& controller) {
  Calib c;
  c.ball = {controller.translation.x, controller.translation.z};
  c.yaw = yaw_of(controller.rotation);
  c.precise = true;
  return c;
}

std::string calib_to_json(const Calib& calib) {
  json::Object o;
  o.push_back({"ball", json::Value(json::Array{json::Value(calib.ball.x), json::Value(calib.ball.y)})});
  o.push_back({"yaw", json::Value(calib.yaw)});
  o.push_back({"precise", json::Value(calib.precise)});
  return json::write_pretty(json::Value(std::move(o)));
}

std::expected<Calib, std::string> calib_from_json(std::string_view text) {
  auto read = [](const json::Value& v) -> json::Result<Calib> {
    json::RecordReader r(v, "Calib", 3);
    std::array<float, 2> ball{};
    Calib c;
    // These keys must match those calib_to_json writes, or a saved calibration no longer loads.
    r.required("ball", ball);
    r.required("yaw", c.yaw);
    r.required("precise", c.precise);
    c.ball = {ball[0], ball[1]};
    return json::finish_record(r, c);
  };
  auto c = json::read_text(text, read);
  if (!c) return std::unexpected(c.error().text());
  return *c;
}

std::filesystem::path calib_path(const std::filesystem::path& dir) { return dir / "vr.json"; }

std::expected<void, std::string> save_calib(const std::filesystem::path& dir, const Calib& calib) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);  // a failure shows in the write
  return common::write_file_atomic(calib_path(dir), calib_to_json(calib));
}

std::optional<Calib> load_calib(const std::filesystem::path& dir) {
  auto text = files::read_file_whole(calib_path(dir));
  if (!text) return std::nullopt;
  auto c = calib_from_json(*text);
  // A missing file, unreadable text and an imprecise calibration all give none, and
  // calibration_step then starts from the head.
  if (!c || !c->precise) return std::nullopt;
  return *c;
}

std::string precise_calib_log(const Calib& calib) {
  return common::format("VR : calibrage précis enregistré ({:.2}, {:.2}) cap {:.1}°", calib.ball.x, calib.ball.y,
                        calib.yaw * 57.29578f);
}

std::string precise_calib_unsaved_log(const Calib& calib, std::string_view error) {
  return common::format("VR : calibrage précis appliqué pour cette partie mais non enregistré ({:.2}, {:.2}) cap "
                        "{:.1}° : {}",
                        calib.ball.x, calib.ball.y, calib.yaw * 57.29578f, error);
}

// --- placement -----------------------------------------------------------------

void fade_step(Rig& rig, float dt) {
  if (rig.fade_phase == FadePhase::Out) {
    rig.fade = std::min(1.0f, rig.fade + dt / 0.18f);
    if (rig.fade >= 1.0f) {
      // The jump happens only at full darkness, 0.18 s after the fade began, and takes the latest
      // pending target, so a target that changed meanwhile is not missed.
      if (rig.pending) rig.transform = *rig.pending;
      rig.fade_phase = FadePhase::In;
    }
  } else if (rig.fade_phase == FadePhase::In) {
    rig.fade = std::max(0.0f, rig.fade - dt / 0.3f);
    if (rig.fade <= 0.0f) rig.fade_phase = FadePhase::Idle;
  }
}

namespace {

engine::Transform placement(const glm::quat& r, glm::vec3 anchor, glm::vec2 spot) {
  engine::Transform t;
  t.rotation = r;
  // Solves r * spot + translation = anchor, so the floor spot lands on the anchor. Without
  // rotation, anchor (10, 2, -50) and spot (0.3, -0.4) give (9.7, 2, -49.6).
  t.translation = anchor - r * glm::vec3(spot.x, 0.0f, spot.y);
  return t;
}

bool close_to(const engine::Transform& a, const engine::Transform& b) {
  return glm::distance(a.translation, b.translation) <= 0.03f && rotation_angle(a.rotation, b.rotation) <= 0.004f;
}

}  // namespace

void place_step(Rig& rig, const HeadPose& head, const VrInput& input, const PlaceContext& ctx,
                std::optional<glm::vec3> look_hit, float dt) {
  if (!rig.calib) return;
  if (ctx.idle && input.teleport && look_hit)
    rig.look = LookPoint{*look_hit, yaw_of(compose(rig.transform, head.head).rotation)};
  // Coming after the teleport, this wins when both arrive in one frame, and a shot in flight
  // always ends a look point.
  if (input.back_to_ball || ctx.in_flight) rig.look.reset();

  std::optional<engine::Transform> target;
  if (rig.look) {
    glm::quat r = yaw_rotation(rig.look->yaw - yaw_of(head.head.rotation));
    target = placement(r, rig.look->point, {head.head.translation.x, head.head.translation.z});
  } else if (ctx.idle && !ctx.round_over && ctx.ball_scene) {
    glm::dvec2 d = ctx.aim_dir;
    double len = std::hypot(d.x, d.y);
    // Aim is east and north while scene z points south, so only x changes sign: due east (1, 0)
    // gives -90 degrees. A zero or non-finite aim falls back to yaw 0, which is north.
    float aim_yaw = (len > 0.0 && std::isfinite(len)) ? static_cast<float>(std::atan2(-d.x / len, d.y / len)) : 0.0f;
    glm::quat r = yaw_rotation(aim_yaw - rig.calib->yaw);
    target = placement(r, *ctx.ball_scene, rig.calib->ball);
  }

  if (target) {
    // The first placement has no earlier view to fade from, so it jumps at once and starts fully
    // dark, fading in.
    if (!rig.placed) {
      rig.transform = *target;
      rig.pending = *target;
      rig.placed = true;
      rig.fade = 1.0f;
      rig.fade_phase = FadePhase::In;
    } else {
      // Uses the same tolerances as close_to, so once the rig has taken the pending transform the
      // target counts as reached and no second fade starts.
      bool same = rig.pending && glm::distance(rig.pending->translation, target->translation) <= 0.03f &&
                  rotation_angle(rig.pending->rotation, target->rotation) <= 0.004f;
      if (!same) {
        rig.pending = *target;
        rig.stable_for = 0.0f;
      }
      rig.stable_for += dt;
      if (rig.fade_phase == FadePhase::Idle && !close_to(rig.transform, *target)) {
        float d = glm::distance(rig.transform.translation, target->translation);
        // Moves over half a metre, such as to the next ball, start at once. Smaller ones, such as
        // the shift from turning the aim, wait until the target has held still for 0.35 s, so
        // adjusting the aim does not blink the view.
        float wait = d > 0.5f ? 0.0f : 0.35f;
        if (rig.stable_for >= wait) rig.fade_phase = FadePhase::Out;
      }
    }
  }
  fade_step(rig, dt);
}

CalibLog calibration_step(Rig& rig, const HeadPose& head, const VrInput& input, const CalibSaver& save) {
  CalibLog log;
  if (!rig.calib && head.valid) {
    rig.calib = calib_from_head(head.head);
    log.info.push_back("VR : recentrage initial depuis la tête");
  }
  // This branch returns either way, so a precise calibration takes priority over a recentring
  // asked for in the same frame.
  if (input.calibrate) {
    if (!head.controller) return log;
    Calib c = calib_from_controller(*head.controller);
    rig.calib = c;
    rig.pending.reset();
    // The new calibration is already in use here; a failed save only turns the log line into a
    // warning.
    std::expected<void, std::string> saved =
        save ? save(c) : std::unexpected(std::string("aucun dossier de configuration"));
    if (saved) log.info.push_back(precise_calib_log(c));
    else log.warnings.push_back(precise_calib_unsaved_log(c, saved.error()));
    return log;
  }
  if (input.recenter && head.valid) {
    rig.calib = calib_from_head(head.head);
    rig.pending.reset();
    log.info.push_back("VR : recentrage rapide");
  }
  return log;
}

// Keeps the calibration, so the next round places the rig at once without asking the player to
// calibrate again.
void reset_rig(Rig& rig) {
  rig.placed = false;
  rig.look.reset();
  rig.pending.reset();
}

namespace rig {

void place(engine::Res<engine::Time> time, engine::Res<VrInput> input, engine::Res<HeadPose> head,
           engine::OptRes<Origin> origin, engine::OptRes<Course> course, engine::OptRes<RoundRes> round,
           engine::OptRes<Aim> aim, engine::OptRes<ShotState> shot, engine::OptResMut<CamState> cam,
           engine::ResMut<Rig> rig_res) {
  if (cam && cam->flyover) cam->flyover.reset();  // no hole flyover in the headset
  Rig& r = *rig_res;
  if (!r.calib) return;
  PlaceContext ctx;
  if (shot) {
    ctx.in_flight = shot->flight.has_value();
    // Idle needs the flight, the pause after it and any pending end to be over. Until then no ball
    // target is made and the rig stays where the shot was played.
    ctx.idle = !shot->flight && !(shot->pause > 0.0f) && !shot->pending_end;
  }
  if (round) {
    ctx.round_over = round->over;
    if (origin) {
      CurrentBall b = current_ball(*round);
      // Map east, north, height become scene x, -z, y around the origin: ball (1120, 2300, 52)
      // with origin (1000, 2000, 50) gives (120, 2, -300).
      ctx.ball_scene = glm::vec3(static_cast<float>(b.pos[0] - origin->x), static_cast<float>(b.pos[2] - origin->z),
                                 static_cast<float>(origin->y - b.pos[1]));
    }
  } else {
    ctx.idle = false;
  }
  if (aim) ctx.aim_dir = {aim->dir[0], aim->dir[1]};
  std::optional<glm::vec3> hit;
  // The march is costly, so it runs only on a frame that asks for a teleport.
  if (ctx.idle && input->teleport && input->left_ray && origin && course)
    hit = terrain_ray_hit(*input->left_ray, *origin, *course, 1500.0f);
  place_step(r, *head, *input, ctx, hit, time->delta());
}

void calibration(engine::Res<VrInput> input, engine::Res<HeadPose> head, engine::ResMut<Rig> rig_res,
                 engine::OptRes<CalibFolder> folder, engine::Res<engine::Log> log) {
  CalibSaver save;
  // Without the folder resource save stays empty, and calibration_step reports that as a failed
  // save instead of calling it.
  if (folder) save = [&](const Calib& c) { return save_calib(folder->dir, c); };
  CalibLog lines = calibration_step(*rig_res, *head, *input, save);
  for (const auto& line : lines.info) log->info(line);
  for (const auto& line : lines.warnings) log->warn(line);
}

void reset(engine::ResMut<Rig> rig_res) { reset_rig(*rig_res); }

}  // namespace rig
}  // namespace quorvane::vr
