/*
 * Turns scored play lines into priced holes, then picks holes and walks together by solving one
 * square assignment problem. For each green, its lines are priced against each other, so costs
 * compare tees competing for the same green. Pairing then builds a matrix with a row and a column
 * for every green and every tee in use: green rows choose the walk to the next tee, tee rows
 * choose the green to play to. The solved permutation is followed from green to tee to green, and
 * each closed cycle becomes a loop.
 */
#include "lindoveau/routing_pairing.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "lindoveau/assign.hpp"
#include "lindoveau/playline_score.hpp"

namespace lindoveau::routing {

// The cost is the negative log of a line's softmax share. Two mapped tees with equal scores give z
// = 2, so each costs ln 2, about 0.69. A synthetic tee is measured against the mapped tees' total
// without adding to it; when no mapped tee has a line, the synthetic ones form the total
// themselves.
std::vector<HoleCandidate> price_candidates(std::vector<ScoredLine> scored, std::size_t green,
                                            std::span<const TeeCandidate> tees, std::size_t real_tees,
                                            const features::Features& features, const RoutingParams& params) {
  bool any_real = false;
  for (const auto& s : scored) any_real = any_real || s.tee < real_tees;
  auto in_set = [&](const ScoredLine& s) { return !any_real || s.tee < real_tees; };
  double m = -std::numeric_limits<double>::infinity();
  for (const auto& s : scored) {
    if (in_set(s) && !std::isnan(s.score) && s.score > m) m = s.score;
  }
  double z = 0.0;
  for (const auto& s : scored) {
    // Subtracting the maximum first keeps exp from overflowing: the largest term is exactly 1.
    if (in_set(s) && !std::isnan(s.score)) z += std::exp(s.score - m);
  }
  const auto green_ref = ref_tag_number(features.greens[green].tags);
  std::vector<HoleCandidate> out;
  for (auto& s : scored) {
    double cost = m + std::log(z) - s.score;
    if (s.tee >= real_tees) cost += params.synthetic_tee_penalty;
    const auto& tee_ref = tees[s.tee].ref_number;
    // Equal hole numbers take 1.5 off but stop at zero, and differing numbers add 2. A missing
    // number on either side changes nothing.
    if (green_ref && tee_ref) cost = *green_ref == *tee_ref ? std::max(cost - 1.5, 0.0) : cost + 2.0;
    // Written as a negation so that a NaN cost is dropped too, as is an infinite one from an
    // infinite synthetic penalty.
    if (!(cost < params.max_pair_cost)) continue;
    out.push_back(HoleCandidate{std::move(s.line), std::move(s.lines), cost, s.tee, green});
  }
  return out;
}

std::vector<ScoredLine> green_candidates(const playline::PlayContext& model, const playline::Competition& competition,
                                         std::size_t green, std::size_t tee_count) {
  std::vector<ScoredLine> scored;
  for (std::size_t t = 0; t < tee_count; ++t) {
    if (auto line = playline::pair_candidate(model, competition, t, green)) {
      scored.push_back({t, line->score, std::move(line->points), std::move(line->lines)});
    }
  }
  return scored;
}

std::vector<HoleCandidate> candidate_pairs(const playline::PlayContext& model, std::span<const std::size_t> greens,
                                           const RoutingParams& params) {
  // The competition lists span all the greens, so they are built once and shared by every green's
  // pricing.
  const playline::Competition competition = playline::competition_lists(model, greens);
  std::vector<HoleCandidate> out;
  for (std::size_t g : greens) {
    auto scored = green_candidates(model, competition, g, model.tees.size());
    auto cands = price_candidates(std::move(scored), g, model.tees, model.mapped_tee_count, *model.features, params);
    for (auto& c : cands) out.push_back(std::move(c));
  }
  return out;
}

std::vector<std::vector<HoleCandidate>> pair_tees_greens(std::span<const TeeCandidate> tees,
                                                         std::span<const std::size_t> greens,
                                                         std::span<const HoleCandidate> holes,
                                                         const features::Features& features,
                                                         const RoutingParams& params) {
  // Sorted and unique, so each tee has one row and lower_bound can find it.
  std::vector<std::size_t> tee_rows;
  for (const auto& h : holes) tee_rows.push_back(h.tee);
  std::sort(tee_rows.begin(), tee_rows.end());
  tee_rows.erase(std::unique(tee_rows.begin(), tee_rows.end()), tee_rows.end());
  const std::size_t ng = greens.size();
  const std::size_t n = ng + tee_rows.size();
  std::vector<double> m(n * n, forbidden_cost);
  std::vector<std::optional<std::size_t>> cell_hole(n * n);
  auto green_pos = [&](std::size_t g) -> std::optional<std::size_t> {
    const auto it = std::find(greens.begin(), greens.end(), g);
    if (it == greens.end()) return std::nullopt;
    return static_cast<std::size_t>(it - greens.begin());
  };
  for (std::size_t k = 0; k < holes.size(); ++k) {
    const auto col = green_pos(holes[k].green);
    if (!col) continue;
    const std::size_t row =
        ng + static_cast<std::size_t>(std::lower_bound(tee_rows.begin(), tee_rows.end(), holes[k].tee) -
                                      tee_rows.begin());
    // If several holes join the same tee and green, the cheapest is kept, and the first of equals.
    // The cell's hole index must change with its cost, because the loops are rebuilt from it.
    if (m[row * n + *col] > holes[k].cost) {
      m[row * n + *col] = holes[k].cost;
      cell_hole[row * n + *col] = k;
    }
  }
  for (std::size_t u = 0; u < ng; ++u) {
    // A green assigned to itself is left out.
    m[u * n + u] = params.unpaired_green_cost;
    const auto& green = features.greens[greens[u]];
    for (std::size_t j = 0; j < tee_rows.size(); ++j) {
      const double d = playline::distance_to_area(green, tees[tee_rows[j]].pos);
      // With the default weights a 115 m walk costs (115 - 15) / 100 = 1.0. A NaN distance fails
      // the comparison and is forbidden.
      m[u * n + ng + j] =
          !(d <= params.max_walk_m) ? forbidden_cost : std::max(d - params.walk_free_m, 0.0) * params.walk_weight / 100.0;
    }
  }
  // A tee assigned to itself is idle at no cost. The diagonal thus always offers a full assignment
  // without forbidden cells.
  for (std::size_t j = ng; j < n; ++j) m[j * n + j] = 0.0;
  const std::vector<std::size_t> col_of = assign::solve_assignment(n, m);

  std::vector<std::vector<HoleCandidate>> loops;
  std::vector<bool> visited(ng, false);
  for (std::size_t u = 0; u < ng; ++u) {
    if (visited[u] || col_of[u] == u || m[u * n + col_of[u]] >= forbidden_cost) continue;
    std::vector<HoleCandidate> loop;
    std::size_t x = u;
    bool ok = true;
    while (true) {
      visited[x] = true;
      // Row x gives the tee walked to, and that tee's row gives the green its hole ends on. The
      // loop therefore closes with the hole that ends on green u.
      const std::size_t t = col_of[x];
      const std::size_t y = col_of[t];
      const auto hole = cell_hole[t * n + y];
      // A step that is not green to tee to green through a known hole discards the whole loop.
      if (t < ng || y >= ng || !hole) {
        ok = false;
        break;
      }
      loop.push_back(holes[*hole]);
      if (y != u && !visited[y]) {
        x = y;
        continue;
      }
      break;
    }
    if (ok) loops.push_back(std::move(loop));
  }
  return loops;
}

}  // namespace lindoveau::routing
