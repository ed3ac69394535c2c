/*
 * Builds the Overpass, OSM API and Nominatim requests, sends them through the HTTP client it is
 * given, and turns the answers into element references, documents or golf hits. The Overpass calls
 * go through send_query, one instance after another in the order of the endpoints, and the bulk
 * download falls back on the OSM API once those are used up. Single elements and text searches ask
 * one address each. Nothing is kept between calls: earlier failures live in the running function
 * and reach the caller through its error.
 */
#include "lindoveau/overpass.hpp"

#include "common/format.hpp"
#include "common/number_format.hpp"
#include "common/number_parse.hpp"
#include "common/player_error.hpp"
#include "lindoveau/progress.hpp"

namespace lindoveau::osm {

namespace {

// Busy Overpass servers are retried with pauses of several seconds: each
// retry gets a progress line, so that the build does not look stuck. The
// player reads these lines: the server's name and the French reason.
Result<std::string> send_query(const http::HttpClient& client, const std::string& instance,
                               const std::string& query) {
  // The host name is worked out once and held by the lambda itself. For attempt 1 and a pause of
  // 5000 ms the line announces 5 s and try 2 of 3; the division drops part seconds, so 1500 ms
  // reads as 1 s.
  const auto notice = [server = common::url_host(instance)](int attempt, std::chrono::milliseconds pause,
                                                            std::string_view told) {
    progress::write_line(common::format("    Overpass {} : {} ; nouvel essai dans {} s ({}e essai sur 3)", server,
                                        http::shorten(told, 120), pause.count() / 1000, attempt + 1));
  };
  return http::post_json(client, instance, {{"data", query}}, notice);
}

}  // namespace

std::string golfs_at_point_query(double lat, double lon) {
  // is_in collects the areas around the point in the set a, and pivot.a leads back from them to
  // the ways and relations that outline them. Asking for ids alone is enough, since golfs_at_point
  // keeps just type and id.
  return common::format(
      "[out:json][timeout:60];is_in({},{})->.a;(way(pivot.a)[\"leisure\"=\"golf_course\"];"
      "relation(pivot.a)[\"leisure\"=\"golf_course\"];);out ids;",
      common::format_plain(lat), common::format_plain(lon));
}

std::string overpass_box(const LatLonBounds& b) {
  // Six decimals resolve about 0.1 m of latitude, and fixed notation keeps exponents out of the
  // query text.
  return common::format("{},{},{},{}", common::format_fixed(b.min_lat, 6), common::format_fixed(b.min_lon, 6),
                        common::format_fixed(b.max_lat, 6), common::format_fixed(b.max_lon, 6));
}

std::string api_box(const LatLonBounds& b) {
  // A box from 48.1, 2.0 to 48.2, 2.1 becomes 2.000000,48.100000,2.100000,48.200000 here. The two
  // box functions are not interchangeable: both give four numbers, so a swap would pass unnoticed
  // as text.
  return common::format("{},{},{},{}", common::format_fixed(b.min_lon, 6), common::format_fixed(b.min_lat, 6),
                        common::format_fixed(b.max_lon, 6), common::format_fixed(b.max_lat, 6));
}

std::string golf_data_query(const LatLonBounds& bounds) {
  const std::string box = overpass_box(bounds);
  // The box is written once and reused in each filter as argument 0. The closing recursion adds
  // the ways and nodes that the matches refer to; without it ways would arrive with node ids but
  // no positions, and no ring could be assembled.
  return common::format(
      "[out:json][timeout:180];("
      "nwr[\"golf\"]({0});"
      "nwr[\"leisure\"=\"golf_course\"]({0});"
      "nwr[\"natural\"~\"^(water|wood|tree|tree_row|scrub|wetland)$\"]({0});"
      "nwr[\"landuse\"~\"^(forest|basin|reservoir)$\"]({0});"
      "nwr[\"water\"]({0});"
      "way[\"waterway\"]({0});"
      "nwr[\"building\"]({0});"
      "way[\"highway\"~\"^(path|footway|track|service|cycleway)$\"]({0});"
      "way[\"barrier\"~\"^(fence|wall|hedge)$\"]({0});"
      ");(._;>;);out body;",
      box);
}

std::string element_url(const OsmEndpoints& endpoints, const OsmRef& element) {
  // A node has no parts to bring along, and the API offers the full form only for ways and
  // relations.
  if (element.kind == OsmKind::Node) {
    return common::format("{}/node/{}.json", endpoints.osm_api_base, element.id);
  }
  return common::format("{}/{}/{}/full.json", endpoints.osm_api_base, kind_name(element.kind), element.id);
}

Result<std::vector<OsmRef>> golfs_at_point(const http::HttpClient& client, double lat, double lon,
                                          const OsmEndpoints& endpoints) {
  const std::string query = golfs_at_point_query(lat, lon);
  Error last;
  for (const std::string& instance : endpoints.overpass_instances) {
    auto body = send_query(client, instance, query);
    if (!body) {
      // Only a failed request moves on to the next instance, and the error of the last one is
      // returned. An answer with no golf in it ends the search with an empty list, which is a
      // success.
      last = std::move(body.error());
      continue;
    }
    auto raw = read_raw_doc(*body);
    if (!raw) return fail(raw.error().text());
    std::vector<OsmRef> refs;
    for (const RawElem& e : raw->elements) {
      if (auto kind = kind_from_name(e.type)) refs.push_back({*kind, e.id});
    }
    return refs;
  }
  return std::unexpected(std::move(last));
}

Result<OsmDoc> overpass_golf_data(const http::HttpClient& client, const LatLonBounds& bounds,
                                  const OsmEndpoints& endpoints) {
  const std::string query = golf_data_query(bounds);
  std::vector<std::string> failures;
  for (const std::string& instance : endpoints.overpass_instances) {
    auto body = send_query(client, instance, query);
    if (!body) {
      failures.push_back(instance + " : " + body.error().full_text());
      continue;
    }
    auto doc = parse_doc(*body);
    if (!doc) {
      failures.push_back(instance + " : " + doc.error().short_text());
      continue;
    }
    // Without node positions no geometry can be built, so such an answer counts as a failure of
    // this instance and the next one is asked.
    if (doc->nodes.empty()) {
      failures.push_back(instance + " : réponse vide");
      continue;
    }
    return doc;
  }
  // The map call filters by box alone, so this document can hold kinds of features that
  // golf_data_query leaves out.
  const std::string url = endpoints.osm_api_base + "/map.json?bbox=" + api_box(bounds);
  auto body = http::get_json(client, url);
  Result<OsmDoc> doc = body ? parse_doc(*body) : std::unexpected(std::move(body.error()));
  if (doc) return doc;
  failures.push_back("API OSM : " + doc.error().full_text());
  std::string message = "impossible de télécharger les données OSM :";
  for (const std::string& line : failures) message += "\n  " + line;
  // Every address failed: the player reads why the last one did (without a
  // connection they all fail alike), the list of addresses goes to the log.
  Error told(std::move(message));
  // doc now holds the error of the API call, the last address tried.
  told.player = doc.error().has_player_text()
                    ? doc.error().player_text()
                    : std::string("Données OpenStreetMap illisibles : aucun serveur n'a donné de réponse utilisable");
  return std::unexpected(std::move(told));
}

Result<OsmDoc> fetch_element(const http::HttpClient& client, const OsmRef& element,
                             const OsmEndpoints& endpoints) {
  auto body = http::get_json(client, element_url(endpoints, element));
  if (!body) return std::unexpected(std::move(body.error()));
  return parse_doc(*body);
}

Result<std::vector<GolfHit>> nominatim_search(const http::HttpClient& client, const std::string& text,
                                              const OsmEndpoints& endpoints) {
  const std::string url = endpoints.nominatim_base + "/search?" +
                          http::query_string({{"q", text}, {"format", "jsonv2"}, {"limit", "20"}});
  auto body = http::get_json(client, url);
  if (!body) return std::unexpected(std::move(body.error()));
  auto hits = read_nominatim_hits(*body);
  if (!hits) return fail("réponse Nominatim illisible", Error(hits.error().text()));
  std::vector<GolfHit> golfs;
  for (NominatimHit& h : *hits) {
    // The filter runs after the server has applied its limit of 20, so a search can give fewer
    // golfs than the area holds.
    if (h.category != "leisure" || h.type != "golf_course") continue;
    const auto kind = kind_from_name(h.osm_type);
    const auto lat = common::parse_float(h.lat);
    const auto lon = common::parse_float(h.lon);
    // Coordinates arrive as text. A hit with an unknown element type or an unreadable number is
    // dropped without failing the others.
    if (!kind || !lat || !lon) continue;
    golfs.push_back({{*kind, h.osm_id}, std::move(h.name), std::move(h.display_name), *lat, *lon});
  }
  return golfs;
}

}  // namespace lindoveau::osm
