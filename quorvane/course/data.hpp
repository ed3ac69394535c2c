// Small computations on course data shared by the course loader, the hole
// builder and the course listing.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "vask/extensions.hpp"
#include "vask/holes.hpp"
#include "vask/vegetation.hpp"

namespace quorvane::inline course {
struct Course;
}

namespace quorvane::inline course {

// Heights of 16-bit height-image samples: min_z + (max_z - min_z) * v / 65535,
// computed in 64 bits, stored in 32. The samples must come from a
// single-channel image; any other channel count is refused.
std::expected<std::vector<float>, std::string> decode_heights(std::span<const std::uint16_t> samples,
                                                              std::uint32_t channels, double min_z,
                                                              double max_z);

// Same rule without the channel check, for samples known to be grey.
std::vector<float> heights_from_u16(std::span<const std::uint16_t> samples, double min_z,
                                    double max_z);

// The candidates standing in [x_min, x_max] x [y_min, y_max] (bounds included,
// NaN never inside), in candidate order.
std::vector<const vask::TreeInstance*> trees_in_rect(
    std::span<const vask::TreeInstance* const> candidates, double x_min, double x_max,
    double y_min, double y_max);

// (x, y, terrain height) of each point.
std::vector<std::array<double, 3>> points_with_height(const Course& course,
                                                      std::span<const vask::Point3> points);

// For every tee set, the hole's tee that the set names for the hole at
// `hole_index`. Sets that name no such tee are skipped.
std::vector<const vask::Tee*> tees_by_set(const std::vector<vask::Tee>& tees,
                                          std::span<const vask::TeeSet* const> tee_sets,
                                          std::size_t hole_index);

// A course of the listing: its display name and folder.
struct CourseEntry {
  std::string name;
  std::filesystem::path folder;
  friend bool operator==(const CourseEntry&, const CourseEntry&) = default;
};

// The display name of every entry, in entry order.
std::vector<std::string> entry_names(std::span<const CourseEntry> entries);

}  // namespace quorvane::course
