// The generator's contact with OpenStreetMap: Overpass queries (four
// instances tried in order), the OSM API 0.6 (fallback for bulk data, single
// elements) and Nominatim search. Every address can be replaced at run time.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lindoveau/error.hpp"
#include "lindoveau/http.hpp"
#include "lindoveau/osm_doc.hpp"

namespace lindoveau::osm {

struct OsmEndpoints {
  // Complete interpreter addresses, tried in this order.
  std::array<std::string, 4> overpass_instances = {
      "https://overpass-api.de/api/interpreter",
      "https://overpass.kumi.systems/api/interpreter",
      "https://overpass.private.coffee/api/interpreter",
      "https://maps.mail.ru/osm/tools/overpass/api/interpreter",
  };
  std::string osm_api_base = "https://api.openstreetmap.org/api/0.6";  // no trailing slash
  std::string nominatim_base = "https://nominatim.openstreetmap.org";  // no trailing slash
};

// One golf course found by a search.
struct GolfHit {
  OsmRef osm_ref;
  std::string name;
  std::string display_name;
  double lat = 0.0;
  double lon = 0.0;
};

// The query texts sent to Overpass.
std::string golfs_at_point_query(double lat, double lon);
std::string golf_data_query(const LatLonBounds& bounds);
// "<min_lat>,<min_lon>,<max_lat>,<max_lon>" and the API's
// "<min_lon>,<min_lat>,<max_lon>,<max_lat>", six decimals each.
std::string overpass_box(const LatLonBounds& bounds);
std::string api_box(const LatLonBounds& bounds);
// The OSM API address of one element ("/node/<id>.json", "/way/<id>/full.json").
std::string element_url(const OsmEndpoints& endpoints, const OsmRef& element);

// Golf courses (ways and relations) whose area contains the point.
Result<std::vector<OsmRef>> golfs_at_point(const http::HttpClient& client, double lat, double lon,
                                          const OsmEndpoints& endpoints = {});
// Every feature the generator uses inside the box.
Result<OsmDoc> overpass_golf_data(const http::HttpClient& client, const LatLonBounds& bounds,
                                  const OsmEndpoints& endpoints = {});
// One element with everything needed to draw it.
Result<OsmDoc> fetch_element(const http::HttpClient& client, const OsmRef& element,
                             const OsmEndpoints& endpoints = {});
// Golf courses found for a search text.
Result<std::vector<GolfHit>> nominatim_search(const http::HttpClient& client, const std::string& text,
                                              const OsmEndpoints& endpoints = {});

}  // namespace lindoveau::osm
