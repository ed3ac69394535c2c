/*
 * Flies a camera over the menu's chosen course, hole after hole, and looks after that course's
 * scene while the menu is up. backdrop_update() drives it: it settles which folder is wanted, has
 * load_worker() read it on the task pool, gives the result to spawn() and steers the camera with
 * flight_pose(). The Backdrop resource carries all state between frames, and clearing camera.valid
 * turns the next move into a jump. The scene's entities and `current` must change together, up to
 * the exit, where they are handed over or removed.
 */
#include "quorvane/menu/backdrop.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/gfx/camera.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/time.hpp"
#include "engine/log.hpp"
#include "engine/transform.hpp"
#include "quorvane/play/playback.hpp"
#include "quorvane/scene/awaited_start.hpp"
#include "quorvane/scene/course_entity.hpp"
#include "quorvane/scene/gfx_assets.hpp"
#include "quorvane/menu/library.hpp"
#include "quorvane/scene/spawn.hpp"
#include "quorvane/shell/start.hpp"

namespace quorvane::menu {

namespace backdrop {

namespace {

float ground_length(const Point& a, const Point& b) { return std::hypot(b[0] - a[0], b[2] - a[2]); }

Point along(const Point& from, const Point& a, const Point& b, float d) {
  const float len = ground_length(a, b);
  if (len <= 0.0f) return from;
  return {from[0] + (b[0] - a[0]) / len * d, from[1], from[2] + (b[2] - a[2]) / len * d};
}

// Scene x is east, y is up and z is south, hence the minus on the northing. With an origin of
// (1000, 2000, 50), east 1010, north 2030, height 55 becomes (10, 5, -30). Subtracting in double
// keeps the precision that large coordinates would lose as floats.
Point scene_point(double e, double n, double h, const Origin& o) {
  return {static_cast<float>(e - o.x), static_cast<float>(h - o.z), static_cast<float>(-(n - o.y))};
}

float height_under(const Course& course, const Origin& o, float x, float z) {
  return static_cast<float>(course.height_at(o.x + x, o.y - z) - o.z);
}

}  // namespace

Point point_at_distance(const std::vector<Point>& points, float d) {
  if (points.empty()) return {0, 0, 0};
  if (points.size() == 1) return points[0];
  if (d <= 0.0f) return along(points[0], points[0], points[1], d);
  float walked = 0.0f;
  // Finds the segment in which d falls. With segments of 100 and 50, d = 120 reaches the second
  // with walked = 100, so t = 0.4. Segments of 0.001 or less are never divided by.
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const float len = ground_length(points[i], points[i + 1]);
    if (len > 0.001f && walked + len >= d) {
      const float t = (d - walked) / len;
      const Point& a = points[i];
      const Point& b = points[i + 1];
      return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
    }
    walked += len;
  }
  const Point& a = points[points.size() - 2];
  const Point& b = points.back();
  return along(b, a, b, d - walked);
}

std::vector<Point> lift_points(const std::vector<std::array<double, 2>>& points, const Course& course,
                               const Origin& origin) {
  std::vector<Point> out;
  for (const auto& p : points) out.push_back(scene_point(p[0], p[1], course.height_at(p[0], p[1]), origin));
  return out;
}

std::optional<FlightLine> flight_line(const vask::Hole& hole, const Course& course, const Origin& origin,
                                      vask::PinDay pin_day) {
  std::vector<std::array<double, 2>> planar;
  if (hole.path.size() >= 2) {
    for (const vask::Point3& p : hole.path) planar.push_back({p.x, p.y});
  } else {
    if (hole.tees.empty()) return std::nullopt;
    planar.push_back({hole.tees.front().position.x, hole.tees.front().position.y});
    planar.push_back({hole.green.centroid.x, hole.green.centroid.y});
  }
  FlightLine line;
  line.points = lift_points(planar, course, origin);
  // The chosen day's pin comes first, then the first pin listed, then the green's centroid, so the
  // line has a target even without pins.
  const vask::Point3* pin = nullptr;
  for (const vask::Pin& p : hole.pins) {
    if (p.day == pin_day) {
      pin = &p.position;
      break;
    }
  }
  if (!pin && !hole.pins.empty()) pin = &hole.pins.front().position;
  if (!pin) pin = &hole.green.centroid;
  line.pin = scene_point(pin->x, pin->y, pin->z, origin);
  return line;
}

std::vector<FlightLine> flight_lines(const Course& course, const Origin& origin, vask::PinDay pin_day) {
  std::vector<FlightLine> out;
  // Holes without a line are skipped, so an index into the result is not a hole number.
  for (const vask::Hole& hole : course.package.holes) {
    if (auto line = flight_line(hole, course, origin, pin_day)) out.push_back(std::move(*line));
  }
  return out;
}

FlightPose flight_pose(const FlightLine& line, float t, const Course& course, const Origin& origin) {
  float total = 0.0f;
  for (std::size_t i = 0; i + 1 < line.points.size(); ++i) total += ground_length(line.points[i], line.points[i + 1]);
  // The floor of 60 keeps L - 25 positive on very short lines. A length of 400 takes 375 / 12 =
  // 31.25 seconds; one of 60 would take under 3 and is held to 8.
  const float L = std::max(total, 60.0f);
  FlightPose pose;
  pose.duration = std::max((L - 25.0f) / 12.0f, 8.0f);
  // s starts 45 before the line's first point and ends at L - 70. For L = 400 it runs from -45 to
  // 330.
  const float s = t / pose.duration * (L - 25.0f) - 45.0f;
  const Point g = point_at_distance(line.points, s);
  const Point a = point_at_distance(line.points, s + 18.0f);
  float ux = a[0] - g[0], uz = a[2] - g[2];
  const float ul = std::hypot(ux, uz);
  // The two points coincide when the line has no ground length; the heading then falls back to
  // north instead of dividing by zero.
  if (ul > 0.0f) {
    ux /= ul;
    uz /= ul;
  } else {
    ux = 0.0f;
    uz = -1.0f;
  }
  // This is the heading turned a quarter to the right; the sway carries the eye between 3 left and
  // 15 right of the line.
  const float rx = -uz, rz = ux;
  const float sway = 9.0f * std::sin(0.21f * t) + 6.0f;
  const float ex = g[0] + rx * sway, ez = g[2] + rz * sway;
  // Taking the higher ground keeps the eye at least 30 above both the terrain below it and the
  // line's own point.
  const float eye_h = std::max(height_under(course, origin, ex, ez), height_under(course, origin, g[0], g[2])) + 34.0f +
                      4.0f * std::sin(0.33f * t);
  pose.eye = {ex, eye_h, ez};
  float tx = line.pin[0], tz = line.pin[2];
  // The camera looks 120 ahead until that would pass the end, then at the pin. For L = 400 the
  // switch comes at s = 280.
  if (!(L < s + 120.0f)) {
    const Point far = point_at_distance(line.points, s + 120.0f);
    tx = far[0];
    tz = far[2];
  }
  pose.target = {tx, height_under(course, origin, tx, tz) + 1.0f, tz};
  // The veil is full at t = 0, half at 0.45 s and gone at 0.9 s, then closes over the last 0.9 s.
  const float fade_in = std::clamp(t / 0.9f, 0.0f, 1.0f);
  const float fade_out = std::clamp((pose.duration - t) / 0.9f, 0.0f, 1.0f);
  pose.fade = 1.0f - std::min(fade_in, fade_out);
  return pose;
}

void load_worker(const std::filesystem::path& folder, const engine::Sender<BackdropLoad>& sender) {
  auto course = course::load_course(folder);
  if (course) {
    (void)sender.send(BackdropLoad{std::move(*course)});
  } else {
    (void)sender.send(BackdropLoad{course.error().detailed()});
  }
}

}  // namespace backdrop

namespace {

void despawn_scene(engine::World& world) {
  std::vector<engine::Entity> doomed;
  for (engine::Entity e : world.query<engine::Entity, engine::With<scene::CourseEntity>>()) doomed.push_back(e);
  for (engine::Entity e : doomed) world.despawn(e);
}

void place_flag(engine::World& world, const std::array<float, 3>& at, bool only_if_far) {
  for (auto tr : world.query<engine::Transform, engine::With<Flag>>()) {
    const glm::vec3 target(at[0], at[1], at[2]);
    if (!only_if_far || glm::distance(tr->translation, target) > 0.01f) tr->translation = target;
    break;
  }
}

void spawn(engine::World& world, Backdrop& b, Course course, const std::filesystem::path& folder,
           const Settings& settings) {
  // The old scene must go before the new one is queued, because despawn_scene() does not tell
  // courses apart. Likewise the flight lines are computed before `course` is moved into b.current.
  despawn_scene(world);
  scene::await_start(world);  // a run taking pictures: its photos and trees first
  const Origin origin = scene::course_origin(course);
  const auto level = scene::gfx::level_of(settings.graphics);
  if (auto* device = world.try_resource_mut<engine::RenderDevice>(); device && device->renderer) {
    engine::CommandQueue queue;
    engine::Commands commands(world, queue);
    scene::spawn_course(commands, *device->renderer, course, origin, level);
    queue.apply(world);
  }
  std::vector<FlightLine> lines = backdrop::flight_lines(course, origin, settings.pin_day);
  b.current = BackdropCourse{folder, std::move(course), origin, std::move(lines), level};
  b.hole = 0;
  b.camera.valid = false;
  b.time_on_hole = 0.0f;
  b.fade = 1.0f;
  b.reveal = true;
  b.failed.reset();
}

}  // namespace

std::optional<std::filesystem::path> wanted_folder(
    const Settings& settings, const std::vector<std::pair<std::string, std::filesystem::path>>& courses, bool no3d) {
  if (settings.graphics == GraphicsQuality::Low || no3d || !settings.course) return std::nullopt;
  if (*settings.course >= courses.size()) return std::nullopt;
  return courses[static_cast<std::size_t>(*settings.course)].second;
}

void backdrop_update(engine::World& world) {
  if (!world.resource<PendingStart>().empty()) return;
  auto& b = world.resource_mut<Backdrop>();
  const Settings& settings = world.resource<Settings>();
  // A long frame counts as 0.1 s at most, so a hitch does not make the flight leap.
  const float dt = std::min(world.resource<engine::Time>().delta(), 0.1f);
  b.settle_time += dt;
  b.time_on_hole += dt;

  const auto wanted = wanted_folder(settings, world.resource<library::Library>().courses,
                                    std::getenv(menu_no3d_switch) != nullptr);
  if (wanted != b.wanted) {
    b.wanted = wanted;
    // With nothing shown or loading, the timer starts past the 0.45 s threshold and the load
    // begins this frame. Otherwise the choice must hold still that long, so running through the
    // cards does not load each course passed.
    b.settle_time = (!b.current && !b.job) ? 1.0f : 0.0f;
    b.settle_time += dt;
  }
  // A different wanted folder alone does not drop the course: the old one flies on until spawn()
  // replaces it.
  if (b.current && (!b.wanted || b.current->graphics != scene::gfx::level_of(settings.graphics) ||
                    (b.failed && b.failed == b.wanted))) {
    despawn_scene(world);
    b.current.reset();
    b.camera.valid = false;
  }
  if (b.job) {
    std::vector<BackdropLoad> got = b.job->receiver.drain();
    if (!got.empty()) {
      // Copied out because the reset below destroys the job that holds it.
      const std::filesystem::path folder = b.job->folder;
      b.job.reset();
      if (auto* error = std::get_if<std::string>(&got.front())) {
        if (const auto* log = world.try_resource<engine::Log>()) log->warn("fond du menu : " + *error);
        // Remembering the failed folder stops it from being loaded again on the following frames.
        b.failed = folder;
      } else if (b.wanted == folder) {
        spawn(world, b, std::move(std::get<Course>(got.front())), folder, settings);
      }
    }
  }
  const bool in_hand = (b.current && b.current->folder == *b.wanted) || (b.job && b.job->folder == *b.wanted) ||
                       (b.failed && *b.failed == *b.wanted);
  if (b.wanted && !in_hand && b.settle_time > 0.45f) {
    auto [sender, receiver] = engine::channel<BackdropLoad>();
    (void)world.resource<engine::TaskPool>().spawn(
        [folder = *b.wanted, sender = std::move(sender)] { backdrop::load_worker(folder, sender); });
    b.job = BackdropJob{*b.wanted, std::move(receiver)};
  }

  b.active = b.current.has_value();
  if (!b.active) {
    b.fade = 1.0f;
    return;
  }
  const BackdropCourse& shown = *b.current;
  if (shown.lines.empty()) return;
  const std::size_t count = shown.lines.size();
  const FlightLine& line = shown.lines[b.hole % count];
  // On the frame of a spawn time_on_hole is 0, so t is one step negative; the clamps in
  // flight_pose() keep the veil full.
  const float t = b.time_on_hole - dt;  // the time at the start of this frame's step
  const backdrop::FlightPose pose = backdrop::flight_pose(line, t, shown.course, shown.origin);
  if (b.camera.valid) {
    // The exponential makes the glide independent of the frame rate. At 60 frames a second ke is
    // about 0.041 and kt about 0.023, so the gaze trails the position.
    const float ke = 1.0f - std::exp(-2.5f * dt), kt = 1.0f - std::exp(-1.4f * dt);
    for (int i = 0; i < 3; ++i) {
      b.camera.eye[i] += (pose.eye[i] - b.camera.eye[i]) * ke;
      b.camera.target[i] += (pose.target[i] - b.camera.target[i]) * kt;
    }
  } else {
    b.camera.eye = pose.eye;
    b.camera.target = pose.target;
  }
  b.camera.valid = true;
  for (auto tr : world.query<engine::Transform, engine::With<engine::Camera3d>>()) {
    *tr = engine::Transform::looking_at(glm::vec3(b.camera.eye[0], b.camera.eye[1], b.camera.eye[2]),
                                        glm::vec3(b.camera.target[0], b.camera.target[1], b.camera.target[2]));
    break;
  }
  place_flag(world, line.pin, true);
  b.fade = pose.fade;
  // spawn() sets reveal, so it covers only the first fade-in of a new course, not those of later
  // holes.
  if (std::clamp(t / 0.9f, 0.0f, 1.0f) >= 1.0f) b.reveal = false;
  if (b.time_on_hole >= pose.duration) {
    b.time_on_hole = 0.0f;
    b.hole = (b.hole % count + 1) % count;
    // The next frame starts at t = 0 with a full veil, which hides the jump to the new hole.
    b.camera.valid = false;
  }
}

void backdrop_on_exit_menu(engine::World& world) {
  auto& b = world.resource_mut<Backdrop>();
  std::optional<std::filesystem::path> kept;
  if (const auto* f = std::get_if<PendingStart::CourseFolder>(&world.resource<PendingStart>().request)) kept = f->folder;
  b.job.reset();
  b.wanted.reset();
  b.camera.valid = false;
  b.active = false;
  std::optional<BackdropCourse> taken = std::move(b.current);
  // Moving from an optional leaves it holding a moved-from value, so it has to be reset to read as
  // empty.
  b.current.reset();
  // The entities stay in the world only when the pending start names the very folder on show.
  if (kept && taken && taken->folder == *kept) {
    b.handover = std::move(taken);
  } else {
    despawn_scene(world);
    b.handover.reset();
  }
  place_flag(world, {0.0f, -100.0f, 0.0f}, false);
}

void backdrop_on_enter_menu(engine::ResMut<Backdrop> backdrop) {
  backdrop->current.reset();
  backdrop->handover.reset();
  backdrop->job.reset();
  backdrop->wanted.reset();
  backdrop->failed.reset();
  backdrop->fade = 1.0f;
  backdrop->active = false;
}

}  // namespace quorvane::menu
