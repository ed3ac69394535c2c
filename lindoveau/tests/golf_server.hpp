// A golf served by a local fixture: OSM answers from a recorded golf (a
// feature query gets what reaches into its box, as from an Overpass
// instance, and an element call the element alone), an elevation service of 32-bit BIL rasters, a canopy service
// and an orthophoto service, all behind the redirected IGN host. Shared by
// the tests that run whole builds.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "json/parse.hpp"
#include "json/write.hpp"

#include "lindoveau/catalogue.hpp"
#include "lindoveau/http.hpp"
#include "lindoveau/pipeline.hpp"
#include "lindoveau/preview.hpp"
#include "lindoveau/tests/fixture_http.hpp"

namespace lindoveau::build {

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::string read_fixture(const std::string& name) {
  return read_file(std::filesystem::path(QUORVANE_TEST_DATA) / name);
}

// The box of an Overpass feature query ("(south,west,north,east)" after its
// first clause); none for other queries.
inline std::optional<osm::LatLonBounds> overpass_box(const std::string& query) {
  const std::size_t at = query.find("[\"golf\"](");
  if (at == std::string::npos) return std::nullopt;
  const char* p = query.c_str() + at + 9;
  double v[4];
  for (double& x : v) {
    char* end = nullptr;
    x = std::strtod(p, &end);
    if (end == p) return std::nullopt;
    p = end + 1;
  }
  return osm::LatLonBounds{v[0], v[1], v[2], v[3]};
}

// An OSM answer cut to a box the way an Overpass instance cuts it: tagged
// nodes inside, ways with a node inside or a segment across it, relations
// with such a member; then the nodes and members these refer to.
struct BoxedOsm {
  json::Array elements;
  std::map<std::int64_t, std::pair<double, double>> node_pos;  // lat, lon

  explicit BoxedOsm(const std::string& answer) {
    auto doc = json::parse(answer);
    if (!doc || doc->find("elements") == nullptr) return;
    elements = doc->find("elements")->as_array();
    for (const json::Value& e : elements) {
      if (kind(e) == "node" && e.find("lat") != nullptr && e.find("lon") != nullptr) {
        node_pos[id(e)] = {e.find("lat")->as_double(), e.find("lon")->as_double()};
      }
    }
  }

  static std::string kind(const json::Value& e) { return e.find("type")->as_string(); }
  static std::int64_t id(const json::Value& v) {
    const json::Value& x = v.is_object() ? *v.find("id") : v;
    return x.kind() == json::Kind::signed_integer ? x.as_i64() : static_cast<std::int64_t>(x.as_u64());
  }
  static std::vector<std::int64_t> way_nodes(const json::Value& e) {
    std::vector<std::int64_t> out;
    if (const auto* n = e.find("nodes")) {
      for (const json::Value& x : n->as_array()) out.push_back(id(x));
    }
    return out;
  }

  static bool inside(const osm::LatLonBounds& b, std::pair<double, double> p) {
    return p.first >= b.min_lat && p.first <= b.max_lat && p.second >= b.min_lon && p.second <= b.max_lon;
  }
  // Liang–Barsky clipping of the segment to the box.
  static bool crosses(const osm::LatLonBounds& b, std::pair<double, double> a, std::pair<double, double> c) {
    double t0 = 0.0, t1 = 1.0;
    const double dx = c.second - a.second, dy = c.first - a.first;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.second - b.min_lon, b.max_lon - a.second, a.first - b.min_lat, b.max_lat - a.first};
    for (int k = 0; k < 4; ++k) {
      if (p[k] == 0.0) {
        if (q[k] < 0.0) return false;
        continue;
      }
      const double t = q[k] / p[k];
      if (p[k] < 0.0) t0 = std::max(t0, t);
      else t1 = std::min(t1, t);
      if (t0 > t1) return false;
    }
    return true;
  }

  // One element with what it needs to be drawn (its nodes, its members and
  // their nodes), as the OSM API's "full" call gives it.
  std::string element(const std::string& kind, std::int64_t wanted) const {
    std::set<std::pair<std::string, std::int64_t>> keep{{kind, wanted}};
    for (const json::Value& e : elements) {
      if (kind == "relation" && BoxedOsm::kind(e) == "relation" && id(e) == wanted && e.find("members") != nullptr) {
        for (const json::Value& m : e.find("members")->as_array()) keep.insert({m.find("type")->as_string(), id(*m.find("ref"))});
      }
    }
    for (const json::Value& e : elements) {
      if (BoxedOsm::kind(e) == "way" && keep.count({"way", id(e)}) > 0) {
        for (const std::int64_t n : way_nodes(e)) keep.insert({"node", n});
      }
    }
    json::Array out;
    for (const json::Value& e : elements) {
      if (keep.count({BoxedOsm::kind(e), id(e)}) > 0) out.push_back(e);
    }
    return json::write_compact(json::Value(json::Object{{"elements", json::Value(std::move(out))}}));
  }

  std::string answer(const osm::LatLonBounds& b) const {
    std::set<std::pair<std::string, std::int64_t>> keep;
    auto pos = [&](std::int64_t n) -> std::optional<std::pair<double, double>> {
      const auto it = node_pos.find(n);
      if (it == node_pos.end()) return std::nullopt;
      return it->second;
    };
    auto way_in = [&](const json::Value& e) {
      const auto nodes = way_nodes(e);
      for (std::size_t k = 0; k < nodes.size(); ++k) {
        const auto a = pos(nodes[k]);
        if (!a) continue;
        if (inside(b, *a)) return true;
        if (k + 1 < nodes.size()) {
          if (const auto c = pos(nodes[k + 1]); c && crosses(b, *a, *c)) return true;
        }
      }
      return false;
    };
    std::set<std::int64_t> ways_in;
    for (const json::Value& e : elements) {
      const std::string k = kind(e);
      if (k == "node" && e.find("tags") != nullptr && pos(id(e)) && inside(b, *pos(id(e)))) keep.insert({k, id(e)});
      if (k == "way" && way_in(e)) {
        keep.insert({k, id(e)});
        ways_in.insert(id(e));
      }
    }
    for (const json::Value& e : elements) {
      if (kind(e) != "relation" || e.find("members") == nullptr) continue;
      bool in = false;
      for (const json::Value& m : e.find("members")->as_array()) {
        const std::string t = m.find("type")->as_string();
        const std::int64_t r = id(*m.find("ref"));
        in = in || (t == "way" && ways_in.count(r) > 0) || (t == "node" && pos(r) && inside(b, *pos(r)));
      }
      if (!in) continue;
      keep.insert({"relation", id(e)});
      for (const json::Value& m : e.find("members")->as_array()) keep.insert({m.find("type")->as_string(), id(*m.find("ref"))});
    }
    for (const json::Value& e : elements) {
      if (kind(e) == "way" && keep.count({"way", id(e)}) > 0) {
        for (const std::int64_t n : way_nodes(e)) keep.insert({"node", n});
      }
    }
    json::Array out;
    for (const json::Value& e : elements) {
      if (keep.count({kind(e), id(e)}) > 0) out.push_back(e);
    }
    return json::write_compact(json::Value(json::Object{{"elements", json::Value(std::move(out))}}));
  }
};

struct GolfServer {
  enum class Relief : std::uint8_t {
    Sawtooth,  // ridges every 50 cells and a missing north-west corner, filled later
    Gentle,    // a plane sloping 2 mm per cell eastward and 1 mm southward
  };

  std::string golf;  // the OSM answer, cut to the element or the box asked
  BoxedOsm boxed{golf};
  mutable std::atomic<std::size_t> feature_queries = 0;  // box queries answered
  // Box queries answered before every further one fails, as a busy service does.
  std::atomic<std::size_t> feature_query_limit = SIZE_MAX;
  std::atomic<Relief> relief = Relief::Sawtooth;
  std::atomic<bool> relief_fails = false;
  std::atomic<bool> ortho_fails = false;
  std::atomic<bool> canopy_fails = false;
  testing::FixtureHttpServer server{[this](const testing::FixtureRequest& r) { return answer(r); }};

  explicit GolfServer(std::string osm_answer, Relief kind = Relief::Sawtooth)
      : golf(std::move(osm_answer)), relief(kind) {}

  static float height(Relief kind, std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h) {
    if (kind == Relief::Gentle) return 400.0f + static_cast<float>(x) * 0.002f + static_cast<float>(y) * 0.001f;
    if (x < w / 5 && y < h / 5) return -9999.0f;  // missing heights
    return 400.0f + static_cast<float>(x % 50) * 0.1f + static_cast<float>(y) * 0.05f;
  }

  std::string bil(std::uint64_t w, std::uint64_t h, bool canopy) const {
    std::string out(w * h * 4, '\0');
    for (std::uint64_t i = 0; i < w * h; ++i) {
      const std::uint64_t x = i % w;
      const std::uint64_t y = i / w;
      const float v = canopy ? ((x % 7 == 3 && y % 7 == 3) ? 14.0f : 0.0f) : height(relief, x, y, w, h);
      std::memcpy(out.data() + i * 4, &v, 4);
    }
    return out;
  }

  testing::FixtureResponse answer(const testing::FixtureRequest& r) const {
    const std::string path = r.path();
    if (path == "/interpreter") {
      const auto box = overpass_box(r.form_field("data"));
      if (!box) return {200, "application/json", golf};
      if (feature_queries >= feature_query_limit) return {504, "text/plain", "délai dépassé"};
      ++feature_queries;
      return {200, "application/json", boxed.answer(*box)};
    }
    if (path.starts_with("/api/0.6/") && path.ends_with("/full.json")) {
      // "/api/0.6/<kind>/<id>/full.json"
      const std::string rest = path.substr(9, path.size() - 9 - 10);
      const std::size_t slash = rest.find('/');
      return {200, "application/json", boxed.element(rest.substr(0, slash), std::stoll(rest.substr(slash + 1)))};
    }
    if (path == "/wms-r/wms") {
      const auto w = std::stoull(r.query_param("WIDTH"));
      const auto h = std::stoull(r.query_param("HEIGHT"));
      const std::string layer = r.query_param("LAYERS");
      if (layer.find("MNT") != std::string::npos) {
        if (relief_fails) return {503, "text/plain", "indisponible"};
        return {200, "image/x-bil;bits=32", bil(w, h, false)};
      }
      if (layer.find("MNH") != std::string::npos) {
        if (canopy_fails) return {503, "text/plain", "indisponible"};
        return {200, "image/x-bil;bits=32", bil(w, h, true)};
      }
      if (ortho_fails) return {503, "text/plain", "indisponible"};
      preview::RgbImage img{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), {}};
      img.pixels.assign(w * h * 3, 120);
      return {200, "image/png", *preview::encode_png(img)};
    }
    return {404, "text/plain", "absent"};
  }

  ServiceEndpoints endpoints() const {
    ServiceEndpoints e;
    for (auto& instance : e.osm.overpass_instances) instance = server.url("/interpreter");
    e.osm.osm_api_base = server.url("/api/0.6");
    e.fetch.redirects = {{std::string(fetch::hosts::ign), server.url("")}};
    return e;
  }
};

// A client that never sleeps between attempts.
inline http::HttpClient test_client() {
  http::HttpOptions o;
  o.sleep = [](std::chrono::milliseconds) {};
  return *http::http_client(std::nullopt, o);
}

// The golf of way `golf_way` into `out`, on the fixture IGN services at 4 m cells.
inline BuildOptions test_options(const std::filesystem::path& out, std::int64_t golf_way = 1000) {
  BuildOptions o;
  o.target = osm::OsmRef{osm::OsmKind::Way, golf_way};
  o.out_root = out;
  o.cell_size = 4.0;
  o.provider = fetch::Provider::Ign;
  o.ortho_m_per_px = 2.0;
  o.with_mesh = true;
  o.max_mesh_side = 100;
  return o;
}

}  // namespace lindoveau::build
