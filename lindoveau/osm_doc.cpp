/*
 * Reads OpenStreetMap JSON into maps keyed by id and builds polygons from them. parse_doc decodes
 * plain records through the from_json overloads, then sorts them by type into an OsmDoc;
 * merge_docs can combine documents before assemble_elements resolves an element. A closed way
 * gives one ring directly, while a relation hands its member ways to join_rings, which links them
 * end to end. Rings are stored without repeating their first point. Dangling references are
 * accepted on reading and only matter during assembly.
 */
#include "lindoveau/osm_doc.hpp"

#include <algorithm>
#include <utility>

#include "json/read.hpp"

namespace lindoveau::osm {

namespace {

json::Result<Tags> read_tags(const json::Value& v) {
  if (!v.is_object()) return std::unexpected(json::invalid_type(v, "a map"));
  Tags tags;
  for (const json::Member& m : v.as_object()) {
    auto value = json::read_string(m.value);
    if (!value) return std::unexpected(std::move(value.error()));
    // A repeated key keeps its last value.
    tags[m.key] = std::move(*value);
  }
  return tags;
}

}  // namespace

std::string_view kind_name(OsmKind kind) {
  switch (kind) {
    case OsmKind::Node: return "node";
    case OsmKind::Way: return "way";
    case OsmKind::Relation: return "relation";
  }
  return "way";
}

std::optional<OsmKind> kind_from_name(std::string_view text) {
  if (text == "node") return OsmKind::Node;
  if (text == "way") return OsmKind::Way;
  if (text == "relation") return OsmKind::Relation;
  return std::nullopt;
}

std::string ref_text(const OsmRef& ref) {
  return std::string(kind_name(ref.kind)) + "/" + std::to_string(ref.id);
}

json::Result<RawMember> from_json(const json::Value& v, std::type_identity<RawMember>) {
  RawMember m;
  json::RecordReader r(v, "RawMember", 3);
  r.required("type", m.type);
  r.required("ref", m.ref);
  r.defaulted("role", m.role);
  // The field calls above are not checked one by one; finish reports their failure, so the record
  // must not be used before it.
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return m;
}

json::Result<RawElem> from_json(const json::Value& v, std::type_identity<RawElem>) {
  RawElem e;
  json::RecordReader r(v, "RawElem", 7);
  r.required("type", e.type);
  r.required("id", e.id);
  r.optional("lat", e.lat);
  r.optional("lon", e.lon);
  r.defaulted("nodes", e.nodes);
  r.defaulted("members", e.members);
  r.defaulted("tags", e.tags, read_tags);
  if (auto err = r.finish()) return std::unexpected(std::move(*err));
  return e;
}

json::Result<RawDoc> from_json(const json::Value& v, std::type_identity<RawDoc>) {
  RawDoc d;
  json::RecordReader r(v, "RawDoc", 1);
  r.required("elements", d.elements);
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return d;
}

json::Result<NominatimHit> from_json(const json::Value& v, std::type_identity<NominatimHit>) {
  NominatimHit h;
  json::RecordReader r(v, "NominatimHit", 8);
  r.required("osm_type", h.osm_type);
  r.required("osm_id", h.osm_id);
  r.required("lat", h.lat);
  r.required("lon", h.lon);
  r.defaulted("name", h.name);
  r.required("display_name", h.display_name);
  r.defaulted("category", h.category);
  r.defaulted("type", h.type);
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return h;
}

json::Result<RawDoc> read_raw_doc(std::string_view text) {
  return json::read_text(text, json::Reads<RawDoc>{});
}

json::Result<std::vector<NominatimHit>> read_nominatim_hits(std::string_view text) {
  return json::read_text(text, json::Reads<std::vector<NominatimHit>>{});
}

Result<OsmDoc> parse_doc(std::string_view text) {
  auto raw = read_raw_doc(text);
  if (!raw) return fail("JSON OSM illisible", Error(raw.error().text()));
  OsmDoc doc;
  for (RawElem& e : raw->elements) {
    if (e.type == "node") {
      // A node lacking either coordinate gets no position, and assembly then treats it as unknown,
      // but its tags are still kept. For a repeated id, the later position replaces the earlier
      // one.
      if (e.lat && e.lon) doc.nodes[e.id] = LatLon{*e.lat, *e.lon};
      if (!e.tags.empty()) doc.node_tags[e.id] = std::move(e.tags);
    } else if (e.type == "way") {
      doc.ways[e.id] = OsmWay{std::move(e.nodes), std::move(e.tags)};
    } else if (e.type == "relation") {
      OsmRelation rel;
      for (RawMember& m : e.members) {
        // Members of an unrecognised type are dropped; the others keep their order.
        if (auto kind = kind_from_name(m.type)) rel.members.push_back({*kind, m.ref, std::move(m.role)});
      }
      rel.tags = std::move(e.tags);
      doc.relations[e.id] = std::move(rel);
    }
  }
  return doc;
}

// On a shared id the entry of from replaces the whole entry of into; ways are not blended node by
// node. Tags of a node stay when from knows that node only by position.
OsmDoc merge_docs(OsmDoc into, const OsmDoc& from) {
  for (const auto& [id, v] : from.nodes) into.nodes[id] = v;
  for (const auto& [id, v] : from.node_tags) into.node_tags[id] = v;
  for (const auto& [id, v] : from.ways) into.ways[id] = v;
  for (const auto& [id, v] : from.relations) into.relations[id] = v;
  return into;
}

std::optional<OsmArea> assemble_elements(const OsmDoc& doc, const OsmRef& element) {
  if (element.kind == OsmKind::Node) return std::nullopt;
  if (element.kind == OsmKind::Way) {
    const auto it = doc.ways.find(element.id);
    if (it == doc.ways.end()) return std::nullopt;
    const std::vector<std::int64_t>& ids = it->second.nodes;
    // Ids 1, 2, 3, 1 are the smallest closed way: a triangle whose last id repeats the first. The
    // loop below leaves out that repeat and yields three points.
    if (ids.size() < 4 || ids.front() != ids.back()) return std::nullopt;
    Ring ring;
    ring.reserve(ids.size() - 1);
    for (std::size_t i = 0; i + 1 < ids.size(); ++i) {
      const auto n = doc.nodes.find(ids[i]);
      // One unknown node rejects the way, since skipping it would silently change the outline.
      if (n == doc.nodes.end()) return std::nullopt;
      ring.push_back(n->second);
    }
    // The closing id must be known too.
    if (!doc.nodes.contains(ids.back())) return std::nullopt;
    OsmArea area;
    area.outer.push_back(std::move(ring));
    return area;
  }
  const auto it = doc.relations.find(element.id);
  if (it == doc.relations.end()) return std::nullopt;
  // Only the exact role "inner" marks a hole; any other role, even an empty one, counts as outer.
  std::vector<std::vector<LatLon>> outer;
  std::vector<std::vector<LatLon>> inner;
  for (const OsmMember& m : it->second.members) {
    if (m.kind != OsmKind::Way) continue;
    const auto way = doc.ways.find(m.ref);
    if (way == doc.ways.end()) continue;
    std::vector<LatLon> segment;
    bool complete = true;
    for (std::int64_t id : way->second.nodes) {
      const auto n = doc.nodes.find(id);
      if (n == doc.nodes.end()) {
        complete = false;
        break;
      }
      segment.push_back(n->second);
    }
    // A way with an unknown node is left out whole, but the relation goes on with the remaining
    // ways, which may still close a ring.
    if (!complete) continue;
    (m.role == "inner" ? inner : outer).push_back(std::move(segment));
  }
  OsmArea area;
  area.outer = join_rings(std::move(outer));
  // Holes mean nothing without an outline, whereas an area with no inner ring is valid.
  if (area.outer.empty()) return std::nullopt;
  area.inner = join_rings(std::move(inner));
  return area;
}

std::vector<Ring> join_rings(std::vector<std::vector<LatLon>> segments) {
  // The joining below reads front and back of each segment and drops the shared point, so a
  // segment needs at least two points.
  std::erase_if(segments, [](const std::vector<LatLon>& s) { return s.size() < 2; });
  std::vector<Ring> rings;
  while (!segments.empty()) {
    std::vector<LatLon> chain = std::move(segments.back());
    segments.pop_back();
    while (true) {
      // Four points are the least for a closed ring, so a path out and back such as A, B, A does
      // not count. A way that is already closed passes here before any joining.
      if (chain.size() >= 4 && chain.front() == chain.back()) {
        chain.pop_back();
        rings.push_back(std::move(chain));
        break;
      }
      // Returns the rings finished so far; the open chain is discarded.
      if (segments.empty()) return rings;  // the chain never closes
      std::size_t found = segments.size();
      for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& s = segments[i];
        // Ends are matched by exact coordinates, which works for ways sharing a node because both
        // copy the same stored position.
        if (s.front() == chain.back() || s.back() == chain.back() || s.front() == chain.front() ||
            s.back() == chain.front()) {
          found = i;
          break;
        }
      }
      // Only this chain is lost; the outer loop starts again from the remaining segments.
      if (found == segments.size()) break;  // drop the chain
      std::vector<LatLon> seg = std::move(segments[found]);
      // Fills the gap with the last segment instead of shifting the rest; the test avoids moving
      // an element onto itself.
      if (found + 1 != segments.size()) segments[found] = std::move(segments.back());
      segments.pop_back();
      // The four cases turn the segment as needed and add the shared point only once.
      if (seg.front() == chain.back()) {
        chain.insert(chain.end(), seg.begin() + 1, seg.end());
      } else if (seg.back() == chain.back()) {
        chain.insert(chain.end(), seg.rbegin() + 1, seg.rend());
      } else if (seg.back() == chain.front()) {
        seg.pop_back();
        seg.insert(seg.end(), chain.begin(), chain.end());
        chain = std::move(seg);
      } else {
        // Chain C, D with segment C, B, A: reversed without its shared C, the segment gives A, B,
        // and the result is A, B, C, D.
        std::vector<LatLon> joined(seg.rbegin(), seg.rend() - 1);
        joined.insert(joined.end(), chain.begin(), chain.end());
        chain = std::move(joined);
      }
    }
  }
  return rings;
}

}  // namespace lindoveau::osm
