/*
 * Turns mapped tees and greens into numbered hole lines, one list per course. Greens and tees are
 * filtered, then paired into loops; the paired holes go into one flat list, and loops, walks and
 * courses refer to them by index. Loops must be ordered before they are merged, since merging cuts
 * between neighbouring holes, and the first hole is chosen once the courses are whole. Last, a
 * line may be drawn back to a tee that no hole uses yet.
 */
#include "lindoveau/routing.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/format.hpp"
#include "lindoveau/playline_context.hpp"
#include "lindoveau/routing_order.hpp"
#include "lindoveau/routing_pairing.hpp"
#include "lindoveau/text.hpp"
#include "vask/geom.hpp"

namespace lindoveau::routing {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Stays infinite when the area has no outer ring, so a distance limit tested on it fails.
double distance_to_outer(const features::AreaFeature& area, Point2 p) {
  double d = inf;
  for (const auto& r : area.outer) d = std::fmin(d, vask::geom::distance_to_ring(p, r));
  return d;
}

bool near_golf(const features::AreaFeature& golf, Point2 p) {
  return features::point_in_rings(golf, p) || distance_to_outer(golf, p) < 60.0;
}

}  // namespace

// The direction is kept only from an elongation of 1.4 upwards; a rounder tee gets no axis, and
// tees_along_line then applies no direction test to it.
TeeCandidate tee_area_candidate(const features::AreaFeature& area) {
  const auto& ring = features::largest_ring(area);
  TeeCandidate t;
  t.pos = vask::geom::polygon_centroid(ring);
  if (const auto axis = features::principal_axis(ring)) {
    t.elongation = axis->elongation;
    if (axis->elongation >= 1.4) t.axis = axis->direction;
  }
  t.ref_number = ref_tag_number(area.tags);
  return t;
}

std::vector<TeeCandidate> tees_near_golf(std::vector<TeeCandidate> tees, const features::AreaFeature* golf) {
  if (!golf) return tees;
  std::erase_if(tees, [&](const TeeCandidate& t) { return !near_golf(*golf, t.pos); });
  return tees;
}

bool is_practice_area(const features::Features& features, const features::AreaFeature* golf, std::size_t green) {
  const auto& area = features.greens[green];
  const Point2 c = features::area_centroid(area);
  // A centroid outside the outline is tolerated when closer than 60 to an outer ring.
  if (golf && !features::point_in_rings(*golf, c)) {
    if (golf->outer.empty() || !(distance_to_outer(*golf, c) < 60.0)) return true;
  }
  for (const char* key : {"name", "description", "practice"}) {
    const auto it = area.tags.find(key);
    if (it == area.tags.end()) continue;
    const std::string v = text::fold_lower(it->second);
    // Here the whole value must match, as in practice=yes, while the words below match anywhere in
    // it, as in "putting green".
    if (v == "yes") return true;
    for (const char* word : {"practice", "putting", "chipping", "entrainement", "approche", "pitching"}) {
      if (v.find(word) != std::string::npos) return true;
    }
  }
  for (const auto& range : features.driving_ranges) {
    if (features::point_in_rings(range, c)) return true;
  }
  return false;
}

std::vector<std::size_t> course_greens(const features::Features& features, const features::AreaFeature* golf) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < features.greens.size(); ++i) {
    if (!is_practice_area(features, golf, i)) out.push_back(i);
  }
  return out;
}

RoutingCandidates routing_candidates(const features::Features& features, const features::AreaFeature* golf) {
  RoutingCandidates out;
  out.greens = course_greens(features, golf);
  std::vector<TeeCandidate> tees;
  for (const auto& a : features.tees) tees.push_back(tee_area_candidate(a));
  for (const auto& p : features.tee_points) {
    // A point has no shape to measure, so it gets no axis and an elongation of 1.
    tees.push_back(TeeCandidate{std::nullopt, ref_tag_number(p.tags), p.pos, 1.0});
  }
  out.tees = tees_near_golf(std::move(tees), golf);
  return out;
}

std::vector<std::vector<features::OsmHole>> route_holes(const features::Features& features,
                                                        const features::AreaFeature* golf,
                                                        const RoutingParams& params) {
  RoutingCandidates cand = routing_candidates(features, golf);
  if (cand.greens.empty() || cand.tees.empty()) return {};
  // The tees are moved into the model, so from here on tee indices refer to model.tees and
  // cand.tees must not be read.
  playline::PlayContext model = playline::hole_path(features, std::move(cand.tees), cand.greens);
  // An infinite penalty switches synthetic tees off.
  if (std::isfinite(params.synthetic_tee_penalty)) playline::synthetic_tees(model, cand.greens);
  // Tee indices from this count upwards are tagged as synthetic below.
  const std::size_t real_tees = model.mapped_tee_count;
  const std::vector<TeeCandidate>& tees = model.tees;

  const std::vector<HoleCandidate> pairs = candidate_pairs(model, cand.greens, params);
  const auto cand_loops = pair_tees_greens(tees, cand.greens, pairs, features, params);

  std::vector<HoleCandidate> holes;
  std::vector<Loop> loops;
  for (const auto& l : cand_loops) {
    Loop loop;
    for (const auto& h : l) {
      loop.push_back(holes.size());
      holes.push_back(h);
    }
    loops.push_back(std::move(loop));
  }
  if (holes.empty()) return {};

  std::vector<std::size_t> chosen;
  for (const auto& h : holes) chosen.push_back(h.tee);
  const auto tee_sets = tees_of_hole(holes, tees, chosen);
  const WalkMatrix walk = walk_matrix(holes, tee_sets, tees, features);
  std::vector<Loop> courses = merge_loops(order_loops(std::move(loops), walk), walk, params.max_course_holes);
  const auto clubhouse = clubhouse_point(features, golf);
  for (Loop& c : courses) c = choose_first_hole(c, walk, holes, tees, clubhouse, features);

  // Shared by all courses: a back tee claimed by one hole is closed to the holes after it.
  std::vector<bool> used(tees.size(), false);
  for (const auto& h : holes) used[h.tee] = true;
  std::vector<std::vector<features::OsmHole>> out;
  for (std::size_t k = 0; k < courses.size(); ++k) {
    Loop course = courses[k];
    std::vector<std::optional<std::uint32_t>> refs;
    for (std::size_t h : course) refs.push_back(ref_tag_number(features.greens[holes[h].green].tags));
    // Green numbers replace the walking order only when every green has one and none repeats: 3,
    // 1, 2 becomes 1, 2, 3, while 1, 1, 2 stays as routed.
    bool numbered = std::all_of(refs.begin(), refs.end(), [](const auto& r) { return r.has_value(); });
    if (numbered) {
      std::vector<std::uint32_t> sorted;
      for (const auto& r : refs) sorted.push_back(*r);
      std::sort(sorted.begin(), sorted.end());
      numbered = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    }
    if (numbered) {
      std::stable_sort(course.begin(), course.end(), [&](std::size_t a, std::size_t b) {
        return *ref_tag_number(features.greens[holes[a].green].tags) <
               *ref_tag_number(features.greens[holes[b].green].tags);
      });
    }
    std::vector<features::OsmHole> lines;
    for (std::size_t p = 0; p < course.size(); ++p) {
      const HoleCandidate& hole = holes[course[p]];
      std::vector<Point2> line = hole.line;
      std::size_t tee = hole.tee;
      if (line.size() >= 2) {
        const Point2 p0 = line[0];
        // The floor avoids dividing by zero when the first two points coincide; the direction is
        // then zero, so a is 0 and no tee counts as lying behind.
        const double dl = std::max(std::hypot(line[1].x - p0.x, line[1].y - p0.y), 1e-9);
        const Point2 d{(line[1].x - p0.x) / dl, (line[1].y - p0.y) / dl};
        const double len = vask::geom::polyline_length(line);
        std::optional<std::size_t> back;
        double back_a = 0.0;
        for (std::size_t t = 0; t < tees.size(); ++t) {
          if (used[t] || t == hole.tee) continue;
          const Point2 v{tees[t].pos.x - p0.x, tees[t].pos.y - p0.y};
          const double a = d.x * v.x + d.y * v.y;
          const double c = std::abs(v.x * d.y - v.y * d.x);
          // a is negative behind the tee, so len - a is the lengthened hole. On a hole of 500, a
          // tee 50 behind gives 550 and may lie 4 + 5 = 9 to the side.
          if (!(a >= -150.0 && a < 0.0 && len - a <= 640.0 && c <= 4.0 + 0.1 * (-a))) continue;
          if (!back || a < back_a) {
            back = t;
            back_a = a;
          }
        }
        if (back) {
          used[*back] = true;
          // Moves the first point instead of adding one; hole.tee stays marked as used.
          line[0] = tees[*back].pos;
          tee = *back;
        }
      }
      features::OsmHole out_hole;
      out_hole.points = std::move(line);
      // The position in the course, not the green's own number: greens numbered 10 to 18 come out
      // as 1 to 9.
      out_hole.ref_number = static_cast<std::uint32_t>(p + 1);
      out_hole.element = features.greens[hole.green].element;
      out_hole.tags["lindoveau:inferred"] = "yes";
      out_hole.tags["lindoveau:cost"] = common::format("{:.2f}", hole.cost);
      out_hole.tags["lindoveau:course"] = common::format("{}", k + 1);
      if (tee >= real_tees) out_hole.tags["lindoveau:synthetic_tee"] = "yes";
      lines.push_back(std::move(out_hole));
    }
    out.push_back(std::move(lines));
  }
  return out;
}

}  // namespace lindoveau::routing
