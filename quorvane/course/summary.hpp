// Course services used outside play: listing the courses under the course
// roots with names that tell them apart, preview images, display names,
// country names and the tee choices of a course without usable tee sets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/course/data.hpp"
#include "quorvane/course/image.hpp"
#include "vask/package.hpp"

namespace quorvane::inline course {

// The environment switch that shows courses under their public names.
inline constexpr const char* public_names_switch = "QUORVANE_PUBLIC_NAMES";

// One entry per course found under the roots, in root order, the
// subfolders of a root sorted by path. Names that occur more than once get
// their folder's name in parentheses. Unreadable packages are left out.
std::vector<CourseEntry> read_course_info(std::span<const std::filesystem::path> roots);

// The subfolders of `root` holding a "course.json", in listing order; none
// when the root cannot be listed. Hidden folders (names beginning with '.')
// are left out.
std::vector<std::filesystem::path> list_subfolders(const std::filesystem::path& root);

// True when folder/course.json exists.
bool course_json_path(const std::filesystem::path& folder);

// The folder's "preview.png" as RGBA, shrunk to at most `largest_width`
// pixels wide; nothing when it cannot be read.
std::optional<RgbaImage> read_preview(const std::filesystem::path& folder,
                                      std::uint32_t largest_width);

// The size a preview of width x height is shown at for a largest width.
std::pair<std::uint32_t, std::uint32_t> preview_size(std::uint32_t width, std::uint32_t height,
                                                     std::uint32_t largest_width);

// The public name when the environment holds QUORVANE_PUBLIC_NAMES, else the name.
std::string display_name(const vask::CourseInfo& info);
std::string display_name(const vask::CourseInfo& info, bool public_names);

// The French name of the course's country, the upper-cased code when the
// code is unknown, nothing without a country.
std::optional<std::string> country_name(const vask::CourseInfo& info);

// "Arrière", "Avancé", "Milieu", "Championnat" for the usual tee names
// (ASCII case ignored); any other name unchanged.
std::string tee_name_label(std::string_view name);

struct TeeChoice {
  std::string label;
  double total_m = 0.0;
  friend bool operator==(const TeeChoice&, const TeeChoice&) = default;
};

// One choice per tee index in [first, end): the label of that tee of the
// first hole and the course length summed over the holes, each hole taking
// that tee or its last one.
std::vector<TeeChoice> tee_set_lengths(const vask::CoursePackage& package, std::uint64_t first,
                                       std::uint64_t end);

}  // namespace quorvane::course
