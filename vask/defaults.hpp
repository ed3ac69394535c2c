// Standard surface table and playing conditions.
#pragma once

#include <vector>

#include "vask/terrain.hpp"

namespace vask {

// The 12 standard surfaces, entry i having id i, none calibrated.
std::vector<SurfaceDef> default_surfaces();

// Stimp 10, medium greens and fairways, no wind, sea level.
Conditions default_conditions();

}  // namespace vask
