// Course-wide tee sets: one tee per hole, grouped by tee colour when enough
// holes have coloured tees, else by position under fixed names.
#pragma once

#include <span>
#include <vector>

#include "lindoveau/infer_types.hpp"
#include "vask/extensions.hpp"

namespace lindoveau::extras {

// Longest total first; empty when there is no hole or some hole has no tee.
std::vector<vask::TeeSet> tee_sets(std::span<const infer::HolePlan> holes);

}  // namespace lindoveau::extras
