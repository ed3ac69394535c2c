// A golf's OpenStreetMap document sorted into surfaces, lines and points of
// the local frame (Features), the geometric queries on area features that
// the later stages share, and the hazard candidates near the hole lines.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lindoveau/local_frame.hpp"
#include "lindoveau/osm_doc.hpp"
#include "vask/conditions.hpp"
#include "vask/holes.hpp"
#include "vask/point.hpp"

namespace lindoveau::features {

using vask::Point2;
using Polyline = std::vector<Point2>;
using Ring2 = std::vector<Point2>;  // closing point implied

struct AreaFeature {
  std::vector<Ring2> outer;  // at least one ring
  std::vector<Ring2> inner;
  osm::OsmRef element;
  osm::Tags tags;
};

struct LineFeature {
  Polyline points;  // a closed way keeps its closing point twice
  osm::OsmRef element;
  osm::Tags tags;
};

struct PointFeature {
  Point2 pos;
  osm::OsmRef element;
  osm::Tags tags;
};

enum class WaterKind : std::uint8_t { LateralHazard = 0, WaterHazard = 1, OpenWater = 2 };

struct WaterFeature {
  AreaFeature area;
  WaterKind kind = WaterKind::OpenWater;
};

// One mapped hole line (golf=hole way), or a reconstructed one.
struct OsmHole {
  Polyline points;  // at least 2, tee end first
  std::optional<std::string> name;
  std::optional<std::uint32_t> ref_number;
  std::optional<std::uint32_t> par;       // 3..6
  std::optional<std::uint32_t> handicap;  // 1..18
  osm::OsmRef element;
  osm::Tags tags;
};

struct Features {
  std::vector<AreaFeature> golf_areas;
  std::vector<OsmHole> holes;
  std::vector<AreaFeature> greens;
  std::vector<AreaFeature> tees;
  std::vector<PointFeature> tee_points;
  std::vector<AreaFeature> fairways;
  std::vector<AreaFeature> roughs;
  std::vector<AreaFeature> bunkers;
  std::vector<WaterFeature> water;
  std::vector<LineFeature> waterways;
  std::vector<LineFeature> paths;
  std::vector<AreaFeature> cart_path_areas;
  std::vector<AreaFeature> woods;
  std::vector<PointFeature> trees;
  std::vector<LineFeature> tree_rows;
  std::vector<AreaFeature> buildings;
  std::vector<AreaFeature> driving_ranges;
  std::vector<PointFeature> pins;
  std::vector<LineFeature> barriers;
  std::vector<LineFeature> oob_lines;
  std::vector<AreaFeature> oob_areas;
  // golf=green nodes: greens known only by a point, where the estimated
  // green of a hole is centred.
  std::vector<PointFeature> green_points;
};

struct HazardRing {
  Ring2 ring;
  std::uint32_t id = 0;  // from 1, in list order
  vask::HazardKind kind = vask::HazardKind::PenaltyRed;
  vask::Provenance source = vask::Provenance::Osm;
};

// Direction of the larger principal second moment of a polygon, with the
// elongation sqrt(larger / smaller).
struct PrincipalAxis {
  Point2 direction;
  double elongation = 1.0;
};

Features classify(const osm::OsmDoc& doc, const LocalFrame& frame);

std::optional<AreaFeature> area_feature(const osm::OsmDoc& doc, const LocalFrame& frame,
                                        const osm::OsmRef& element);
std::optional<LineFeature> line_feature(const osm::OsmDoc& doc, const LocalFrame& frame,
                                        const osm::OsmRef& element);

// Inside an outer ring and no inner ring (even-odd tests).
bool point_in_rings(const AreaFeature& area, Point2 p);
// Even-odd test of one ring; rings of fewer than 3 points contain nothing.
bool point_in_ring(std::span<const Point2> ring, Point2 p);
// The outer ring of greatest area, the later one on ties.
const Ring2& largest_ring(const AreaFeature& area);
Point2 area_centroid(const AreaFeature& area);
std::optional<PrincipalAxis> principal_axis(std::span<const Point2> polygon);
// One principal axis per area, of its largest ring.
std::vector<std::optional<PrincipalAxis>> area_axes(std::span<const AreaFeature> areas);
bool near_hole_lines(std::span<const Polyline> lines, const AreaFeature& area, double max_distance);
// Water near the hole lines (60 m), then bunkers (45 m), numbered from 1.
std::vector<HazardRing> hazard_rings(const Features& features, std::span<const Polyline> hole_lines);

// Leading ASCII digits of the trimmed tag value as a u32.
std::optional<std::uint32_t> tag_u32(const osm::Tags& tags, const std::string& key);
// Tag type equal to "boundary" or "multipolygon".
bool is_area_relation(const osm::Tags& tags);

}  // namespace lindoveau::features
