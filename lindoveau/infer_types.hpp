// Records of hole inference: the tees, pins and holes that the generator
// works on (2-D local frame, full precision) before they become package
// records. The later stages (extension layer, tee sets, drop zones,
// package records) take the same records under their working names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lindoveau/features.hpp"
#include "vask/conditions.hpp"
#include "vask/holes.hpp"
#include "vask/point.hpp"

namespace lindoveau::infer {

using vask::Point2;

// One tee of a hole.
struct InferredTee {
  std::string name;                   // may be empty until naming
  std::optional<std::string> colour;  // from the tee's tags
  Point2 pos;
  double length_m = 0.0;  // playing length from this tee
  vask::Provenance source = vask::Provenance::Osm;
  friend bool operator==(const InferredTee&, const InferredTee&) = default;
};

// One pin position of a hole.
struct InferredPin {
  Point2 pos;
  vask::PinDay day = vask::PinDay::Thursday;
  vask::Provenance source = vask::Provenance::Estimated;
  friend bool operator==(const InferredPin&, const InferredPin&) = default;
};

// An unrefined pin position.
struct PinCandidate {
  vask::PinDay day = vask::PinDay::Thursday;
  Point2 pos;
};

// A possible tee: a mapped tee area's centroid or a tee node.
struct MappedTee {
  Point2 pos;
  std::optional<std::string> colour;
  friend bool operator==(const MappedTee&, const MappedTee&) = default;
};

// The completed hole.
struct InferredHole {
  std::vector<InferredTee> tees;  // longest first
  std::vector<Point2> green;      // one ring
  std::vector<InferredPin> pins;  // thursday .. sunday
  std::vector<Point2> path;       // first tee, interior points, green reference point
  std::vector<std::uint32_t> hazards;
  std::optional<std::string> name;
  std::optional<std::uint32_t> handicap;
  std::uint32_t number = 0;
  std::uint32_t par = 0;
  vask::Provenance par_source = vask::Provenance::Osm;
  vask::Provenance handicap_source = vask::Provenance::Osm;
  vask::Provenance green_source = vask::Provenance::Osm;
  vask::Provenance path_source = vask::Provenance::Osm;
};

// Working names used by the later stages for the same records.
using HolePlan = InferredHole;
using TeePlan = InferredTee;
using HazardPlan = features::HazardRing;

}  // namespace lindoveau::infer
