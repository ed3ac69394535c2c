// Turning loops of reconstructed holes into courses: the walk from each
// green to the tees of every other hole, the shortest closed tour of each
// loop, merging loops into courses of up to 18 holes, and the first hole of
// each course near the clubhouse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "lindoveau/features.hpp"
#include "lindoveau/routing_records.hpp"

namespace lindoveau::routing {

using Loop = std::vector<std::size_t>;  // hole indices

// n x n walks row by row, from the green of hole a to the nearest tee of
// hole b; +inf on the diagonal. Uses are capped at 5000 m.
struct WalkMatrix {
  std::size_t n = 0;
  std::vector<double> values;
  double raw(std::size_t a, std::size_t b) const { return values[a * n + b]; }
  double w(std::size_t a, std::size_t b) const;
};

// Best path costs of the exact tour: entry (set, end) at set * others + end.
struct TourTable {
  std::size_t others = 0;
  std::vector<double> best;
  std::vector<std::uint8_t> pred;  // 255: none
};

std::vector<std::size_t> tees_along_line(const HoleCandidate& hole, std::span<const TeeCandidate> tees);
std::vector<std::vector<std::size_t>> tees_of_hole(std::span<const HoleCandidate> holes,
                                                   std::span<const TeeCandidate> tees,
                                                   std::span<const std::size_t> chosen_tees);
WalkMatrix walk_matrix(std::span<const HoleCandidate> holes, std::span<const std::vector<std::size_t>> tee_sets,
                       std::span<const TeeCandidate> tees, const features::Features& features);

std::vector<Loop> order_loops(std::vector<Loop> loops, const WalkMatrix& walk);
Loop order_holes(const Loop& loop, const WalkMatrix& walk);
// Position in the loop of the last hole of the cheapest closed tour, and its total.
std::pair<std::size_t, double> best_tour_end(const TourTable& table, const Loop& loop, const WalkMatrix& walk);

// Loops merged into courses, largest first.
std::vector<Loop> merge_loops(std::vector<Loop> loops, const WalkMatrix& walk, std::uint64_t max_course_holes);

std::optional<Point2> clubhouse_point(const features::Features& features, const features::AreaFeature* golf);
bool is_clubhouse(const features::AreaFeature& area);
double start_cost(const Loop& course, std::size_t position, const WalkMatrix& walk,
                  std::span<const HoleCandidate> holes, std::span<const TeeCandidate> tees,
                  std::optional<Point2> clubhouse, const features::Features& features);
Loop choose_first_hole(const Loop& course, const WalkMatrix& walk, std::span<const HoleCandidate> holes,
                       std::span<const TeeCandidate> tees, std::optional<Point2> clubhouse,
                       const features::Features& features);
Loop rotate_course(Loop course, std::size_t k);

}  // namespace lindoveau::routing
