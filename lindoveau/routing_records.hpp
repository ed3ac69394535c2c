// Records shared by hole reconstruction: the tuning of a routing run, the
// places where a hole may start, the proposed tee-green holes, and the hole
// number of a tee or a green read from its "ref" tag.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "lindoveau/osm_doc.hpp"
#include "vask/point.hpp"

namespace lindoveau::routing {

using vask::Point2;

struct RoutingParams {
  double max_pair_cost = 5.0;        // a candidate costing this or more is dropped
  double walk_weight = 1.0;          // weight of a walk from a green to the next tee
  double walk_free_m = 15.0;         // metres of a walk that cost nothing
  double max_walk_m = 700.0;         // longest walk allowed
  double unpaired_green_cost = 4.0;  // cost of leaving a green out
  std::uint64_t max_course_holes = 18;
  double synthetic_tee_penalty = 2.0;  // not finite: no synthetic tees
};

struct TeeCandidate {
  std::optional<Point2> axis;  // unit major axis of an elongated tee area
  std::optional<std::uint32_t> ref_number;
  Point2 pos;
  double elongation = 1.0;  // 1 for tee nodes and synthetic tees
};

struct HoleCandidate {
  std::vector<Point2> line;        // tee first, green last, at least 2 points
  std::vector<std::size_t> lines;  // fairway centre lines the play line follows
  double cost = 0.0;
  std::size_t tee = 0;    // into the tee candidate list
  std::size_t green = 0;  // into the greens of the features
};

inline constexpr double forbidden_cost = 1e9;
inline constexpr double walk_cap_m = 5000.0;

// The "ref" tag's leading digits when they give a hole number from 1 to 36.
std::optional<std::uint32_t> ref_tag_number(const osm::Tags& tags);

// Strict IEEE total order of doubles (-NaN < -inf < ... < +inf < +NaN).
bool total_less(double a, double b);

}  // namespace lindoveau::routing
