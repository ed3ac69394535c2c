// Splitting a golf's hole lines into courses, naming and ordering them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lindoveau/features.hpp"

namespace lindoveau::courses {

struct OsmCourse {
  std::vector<features::OsmHole> holes;  // by hole number, unnumbered last, then by element id
  std::optional<std::string> name;
  // The golf areas (leisure=golf_course) whose outlines bound the play: the
  // areas of the golf's club that hold the holes (the golf first), or the
  // neighbouring area that holds them all. Empty: the golf alone.
  std::vector<osm::OsmRef> areas;
  // The club's name, shown for a course without a name of its own.
  std::optional<std::string> club;
};

std::vector<OsmCourse> split_courses(std::span<const features::OsmHole> holes);
// The hole lines that belong to the golf, split into courses. A hole belongs
// when one of its ends lies inside the golf or an area of its club, or less
// than 80 m from one; every hole inside an area of the club belongs too, and
// so does every hole
// sharing the course key of a kept hole whose end lies less than 800 m from
// it. A hole lying inside another golf area (and not inside the club) belongs
// to that area: its courses are apart from the golf's, named by their own key
// or else by the area's name, and hold every hole of the area once one of
// them belongs.
std::vector<OsmCourse> list_courses(const features::Features& features, const features::AreaFeature& golf);
// The area of `areas` that holds the hole: none for the golf itself (the
// hole's first point, else its last, inside the golf or inside no other
// area), else the index of the first other area holding that point.
std::optional<std::size_t> hole_area(const features::OsmHole& hole, const features::AreaFeature& golf,
                                     std::span<const features::AreaFeature> areas);
// The name, else the club's name, else "(sans nom)".
std::string course_display_name(const OsmCourse& course);
// The course key a hole's name suggests ("Parcours Rouge - Trou 3" gives
// "Parcours Rouge"); none when nothing is left, or when no word holding a
// digit was dropped (a descriptive name such as "Old Haven").
std::optional<std::string> course_name_from_hole_name(std::string_view name);
// Least distance from the hole's first point to the first or last point of
// any hole of the chain (NaN distances ignored).
double chain_distance(std::span<const features::OsmHole> chain, const features::OsmHole& hole);
// More holes first, then by display name in byte order.
bool course_order(const OsmCourse& a, const OsmCourse& b);
// "<name> (<n> trous)" per course.
std::vector<std::string> course_labels(std::span<const OsmCourse> courses);

}  // namespace lindoveau::courses
