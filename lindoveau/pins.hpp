// Pin positions of a green: a mapped pin first, the other days front and
// back, left and right of the green's centre, kept inside the green at a
// margin from its edge.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "lindoveau/infer_types.hpp"

namespace lindoveau::infer {

// Four pins, thursday to sunday. `approach` is the play-line point just
// before the green's reference point; `mapped` the mapped pin positions.
std::vector<InferredPin> place_pins(std::span<const Point2> green, Point2 approach, std::span<const Point2> mapped);

// The first of 21 samples from `start` to `end` inside the polygon and at
// least `margin` from its outline; none for fewer than 3 points.
std::optional<Point2> inner_point_on_segment(Point2 start, std::span<const Point2> polygon, Point2 end,
                                             double margin);

// A point well inside the polygon (the polygon has at least one point).
Point2 interior_point(std::span<const Point2> polygon);

// The four pins from their candidates: thursday takes the mapped pin when
// there is one (source osm); every other pin moves inside the green toward
// `centre`, or takes `centre` (source estimated).
std::vector<InferredPin> finish_pins(std::span<const PinCandidate> candidates, std::span<const Point2> green,
                                     Point2 centre, double margin, std::optional<Point2> mapped);

// One pin per target day; same rule as finish_pins.
inline std::vector<InferredPin> day_pins(std::span<const PinCandidate> targets, std::span<const Point2> green,
                                         std::optional<Point2> mapped, Point2 centre, double margin) {
  return finish_pins(targets, green, centre, margin, mapped);
}

// The green's reference point: its centroid, or an interior point when the
// centroid lies outside it or the ring has fewer than 3 points.
Point2 green_reference(std::span<const Point2> green);

}  // namespace lindoveau::infer
