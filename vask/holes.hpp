// Playable layout of a course package: holes with their tees, green and pins,
// the course's hazards and its out-of-bounds boundary.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vask/conditions.hpp"
#include "vask/point.hpp"

namespace vask {

struct Tee {
  std::string name;
  Point3 position;
  double length_m = 0.0;
  Provenance source = Provenance::Osm;
  friend bool operator==(const Tee&, const Tee&) = default;
};

struct Green {
  Point3 centroid;
  std::vector<Point2> polygon;  // ring
  Provenance source = Provenance::Osm;
  friend bool operator==(const Green&, const Green&) = default;
};

struct Pin {
  PinDay day = PinDay::Thursday;
  Point3 position;
  Provenance source = Provenance::Osm;
  friend bool operator==(const Pin&, const Pin&) = default;
};

struct Hole {
  std::uint32_t number = 0;
  std::optional<std::string> name;
  std::uint32_t par = 0;
  Provenance par_source = Provenance::Osm;
  std::optional<std::uint32_t> handicap;
  Provenance handicap_source = Provenance::Osm;
  std::vector<Tee> tees;
  Green green;
  std::vector<Pin> pins;
  std::vector<Point3> aim_points;
  std::vector<Point3> path;  // open line from the tee to the green
  Provenance path_source = Provenance::Osm;
  std::vector<std::uint32_t> hazards;  // ids of the package's hazards
  friend bool operator==(const Hole&, const Hole&) = default;
};

enum class HazardKind : std::uint8_t { PenaltyRed = 0, PenaltyYellow = 1, Bunker = 2 };

inline constexpr std::array<std::string_view, 3> hazard_kind_texts = {"penalty_red",
                                                                      "penalty_yellow", "bunker"};

struct Hazard {
  std::uint32_t id = 0;
  HazardKind kind = HazardKind::PenaltyRed;
  std::vector<Point2> polygon;  // ring
  std::optional<Point3> drop_zone;
  Provenance source = Provenance::Osm;
  std::optional<double> water_level;
  friend bool operator==(const Hazard&, const Hazard&) = default;
};

struct BoundaryLine {
  std::vector<Point2> points;  // open line
  std::string kind;
  Provenance source = Provenance::Osm;
  friend bool operator==(const BoundaryLine&, const BoundaryLine&) = default;
};

struct OutOfBounds {
  std::vector<Point2> polygon;  // outer ring of the playing area
  Provenance source = Provenance::Osm;
  std::vector<std::vector<Point2>> exclusions;  // rings whose inside is out of bounds
  std::vector<BoundaryLine> lines;
  friend bool operator==(const OutOfBounds&, const OutOfBounds&) = default;
};

}  // namespace vask
