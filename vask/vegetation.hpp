// Trees of a course package, stored in their own file beside course.json.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vask/conditions.hpp"
#include "vask/point.hpp"

namespace vask {

inline constexpr std::string_view vegetation_format = "vask-vegetation";
inline constexpr std::string_view vegetation_format_version = "0.2.0";
inline constexpr std::string_view vegetation_file_name = "vegetation.json";

struct TreeInstance {
  Point3 position;  // foot of the tree; z is the ground height
  double height = 0.0;
  double crown_radius = 0.0;
  std::string kind;
  Provenance source = Provenance::Osm;
  friend bool operator==(const TreeInstance&, const TreeInstance&) = default;
};

struct VegetationFile {
  std::string format;
  std::string format_version;
  std::vector<TreeInstance> instances;
  friend bool operator==(const VegetationFile&, const VegetationFile&) = default;
};

}  // namespace vask
