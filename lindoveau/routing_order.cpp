/*
 * Puts paired holes into playing order by keeping the walks from green to next tee short. The
 * matrix of walks comes first, and later steps read holes as indices into the list it was built
 * from. Loops of moderate size are solved exactly as closed tours, then loops are spliced where
 * that adds the least walking. Until the finished course is turned to its best starting hole, a
 * loop is a cycle and its first element has no meaning.
 */
#include "lindoveau/routing_order.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lindoveau/playline_context.hpp"
#include "lindoveau/text.hpp"
#include "vask/geom.hpp"

namespace lindoveau::routing {

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();
// Marks the first step of a path. Positions in order_holes stay below 17, so 255 cannot be a real
// one.
constexpr std::uint8_t no_pred = 255;

double net_area(const features::AreaFeature& a) {
  double s = 0.0;
  for (const auto& r : a.outer) s += vask::geom::polygon_area(r);
  for (const auto& r : a.inner) s -= vask::geom::polygon_area(r);
  return s;
}
}  // namespace

// The cap also replaces the infinite diagonal, which merge_loops reads for a loop of one hole and
// which would swamp the other terms there.
double WalkMatrix::w(std::size_t a, std::size_t b) const { return std::fmin(values[a * n + b], walk_cap_m); }

std::vector<std::size_t> tees_along_line(const HoleCandidate& hole, std::span<const TeeCandidate> tees) {
  std::vector<std::size_t> out;
  if (hole.line.size() < 2) return out;
  const Point2 p0 = hole.line[0];
  const Point2 p1 = hole.line[1];
  const double s = std::max(std::hypot(p1.x - p0.x, p1.y - p0.y), 1e-9);
  const Point2 d{(p1.x - p0.x) / s, (p1.y - p0.y) / s};
  // Looks forward over at most 45% of the line and not past the first bend, where the direction
  // stops holding: a line of 400 gives 180, or 150 if its first segment is 150.
  const double f = std::min(0.45 * vask::geom::polyline_length(hole.line), s);
  for (std::size_t i = 0; i < tees.size(); ++i) {
    if (i == hole.tee) continue;
    const Point2 v{tees[i].pos.x - p0.x, tees[i].pos.y - p0.y};
    const double a = d.x * v.x + d.y * v.y;
    const double c = std::abs(v.x * d.y - v.y * d.x);
    // The allowed offset grows with distance: 8 beside the tee, 13 at 100 ahead, 15.5 at 150
    // behind.
    if (!(a >= -150.0 && a <= f && c <= 0.05 * std::abs(a) + 8.0)) continue;
    // An axis may point either way, hence the absolute value; for unit vectors 0.8 allows about 37
    // degrees.
    if (tees[i].axis && !(std::abs(tees[i].axis->x * d.x + tees[i].axis->y * d.y) >= 0.8)) continue;
    out.push_back(i);
  }
  return out;
}

// A tee chosen by another hole is left out even if it lies on this line. The hole's own tee is
// added last, so no set is empty.
std::vector<std::vector<std::size_t>> tees_of_hole(std::span<const HoleCandidate> holes,
                                                   std::span<const TeeCandidate> tees,
                                                   std::span<const std::size_t> chosen_tees) {
  std::vector<std::vector<std::size_t>> out;
  for (const auto& h : holes) {
    std::vector<std::size_t> set;
    for (std::size_t t : tees_along_line(h, tees)) {
      if (std::find(chosen_tees.begin(), chosen_tees.end(), t) == chosen_tees.end()) set.push_back(t);
    }
    set.push_back(h.tee);
    out.push_back(std::move(set));
  }
  return out;
}

// Row a is the hole just finished, column b the one played next, measured from a's green to the
// nearest of b's tees. The matrix is not symmetric, so the argument order of w matters.
WalkMatrix walk_matrix(std::span<const HoleCandidate> holes, std::span<const std::vector<std::size_t>> tee_sets,
                       std::span<const TeeCandidate> tees, const features::Features& features) {
  WalkMatrix m;
  m.n = holes.size();
  m.values.assign(m.n * m.n, inf);
  for (std::size_t a = 0; a < m.n; ++a) {
    const auto& green = features.greens[holes[a].green];
    for (std::size_t b = 0; b < m.n; ++b) {
      if (a == b) continue;
      double best = inf;
      for (std::size_t t : tee_sets[b]) {
        const double d = playline::distance_to_area(green, tees[t].pos);
        if (d < best) best = d;
      }
      m.values[a * m.n + b] = best;
    }
  }
  return m;
}

std::vector<Loop> order_loops(std::vector<Loop> loops, const WalkMatrix& walk) {
  for (Loop& l : loops) {
    if (l.size() <= 18) l = order_holes(l, walk);
  }
  return loops;
}

// Closes each full path with the walk back to loop[0]. The result is a position in the loop, hence
// j + 1: the fixed start has no slot in the table.
std::pair<std::size_t, double> best_tour_end(const TourTable& table, const Loop& loop, const WalkMatrix& walk) {
  const std::size_t m = table.others;
  const std::size_t full = (std::size_t{1} << m) - 1;
  std::size_t best_j = 0;
  double best_total = inf;
  for (std::size_t j = 0; j < m; ++j) {
    const double total = table.best[full * m + j] + walk.w(loop[j + 1], loop[0]);
    if (j == 0 || total_less(total, best_total)) {
      best_total = total;
      best_j = j;
    }
  }
  return {best_j + 1, best_total};
}

// Dynamic programming over sets of holes: best[mask * m + c] is the shortest path that leaves
// loop[0], visits just the holes in mask and ends at loop[c + 1]. The limit of 18 bounds the table
// at 2^17 sets times 17 ends, or 2,228,224 entries.
Loop order_holes(const Loop& loop, const WalkMatrix& walk) {
  const std::size_t k = loop.size();
  if (k <= 3 || k > 18) return loop;
  const std::size_t m = k - 1;
  const std::size_t sets = std::size_t{1} << m;
  TourTable t;
  t.others = m;
  t.best.assign(sets * m, inf);
  t.pred.assign(sets * m, no_pred);
  for (std::size_t j = 0; j < m; ++j) t.best[(std::size_t{1} << j) * m + j] = walk.w(loop[0], loop[j + 1]);
  // Adding a hole makes the mask larger, so ascending order finishes each set before it is
  // extended.
  for (std::size_t mask = 1; mask < sets; ++mask) {
    for (std::size_t c = 0; c < m; ++c) {
      if ((mask & (std::size_t{1} << c)) == 0) continue;
      const double base = t.best[mask * m + c];
      if (!std::isfinite(base)) continue;
      for (std::size_t j = 0; j < m; ++j) {
        if ((mask & (std::size_t{1} << j)) != 0) continue;
        const std::size_t next = mask | (std::size_t{1} << j);
        const double cand = base + walk.w(loop[c + 1], loop[j + 1]);
        if (cand < t.best[next * m + j]) {
          t.best[next * m + j] = cand;
          t.pred[next * m + j] = static_cast<std::uint8_t>(c);
        }
      }
    }
  }
  const auto [last_pos, total] = best_tour_end(t, loop, walk);
  (void)total;
  std::vector<std::size_t> chain;
  std::size_t mask = sets - 1;
  std::size_t j = last_pos - 1;
  while (true) {
    chain.push_back(j);
    // Must be read before j leaves the mask, since the entry belongs to the set that still holds
    // j.
    const std::uint8_t p = t.pred[mask * m + j];
    mask &= ~(std::size_t{1} << j);
    if (p == no_pred || mask == 0) break;
    j = p;
  }
  Loop out{loop[0]};
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) out.push_back(loop[*it + 1]);
  if (out.size() != k) return loop;  // no finite tour through every hole
  return out;
}

std::vector<Loop> merge_loops(std::vector<Loop> loops, const WalkMatrix& walk, std::uint64_t max_course_holes) {
  const std::size_t limit = static_cast<std::size_t>(max_course_holes);
  while (true) {
    bool found = false;
    std::size_t ba = 0, bb = 0, bi = 0, bj = 0;
    double best = inf;
    for (std::size_t ia = 0; ia < loops.size(); ++ia) {
      for (std::size_t ib = ia + 1; ib < loops.size(); ++ib) {
        const Loop& A = loops[ia];
        const Loop& B = loops[ib];
        const std::size_t la = A.size(), lb = B.size();
        // With a limit of 18, 9 + 9 fits and 16 + 5 passes because one loop has fewer than 6
        // holes, but 12 + 7 does not.
        const bool ok = la + lb <= limit || (std::min(la, lb) < 6 && la + lb <= limit + 3);
        if (!ok) continue;
        for (std::size_t i = 0; i < la; ++i) {
          for (std::size_t j = 0; j < lb; ++j) {
            const std::size_t x = A[i], y = A[(i + 1) % la], u = B[j], v = B[(j + 1) % lb];
            // The walks x to y and u to v are cut and replaced by x to v and u to y.
            const double delta = walk.w(x, v) + walk.w(u, y) - walk.w(x, y) - walk.w(u, v);
            if (!found || delta < best) {
              found = true;
              best = delta;
              ba = ia;
              bb = ib;
              bi = i;
              bj = j;
            }
          }
        }
      }
    }
    if (!found) break;
    const Loop A = loops[ba];
    const Loop B = loops[bb];
    // Ends all merging when the cheapest splice joins two loops of six or more and adds over 250.
    if (A.size() >= 6 && B.size() >= 6 && best > 250.0) break;
    // A up to x, B from v round to u, then the rest of A: {0, 1, 2} cut after 0 and {3, 4, 5} cut
    // after 4 give 0, 5, 3, 4, 1, 2.
    Loop merged(A.begin(), A.begin() + static_cast<std::ptrdiff_t>(bi + 1));
    merged.insert(merged.end(), B.begin() + static_cast<std::ptrdiff_t>(bj + 1), B.end());
    merged.insert(merged.end(), B.begin(), B.begin() + static_cast<std::ptrdiff_t>(bj + 1));
    merged.insert(merged.end(), A.begin() + static_cast<std::ptrdiff_t>(bi + 1), A.end());
    // bb is the larger index, and erasing ba first would shift it.
    loops.erase(loops.begin() + static_cast<std::ptrdiff_t>(bb));
    loops.erase(loops.begin() + static_cast<std::ptrdiff_t>(ba));
    loops.push_back(std::move(merged));
  }
  std::stable_sort(loops.begin(), loops.end(), [](const Loop& a, const Loop& b) { return a.size() > b.size(); });
  return loops;
}

bool is_clubhouse(const features::AreaFeature& area) {
  if (area.tags.empty()) return false;
  auto tag = [&](const char* k) -> const std::string* {
    const auto it = area.tags.find(k);
    return it == area.tags.end() ? nullptr : &it->second;
  };
  if (const auto* g = tag("golf"); g && *g == "clubhouse") return true;
  if (const auto* b = tag("building"); b && *b == "clubhouse") return true;
  if (const auto* n = tag("name"); n && text::fold_lower(*n).find("club") != std::string::npos) return true;
  return false;
}

std::optional<Point2> clubhouse_point(const features::Features& features, const features::AreaFeature* golf) {
  const features::AreaFeature* best = nullptr;
  bool best_club = false;
  double best_area = 0.0;
  for (const auto& b : features.buildings) {
    if (golf) {
      const Point2 c = features::area_centroid(b);
      if (!features::point_in_rings(*golf, c)) {
        double d = inf;
        for (const auto& r : golf->outer) d = std::fmin(d, vask::geom::distance_to_ring(c, r));
        if (!(d < 150.0)) continue;
      }
    }
    const bool club = is_clubhouse(b);
    const double area = net_area(b);
    // A clubhouse beats any other building; within the same class the larger wins, and the later
    // on a tie. Without a clubhouse the largest building stands in.
    if (!best || (club && !best_club) || (club == best_club && area >= best_area)) {
      best = &b;
      best_club = club;
      best_area = area;
    }
  }
  if (!best) return std::nullopt;
  return features::area_centroid(*best);
}

// Lower is better, and a long walk before the hole lowers the cost because starting here removes
// it. A tee 40 from the clubhouse, a last green 60 away and a walk of 200 give 40 + 30 - 100 =
// -30. Without a clubhouse only the walk counts. The course must not be empty.
double start_cost(const Loop& course, std::size_t position, const WalkMatrix& walk,
                  std::span<const HoleCandidate> holes, std::span<const TeeCandidate> tees,
                  std::optional<Point2> clubhouse, const features::Features& features) {
  const std::size_t n = course.size();
  const std::size_t h = course[position];
  const std::size_t p = course[(position + n - 1) % n];
  if (!clubhouse) return -walk.w(p, h);
  const Point2 k = *clubhouse;
  const Point2 tee = tees[holes[h].tee].pos;
  const auto& green = features.greens[holes[p].green];
  double e = 0.0;
  if (!features::point_in_rings(green, k)) {
    double d = inf;
    for (const auto& r : green.outer) d = std::fmin(d, vask::geom::distance_to_ring(k, r));
    e = 0.5 * d;
  }
  return std::hypot(k.x - tee.x, k.y - tee.y) + e - 0.5 * walk.w(p, h);
}

Loop choose_first_hole(const Loop& course, const WalkMatrix& walk, std::span<const HoleCandidate> holes,
                       std::span<const TeeCandidate> tees, std::optional<Point2> clubhouse,
                       const features::Features& features) {
  if (course.size() <= 1) return course;
  std::size_t best = 0;
  double best_cost = inf;
  for (std::size_t i = 0; i < course.size(); ++i) {
    const double c = start_cost(course, i, walk, holes, tees, clubhouse, features);
    if (i == 0 || c < best_cost) {
      best = i;
      best_cost = c;
    }
  }
  return rotate_course(course, best);
}

// The cyclic order is kept: {4, 7, 9} turned by 1 is {7, 9, 4}. The empty check keeps the modulo
// from dividing by zero.
Loop rotate_course(Loop course, std::size_t k) {
  if (!course.empty()) std::rotate(course.begin(), course.begin() + static_cast<std::ptrdiff_t>(k % course.size()), course.end());
  return course;
}

}  // namespace lindoveau::routing
