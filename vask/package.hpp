// Root record of a course package's course.json and its header records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vask/holes.hpp"
#include "vask/terrain.hpp"

namespace vask {

// Values the course generator writes; readers accept any text.
inline constexpr std::string_view package_format = "vask";
// Text written as format_version; the record keeps it as a plain string, so a version read from
// another package is kept as it stands.
inline constexpr std::string_view package_format_version = "0.2.0";
inline constexpr std::string_view package_file_name = "course.json";

struct Generator {
  std::string name;
  std::string version;
  std::string generated_at;  // UTC, "YYYY-MM-DDThh:mm:ssZ"
  friend bool operator==(const Generator&, const Generator&) = default;
};

// A rating without a value is written as null under its key, so the tee stays listed without it.
struct TeeRating {
  std::string tee;
  std::optional<double> course_rating;
  std::optional<std::uint32_t> slope;
  friend bool operator==(const TeeRating&, const TeeRating&) = default;
};

struct CourseInfo {
  std::string name;
  std::string public_name;
  std::optional<std::string> facility_name;
  std::optional<std::string> osm_ref;
  std::optional<std::string> country;
  std::optional<std::string> architect;
  // holes_count and par_total are stored as given; the JSON reader does not compare them with the
  // package's holes.
  std::uint32_t holes_count = 0;
  std::uint32_t par_total = 0;
  // Written even when empty, while a text without the key reads as an empty list.
  std::vector<TeeRating> ratings;
  friend bool operator==(const CourseInfo&, const CourseInfo&) = default;
};

// Local tangent plane of every coordinate in the package: metres, x east, y north, z up.
struct Frame {
  double origin_lat = 0.0;
  double origin_lon = 0.0;
  std::string projection;
  std::string axes;
  std::string units;
  std::string vertical_datum;
  friend bool operator==(const Frame&, const Frame&) = default;
};

struct DataSource {
  std::string name;
  std::string provider;
  std::string license;
  std::string attribution;
  std::string url;
  friend bool operator==(const DataSource&, const DataSource&) = default;
};

struct Legal {
  bool unofficial = false;
  std::string notice;
  std::string data_license;
  friend bool operator==(const Legal&, const Legal&) = default;
};

struct Quality {
  std::string tier;
  std::vector<std::string> warnings;
  friend bool operator==(const Quality&, const Quality&) = default;
};

// The reader and writer of this record list the same fifteen fields; a new member needs a call in
// both and a higher count. The defaulted comparison takes it in by itself, and tests use that to
// check that a package survives a round trip.
struct CoursePackage {
  std::string format;
  std::string format_version;
  Generator generator;
  CourseInfo course;
  Frame frame;
  Terrain terrain;
  // A surface code without an entry here falls back to fallback_surface_physics.
  std::vector<SurfaceDef> surfaces;
  std::vector<Hole> holes;
  std::vector<Hazard> hazards;
  // Written as null when the package has no such block.
  std::optional<OutOfBounds> out_of_bounds;
  Conditions conditions;
  std::optional<std::string> vegetation;  // relative path of the vegetation file
  std::vector<DataSource> sources;
  Legal legal;
  Quality quality;
  friend bool operator==(const CoursePackage&, const CoursePackage&) = default;
};

}  // namespace vask
