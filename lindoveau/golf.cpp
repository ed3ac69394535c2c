/*
 * Turns the designation of a golf into one OSM element and downloads the map data around it.
 * parse_ref reads a written reference without any request; resolve_golf sends a text or a point to
 * the search services and takes the first answer, keeping the other candidates as text. fetch_golf
 * then reads the element, requires a closed outline and asks for the golf features in a box around
 * it. The calls share no state: each hands its result, or its error, back to the caller through
 * Result.
 */
#include "lindoveau/golf.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/number_format.hpp"
#include "common/number_parse.hpp"
#include "common/unicode_case.hpp"
#include "common/unicode_space.hpp"

namespace lindoveau::osm {

// Splits at the first slash when there is one, otherwise just before the first digit: "w123" gives
// "w" and "123". A signed id needs the slash, since "node-5" would split into "node-" and "5" and
// be refused as an unknown type.
Result<OsmRef> parse_ref(std::string_view input) {
  const std::string_view text = common::trim(input);
  std::string_view kind_part;
  std::string_view id_part;
  if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
    kind_part = text.substr(0, slash);
    id_part = text.substr(slash + 1);
  } else {
    const auto digit = std::find_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digit == text.end()) return fail("référence OSM invalide : " + std::string(text));
    const auto at = static_cast<std::size_t>(digit - text.begin());
    kind_part = text.substr(0, at);
    id_part = text.substr(at);
  }
  const std::string kind = common::ascii_lower(kind_part);
  OsmKind k;
  if (kind == "n" || kind == "node") {
    k = OsmKind::Node;
  } else if (kind == "w" || kind == "way") {
    k = OsmKind::Way;
  } else if (kind == "r" || kind == "rel" || kind == "relation") {
    k = OsmKind::Relation;
  } else {
    return fail("type OSM inconnu « " + std::string(kind_part) + " » (attendu way/relation/node)");
  }
  const auto id = common::parse_int<std::int64_t>(id_part);
  if (!id) {
    // Why the number reader refused it.
    std::string_view digits = id_part;
    // The sign is set aside for this test only: a lone "-" leaves no digits and counts as an
    // invalid character, while a sign followed by digits alone means the value is out of range on
    // that side.
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    const bool all_digits =
        !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    std::string why = id_part.empty() ? "nombre vide"
                      : !all_digits   ? "caractère invalide dans le nombre"
                      : id_part[0] == '-' ? "nombre trop petit pour un entier de 64 bits"
                                          : "nombre trop grand pour un entier de 64 bits";
    return fail("identifiant OSM invalide : " + std::string(id_part), Error(std::move(why)));
  }
  return OsmRef{k, *id};
}

Result<ResolvedGolf> resolve_golf(const http::HttpClient& client, const GolfTarget& target,
                                  const OsmEndpoints& endpoints) {
  if (const auto* ref = std::get_if<OsmRef>(&target)) return ResolvedGolf{*ref, {}};
  if (const auto* point = std::get_if<GolfPoint>(&target)) {
    auto refs = golfs_at_point(client, point->lat, point->lon, endpoints);
    if (!refs) return std::unexpected(std::move(refs.error()));
    if (refs->empty()) {
      return fail("aucun golf OSM ne contient le point " + common::format_plain(point->lat) + ", " +
                  common::format_plain(point->lon));
    }
    ResolvedGolf out{refs->front(), {}};
    for (std::size_t i = 1; i < refs->size(); ++i) out.others.push_back(ref_text((*refs)[i]));
    return out;
  }
  // Both other alternatives have returned above, so this std::get cannot throw.
  const std::string& text = std::get<GolfQuery>(target).text;
  auto hits = nominatim_search(client, text, endpoints);
  if (!hits) return std::unexpected(std::move(hits.error()));
  if (hits->empty()) return fail("aucun golf trouvé pour « " + text + " »");
  ResolvedGolf out{hits->front().osm_ref, {}};
  for (std::size_t i = 1; i < hits->size(); ++i) {
    out.others.push_back(ref_text((*hits)[i].osm_ref) + " — " + (*hits)[i].display_name);
  }
  return out;
}

// A degree of longitude shrinks with the cosine of the middle latitude: at 60°, 150 m become about
// 0.00135° of latitude but 0.0027° of longitude. The floor of 0.01 keeps the division finite near
// the poles.
LatLonBounds widen_bounds(const LatLonBounds& b, double margin_m) {
  const double phi = (b.min_lat + b.max_lat) / 2.0 * std::numbers::pi / 180.0;
  const double c = std::max(std::cos(phi), 0.01);
  const double dlat = margin_m / 111132.0;
  const double dlon = margin_m / (c * 111320.0);
  return {b.min_lat - dlat, b.min_lon - dlon, b.max_lat + dlat, b.max_lon + dlon};
}

Result<GolfOsm> fetch_golf(const http::HttpClient& client, const OsmRef& element, double margin_m,
                           const OsmEndpoints& endpoints) {
  auto golf_doc = fetch_element(client, element, endpoints);
  if (!golf_doc) return fail("lecture de " + ref_text(element), std::move(golf_doc.error()));
  const auto area = assemble_elements(*golf_doc, element);
  if (!area) {
    return fail(ref_text(element) + " n'est pas une surface fermée (leisure=golf_course attendu)");
  }
  // Inverted infinities let the first point set all four sides.
  LatLonBounds bounds{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const Ring& ring : area->outer) {
    for (const LatLon& p : ring) {
      bounds.min_lat = std::min(bounds.min_lat, p.lat);
      bounds.min_lon = std::min(bounds.min_lon, p.lon);
      bounds.max_lat = std::max(bounds.max_lat, p.lat);
      bounds.max_lon = std::max(bounds.max_lon, p.lon);
    }
  }
  const LatLonBounds box = widen_bounds(bounds, margin_m);
  auto features = overpass_golf_data(client, box, endpoints);
  if (!features) return std::unexpected(std::move(features.error()));
  // The golf element's own data goes second because merge_docs lets its second document win. The
  // box asked is recorded so that a later step can tell which area the data covers.
  return GolfOsm{merge_docs(std::move(*features), *golf_doc), bounds, {box}};
}

}  // namespace lindoveau::osm
