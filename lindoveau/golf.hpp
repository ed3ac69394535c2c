// Designating a golf (OSM reference, search text or point), resolving the
// designation into one element, and downloading the golf's map data.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lindoveau/error.hpp"
#include "lindoveau/http.hpp"
#include "lindoveau/osm_doc.hpp"
#include "lindoveau/overpass.hpp"

namespace lindoveau::osm {

struct GolfPoint {
  double lat = 0.0;
  double lon = 0.0;
};
struct GolfQuery {
  std::string text;
};
// Ref: taken as is; Query: first Nominatim golf hit; Point: first golf containing it.
using GolfTarget = std::variant<OsmRef, GolfQuery, GolfPoint>;

struct ResolvedGolf {
  OsmRef osm_ref;
  std::vector<std::string> others;  // one text per further candidate
};

struct GolfOsm {
  OsmDoc doc;            // features around the golf merged with the golf element's own data
  LatLonBounds bounds;   // of the outline's outer rings, without margin
  // The boxes whose features the document holds, the outline's widened by
  // the margin first; empty when unknown (a document made by hand).
  std::vector<LatLonBounds> boxes;
};

// "way/123", "w123", "Relation45", "node/-5", white space around allowed.
Result<OsmRef> parse_ref(std::string_view text);

Result<ResolvedGolf> resolve_golf(const http::HttpClient& client, const GolfTarget& target,
                                  const OsmEndpoints& endpoints = {});

// The bounds widened by `margin_m` metres on every side.
LatLonBounds widen_bounds(const LatLonBounds& bounds, double margin_m);

Result<GolfOsm> fetch_golf(const http::HttpClient& client, const OsmRef& element, double margin_m,
                           const OsmEndpoints& endpoints = {});

}  // namespace lindoveau::osm
