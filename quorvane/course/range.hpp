// The practice range as a course built in code: a flat 180 m x 440 m terrain
// with a tee box, a fairway strip and five round target greens.
#pragma once

#include "quorvane/course/course.hpp"

namespace quorvane::inline course {

// Reads no file and cannot fail.
Course range_course();

}  // namespace quorvane::course
