// Marker of every entity that belongs to one course's scene: removing them
// removes the course from the picture.
#pragma once

namespace quorvane::scene {

struct CourseEntity {};

}  // namespace quorvane::scene
