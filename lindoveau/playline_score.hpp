// Candidate play lines between a tee and a green of the play-line model,
// their 30 features measured on the 2 m surface grid, and the two fixed
// linear scores: a first stage per line, and a second stage that adds how
// much better the tee fits another green.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "lindoveau/playline_context.hpp"

namespace lindoveau::playline {

inline constexpr std::size_t feature_count = 30;

struct PlayLine {
  std::vector<Point2> points;      // tee position to green centre
  std::vector<std::size_t> lines;  // centre lines of the followed chain
  std::size_t tee = 0;
  std::size_t green = 0;
  std::array<double, feature_count> features{};
  double score = 0.0;  // first stage, then second stage after rescore
  double cost = 0.0;   // -score
  bool from_chain = false;
};

extern const std::array<double, feature_count> first_stage_weights;
extern const std::array<double, feature_count> second_stage_weights;

// Per tee candidate, the (green, first-stage score) of its best line to each
// routed green that has one.
using Competition = std::vector<std::vector<std::pair<std::size_t, double>>>;

std::vector<PlayLine> pair_candidates(const PlayContext& context, std::size_t tee, std::size_t green);
PlayLine score_line(const PlayContext& context, std::size_t tee, std::size_t green, std::vector<Point2> points,
                    const FairwayChain* chain);
std::optional<PlayLine> best_line(const PlayContext& context, std::size_t tee, std::size_t green);
std::optional<std::pair<std::size_t, double>> best_score(const PlayContext& context, std::size_t tee,
                                                         std::size_t green);
PlayLine rescore(PlayLine line, const Competition& competition);

// best_score of every tee against every routed green.
Competition competition_lists(const PlayContext& context, std::span<const std::size_t> green_list);
// The best line of a pair with its second-stage score, or none.
std::optional<PlayLine> pair_candidate(const PlayContext& context, const Competition& competition, std::size_t tee,
                                       std::size_t green);

}  // namespace lindoveau::playline
