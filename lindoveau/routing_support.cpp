/*
 * Gives callers narrow entry points to the routing steps, most of them taking a list of hole
 * indexes into a shared array of pairs. Results built from such a list keep its order and length,
 * so entry k belongs to indexes[k]. The last function is independent of these and measures how
 * near a point is to the ends of hole lines.
 */
#include "lindoveau/routing_support.hpp"

#include <cmath>

#include "lindoveau/invariant.hpp"
#include "lindoveau/routing.hpp"

namespace lindoveau::routing {

std::vector<std::size_t> routed_greens(const features::Features& features, const features::AreaFeature* outline) {
  return course_greens(features, outline);
}

std::vector<playline::PlayLine> green_lines(const playline::PlayContext& context,
                                            const playline::Competition& competition, std::size_t green) {
  std::vector<playline::PlayLine> out;
  for (std::size_t t = 0; t < context.tees.size(); ++t) {
    // Tees without a line are left out, so a position in the result is not a tee index.
    if (auto line = playline::pair_candidate(context, competition, t, green)) out.push_back(std::move(*line));
  }
  return out;
}

// Appends to whatever out already holds, and copies a pair again if its index is repeated.
void copy_pairs(std::span<const HoleCandidate> pairs, std::span<const std::size_t> indexes,
                std::vector<HoleCandidate>& out) {
  for (std::size_t i : indexes) out.push_back(pairs[i]);
}

bool green_ref_order(const HoleCandidate& a, const HoleCandidate& b, const features::Features& features) {
  const auto ra = ref_tag_number(features.greens[a.green].tags);
  const auto rb = ref_tag_number(features.greens[b.green].tags);
  // The second hole is tested first so that two unnumbered holes compare as equal. Returning true
  // for both orders would break the strict ordering a sort needs.
  if (!rb) return false;
  if (!ra) return true;
  return *ra < *rb;
}

std::vector<std::optional<std::uint32_t>> green_refs(std::span<const HoleCandidate> pairs,
                                                     std::span<const std::size_t> indexes,
                                                     const features::Features& features) {
  std::vector<std::optional<std::uint32_t>> out;
  // A green without a valid number still takes a place, as an empty optional.
  for (std::size_t i : indexes) out.push_back(ref_tag_number(features.greens[pairs[i].green].tags));
  return out;
}

std::vector<std::vector<std::size_t>> lined_up_tees(std::span<const HoleCandidate> pairs,
                                                    std::span<const std::size_t> indexes,
                                                    std::span<const TeeCandidate> tees) {
  std::vector<std::vector<std::size_t>> out;
  for (std::size_t i : indexes) out.push_back(tees_along_line(pairs[i], tees));
  return out;
}

std::vector<std::vector<std::size_t>> tee_lists_per_hole(std::span<const HoleCandidate> pairs,
                                                         std::span<const TeeCandidate> tees,
                                                         std::span<const std::size_t> main_tees) {
  return tees_of_hole(pairs, tees, main_tees);
}

std::vector<Loop> order_groups(std::vector<Loop> groups, const WalkMatrix& distances) {
  return order_loops(std::move(groups), distances);
}

}  // namespace lindoveau::routing

namespace lindoveau::courses {

// The start value doubles as an upper bound: with no lines it is returned as it came, and passing
// an earlier result carries the minimum over several sets.
double nearest_hole_end(vask::Point2 p, std::span<const std::vector<vask::Point2>> lines, double start) {
  double m = start;
  for (const auto& line : lines) {
    // Must come before front() and back(), which are undefined on an empty vector.
    LINDOVEAU_ENSURE(!line.empty(), "ligne de trou sans point");
    for (const vask::Point2 q : {line.front(), line.back()}) {
      const double d = std::hypot(q.x - p.x, q.y - p.y);
      if (d < m) m = d;
    }
  }
  return m;
}

}  // namespace lindoveau::courses
