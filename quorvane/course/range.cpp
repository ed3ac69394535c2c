/*
 * Builds a flat one-hole practice course entirely from constants. range_package fills in the
 * package with its tee, green, pins and path, while range_course fills the height and surface
 * grids that the point queries read, painting each cell through range_code. Both parts share the
 * grid constants and the targets table, so the painted greens and the hole's green stay in
 * agreement.
 */
#include "quorvane/course/range.hpp"

#include <cmath>
#include <numbers>

#include "vask/defaults.hpp"

namespace quorvane::inline course {
namespace {

constexpr std::uint32_t range_columns = 180;
constexpr std::uint32_t range_rows = 440;
// With 1 m cells the grid spans x from -90 to 90 and y from -30 to 410, which leaves 30 m behind
// the tee at the origin.
constexpr double range_west = -90.0;
constexpr double range_north = 410.0;
constexpr double green_radius = 11.0;

// Target greens at 50, 100, 150, 200 and 250 yards, alternately left and right.
constexpr vask::Point2 targets[] = {
    {-12.0, 45.72}, {12.0, 91.44}, {-12.0, 137.16}, {12.0, 182.88}, {-12.0, 228.6}};

// Later tests override earlier ones, so their order matters: (12, 91.44) first becomes 2 as part
// of the strip, then 3 as the centre of a target.
std::uint8_t range_code(double x, double y) {
  std::uint8_t code = 1;  // rough
  if (20.0 <= y && y <= 390.0 && std::abs(x) <= 30.0) code = 2;
  if (std::abs(x) <= 6.0 && std::abs(y) <= 6.0) code = 4;
  for (const vask::Point2& t : targets) {
    if (std::hypot(x - t.x, y - t.y) <= green_radius) code = 3;
  }
  return code;
}

vask::CoursePackage range_package() {
  using vask::Provenance;
  vask::CoursePackage p;
  p.format = "vask";
  p.format_version = "0.2.0";
  p.generator = {"quorvane", "0.4.0", ""};
  p.course.name = "Practice";
  p.course.public_name = "Practice";
  p.course.holes_count = 1;
  p.course.par_total = 3;
  p.frame = {0.0, 0.0, "local_tangent_plane", "x=east,y=north,z=up", "m", "none"};
  p.terrain.width = range_columns;
  p.terrain.height = range_rows;
  p.terrain.cell_size = 1.0;
  p.terrain.min_x = range_west;
  p.terrain.max_y = range_north;
  p.terrain.min_z = 0.0;
  p.terrain.max_z = 0.0;
  p.surfaces = vask::default_surfaces();

  vask::Hole hole;
  hole.number = 1;
  hole.name = "Practice";
  hole.par = 3;
  hole.par_source = Provenance::Default;
  hole.handicap_source = Provenance::Default;
  // The length repeats the y of targets[2], the target used for this hole, so the two must change
  // together.
  hole.tees.push_back(vask::Tee{"practice", {0.0, 0.0, 0.0}, 137.16, Provenance::Default});
  const vask::Point2 centre = targets[2];
  hole.green.centroid = {centre.x, centre.y, 0.0};
  // Sixteen points 22.5 degrees apart on the circle range_code paints, so the polygon lies within
  // the painted disc.
  for (int i = 0; i < 16; ++i) {
    const double angle = 2.0 * std::numbers::pi * i / 16.0;
    hole.green.polygon.push_back(
        {centre.x + green_radius * std::cos(angle), centre.y + green_radius * std::sin(angle)});
  }
  hole.green.source = Provenance::Default;
  // A pin for each listed day, all at the centre, so the chosen day does not move the hole.
  for (const vask::PinDay day : vask::all_pin_days) {
    hole.pins.push_back(vask::Pin{day, {centre.x, centre.y, 0.0}, Provenance::Default});
  }
  hole.path = {{0.0, 0.0, 0.0}, {centre.x, centre.y, 0.0}};
  hole.path_source = Provenance::Default;
  p.holes.push_back(std::move(hole));

  p.conditions = vask::default_conditions();
  p.legal = {false, "", "CC0-1.0"};
  p.quality.tier = "auto";
  return p;
}

}  // namespace

Course range_course() {
  Course course;
  course.package = range_package();
  course.width = range_columns;
  course.height = range_rows;
  course.cell_size = 1.0;
  course.west = range_west;
  course.north = range_north;
  // Both grids need their full size, because height_sample refuses a shorter height array.
  course.heights.assign(std::size_t{range_columns} * range_rows, 0.0f);
  course.surface.resize(std::size_t{range_columns} * range_rows);
  for (std::uint32_t r = 0; r < range_rows; ++r) {
    // Samples cell centres from the north-west corner, so row 0 is y = 409.5 and column 0 is x =
    // -89.5, in the layout cell_index expects.
    const double y = range_north - r - 0.5;
    for (std::uint32_t c = 0; c < range_columns; ++c) {
      const double x = range_west + c + 0.5;
      course.surface[std::size_t{r} * range_columns + c] = range_code(x, y);
    }
  }
  course.stimp = 10.0;
  course.green_firmness = 1;
  course.fairway_firmness = 1;
  return course;
}

}  // namespace quorvane::course
