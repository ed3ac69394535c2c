// Minimum-cost assignment: fixed cases and brute-force optimality.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "common/random.hpp"
#include "lindoveau/assign.hpp"

namespace lindoveau {
namespace {

using Cols = std::vector<std::size_t>;

// Costs are row-major, and entry r of the result is the column given to row r.
TEST(Assignment, SmallFixedCases) {
  struct Case {
    std::size_t n;
    std::vector<double> costs;
    Cols expected;
  };
  // The tie case fixes which of two equal answers is returned. In the last case row 0 costs 1e9
  // everywhere, so rows 1 and 2 take columns 0 and 1 at cost 1 each and row 0 gets column 2.
  const Case cases[] = {
      {0, {}, {}},
      {1, {42.0}, {0}},
      {1, {1e9}, {0}},
      {2, {1, 2, 2, 1}, {0, 1}},
      {2, {2, 1, 1, 2}, {1, 0}},
      {2, {3, 3, 3, 3}, {0, 1}},
      {2, {-5, 0, 0, -1}, {0, 1}},
      {3, {1e9, 1e9, 1e9, 1, 2, 3, 2, 1, 3}, {2, 0, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(assign::solve_assignment(c.n, c.costs), c.expected) << c.n;
}

double total(std::size_t n, const std::vector<double>& m, const Cols& cols) {
  double s = 0.0;
  for (std::size_t r = 0; r < n; ++r) s += m[r * n + cols[r]];
  return s;
}

// The fixed seed makes failures repeatable. Sizes stop at 6, so at most 720 permutations are
// tried.
TEST(Assignment, MatchesBruteForceOnRandomMatrices) {
  common::SplitMix64 rng{7};
  for (int trial = 0; trial < 200; ++trial) {
    const std::size_t n = 1 + rng.next_u64() % 6;
    std::vector<double> m(n * n);
    // Whole costs from -5 to 15 add up exactly in doubles, which allows the comparison without
    // tolerance below.
    for (double& v : m) v = static_cast<double>(static_cast<int>(rng.next_u64() % 21) - 5);
    if (trial % 3 == 0) m[rng.next_u64() % m.size()] = 1e9;
    const Cols got = assign::solve_assignment(n, m);
    Cols sorted = got;
    std::sort(sorted.begin(), sorted.end());
    Cols ident(n);
    std::iota(ident.begin(), ident.end(), 0);
    // Must stop the test on failure, since total() indexes the matrix with these columns.
    ASSERT_EQ(sorted, ident);
    Cols perm = ident;
    double best = std::numeric_limits<double>::infinity();
    // next_permutation reaches every order only when started from the sorted one.
    do best = std::min(best, total(n, m, perm));
    while (std::next_permutation(perm.begin(), perm.end()));
    EXPECT_EQ(total(n, m, got), best) << "trial " << trial;
  }
}

// Sums with infinities or NaN cannot be ranked, so just the shape of the answer is checked.
TEST(Assignment, NonFiniteCostsStillGiveAPermutation) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> m = {inf, inf, nan, 1.0, inf, nan, inf, 2.0, 3.0};
  Cols got = assign::solve_assignment(3, m);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (Cols{0, 1, 2}));
}

TEST(AssignmentDeathTest, WrongCostCountAborts) {
  const std::vector<double> m = {1.0, 2.0, 3.0};
  EXPECT_DEATH(assign::solve_assignment(2, m), "");
}

}  // namespace
}  // namespace lindoveau
