// The menu's 3-D flyover of the selected course: the course's scene is
// spawned as in a round, the camera glides along each hole from behind the
// tee toward the green, and a veil fades in and out between holes. The
// course is read on a worker; the menu paints the preview picture while it
// loads, and whenever the flyover is off (QUORVANE_MENU_NO3D, or the low
// graphics level).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/ecs.hpp"
#include "engine/tasks.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::menu {

inline constexpr const char* menu_no3d_switch = "QUORVANE_MENU_NO3D";

struct FlightLine {
  std::vector<std::array<float, 3>> points;  // scene points, at least two
  std::array<float, 3> pin{};
};

struct BackdropCourse {
  std::filesystem::path folder;
  Course course;
  Origin origin;
  std::vector<FlightLine> lines;
  std::uint8_t graphics = 0;
};

struct BackdropCamera {
  bool valid = false;
  std::array<float, 3> eye{};
  std::array<float, 3> target{};
};

// A course load's one message: the course or the loader's error text.
using BackdropLoad = std::variant<Course, std::string>;

struct BackdropJob {
  std::filesystem::path folder;
  engine::Receiver<BackdropLoad> receiver;
};

// Resource.
struct Backdrop {
  std::optional<std::filesystem::path> wanted;
  std::optional<BackdropJob> job;
  std::optional<BackdropCourse> current;
  std::optional<std::filesystem::path> failed;
  std::optional<BackdropCourse> handover;
  std::size_t hole = 0;
  BackdropCamera camera;
  float settle_time = 0.0f;
  float time_on_hole = 0.0f;
  float fade = 1.0f;
  bool active = false;
  bool reveal = false;
};

namespace backdrop {

using Point = std::array<float, 3>;

// The point at ground distance `d` along the points (extended past both
// ends along the first and last segments).
Point point_at_distance(const std::vector<Point>& points, float d);

// Course points (east, north) lifted to scene points on the terrain.
std::vector<Point> lift_points(const std::vector<std::array<double, 2>>& points, const Course& course,
                               const Origin& origin);

// The flight line of one hole: its path, else tee to green centroid; none
// without a tee.
std::optional<FlightLine> flight_line(const vask::Hole& hole, const Course& course, const Origin& origin,
                                      vask::PinDay pin_day);
std::vector<FlightLine> flight_lines(const Course& course, const Origin& origin, vask::PinDay pin_day);

// Where the camera is on a line after `t` seconds on it.
struct FlightPose {
  Point eye, target;
  float duration = 0.0f;  // seconds spent on the line
  float fade = 0.0f;      // veil: 1 hides, 0 shows
};
FlightPose flight_pose(const FlightLine& line, float t, const Course& course, const Origin& origin);

// The load worker's body.
void load_worker(const std::filesystem::path& folder, const engine::Sender<BackdropLoad>& sender);

}  // namespace backdrop

// Systems: reset on entering the menu, fly every menu frame, hand the
// course over (or remove it) on leaving.
void backdrop_on_enter_menu(engine::ResMut<Backdrop> backdrop);
void backdrop_update(engine::World& world);
void backdrop_on_exit_menu(engine::World& world);

// The folder the flyover should show: the selected course's, unless the
// flyover is off (low graphics, QUORVANE_MENU_NO3D) or nothing is selected.
std::optional<std::filesystem::path> wanted_folder(const Settings& settings,
                                                   const std::vector<std::pair<std::string, std::filesystem::path>>& courses,
                                                   bool no3d);

}  // namespace quorvane::menu
