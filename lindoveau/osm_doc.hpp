// OpenStreetMap data as the generator holds it: the readers of Overpass /
// OSM API answers and of Nominatim answers, the in-memory document with its
// four tables keyed by element id, and the assembly of ways and
// multipolygon relations into closed rings of positions.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "json/error.hpp"
#include "json/value.hpp"
#include "lindoveau/error.hpp"

namespace lindoveau::osm {

struct LatLon {
  double lat = 0.0;
  double lon = 0.0;
  friend bool operator==(const LatLon&, const LatLon&) = default;
};

// South, west, north, east (degrees).
struct LatLonBounds {
  double min_lat = 0.0;
  double min_lon = 0.0;
  double max_lat = 0.0;
  double max_lon = 0.0;
  friend bool operator==(const LatLonBounds&, const LatLonBounds&) = default;
};

using Tags = std::map<std::string, std::string>;

enum class OsmKind : std::uint8_t { Node = 0, Way = 1, Relation = 2 };

// "node", "way", "relation".
std::string_view kind_name(OsmKind kind);
std::optional<OsmKind> kind_from_name(std::string_view text);

struct OsmRef {
  OsmKind kind = OsmKind::Way;
  std::int64_t id = 0;
  friend auto operator<=>(const OsmRef&, const OsmRef&) = default;
};

// "way/123456".
std::string ref_text(const OsmRef& ref);

struct OsmWay {
  std::vector<std::int64_t> nodes;  // a closed way repeats its first id at the end
  Tags tags;
};

struct OsmMember {
  OsmKind kind = OsmKind::Way;
  std::int64_t ref = 0;
  std::string role;
};

struct OsmRelation {
  std::vector<OsmMember> members;
  Tags tags;
};

struct OsmDoc {
  std::unordered_map<std::int64_t, LatLon> nodes;     // nodes with both coordinates
  std::unordered_map<std::int64_t, Tags> node_tags;   // nodes with at least one tag
  std::unordered_map<std::int64_t, OsmWay> ways;
  std::unordered_map<std::int64_t, OsmRelation> relations;
};

// A ring: positions in order, without the repeated closing position.
using Ring = std::vector<LatLon>;

struct OsmArea {
  std::vector<Ring> outer;
  std::vector<Ring> inner;
};

// ---- Answers as read -------------------------------------------------------

struct RawMember {
  std::string type;
  std::int64_t ref = 0;
  std::string role;
};

struct RawElem {
  std::string type;
  std::int64_t id = 0;
  std::optional<double> lat;
  std::optional<double> lon;
  std::vector<std::int64_t> nodes;
  std::vector<RawMember> members;
  Tags tags;  // a repeated key keeps its last value
};

struct RawDoc {
  std::vector<RawElem> elements;
};

struct NominatimHit {
  std::string osm_type;
  std::int64_t osm_id = 0;
  std::string lat;
  std::string lon;
  std::string name;
  std::string display_name;
  std::string category;
  std::string type;
};

json::Result<RawMember> from_json(const json::Value& v, std::type_identity<RawMember>);
json::Result<RawElem> from_json(const json::Value& v, std::type_identity<RawElem>);
json::Result<RawDoc> from_json(const json::Value& v, std::type_identity<RawDoc>);
json::Result<NominatimHit> from_json(const json::Value& v, std::type_identity<NominatimHit>);

json::Result<RawDoc> read_raw_doc(std::string_view text);
json::Result<std::vector<NominatimHit>> read_nominatim_hits(std::string_view text);

// ---- Document ----------------------------------------------------------------

// Reads an Overpass or OSM API answer; "JSON OSM illisible" (cause: the
// reader's message) when it cannot be read. Later copies of an id win.
Result<OsmDoc> parse_doc(std::string_view text);

// Every entry of `from` put into `into`, replacing entries with the same id,
// table by table.
OsmDoc merge_docs(OsmDoc into, const OsmDoc& from);

// The closed geometry of a way or a multipolygon-style relation; none for a
// node, an open or unknown way, or a relation without a closed outer ring.
std::optional<OsmArea> assemble_elements(const OsmDoc& doc, const OsmRef& element);

// Joins segments into closed rings by exact equality of end positions.
std::vector<Ring> join_rings(std::vector<std::vector<LatLon>> segments);

}  // namespace lindoveau::osm
