// The course as the flight model's terrain: height, normal, surface physics
// and trees along a segment, answered by the course's own queries.
#pragma once

#include "ballflight/terrain.hpp"
#include "quorvane/course/course.hpp"

namespace quorvane::inline course {

// Borrows the course, which must outlive it.
struct CourseTerrain final : ballflight::TerrainQuery {
  const Course& course;

  explicit CourseTerrain(const Course& c) : course(c) {}

  std::optional<double> height_at(double x, double y) const override;
  ballflight::Vec3 normal_at(double x, double y) const override;
  ballflight::SurfaceSample surface_at(double x, double y) const override;
  ballflight::TreeHit tree_on_segment(ballflight::Vec3 from, ballflight::Vec3 to) const override;
};

}  // namespace quorvane::course
