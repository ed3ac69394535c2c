/*
 * Feeds literal JSON to the OSM reader and checks the tables of nodes, tags, ways and relations
 * that come out, then how two documents merge and how ways close into rings. The assembly tests
 * parse a document over a common grid of nodes first, then ask for one element by kind and id.
 * Ring joining is also tested directly on lists of positions. No test needs a server or leaves
 * anything behind for the next one.
 */
#include "lindoveau/osm_doc.hpp"

#include <gtest/gtest.h>

namespace lindoveau::osm {
namespace {

// Latitude comes first, so p(0, 1) lies one degree east of p(0, 0).
LatLon p(double lat, double lon) { return {lat, lon}; }

// Nodes 1..9 on a small grid, and the ways and relations of each case.
std::string doc_text(const std::string& ways) {
  // The node list has no comma after it, so the text passed in must begin with one. Nodes 1 to 4
  // are the corners of a unit square, 5 to 7 a triangle inside it and 8 to 10 a triangle well
  // outside.
  return R"({"elements":[
    {"type":"node","id":1,"lat":0,"lon":0},{"type":"node","id":2,"lat":0,"lon":1},
    {"type":"node","id":3,"lat":1,"lon":1},{"type":"node","id":4,"lat":1,"lon":0},
    {"type":"node","id":5,"lat":0.2,"lon":0.2},{"type":"node","id":6,"lat":0.2,"lon":0.4},
    {"type":"node","id":7,"lat":0.4,"lon":0.4},{"type":"node","id":8,"lat":5,"lon":5},
    {"type":"node","id":9,"lat":5,"lon":6},{"type":"node","id":10,"lat":6,"lon":6})" +
         ways + "]}";
}

TEST(OsmDoc, ReadsTablesWithLastOccurrenceWinning) {
  const auto doc = parse_doc(R"({"version":0.6,"elements":[
    {"type":"node","id":1,"lat":1.5,"lon":2,"tags":{"golf":"pin","golf":"tee"}},
    {"type":"node","id":1,"lat":3,"lon":4},
    {"type":"node","id":2,"lat":null,"tags":{"natural":"tree"}},
    {"type":"way","id":10,"nodes":[1,2,1],"tags":{"golf":"green"}},
    {"type":"relation","id":20,"members":[{"type":"way","ref":10,"role":"outer"},
       {"type":"area","ref":11,"role":""},{"type":"node","ref":1}],"tags":{"type":"multipolygon"}},
    {"type":"changeset","id":30}]})");
  ASSERT_TRUE(doc) << doc.error().full_text();
  // Positions and tags are separate tables. The second copy of node 1 has no tags, so it replaces
  // 1.5, 2 by 3, 4 and leaves the tags alone.
  EXPECT_EQ(doc->nodes.at(1), p(3, 4));
  EXPECT_EQ(doc->node_tags.at(1).at("golf"), "tee");  // kept from the earlier copy, last tag value
  // A null latitude gives no position, but the node's tags are still read.
  EXPECT_FALSE(doc->nodes.contains(2));
  EXPECT_EQ(doc->node_tags.at(2).at("natural"), "tree");
  EXPECT_EQ(doc->ways.at(10).nodes, (std::vector<std::int64_t>{1, 2, 1}));
  const auto& rel = doc->relations.at(20);
  // The member of type area is dropped, so the node member moves up to index 1. Its absent role
  // reads as an empty one.
  ASSERT_EQ(rel.members.size(), 2u);
  EXPECT_EQ(rel.members[0].kind, OsmKind::Way);
  EXPECT_EQ(rel.members[1].kind, OsmKind::Node);
  EXPECT_EQ(rel.members[1].role, "");
  EXPECT_EQ(doc->relations.size(), 1u);
}

TEST(OsmDoc, ReadingErrors) {
  const auto empty_object = parse_doc("{}");
  ASSERT_FALSE(empty_object);
  EXPECT_EQ(empty_object.error().message, "JSON OSM illisible");
  EXPECT_NE(empty_object.error().cause->message.find("missing field `elements`"), std::string::npos);
  // An empty list is a valid document; a missing one is an error.
  EXPECT_TRUE(parse_doc(R"({"elements":[]})"));
  EXPECT_FALSE(parse_doc(R"({"elements":[{"type":"node","id":1.5}]})"));
  // A repeated field of the element itself is refused, unlike the repeated tag key above, where
  // the last value wins.
  EXPECT_FALSE(parse_doc(R"({"elements":[{"type":"node","id":1,"id":2}]})"));
  const auto wrong = parse_doc(R"({"elements":[5]})");
  ASSERT_FALSE(wrong);
  EXPECT_NE(wrong.error().cause->message.find("struct RawElem"), std::string::npos);
}

TEST(OsmDoc, NominatimEntries) {
  const auto hits = read_nominatim_hits(R"([{"osm_type":"way","osm_id":5,"lat":"1.5","lon":"2","display_name":"X"}])");
  ASSERT_TRUE(hits);
  // An absent name or category reads as empty text, whereas a null name makes the whole answer
  // unreadable.
  EXPECT_EQ((*hits)[0].name, "");
  EXPECT_EQ((*hits)[0].category, "");
  EXPECT_FALSE(read_nominatim_hits(
      R"([{"osm_type":"way","osm_id":5,"lat":"1","lon":"2","display_name":"X","name":null}])"));
}

TEST(OsmDoc, MergeReplacesTableByTable) {
  OsmDoc a;
  a.nodes[1] = p(1, 1);
  a.node_tags[1] = {{"golf", "pin"}};
  a.ways[5] = {{1, 2}, {}};
  OsmDoc b;
  b.nodes[1] = p(2, 2);
  b.ways[5] = {{3, 4}, {}};
  // The second document wins key by key within each table. Its node 1 has no tags, so the pin tag
  // of the first one survives next to the new position.
  const OsmDoc m = merge_docs(a, b);
  EXPECT_EQ(m.nodes.at(1), p(2, 2));
  EXPECT_EQ(m.node_tags.at(1).at("golf"), "pin");
  EXPECT_EQ(m.ways.at(5).nodes, (std::vector<std::int64_t>{3, 4}));
}

TEST(OsmAssembly, Ways) {
  const auto doc = parse_doc(doc_text(R"(,
    {"type":"way","id":100,"nodes":[1,2,3,1]},
    {"type":"way","id":101,"nodes":[1,2,1]},
    {"type":"way","id":102,"nodes":[1,2,99,1]},
    {"type":"way","id":103,"nodes":[1,2,3,4]})"));
  ASSERT_TRUE(doc);
  const auto area = assemble_elements(*doc, {OsmKind::Way, 100});
  ASSERT_TRUE(area);
  ASSERT_EQ(area->outer.size(), 1u);
  // The closing node is not repeated: four node references give three positions.
  EXPECT_EQ(area->outer[0], (Ring{p(0, 0), p(0, 1), p(1, 1)}));
  EXPECT_TRUE(area->inner.empty());
  // Way 101 is closed but has two distinct positions only, 102 refers to node 99, which the
  // document lacks, and 103 ends away from its start.
  EXPECT_FALSE(assemble_elements(*doc, {OsmKind::Way, 101}));
  EXPECT_FALSE(assemble_elements(*doc, {OsmKind::Way, 102}));
  EXPECT_FALSE(assemble_elements(*doc, {OsmKind::Way, 103}));
  EXPECT_FALSE(assemble_elements(*doc, {OsmKind::Way, 999}));
  EXPECT_FALSE(assemble_elements(*doc, {OsmKind::Node, 1}));
}

TEST(OsmAssembly, Relations) {
  const auto doc = parse_doc(doc_text(R"(,
    {"type":"way","id":200,"nodes":[1,2]},
    {"type":"way","id":201,"nodes":[3,2]},
    {"type":"way","id":202,"nodes":[3,4,1]},
    {"type":"way","id":210,"nodes":[5,6,7,5]},
    {"type":"way","id":211,"nodes":[8,9,10,8]},
    {"type":"way","id":212,"nodes":[1,2,3,4,1]},
    {"type":"way","id":220,"nodes":[1,2,3]},
    {"type":"relation","id":1,"members":[{"type":"way","ref":200,"role":"outer"},
        {"type":"way","ref":201,"role":"outer"},{"type":"way","ref":202,"role":"outer"}]},
    {"type":"relation","id":2,"members":[{"type":"way","ref":212,"role":"outer"},
        {"type":"way","ref":211,"role":""},{"type":"way","ref":210,"role":"inner"}]},
    {"type":"relation","id":3,"members":[{"type":"way","ref":220,"role":"outer"},
        {"type":"way","ref":210,"role":"inner"}]},
    {"type":"relation","id":4,"members":[{"type":"way","ref":210,"role":"Inner"}]},
    {"type":"relation","id":5,"members":[{"type":"way","ref":999,"role":"outer"},
        {"type":"node","ref":1,"role":"label"},{"type":"way","ref":211,"role":"outer"}]})"));
  ASSERT_TRUE(doc);
  const auto three = assemble_elements(*doc, {OsmKind::Relation, 1});
  ASSERT_TRUE(three);
  ASSERT_EQ(three->outer.size(), 1u);
  // Every shared position once; the reversed middle way is turned around.
  Ring ring = three->outer[0];
  // The three ways hold 2 + 2 + 3 = 7 positions, and each of the three joints is counted twice,
  // which leaves 4.
  EXPECT_EQ(ring.size(), 4u);
  for (const LatLon& q : {p(0, 0), p(0, 1), p(1, 1), p(1, 0)}) {
    EXPECT_EQ(std::count(ring.begin(), ring.end(), q), 1);
  }
  const auto two = assemble_elements(*doc, {OsmKind::Relation, 2});
  ASSERT_TRUE(two);
  // The empty role counts as outer, so way 211 makes a second outer ring.
  EXPECT_EQ(two->outer.size(), 2u);
  EXPECT_EQ(two->inner.size(), 1u);
  // Way 210 closes by itself, but an inner ring without an outer one makes no area.
  EXPECT_FALSE(assemble_elements(*doc, {OsmKind::Relation, 3}));  // gap in the only outer chain
  const auto capital = assemble_elements(*doc, {OsmKind::Relation, 4});
  ASSERT_TRUE(capital);
  // The role is compared with its case: "Inner" is not an inner ring and is taken as outer.
  EXPECT_EQ(capital->outer.size(), 1u);
  EXPECT_TRUE(capital->inner.empty());
  const auto missing = assemble_elements(*doc, {OsmKind::Relation, 5});
  ASSERT_TRUE(missing);
  // The absent way 999 and the node member are passed over, and way 211 still closes.
  EXPECT_EQ(missing->outer.size(), 1u);
}

TEST(OsmAssembly, JoinRingsRules) {
  // A closed chain of three positions (ends equal) is not a ring by itself.
  EXPECT_TRUE(join_rings({{p(0, 0), p(0, 1), p(0, 0)}}).empty());
  // Segments of fewer than two positions are dropped; open chains vanish.
  EXPECT_TRUE(join_rings({{p(0, 0)}, {p(0, 0), p(0, 1)}}).empty());
  // The last segment starts the chain; one touching its front by its own
  // front is turned around and put before it.
  const auto rings = join_rings({{p(0, 0), p(1, 0)}, {p(1, 1), p(1, 0)}, {p(0, 0), p(0, 1), p(1, 1)}});
  ASSERT_EQ(rings.size(), 1u);
  // The chain starts as (0,0) (0,1) (1,1). The first segment, turned around, puts (1,0) in front,
  // the middle one runs from (1,1) back to (1,0), and the closing repeat is dropped.
  EXPECT_EQ(rings[0], (Ring{p(1, 0), p(0, 0), p(0, 1), p(1, 1)}));
}

}  // namespace
}  // namespace lindoveau::osm
