// A golf's map data read the way both the build and the game's course list
// read it: classified in the frame of the golf's outline, golf paths kept,
// the golf's own area found and its courses listed. The map data comes from
// box queries, so a course reaching beyond the first box (a neighbouring
// loop, a back nine in an outline of its own) is asked for again over its
// own area until it is whole; a course still cut is not listed.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "lindoveau/courses.hpp"
#include "lindoveau/error.hpp"
#include "lindoveau/features.hpp"
#include "lindoveau/golf.hpp"
#include "lindoveau/http.hpp"
#include "lindoveau/local_frame.hpp"
#include "lindoveau/overpass.hpp"

namespace lindoveau::build {

// How far around a course (its hole lines and the outlines holding them) the
// map data must reach for the course to be whole: the golf's own query goes
// this far around its outline (at least), and so does every later query
// around a course.
inline constexpr double whole_course_margin_m = 150.0;
// Rounds of further queries: each round asks, at once, around every course
// that the data so far leaves cut; a course found longer asks again.
inline constexpr int completion_rounds = 4;

struct GolfReading {
  features::LocalFrame frame;
  features::Features features;            // golf paths retained
  std::optional<std::size_t> golf_area;   // the golf's own, in features.golf_areas
  std::vector<courses::OsmCourse> courses;
};

// Classification, golf paths, the golf's area and every course listed,
// whole or not (no course without the golf's area).
GolfReading classify_golf(const osm::GolfOsm& golf, const osm::OsmRef& ref);
// The same with only the courses that the data holds whole; every course
// when the data's boxes are unknown.
GolfReading read_golf(const osm::GolfOsm& golf, const osm::OsmRef& ref);

// The box (degrees) around the course's hole lines and the outlines of its
// areas, widened by `margin_m`.
osm::LatLonBounds course_box(const courses::OsmCourse& course, const GolfReading& reading, double margin_m);
// Inside one of the boxes (to a centimetre).
bool box_covered(const osm::LatLonBounds& box, std::span<const osm::LatLonBounds> boxes);
// Drops the courses that reach beyond the boxes (none when there is no
// box) and gives them back.
std::vector<courses::OsmCourse> keep_whole_courses(GolfReading& reading, std::span<const osm::LatLonBounds> boxes);

struct WholeGolf {
  osm::GolfOsm osm;  // every box asked, merged
  GolfReading reading;
  // When a further query failed: the courses it left cut, and its error.
  std::vector<courses::OsmCourse> cut;
  std::optional<Error> download_error;
};
// `osm::fetch_golf` with `margin_m`, then further feature queries (widened
// by at least the whole-course margin) around the courses that reach beyond
// the data. A failed further query ends the completion with a progress
// line; the courses it leaves cut are not listed but kept aside with the
// failure, so that asking for one can say why it is missing.
Result<WholeGolf> fetch_whole_golf(const http::HttpClient& client, const osm::OsmRef& ref, double margin_m,
                                   const osm::OsmEndpoints& endpoints = {});

}  // namespace lindoveau::build
