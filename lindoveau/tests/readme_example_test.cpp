// The example of lindoveau/README.md, kept compiling and running (copied
// from the README).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lindoveau/golf_reading.hpp"

namespace readme {

// The courses of a golf whose map is already at hand: an outline and two
// hole lines inside it, as an Overpass answer gives them.
std::vector<std::string> course_list() {
  using namespace lindoveau;
  auto doc = osm::parse_doc(R"({"elements": [
    {"type": "node", "id": 1, "lat": 45.000, "lon": 1.000}, {"type": "node", "id": 2, "lat": 45.000, "lon": 1.010},
    {"type": "node", "id": 3, "lat": 45.010, "lon": 1.010}, {"type": "node", "id": 4, "lat": 45.010, "lon": 1.000},
    {"type": "node", "id": 5, "lat": 45.002, "lon": 1.002}, {"type": "node", "id": 6, "lat": 45.004, "lon": 1.004},
    {"type": "node", "id": 7, "lat": 45.005, "lon": 1.005}, {"type": "node", "id": 8, "lat": 45.007, "lon": 1.007},
    {"type": "way", "id": 100, "nodes": [1, 2, 3, 4, 1], "tags": {"leisure": "golf_course", "name": "Golf du Lac"}},
    {"type": "way", "id": 101, "nodes": [5, 6], "tags": {"golf": "hole", "ref": "1", "par": "4"}},
    {"type": "way", "id": 102, "nodes": [7, 8], "tags": {"golf": "hole", "ref": "2", "par": "3"}}]})");
  const osm::GolfOsm golf{*doc, {45.0, 1.0, 45.01, 1.01}, {}};
  std::vector<std::string> labels;
  for (const auto& course : build::read_golf(golf, {osm::OsmKind::Way, 100}).courses) {
    labels.push_back(courses::course_display_name(course));  // "Golf du Lac": the club names an unnamed course
  }
  return labels;
}

}  // namespace readme

TEST(Readme, ExampleListsTheGolfsCourse) { EXPECT_EQ(readme::course_list(), std::vector<std::string>{"Golf du Lac"}); }
