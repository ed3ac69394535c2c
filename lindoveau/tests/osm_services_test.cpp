// Overpass, OSM API and Nominatim access, golf designation and golf data,
// against fixture services on 127.0.0.1.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "lindoveau/golf.hpp"
#include "lindoveau/overpass.hpp"
#include "lindoveau/tests/fixture_http.hpp"
#include "lindoveau/tests/temp_dir.hpp"

namespace lindoveau::osm {
namespace {

using testing::FixtureHttpServer;
using testing::FixtureRequest;
using testing::FixtureResponse;

// One server playing four Overpass instances (/i1 ... /i4), the OSM API
// (/api/0.6) and Nominatim (/nominatim). Answers are set per path.
struct FakeOsm {
  // Taken by the server's handler and by answer(). It and the map are declared before the server
  // because members are destroyed in reverse order: the server must go before what its handler
  // uses.
  std::mutex mutex;
  std::map<std::string, FixtureResponse> answers;
  // Answers are looked up by path without the query string, so one entry serves every search or
  // box. A path with no entry gets a 404, which the tests use for unknown elements.
  FixtureHttpServer server{[this](const FixtureRequest& r) {
    std::lock_guard lock(mutex);
    const auto it = answers.find(r.path());
    return it == answers.end() ? FixtureResponse{404, "text/plain", "absent"} : it->second;
  }};
  http::HttpClient client;
  OsmEndpoints endpoints;

  // Without a directory the client is given no cache; the tests that repeat a call and count
  // requests pass one.
  explicit FakeOsm(std::optional<std::filesystem::path> cache = std::nullopt) {
    http::HttpOptions options;
    // Waits between tries return at once, so a test of retries takes no real time.
    options.sleep = [](std::chrono::milliseconds) {};
    client = *http::http_client(std::move(cache), options);
    // The four instances differ only by path, which lets one server record the requests to all of
    // them in the order they came.
    for (int i = 0; i < 4; ++i) endpoints.overpass_instances[i] = instance(i);
    endpoints.osm_api_base = server.url("/api/0.6");
    endpoints.nominatim_base = server.url("/nominatim");
  }
  // Counts from 0 while the paths count from 1: instance(0) is /i1/api/interpreter.
  std::string instance(int i) const { return server.url("/i" + std::to_string(i + 1) + "/api/interpreter"); }
  // Replaces any earlier answer for the path, so a test can change how a service behaves between
  // two calls.
  void answer(const std::string& path, int status, std::string body, std::string type = "application/json") {
    std::lock_guard lock(mutex);
    answers[path] = FixtureResponse{status, std::move(type), std::move(body)};
  }
  // The path must match the one instance() builds, or the client would get the 404 instead.
  void answer_instance(int i, int status, std::string body) {
    answer("/i" + std::to_string(i + 1) + "/api/interpreter", status, std::move(body));
  }
  std::size_t count(const std::string& path) {
    std::size_t n = 0;
    for (const auto& r : server.requests()) n += r.path() == path;
    return n;
  }
};

// A square golf way (id 50) around (46.5, 6.5) and a green inside it.
const std::string golf_way_doc = R"({"elements":[
  {"type":"node","id":1,"lat":46.49,"lon":6.49},{"type":"node","id":2,"lat":46.49,"lon":6.51},
  {"type":"node","id":3,"lat":46.51,"lon":6.51},{"type":"node","id":4,"lat":46.51,"lon":6.49},
  {"type":"way","id":50,"nodes":[1,2,3,4,1],"tags":{"leisure":"golf_course","name":"Golf du Lac"}}]})";

// Holds way 50 again under another name, so that a merge shows which copy won, and the green 60,
// which golf_way_doc does not have.
const std::string feature_doc = R"({"elements":[
  {"type":"node","id":1,"lat":46.49,"lon":6.49},{"type":"node","id":2,"lat":46.49,"lon":6.51},
  {"type":"node","id":3,"lat":46.51,"lon":6.51},{"type":"node","id":4,"lat":46.51,"lon":6.49},
  {"type":"node","id":7,"lat":46.5,"lon":6.5,"tags":{"golf":"pin"}},
  {"type":"way","id":50,"nodes":[1,2,3,4,1],"tags":{"leisure":"golf_course","name":"ancienne copie"}},
  {"type":"way","id":60,"nodes":[1,2,3,1],"tags":{"golf":"green"}}]})";

TEST(Overpass, QueryTexts) {
  EXPECT_EQ(golfs_at_point_query(46.5, 6),
            "[out:json][timeout:60];is_in(46.5,6)->.a;(way(pivot.a)[\"leisure\"=\"golf_course\"];"
            "relation(pivot.a)[\"leisure\"=\"golf_course\"];);out ids;");
  // Small coordinates are written out in full, never with an exponent: 1e-7 becomes 0.0000001.
  EXPECT_NE(golfs_at_point_query(1e-7, -0.1).find("is_in(0.0000001,-0.1)"), std::string::npos);
  const LatLonBounds box{46.1, -1.5, 46.2, -1.4};
  // The two services want the same box in different orders: south, west, north, east for Overpass,
  // and west, south, east, north for the API. Both are written with six decimals.
  EXPECT_EQ(overpass_box(box), "46.100000,-1.500000,46.200000,-1.400000");
  EXPECT_EQ(api_box(box), "-1.500000,46.100000,-1.400000,46.200000");
  const std::string q = golf_data_query(box);
  EXPECT_TRUE(q.starts_with("[out:json][timeout:180];(nwr[\"golf\"](46.100000,-1.500000,46.200000,-1.400000);"));
  EXPECT_TRUE(q.ends_with("way[\"barrier\"~\"^(fence|wall|hedge)$\"](46.100000,-1.500000,46.200000,-1.400000););(._;>;);out body;"));
  OsmEndpoints e;
  e.osm_api_base = "https://api.example/api/0.6";
  // A node is complete in itself; ways and relations are asked for with /full, so that the
  // elements they refer to come along.
  EXPECT_EQ(element_url(e, {OsmKind::Node, 5}), "https://api.example/api/0.6/node/5.json");
  EXPECT_EQ(element_url(e, {OsmKind::Way, 7}), "https://api.example/api/0.6/way/7/full.json");
  EXPECT_EQ(element_url(e, {OsmKind::Relation, -3}), "https://api.example/api/0.6/relation/-3/full.json");
}

TEST(Overpass, GolfsAtPoint) {
  FakeOsm osm;
  osm.answer_instance(0, 403, "quota");
  osm.answer_instance(1, 200, R"({"elements":[{"type":"way","id":7},{"type":"area","id":3600000009},
      {"type":"relation","id":9},{"type":"node","id":2}]})");
  const auto refs = golfs_at_point(osm.client, 46.5, 6, osm.endpoints);
  ASSERT_TRUE(refs) << refs.error().full_text();
  // The 403 moves the call on to the second instance. The area is left out and the other elements
  // keep their order, the node included: this call does not filter by what can be a surface.
  EXPECT_EQ(*refs, (std::vector<OsmRef>{{OsmKind::Way, 7}, {OsmKind::Relation, 9}, {OsmKind::Node, 2}}));
  const auto reqs = osm.server.requests();
  EXPECT_EQ(reqs.back().form_field("data"), golfs_at_point_query(46.5, 6));

  // An unreadable answer ends the call at once.
  osm.answer_instance(0, 200, R"({"remark":"no elements"})");
  const auto bad = golfs_at_point(osm.client, 1, 2, osm.endpoints);
  ASSERT_FALSE(bad);
  // The second instance still holds a readable answer, so this error shows that it was not asked.
  EXPECT_NE(bad.error().message.find("missing field `elements`"), std::string::npos);

  // Every instance failing gives the last one's error.
  for (int i = 0; i < 4; ++i) osm.answer_instance(i, 400, "bad");
  const auto none = golfs_at_point(osm.client, 3, 4, osm.endpoints);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().full_text(), "échec de " + osm.instance(3) + ": HTTP 400 Bad Request : bad");
}

TEST(Overpass, FeatureDataFallsBackToTheApi) {
  FakeOsm osm;
  // Each instance fails in its own way: a refused request, a page that is not JSON, a way without
  // an id, and a lone way without tags or nodes, which counts as empty. Unlike the search at a
  // point, an unreadable answer here moves on to the next source.
  osm.answer_instance(0, 403, "quota");
  osm.answer_instance(1, 200, "<html>busy</html>");
  osm.answer_instance(2, 200, R"({"elements":[{"type":"way"}]})");
  osm.answer_instance(3, 200, R"({"elements":[{"type":"way","id":1,"nodes":[1,2]}]})");
  osm.answer("/api/0.6/map.json", 200, feature_doc);
  const LatLonBounds box{46.1, -1.5, 46.2, -1.4};
  const auto doc = overpass_golf_data(osm.client, box, osm.endpoints);
  ASSERT_TRUE(doc) << doc.error().full_text();
  EXPECT_EQ(doc->ways.size(), 2u);
  EXPECT_EQ(osm.server.requests().back().target, "/api/0.6/map.json?bbox=-1.500000,46.100000,-1.400000,46.200000");
  // The first request went to Overpass; the API came last, once all four instances had failed.
  EXPECT_EQ(osm.server.requests().front().form_field("data"), golf_data_query(box));

  osm.answer("/api/0.6/map.json", 509, "Bandwidth Limit Exceeded");
  const auto failed = overpass_golf_data(osm.client, {1, 2, 3, 4}, osm.endpoints);
  ASSERT_FALSE(failed);
  // Bounds {1, 2, 3, 4} are south, west, north, east, so the API's box reads 2, 1, 4, 3.
  const std::string api = osm.server.url("/api/0.6/map.json?bbox=2.000000,1.000000,4.000000,3.000000");
  // The error has one line for each source, in the order they were asked. The 509 shows a
  // placeholder because the client has no reason text for that code.
  EXPECT_EQ(failed.error().full_text(),
            "impossible de télécharger les données OSM :\n  " + osm.instance(0) + " : échec de " + osm.instance(0) +
                ": HTTP 403 Forbidden : quota\n  " + osm.instance(1) + " : échec de " + osm.instance(1) +
                ": réponse non JSON : <html>busy</html>\n  " + osm.instance(2) + " : JSON OSM illisible\n  " +
                osm.instance(3) + " : réponse vide\n  API OSM : échec de " + api +
                ": HTTP 509 <unknown status code> : Bandwidth Limit Exceeded");
}

TEST(Overpass, EveryRetryOfABusyServerIsShown) {
  FakeOsm osm;
  osm.answer_instance(0, 429, "Too many requests, slow down");
  osm.answer_instance(1, 200, feature_doc);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(overpass_golf_data(osm.client, {1, 2, 3, 4}, osm.endpoints));
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string server = "127.0.0.1:" + std::to_string(osm.server.port());
  const std::string busy = "    Overpass " + server + " : Le service " + server +
                           " reçoit trop de demandes (erreur 429) : réessayez dans quelques minutes ; nouvel essai dans ";
  // Each line announces the try that follows, so three tries print two lines, with waits of 2 s
  // and then 4 s. The third failure prints nothing here and the second instance answers.
  EXPECT_EQ(err, busy + "2 s (2e essai sur 3)\n" + busy + "4 s (3e essai sur 3)\n");
}

TEST(Overpass, CachedEmptyAnswerIsPassedOverAgain) {
  // Declared before the client that is given its path, so it is destroyed after it.
  TempDir dir;
  FakeOsm osm(dir.path());
  osm.answer_instance(0, 200, R"({"elements":[]})");
  osm.answer_instance(1, 200, feature_doc);
  ASSERT_TRUE(overpass_golf_data(osm.client, {1, 2, 3, 4}, osm.endpoints));
  const std::size_t before = osm.server.request_count();
  // One request got the empty answer and one the good answer. The second call adds none: it reads
  // the empty answer from the cache, passes over it again and finds the good one there too.
  EXPECT_EQ(before, 2u);
  ASSERT_TRUE(overpass_golf_data(osm.client, {1, 2, 3, 4}, osm.endpoints));
  EXPECT_EQ(osm.server.request_count(), before);
}

TEST(Overpass, FetchElement) {
  FakeOsm osm;
  osm.answer("/api/0.6/node/5.json", 200, R"({"elements":[{"type":"node","id":5,"lat":1,"lon":2}]})");
  osm.answer("/api/0.6/way/50/full.json", 200, golf_way_doc);
  // An object where the list should be: the download succeeds and the reading fails.
  osm.answer("/api/0.6/way/51/full.json", 200, R"({"elements":{}})");
  EXPECT_EQ(fetch_element(osm.client, {OsmKind::Node, 5}, osm.endpoints)->nodes.size(), 1u);
  EXPECT_EQ(fetch_element(osm.client, {OsmKind::Way, 50}, osm.endpoints)->ways.size(), 1u);
  const auto unreadable = fetch_element(osm.client, {OsmKind::Way, 51}, osm.endpoints);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().message, "JSON OSM illisible");
  // No answer is set for this relation, so the 404 comes back as a download error, not as an
  // unreadable document.
  const auto missing = fetch_element(osm.client, {OsmKind::Relation, 1}, osm.endpoints);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message.starts_with("échec de "));
}

TEST(Nominatim, FiltersGolfHits) {
  TempDir dir;
  FakeOsm osm(dir.path());
  osm.answer("/nominatim/search", 200, R"([
    {"osm_type":"way","osm_id":1,"lat":"46.5","lon":"6.25","name":"Golf A","display_name":"Golf A, Ville",
     "category":"leisure","type":"golf_course"},
    {"osm_type":"node","osm_id":2,"lat":"1","lon":"2","name":"Pro shop","display_name":"Shop","category":"shop","type":"golf"},
    {"osm_type":"way","osm_id":3,"lat":"1","lon":"2","display_name":"Club","category":"building","type":"golf_course"},
    {"osm_type":"relation","osm_id":4,"lat":"abc","lon":"2","display_name":"R","category":"leisure","type":"golf_course"},
    {"osm_type":"area","osm_id":5,"lat":"1","lon":"2","display_name":"A","category":"leisure","type":"golf_course"},
    {"osm_type":"relation","osm_id":6,"lat":"-33.9","lon":"151.2","display_name":"Golf B, Sydney",
     "category":"leisure","type":"Golf_course"},
    {"osm_type":"node","osm_id":7,"lat":"-33.9","lon":"151.2","display_name":"Golf C",
     "category":"leisure","type":"golf_course"}])");
  // The blanks at both ends, the ampersand and the accent are there to test the encoding. The text
  // is sent untrimmed: a blank becomes %20, & becomes %26 and â its two UTF-8 bytes, %C3%A2.
  const std::string text = " golf du lac & Château ";
  const auto hits = nominatim_search(osm.client, text, osm.endpoints);
  ASSERT_TRUE(hits) << hits.error().full_text();
  // Entries 1 and 7 remain. 2 and 3 have another category, 4 a latitude that is no number, 5 an
  // unknown element type, and 6 a capital in Golf_course, which is compared with its case.
  ASSERT_EQ(hits->size(), 2u);
  EXPECT_EQ((*hits)[0].osm_ref, (OsmRef{OsmKind::Way, 1}));
  EXPECT_EQ((*hits)[0].name, "Golf A");
  EXPECT_EQ((*hits)[0].display_name, "Golf A, Ville");
  EXPECT_EQ((*hits)[0].lat, 46.5);
  EXPECT_EQ((*hits)[0].lon, 6.25);
  EXPECT_EQ((*hits)[1].osm_ref, (OsmRef{OsmKind::Node, 7}));
  // A hit without a name is kept, with an empty one.
  EXPECT_EQ((*hits)[1].name, "");
  const auto req = osm.server.requests().back();
  EXPECT_EQ(req.query_param("q"), text);
  EXPECT_EQ(req.target, "/nominatim/search?q=%20golf%20du%20lac%20%26%20Ch%C3%A2teau%20&format=jsonv2&limit=20");

  // The same search again is answered by the cache.
  ASSERT_TRUE(nominatim_search(osm.client, text, osm.endpoints));
  EXPECT_EQ(osm.server.request_count(), 1u);
}

TEST(Nominatim, EmptyAndUnreadableAnswers) {
  FakeOsm osm;
  osm.answer("/nominatim/search", 200, "[]");
  const auto empty = nominatim_search(osm.client, "rien", osm.endpoints);
  // Finding nothing is a success with an empty list; resolve_golf is what turns it into an error.
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  osm.answer("/nominatim/search", 200, R"([{"osm_type":"way"}])");
  const auto bad = nominatim_search(osm.client, "x", osm.endpoints);
  ASSERT_FALSE(bad);
  // The message names the service and the cause names the field. The 503 below gives a download
  // error instead, so the two kinds can be told apart.
  EXPECT_EQ(bad.error().message, "réponse Nominatim illisible");
  EXPECT_NE(bad.error().cause->message.find("missing field `osm_id`"), std::string::npos);
  osm.answer("/nominatim/search", 503, "down");
  EXPECT_TRUE(nominatim_search(osm.client, "y", osm.endpoints).error().message.starts_with("échec de "));
}

TEST(GolfRef, ParseRef) {
  struct Good {
    std::string text;
    OsmRef ref;
  };
  // Blanks around the text and the case of the type do not matter, the type may be shortened, and
  // the slash may be left out. The number may carry a sign.
  const Good good[] = {
      {"way/123", {OsmKind::Way, 123}},      {"  W123 \t", {OsmKind::Way, 123}},
      {"Way/123", {OsmKind::Way, 123}},      {"w/123", {OsmKind::Way, 123}},
      {"rel/9", {OsmKind::Relation, 9}},     {"R9", {OsmKind::Relation, 9}},
      {"relation45", {OsmKind::Relation, 45}}, {"node/-5", {OsmKind::Node, -5}},
      {"way/+7", {OsmKind::Way, 7}},         {"n1", {OsmKind::Node, 1}},
  };
  for (const Good& g : good) {
    const auto r = parse_ref(g.text);
    ASSERT_TRUE(r) << g.text << ": " << r.error().full_text();
    EXPECT_EQ(*r, g.ref) << g.text;
  }
  struct Bad {
    std::string text, message;
  };
  // Without a slash the text is cut before its first digit: "123" leaves an empty type and "way
  // 123" leaves "way " with its blank. With neither slash nor digit there is nothing to cut. After
  // the first slash everything must be the number, so a blank, a second slash or a value too large
  // for 64 bits is refused.
  const Bad bad[] = {
      {"123", "type OSM inconnu «  » (attendu way/relation/node)"},
      {"golf", "référence OSM invalide : golf"},
      {"  golf  ", "référence OSM invalide : golf"},
      {"way 123", "type OSM inconnu « way  » (attendu way/relation/node)"},
      {"area/5", "type OSM inconnu « area » (attendu way/relation/node)"},
      {"way/ 123", "identifiant OSM invalide :  123"},
      {"way/123/extra", "identifiant OSM invalide : 123/extra"},
      {"way/", "identifiant OSM invalide : "},
      {"way/99999999999999999999", "identifiant OSM invalide : 99999999999999999999"},
  };
  for (const Bad& b : bad) {
    const auto r = parse_ref(b.text);
    ASSERT_FALSE(r) << b.text;
    EXPECT_EQ(r.error().message, b.message);
  }
  // The failure to read the number is kept as the cause.
  EXPECT_NE(parse_ref("way/1x").error().cause, nullptr);
  EXPECT_EQ(ref_text({OsmKind::Relation, 45}), "relation/45");
}

TEST(GolfResolve, ByReferencePointAndText) {
  FakeOsm osm;
  const auto by_ref = resolve_golf(osm.client, OsmRef{OsmKind::Way, 3}, osm.endpoints);
  ASSERT_TRUE(by_ref);
  EXPECT_EQ(by_ref->osm_ref, (OsmRef{OsmKind::Way, 3}));
  // A reference is taken as given: nothing is asked, not even whether way 3 exists.
  EXPECT_EQ(osm.server.request_count(), 0u);

  osm.answer_instance(0, 200, R"({"elements":[]})");
  const auto nowhere = resolve_golf(osm.client, GolfPoint{46.5, 6}, osm.endpoints);
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error().message, "aucun golf OSM ne contient le point 46.5, 6");
  osm.answer_instance(0, 200, R"({"elements":[{"type":"way","id":1},{"type":"relation","id":2}]})");
  const auto at = resolve_golf(osm.client, GolfPoint{46.25, 6.5}, osm.endpoints);
  ASSERT_TRUE(at);
  // The first element in the answer is chosen and the rest are listed in others, so that the
  // caller can show the choice.
  EXPECT_EQ(at->osm_ref, (OsmRef{OsmKind::Way, 1}));
  EXPECT_EQ(at->others, (std::vector<std::string>{"relation/2"}));

  osm.answer("/nominatim/search", 200, R"([
    {"osm_type":"node","osm_id":8,"lat":"1","lon":"2","display_name":"Golf N","category":"leisure","type":"golf_course"},
    {"osm_type":"way","osm_id":9,"lat":"1","lon":"2","display_name":"Golf W, Pays","category":"leisure","type":"golf_course"}])");
  const auto by_text = resolve_golf(osm.client, GolfQuery{"golf"}, osm.endpoints);
  ASSERT_TRUE(by_text);
  // The first hit wins even though it is a node, which has no surface. That shows only in
  // fetch_golf below, which refuses it after reading the element.
  EXPECT_EQ(by_text->osm_ref, (OsmRef{OsmKind::Node, 8}));
  // Other hits of a text search carry their display name after the reference; those found at a
  // point have the reference alone.
  EXPECT_EQ(by_text->others, (std::vector<std::string>{"way/9 — Golf W, Pays"}));
  osm.answer("/api/0.6/node/8.json", 200, R"({"elements":[{"type":"node","id":8,"lat":1,"lon":2}]})");
  const auto node_golf = fetch_golf(osm.client, by_text->osm_ref, 150, osm.endpoints);
  ASSERT_FALSE(node_golf);
  EXPECT_EQ(node_golf.error().message, "node/8 n'est pas une surface fermée (leisure=golf_course attendu)");

  osm.answer("/nominatim/search", 200, "[]");
  EXPECT_EQ(resolve_golf(osm.client, GolfQuery{"nulle part"}, osm.endpoints).error().message,
            "aucun golf trouvé pour « nulle part »");
}

TEST(GolfData, WideningTheBox) {
  const LatLonBounds eq = widen_bounds({0, 0, 0, 0}, 150);
  // A degree of latitude is taken as 111132 m and a degree of longitude at the equator as 111320
  // m, so 150 m is about 0.00135 degrees either way.
  EXPECT_NEAR(eq.max_lat, 150 / 111132.0, 1e-15);
  EXPECT_NEAR(eq.max_lon, 150 / 111320.0, 1e-15);
  EXPECT_NEAR(eq.max_lat, 0.00135, 0.00001);
  const LatLonBounds polar = widen_bounds({89.9, 10, 89.9, 10}, 150);
  // Longitude degrees shrink with the cosine of the latitude, about 0.0017 at 89.9. The divisor
  // 1113.2 is 111320 times 0.01, a lower limit on that cosine: the box grows by about 0.135
  // degrees on each side instead of 0.77, and at the pole nothing is divided by almost zero.
  EXPECT_DOUBLE_EQ(polar.min_lon, 10 - 150 / 1113.2);
}

TEST(GolfData, FetchGolfMergesTheElementLast) {
  FakeOsm osm;
  osm.answer("/api/0.6/way/50/full.json", 200, golf_way_doc);
  osm.answer_instance(0, 200, feature_doc);
  const auto golf = fetch_golf(osm.client, {OsmKind::Way, 50}, 0, osm.endpoints);
  ASSERT_TRUE(golf) << golf.error().full_text();
  // The bounds come from the corners of way 50, read from the API before the Overpass query, which
  // needs them for its box.
  EXPECT_EQ(golf->bounds, (LatLonBounds{46.49, 6.49, 46.51, 6.51}));
  // Both documents hold way 50. The element's own copy is merged last and its name replaces
  // "ancienne copie", while the green 60 comes from the Overpass data.
  EXPECT_EQ(golf->doc.ways.at(50).tags.at("name"), "Golf du Lac");
  EXPECT_TRUE(golf->doc.ways.contains(60));
  EXPECT_EQ(osm.server.requests().back().form_field("data"),
            golf_data_query({46.49, 6.49, 46.51, 6.51}));

  const auto wide = fetch_golf(osm.client, {OsmKind::Way, 50}, 500, osm.endpoints);
  ASSERT_TRUE(wide);
  // The margin of 500 m widens the query only; the bounds returned stay those of the golf itself.
  EXPECT_EQ(wide->bounds, golf->bounds);
  EXPECT_EQ(osm.server.requests().back().form_field("data"),
            golf_data_query(widen_bounds({46.49, 6.49, 46.51, 6.51}, 500)));

  const auto unknown = fetch_golf(osm.client, {OsmKind::Way, 404}, 0, osm.endpoints);
  ASSERT_FALSE(unknown);
  // The outer message says which element was being read, and the HTTP failure stays underneath as
  // the cause.
  EXPECT_EQ(unknown.error().message, "lecture de way/404");
  EXPECT_TRUE(unknown.error().cause->message.starts_with("échec de "));
}

}  // namespace
}  // namespace lindoveau::osm
