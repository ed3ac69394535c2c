// The banks of ponds as the terrain mesh draws them. A lake bed dug under
// the water meets land that lies only a few centimetres above the level, so
// the mesh crosses the level right by the land cells' centres and, from
// afar, the near bank cuts the water off in the cells' stair steps. Here
// the water cells along the shore are raised instead, each so that the
// mesh's edges from its land neighbours cross the level where the water
// cells' smoothed mask (as the shaders sample it) crosses one of its level
// lines: a smooth curve round the cells. Land cells keep their heights, the
// ones the ball rolls on.
#pragma once

#include <cstdint>
#include <vector>

#include "quorvane/course/course.hpp"
#include "quorvane/scene/water.hpp"

namespace quorvane::scene::water {

// The mask's value where the bank should meet the level, and the least
// depth (m) of water kept over a raised shore cell.
inline constexpr float k_bank_line = 0.5f;
inline constexpr float k_bank_shelf = 0.01f;

// The mask of the bodies' cells (label not 0), 1 inside, blurred by
// [1 2 1] / 4 and then by the cubic B-spline's [1 4 1] / 6 along rows and
// columns (clamped at the grid border): its values at the cell centres.
std::vector<float> shore_mask(const Course& course, const WaterBodies& bodies);

// The bed heights `beds` (one per cell) with the water cells next to the
// land raised so that the mesh meets the level along the mask's
// k_bank_line rather than at the land cells' centres: land keeps its
// heights, the ones the ball rolls on.
std::vector<float> smooth_banks(const Course& course, const WaterBodies& bodies, std::vector<float> beds);

}  // namespace quorvane::scene::water
