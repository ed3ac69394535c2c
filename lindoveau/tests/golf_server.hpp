// A golf served by a local fixture: OSM answers from a recorded golf, an
// elevation service of 32-bit BIL rasters, a canopy service and an
// orthophoto service, all behind the redirected IGN host. Shared by the
// tests that run whole builds.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

struct GolfServer {
  enum class Relief : std::uint8_t {
    Sawtooth,  // ridges every 50 cells and a missing north-west corner, filled later
    Gentle,    // a plane sloping 2 mm per cell eastward and 1 mm southward
  };

  std::string golf;  // the OSM answer, for every element and box asked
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
    if (path == "/interpreter" || (path.starts_with("/api/0.6/") && path.ends_with("/full.json"))) {
      return {200, "application/json", golf};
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
