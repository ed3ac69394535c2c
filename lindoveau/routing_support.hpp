// Small operations around the play-line model used by hole reconstruction
// and course splitting: greens to route, the scored lines of one green,
// hole-number order, the tees of each hole, group ordering, and the
// distance from a point to the ends of a set of hole lines.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "lindoveau/playline_score.hpp"
#include "lindoveau/routing_order.hpp"
#include "lindoveau/routing_records.hpp"

namespace lindoveau::routing {

std::vector<std::size_t> routed_greens(const features::Features& features, const features::AreaFeature* outline);
// For each tee in order, its best line to the green with the second-stage score.
std::vector<playline::PlayLine> green_lines(const playline::PlayContext& context,
                                            const playline::Competition& competition, std::size_t green);
void copy_pairs(std::span<const HoleCandidate> pairs, std::span<const std::size_t> indexes,
                std::vector<HoleCandidate>& out);
// Holes without a number on their green first, then by number.
bool green_ref_order(const HoleCandidate& a, const HoleCandidate& b, const features::Features& features);
std::vector<std::optional<std::uint32_t>> green_refs(std::span<const HoleCandidate> pairs,
                                                     std::span<const std::size_t> indexes,
                                                     const features::Features& features);
std::vector<std::vector<std::size_t>> lined_up_tees(std::span<const HoleCandidate> pairs,
                                                    std::span<const std::size_t> indexes,
                                                    std::span<const TeeCandidate> tees);
std::vector<std::vector<std::size_t>> tee_lists_per_hole(std::span<const HoleCandidate> pairs,
                                                         std::span<const TeeCandidate> tees,
                                                         std::span<const std::size_t> main_tees);
std::vector<Loop> order_groups(std::vector<Loop> groups, const WalkMatrix& distances);

}  // namespace lindoveau::routing

namespace lindoveau::courses {

// Least distance from p to the first or last point of any line, or `start`
// when smaller; NaN distances are ignored. Every line has a point.
double nearest_hole_end(vask::Point2 p, std::span<const std::vector<vask::Point2>> lines, double start);

}  // namespace lindoveau::courses
