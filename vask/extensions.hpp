// Extension layer of a course package: tee sets, recommended conditions, points
// of interest per hole and tee colours. Stored inside course.json by merging.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vask/conditions.hpp"
#include "vask/point.hpp"

namespace vask {

struct TeeSet {
  std::string name;
  std::optional<std::string> color;
  std::vector<std::uint64_t> holes;  // per package hole, index into its tees
  double total_length_m = 0.0;
  friend bool operator==(const TeeSet&, const TeeSet&) = default;
};

struct Recommended {
  double stimp = 0.0;
  std::string green_firmness;
  std::string fairway_firmness;
  double elevation_m = 0.0;
  Provenance source = Provenance::Osm;
  friend bool operator==(const Recommended&, const Recommended&) = default;
};

struct CourseExtensions {
  std::optional<Recommended> recommended;
  friend bool operator==(const CourseExtensions&, const CourseExtensions&) = default;
};

struct TeeExtensions {
  std::optional<std::string> color;
  friend bool operator==(const TeeExtensions&, const TeeExtensions&) = default;
};

struct HoleExtensions {
  std::optional<Point3> green_front;
  std::optional<Point3> green_back;
  std::vector<Point3> layups;
  std::vector<TeeExtensions> tees;  // parallel to the hole's tees
  friend bool operator==(const HoleExtensions&, const HoleExtensions&) = default;
};

struct Extensions {
  std::vector<TeeSet> tee_sets;
  CourseExtensions course;
  std::vector<HoleExtensions> holes;  // parallel to the package's holes
  friend bool operator==(const Extensions&, const Extensions&) = default;
};

}  // namespace vask
