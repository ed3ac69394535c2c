// Reconstructing a golf's holes from its mapped tees and greens: play lines
// from every plausible tee to every course green, tees paired with greens
// into loops, loops ordered and merged into courses, each returned as
// synthetic hole lines numbered from 1.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "lindoveau/features.hpp"
#include "lindoveau/routing_records.hpp"

namespace lindoveau::routing {

struct RoutingCandidates {
  std::vector<std::size_t> greens;  // kept green indices, ascending
  std::vector<TeeCandidate> tees;
};

// `golf` is the golf's outline area, or null when it has none.
std::vector<std::vector<features::OsmHole>> route_holes(const features::Features& features,
                                                        const features::AreaFeature* golf,
                                                        const RoutingParams& params);
RoutingCandidates routing_candidates(const features::Features& features, const features::AreaFeature* golf);
// The greens that are not practice areas, ascending.
std::vector<std::size_t> course_greens(const features::Features& features, const features::AreaFeature* golf);
bool is_practice_area(const features::Features& features, const features::AreaFeature* golf, std::size_t green);
TeeCandidate tee_area_candidate(const features::AreaFeature& area);
std::vector<TeeCandidate> tees_near_golf(std::vector<TeeCandidate> tees, const features::AreaFeature* golf);

}  // namespace lindoveau::routing
