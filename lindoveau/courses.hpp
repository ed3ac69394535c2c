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
};

std::vector<OsmCourse> split_courses(std::span<const features::OsmHole> holes);
// The hole lines that belong to the golf outline, split into courses.
std::vector<OsmCourse> list_courses(const features::Features& features, const features::AreaFeature& golf);
// The name, or "(sans nom)".
std::string course_display_name(const OsmCourse& course);
// The course key a hole's name suggests ("Parcours Rouge - Trou 3" gives
// "Parcours Rouge"); none when nothing is left.
std::optional<std::string> course_name_from_hole_name(std::string_view name);
// Least distance from the hole's first point to the first or last point of
// any hole of the chain (NaN distances ignored).
double chain_distance(std::span<const features::OsmHole> chain, const features::OsmHole& hole);
// More holes first, then by display name in byte order.
bool course_order(const OsmCourse& a, const OsmCourse& b);
// "<name> (<n> trous)" per course.
std::vector<std::string> course_labels(std::span<const OsmCourse> courses);

}  // namespace lindoveau::courses
