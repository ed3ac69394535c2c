/*
 * Turns the raw tables of an OSM document into typed feature lists and answers geometric questions
 * about them. classify is the entry point: it reads the tags of each node, way and area relation,
 * picks a list, and only then has area_feature or line_feature build the local-frame geometry.
 * Elements whose geometry cannot be built are left out instead of raising an error. hazard_rings
 * works on the finished lists and uses near_hole_lines to keep the water and bunkers close to
 * play. Measurements of an area use its largest outer ring, while containment looks at all its
 * rings.
 */
#include "lindoveau/features.hpp"

#include <algorithm>
#include <cmath>
#include <compare>

#include "common/unicode_space.hpp"
#include "lindoveau/invariant.hpp"
#include "vask/geom.hpp"

namespace lindoveau::features {

namespace {

constexpr const char* no_ring = "une surface a au moins un anneau";

bool has(const osm::Tags& tags, const std::string& key) { return tags.contains(key); }

bool is(const osm::Tags& tags, const std::string& key, std::string_view value) {
  const auto it = tags.find(key);
  return it != tags.end() && it->second == value;
}

// Projects rings into the local frame, keeping the order of rings and points, so winding is
// unchanged up to the projection.
std::vector<Ring2> convert(const std::vector<osm::Ring>& rings, const LocalFrame& frame) {
  std::vector<Ring2> out;
  out.reserve(rings.size());
  for (const osm::Ring& r : rings) {
    Ring2 ring;
    ring.reserve(r.size());
    for (const osm::LatLon& p : r) ring.push_back(to_local(frame, p));
    out.push_back(std::move(ring));
  }
  return out;
}

}  // namespace

// Returns nothing when the element's rings cannot be assembled. The tags are copied, so the
// feature does not depend on the document afterwards.
std::optional<AreaFeature> area_feature(const osm::OsmDoc& doc, const LocalFrame& frame,
                                        const osm::OsmRef& element) {
  const auto area = osm::assemble_elements(doc, element);
  if (!area) return std::nullopt;
  AreaFeature f;
  f.outer = convert(area->outer, frame);
  f.inner = convert(area->inner, frame);
  f.element = element;
  if (element.kind == osm::OsmKind::Way) {
    f.tags = doc.ways.at(element.id).tags;
  } else {
    f.tags = doc.relations.at(element.id).tags;
  }
  return f;
}

// Accepts ways only; a relation gives nothing.
std::optional<LineFeature> line_feature(const osm::OsmDoc& doc, const LocalFrame& frame,
                                        const osm::OsmRef& element) {
  if (element.kind != osm::OsmKind::Way) return std::nullopt;
  const auto way = doc.ways.find(element.id);
  if (way == doc.ways.end()) return std::nullopt;
  LineFeature f;
  f.points.reserve(way->second.nodes.size());
  for (std::int64_t id : way->second.nodes) {
    const auto n = doc.nodes.find(id);
    // One node without a position rejects the whole line: skipping it would join its neighbours by
    // a straight segment that was never mapped.
    if (n == doc.nodes.end()) return std::nullopt;
    f.points.push_back(to_local(frame, n->second));
  }
  f.element = element;
  f.tags = way->second.tags;
  return f;
}

// Parsing stops at the first character that is not a digit, so "4;5" gives 4, while "-4" and "abc"
// have no leading digit and give nothing.
std::optional<std::uint32_t> tag_u32(const osm::Tags& tags, const std::string& key) {
  const auto it = tags.find(key);
  if (it == tags.end()) return std::nullopt;
  const std::string_view value = common::trim(it->second);
  std::uint64_t n = 0;
  std::size_t digits = 0;
  for (char c : value) {
    if (c < '0' || c > '9') break;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so n is at most 0xffffffff before the next multiplication and
    // cannot overflow 64 bits. "4294967296" gives nothing instead of wrapping to 0.
    if (n > 0xffffffffull) return std::nullopt;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

bool is_area_relation(const osm::Tags& tags) {
  return is(tags, "type", "boundary") || is(tags, "type", "multipolygon");
}

// Puts an element in at most one list: the first matching test wins, so the order of the branches
// is part of the result.
Features classify(const osm::OsmDoc& doc, const LocalFrame& frame) {
  Features out;
  // Tagged nodes by ascending id: the table's own order changes with the
  // order of the answer, and the first pin, the tees and the trees taken
  // from these lists must come out the same for the same data.
  std::vector<std::int64_t> node_ids;
  node_ids.reserve(doc.node_tags.size());
  for (const auto& entry : doc.node_tags) node_ids.push_back(entry.first);
  std::sort(node_ids.begin(), node_ids.end());
  for (const std::int64_t id : node_ids) {
    const osm::Tags& tags = doc.node_tags.at(id);
    const auto pos = doc.nodes.find(id);
    if (pos == doc.nodes.end()) continue;
    PointFeature p{to_local(frame, pos->second), {osm::OsmKind::Node, id}, tags};
    if (is(tags, "golf", "pin")) {
      out.pins.push_back(std::move(p));
    } else if (is(tags, "golf", "tee")) {
      out.tee_points.push_back(std::move(p));
    } else if (is(tags, "golf", "green")) {
      out.green_points.push_back(std::move(p));
    } else if (is(tags, "natural", "tree")) {
      out.trees.push_back(std::move(p));
    }
  }

  std::vector<osm::OsmRef> elements;
  elements.reserve(doc.ways.size() + doc.relations.size());
  for (const auto& [id, way] : doc.ways) elements.push_back({osm::OsmKind::Way, id});
  for (const auto& [id, rel] : doc.relations) {
    // Other relations, such as routes, do not describe a surface and are not considered.
    if (is_area_relation(rel.tags)) elements.push_back({osm::OsmKind::Relation, id});
  }
  // Sorting makes the lists independent of the iteration order of the two tables, as for the nodes
  // above.
  std::stable_sort(elements.begin(), elements.end());

  for (const osm::OsmRef& el : elements) {
    const bool is_way = el.kind == osm::OsmKind::Way;
    const osm::Tags& tags = is_way ? doc.ways.at(el.id).tags : doc.relations.at(el.id).tags;
    if (tags.empty()) continue;
    // The lambdas delay the geometry until a branch asks for it, so elements with irrelevant tags
    // cost no ring assembly.
    const auto area = [&] { return area_feature(doc, frame, el); };
    const auto line = [&] { return line_feature(doc, frame, el); };
    const auto add_area = [&](std::vector<AreaFeature>& list) {
      if (auto a = area()) list.push_back(std::move(*a));
    };
    const auto add_line = [&](std::vector<LineFeature>& list) {
      if (auto l = line()) list.push_back(std::move(*l));
    };
    const auto add_water = [&](WaterKind kind) {
      if (auto a = area()) out.water.push_back({std::move(*a), kind});
    };

    // Tested first and ended by continue, so a course outline that also carries a golf or natural
    // tag is not filed a second time as a surface.
    if (is(tags, "leisure", "golf_course")) {
      add_area(out.golf_areas);
      continue;
    }
    const auto golf_it = tags.find("golf");
    if (golf_it != tags.end()) {
      const std::string& golf = golf_it->second;
      // Stays true for a recognised golf value even when its geometry failed, so a broken bunker
      // is not retried under its other tags. Only an unknown value, or golf=hole on a relation,
      // goes on to the general tags below.
      bool done = true;
      if (golf == "tee") {
        add_area(out.tees);
      } else if (golf == "green") {
        add_area(out.greens);
      } else if (golf == "rough") {
        add_area(out.roughs);
      } else if (golf == "bunker") {
        add_area(out.bunkers);
      } else if (golf == "fairway") {
        add_area(out.fairways);
      } else if (golf == "driving_range") {
        add_area(out.driving_ranges);
      } else if (golf == "hole" && is_way) {
        // Keeps the rule that a hole line has at least two points; shorter ones are dropped.
        if (auto l = line(); l && l->points.size() >= 2) {
          OsmHole h;
          h.points = std::move(l->points);
          if (const auto n = tags.find("name"); n != tags.end()) h.name = n->second;
          h.ref_number = tag_u32(tags, "ref");
          // An out-of-range value leaves the field empty but keeps the hole: par=7 gives a hole
          // without par.
          if (const auto par = tag_u32(tags, "par"); par && *par >= 3 && *par <= 6) h.par = par;
          if (const auto hcp = tag_u32(tags, "handicap"); hcp && *hcp >= 1 && *hcp <= 18) h.handicap = hcp;
          h.element = el;
          h.tags = tags;
          out.holes.push_back(std::move(h));
        }
      } else if (golf == "path" || golf == "cartpath") {
        // A closed path is ambiguous, a loop or a paved surface, so it counts as an area only with
        // area=yes. Otherwise it is added as a line.
        if (auto a = area(); a && is(tags, "area", "yes")) {
          out.cart_path_areas.push_back(std::move(*a));
        } else {
          add_line(out.paths);
        }
      } else if (golf == "water_hazard") {
        add_water(WaterKind::WaterHazard);
      } else if (golf == "lateral_water_hazard") {
        add_water(WaterKind::LateralHazard);
      } else if (golf == "out_of_bounds") {
        // The default is the reverse of the one for paths: whatever assembles into an area is one
        // unless area=no. An open way falls back to a boundary line.
        if (auto a = area(); a && !is(tags, "area", "no")) {
          out.oob_areas.push_back(std::move(*a));
        } else {
          add_line(out.oob_lines);
        }
      } else {
        done = false;
      }
      if (done) continue;
    }
    // Water surfaces come before waterway, so a river mapped as a polygon with both tags is stored
    // as an area and not as a line.
    if (is(tags, "natural", "water") || has(tags, "water") || is(tags, "landuse", "reservoir") ||
        is(tags, "landuse", "basin")) {
      add_water(WaterKind::OpenWater);
    } else if (has(tags, "waterway") && is_way) {
      add_line(out.waterways);
    } else if (is(tags, "natural", "scrub") || is(tags, "natural", "wood") || is(tags, "landuse", "forest")) {
      add_area(out.woods);
    } else if (is(tags, "natural", "tree_row")) {
      add_line(out.tree_rows);
    } else if (has(tags, "building")) {
      add_area(out.buildings);
    } else if ((is(tags, "barrier", "wall") || is(tags, "barrier", "fence") || is(tags, "barrier", "hedge")) &&
               is_way) {
      add_line(out.barriers);
    } else if (is(tags, "highway", "path") || is(tags, "highway", "track") || is(tags, "highway", "footway") ||
               is(tags, "highway", "service") || is(tags, "highway", "cycleway")) {
      add_line(out.paths);
    }
  }
  return out;
}

// Casts a ray from p towards greater x and flips the answer at each edge it crosses. In the square
// (0,0), (4,0), (4,4), (0,4), the point (1,2) crosses only the edge at x = 4, so it is inside.
bool point_in_ring(std::span<const Point2> ring, Point2 p) {
  const std::size_t n = ring.size();
  if (n < 3) return false;
  bool inside = false;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Point2 a = ring[i];
    const Point2 b = ring[j];
    // The strict comparison on both ends counts a vertex lying at p.y for one of two edges passing
    // through it, not both. It also skips horizontal edges, which would otherwise divide by zero.
    if ((p.y < a.y) != (p.y < b.y) && p.x < (p.y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

bool point_in_rings(const AreaFeature& area, Point2 p) {
  const bool in_outer =
      std::any_of(area.outer.begin(), area.outer.end(), [&](const Ring2& r) { return point_in_ring(r, p); });
  if (!in_outer) return false;
  return std::none_of(area.inner.begin(), area.inner.end(), [&](const Ring2& r) { return point_in_ring(r, p); });
}

// Requires at least one outer ring. The reference points into `area`, so it must not outlive it.
const Ring2& largest_ring(const AreaFeature& area) {
  LINDOVEAU_ENSURE(!area.outer.empty(), no_ring);
  std::size_t best = 0;
  double best_area = vask::geom::polygon_area(area.outer[0]);
  for (std::size_t i = 1; i < area.outer.size(); ++i) {
    const double a = vask::geom::polygon_area(area.outer[i]);
    // strong_order is a total order even with NaN, so the choice stays well defined; >= lets the
    // later ring win a tie.
    if (std::strong_order(a, best_area) >= 0) {
      best = i;
      best_area = a;
    }
  }
  return area.outer[best];
}

Point2 area_centroid(const AreaFeature& area) { return vask::geom::polygon_centroid(largest_ring(area)); }

// Integrates the second moments over the triangles formed by the centroid and each edge, then
// takes the eigenvectors of the 2×2 matrix [a b; b d]. A 4 by 2 rectangle along x has a = 1.333, d
// = 0.333 and b = 0, which gives direction (1, 0) and elongation 2.
std::optional<PrincipalAxis> principal_axis(std::span<const Point2> polygon) {
  const std::size_t n = polygon.size();
  if (n <= 2) return std::nullopt;
  const Point2 c = vask::geom::polygon_centroid(polygon);
  double area = 0.0;
  double sxx = 0.0;
  double syy = 0.0;
  double sxy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double x0 = polygon[i].x - c.x;
    const double y0 = polygon[i].y - c.y;
    const double x1 = polygon[(i + 1) % n].x - c.x;
    const double y1 = polygon[(i + 1) % n].y - c.y;
    // Twice the signed area of the triangle. Its sign follows the winding, and dividing the sums
    // by the equally signed area below cancels it, so both windings give the same axis.
    const double k = x0 * y1 - x1 * y0;
    area += k / 2.0;
    sxx += k * (x0 * x0 + x0 * x1 + x1 * x1) / 12.0;
    syy += k * (y0 * y0 + y0 * y1 + y1 * y1) / 12.0;
    sxy += k * (x0 * y1 + 2.0 * x0 * y0 + 2.0 * x1 * y1 + x1 * y0) / 24.0;
  }
  // A collapsed polygon has no usable axis, and the divisions below would blow up.
  if (std::abs(area) < 1e-6) return std::nullopt;
  const double a = sxx / area;
  const double d = syy / area;
  const double b = sxy / area;
  const double t = (a + d) / 2.0;
  const double r = std::sqrt(std::max(0.0, b * b + ((a - d) / 2.0) * ((a - d) / 2.0)));
  const double l1 = t + r;
  const double l2 = t - r;
  Point2 dir;
  if (std::abs(b) > 1e-12) {
    // (l1 - d, b) solves the eigenvector equation for l1. With b = 0 and a < d it would be the
    // zero vector, hence the separate axis-aligned case.
    const double vx = l1 - d;
    const double vy = b;
    const double len = std::hypot(vx, vy);
    dir = {vx / len, vy / len};
  } else {
    dir = a >= d ? Point2{1.0, 0.0} : Point2{0.0, 1.0};
  }
  // The floor on l2 keeps the ratio finite for slivers, where rounding can bring l2 to zero or
  // below.
  return PrincipalAxis{dir, std::sqrt(l1 / std::max(l2, 1e-9))};
}

// Degenerate areas keep an empty entry, so index i here still matches areas[i].
std::vector<std::optional<PrincipalAxis>> area_axes(std::span<const AreaFeature> areas) {
  std::vector<std::optional<PrincipalAxis>> out;
  out.reserve(areas.size());
  for (const AreaFeature& a : areas) out.push_back(principal_axis(largest_ring(a)));
  return out;
}

// True as soon as one line qualifies; without lines nothing is near.
bool near_hole_lines(std::span<const Polyline> lines, const AreaFeature& area, double max_distance) {
  const Ring2& ring = largest_ring(area);
  for (const Polyline& line : lines) {
    for (const Point2& p : line) {
      // Needed for large areas: a line point in the middle of a lake can be farther than
      // max_distance from every shore vertex.
      if (point_in_rings(area, p)) return true;
    }
    for (const Point2& v : ring) {
      if (vask::geom::distance_to_polyline(v, line) <= max_distance) return true;
    }
  }
  return false;
}

// Stores only the largest outer ring of each area, so islands are not carried over.
std::vector<HazardRing> hazard_rings(const Features& features, std::span<const Polyline> hole_lines) {
  std::vector<HazardRing> out;
  for (const WaterFeature& w : features.water) {
    if (!near_hole_lines(hole_lines, w.area, 60.0)) continue;
    HazardRing h;
    h.ring = largest_ring(w.area);
    // Only WaterHazard becomes yellow; lateral and open water are both red. Open water is marked
    // Inferred because its tags name water, not a penalty area.
    h.kind = w.kind == WaterKind::WaterHazard ? vask::HazardKind::PenaltyYellow : vask::HazardKind::PenaltyRed;
    h.source = w.kind == WaterKind::OpenWater ? vask::Provenance::Inferred : vask::Provenance::Osm;
    out.push_back(std::move(h));
  }
  for (const AreaFeature& b : features.bunkers) {
    if (!near_hole_lines(hole_lines, b, 45.0)) continue;
    out.push_back({largest_ring(b), 0, vask::HazardKind::Bunker, vask::Provenance::Osm});
  }
  // Numbered after filtering, so ids have no gaps: two waters kept out of three and one bunker get
  // 1, 2 and 3.
  for (std::size_t i = 0; i < out.size(); ++i) out[i].id = static_cast<std::uint32_t>(i + 1);
  return out;
}

}  // namespace lindoveau::features
