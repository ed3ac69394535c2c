// Small synthetic golfs for the hole-reconstruction tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lindoveau/features.hpp"

namespace lindoveau::testgolf {

using features::AreaFeature;
using vask::Point2;

// Lists the corners counter-clockwise when x0 < x1 and y0 < y1. The first corner is not repeated
// at the end, so the ring is implicitly closed.
inline std::vector<Point2> rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The default id is shared by areas built without one; pass distinct ids where a test must tell
// elements apart.
inline AreaFeature area(std::vector<Point2> ring, std::int64_t id = 1, osm::Tags tags = {}) {
  AreaFeature a;
  a.outer.push_back(std::move(ring));
  a.element = {osm::OsmKind::Way, id};
  a.tags = std::move(tags);
  return a;
}

// A square green of side 30 m centred at c.
inline AreaFeature green(Point2 c, std::int64_t id, osm::Tags tags = {}) {
  return area(rect(c.x - 15, c.y - 15, c.x + 15, c.y + 15), id, std::move(tags));
}

// Every tee node gets the same element id, so tell them apart by position or tags.
inline features::PointFeature tee_node(Point2 p, osm::Tags tags = {}) {
  features::PointFeature t;
  t.pos = p;
  t.element = {osm::OsmKind::Node, 1};
  t.tags = std::move(tags);
  return t;
}

}  // namespace lindoveau::testgolf
