/*
 * Passes the flight model's queries straight to the borrowed course, keeping no state; an absent
 * height stays absent.
 */
#include "quorvane/course/terrain.hpp"

namespace quorvane::inline course {

std::optional<double> CourseTerrain::height_at(double x, double y) const {
  return course.terrain_height(x, y);
}

ballflight::Vec3 CourseTerrain::normal_at(double x, double y) const {
  return course.normal_at(x, y);
}

ballflight::SurfaceSample CourseTerrain::surface_at(double x, double y) const {
  return course.surface_at(x, y);
}

ballflight::TreeHit CourseTerrain::tree_on_segment(ballflight::Vec3 from,
                                                   ballflight::Vec3 to) const {
  // The interface returns a plain TreeHit, so a miss becomes a default one, of kind None.
  return course.tree_on_segment(from, to).value_or(ballflight::TreeHit{});
}

}  // namespace quorvane::course
