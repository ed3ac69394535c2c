// Minimum-cost assignment of n rows to n columns (Hungarian method with row
// and column potentials, rows inserted one at a time).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace lindoveau::assign {

// `costs` holds n * n values row by row; the result gives each row its
// column, a permutation of least total cost. Among equal reduced costs the
// lowest column is taken first.
std::vector<std::size_t> solve_assignment(std::size_t n, std::span<const double> costs);

}  // namespace lindoveau::assign
