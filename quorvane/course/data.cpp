/*
 * Turns raw course data into the forms the rest of the course code uses: height samples into
 * metres, tree candidates into those inside a rectangle, points into points with terrain height,
 * and tee sets into the tees of one hole. The functions share no state, and each returns a new
 * vector in input order. Those that return pointers refer to elements the caller owns, so that
 * storage must outlive the result.
 */
#include "quorvane/course/data.hpp"

#include "common/format.hpp"
#include "quorvane/course/course.hpp"

namespace quorvane::inline course {

std::expected<std::vector<float>, std::string> decode_heights(std::span<const std::uint16_t> samples,
                                                              std::uint32_t channels, double min_z,
                                                              double max_z) {
  if (channels != 1) {
    return std::unexpected(
        common::format("image de hauteurs à {} canaux (un seul attendu)", channels));
  }
  return heights_from_u16(samples, min_z, max_z);
}

std::vector<float> heights_from_u16(std::span<const std::uint16_t> samples, double min_z,
                                    double max_z) {
  std::vector<float> out;
  out.reserve(samples.size());
  const double span = max_z - min_z;
  for (const std::uint16_t v : samples) {
    // The two ends of the 16-bit range give min_z and max_z. With min_z 100 and max_z 150, sample
    // 13107 is a fifth of the range and gives 110 m.
    out.push_back(static_cast<float>(min_z + span * (static_cast<double>(v) / 65535.0)));
  }
  return out;
}

std::vector<const vask::TreeInstance*> trees_in_rect(
    std::span<const vask::TreeInstance* const> candidates, double x_min, double x_max,
    double y_min, double y_max) {
  std::vector<const vask::TreeInstance*> out;
  for (const vask::TreeInstance* tree : candidates) {
    const double x = tree->position.x;
    const double y = tree->position.y;
    if (x_min <= x && x <= x_max && y_min <= y && y <= y_max) out.push_back(tree);
  }
  return out;
}

std::vector<std::array<double, 3>> points_with_height(const Course& course,
                                                      std::span<const vask::Point3> points) {
  std::vector<std::array<double, 3>> out;
  out.reserve(points.size());
  // The point's own z is ignored, and a point off the grid gets the height of the clamped
  // position.
  for (const vask::Point3& p : points) out.push_back({p.x, p.y, course.height_at(p.x, p.y)});
  return out;
}

std::vector<const vask::Tee*> tees_by_set(const std::vector<vask::Tee>& tees,
                                          std::span<const vask::TeeSet* const> tee_sets,
                                          std::size_t hole_index) {
  std::vector<const vask::Tee*> out;
  for (const vask::TeeSet* set : tee_sets) {
    // A skipped set leaves no gap, so an index in the result need not match the index in tee_sets.
    if (hole_index >= set->holes.size()) continue;
    const std::uint64_t tee = set->holes[hole_index];
    if (tee >= tees.size()) continue;
    out.push_back(&tees[tee]);
  }
  return out;
}

std::vector<std::string> entry_names(std::span<const CourseEntry> entries) {
  std::vector<std::string> out;
  out.reserve(entries.size());
  for (const CourseEntry& entry : entries) out.push_back(entry.name);
  return out;
}

}  // namespace quorvane::course
