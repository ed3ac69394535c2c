// The course folder of a build: its name, the UTC time stamp of the
// package, the attribution text, and the writing of every file in a fixed
// order ending with course.json.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lindoveau/bounds.hpp"
#include "lindoveau/build_options.hpp"
#include "lindoveau/error.hpp"
#include "lindoveau/grid.hpp"
#include "lindoveau/infer_types.hpp"
#include "lindoveau/ortho.hpp"
#include "lindoveau/osm_doc.hpp"
#include "vask/package.hpp"
#include "vask/vegetation.hpp"

namespace lindoveau::build {

// Folded, ASCII letters and digits kept, every other run one "-", no
// leading or trailing "-", at most 80 characters.
std::string course_slug(std::string_view text);
// "YYYY-MM-DDTHH:MM:SSZ" of whole seconds since 1970 (negative: 1970 itself).
std::string utc_timestamp_at(std::int64_t seconds_since_epoch);
std::string utc_timestamp();
// The folder text of a golf: its name (or a name tag, or the reference)
// followed by "-<course name>" when there is one; slugged.
std::string course_folder_name(const std::optional<std::string>& golf_name, const osm::Tags& golf_tags,
                               const osm::OsmRef& ref, const std::optional<std::string>& course_name);
// The ATTRIBUTION.md text.
std::string write_attribution(const vask::CoursePackage& package, std::span<const std::string> notes);
// Appends "validation : <problem>" per problem.
void log_validation(std::vector<std::string>& warnings, std::span<const std::string> problems);

struct Orthophoto {
  fetch::OrthoImage image;
  raster::GridSpec spec;
};

// What the folder writing reads from the build.
struct FolderContent {
  const raster::FloatGrid& relief;
  const raster::ByteGrid& surface;
  const std::optional<Orthophoto>& ortho;
  const std::vector<vask::TreeInstance>& trees;
  std::span<const infer::InferredHole> holes;
  std::span<const features::HazardRing> hazards;
  const bounds::CourseBounds& bounds;
  std::span<const std::optional<vask::Point2>> drop_zones;
  std::span<const std::string> notes;
  double lowest_height = 0.0;  // of the relief, unrounded
  bool with_mesh = false;
  std::uint64_t max_mesh_side = 700;
};

struct FolderResult {
  vask::Extensions extensions;
  std::vector<std::string> problems;
  std::uint64_t tree_count = 0;
};

// Writes terrain/height.png, terrain/surface.png, terrain/ortho.jpg,
// vegetation.json, terrain.glb, preview.png, ATTRIBUTION.md and course.json
// (in that order) into `dir`; the validation lines are appended to the
// package's warnings. The first failure ends the writing; a relief holding
// a height that is not a number ends it before anything is written.
Result<FolderResult> write_course_folder(const std::filesystem::path& dir, vask::CoursePackage& package,
                                         const FolderContent& content, Clock::time_point start);

}  // namespace lindoveau::build
