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
  // The neighbouring golf area (leisure=golf_course) that holds the holes;
  // none when they belong to the golf itself. Its outline bounds the play.
  std::optional<osm::OsmRef> area;
};

std::vector<OsmCourse> split_courses(std::span<const features::OsmHole> holes);
// The hole lines that belong to the golf outline, split into courses. A hole
// lying inside another golf area (and not inside the golf) belongs to that
// area: its courses are apart from the golf's, named by their own key or
// else by the area's name.
std::vector<OsmCourse> list_courses(const features::Features& features, const features::AreaFeature& golf);
// The area of `areas` that holds the hole: none for the golf itself (the
// hole's first point, else its last, inside the golf or inside no other
// area), else the index of the first other area holding that point.
std::optional<std::size_t> hole_area(const features::OsmHole& hole, const features::AreaFeature& golf,
                                     std::span<const features::AreaFeature> areas);
// The name, or "(sans nom)".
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
