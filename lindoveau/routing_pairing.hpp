// Pricing proposed tee-to-green holes and choosing the set of holes that
// covers the greens best: a minimum-cost cycle cover in which each green
// ends at most one hole, each tee starts at most one, and one walks from
// each green to the tee of the next hole.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "lindoveau/features.hpp"
#include "lindoveau/playline_context.hpp"
#include "lindoveau/playline_score.hpp"
#include "lindoveau/routing_records.hpp"

namespace lindoveau::routing {

// Hole candidates of the kept greens, grouped by green in the order given,
// within a green by tee index.
std::vector<HoleCandidate> candidate_pairs(const playline::PlayContext& model, std::span<const std::size_t> greens,
                                           const RoutingParams& params);

// The candidates of one green from its (tee, score) play lines, normalised
// into costs (softmax over the real tees, synthetic penalty, hole numbers).
struct ScoredLine {
  std::size_t tee = 0;
  double score = 0.0;
  std::vector<Point2> line;
  std::vector<std::size_t> lines;
};
std::vector<HoleCandidate> price_candidates(std::vector<ScoredLine> scored, std::size_t green,
                                            std::span<const TeeCandidate> tees, std::size_t real_tees,
                                            const features::Features& features, const RoutingParams& params);

// The play lines of tees 0 .. tee_count-1 to one green that exist, in tee
// order, with their second-stage scores.
std::vector<ScoredLine> green_candidates(const playline::PlayContext& model, const playline::Competition& competition,
                                         std::size_t green, std::size_t tee_count);

// Loops of holes in playing order, in the order they were completed.
std::vector<std::vector<HoleCandidate>> pair_tees_greens(std::span<const TeeCandidate> tees,
                                                         std::span<const std::size_t> greens,
                                                         std::span<const HoleCandidate> holes,
                                                         const features::Features& features,
                                                         const RoutingParams& params);

}  // namespace lindoveau::routing
