/*
 * Grows, for one row after another, a cheapest alternating path from the virtual column 0 to a
 * free column, then shifts the matches along it. Inside, rows and columns count from 1 and 0 means
 * none; the result counts from 0 again.
 */
#include "lindoveau/assign.hpp"

#include <limits>

#include "lindoveau/invariant.hpp"

namespace lindoveau::assign {

std::vector<std::size_t> solve_assignment(std::size_t n, std::span<const double> costs) {
  LINDOVEAU_ENSURE(costs.size() == n * n, "matrice de coûts de taille incorrecte");
  if (n == 0) return {};
  constexpr double inf = std::numeric_limits<double>::infinity();
  std::vector<double> u(n + 1, 0.0);
  std::vector<double> v(n + 1, 0.0);
  std::vector<std::size_t> p(n + 1, 0);
  std::vector<std::size_t> way(n + 1, 0);
  for (std::size_t i = 1; i <= n; ++i) {
    // p[j] is the row held by column j; lending the new row to column 0 gives the path its start.
    p[0] = i;
    std::size_t j0 = 0;
    std::vector<double> minv(n + 1, inf);
    std::vector<bool> used(n + 1, false);
    do {
      used[j0] = true;
      const std::size_t i0 = p[j0];
      double delta = inf;
      std::size_t j1 = 0;
      for (std::size_t j = 1; j <= n; ++j) {
        if (used[j]) continue;
        const double cur = costs[(i0 - 1) * n + (j - 1)] - u[i0] - v[j];
        if (cur < minv[j]) {
          minv[j] = cur;
          way[j] = j0;
        }
        if (minv[j] < delta) {
          delta = minv[j];
          j1 = j;
        }
      }
      if (j1 == 0) {
        // Only non-finite reduced costs left: take the lowest free column
        // as it stands so that the search always ends.
        for (std::size_t j = 1; j <= n; ++j) {
          if (!used[j]) {
            j1 = j;
            way[j] = j0;
            break;
          }
        }
        // A zero step keeps infinity out of u and v.
        delta = 0.0;
      }
      // Moving both potentials by delta leaves the reduced cost of matched pairs unchanged.
      for (std::size_t j = 0; j <= n; ++j) {
        if (used[j]) {
          u[p[j]] += delta;
          v[j] -= delta;
        } else {
          minv[j] -= delta;
        }
      }
      j0 = j1;
    } while (p[j0] != 0);
    // Each column on the path takes the row of the column before it, back to column 0.
    do {
      const std::size_t j1 = way[j0];
      p[j0] = p[j1];
      j0 = j1;
    } while (j0 != 0);
  }
  std::vector<std::size_t> out(n, 0);
  for (std::size_t j = 1; j <= n; ++j) {
    if (p[j] != 0) out[p[j] - 1] = j - 1;
  }
  return out;
}

}  // namespace lindoveau::assign
