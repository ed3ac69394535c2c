/*
 * Checks the projection from WGS84 to Swiss LV95 coordinates and the fetch of height tiles through
 * a STAC catalogue. Projection results are compared with the defining origin and, where it is
 * installed, with PROJ's cs2cs tool. The fetch follows the catalogue from page to page, picks one
 * item per position and one asset per item, then samples the tile onto the local grid. A local
 * HTTP server supplies the pages and tiles, so the links inside the pages must point back to that
 * server.
 */
#include "lindoveau/swiss.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "lindoveau/tests/fixture_http.hpp"
#include "lindoveau/tests/tiff_builder.hpp"

namespace lindoveau::swiss {
namespace {

// Radians per degree. bessel_to_lv95 takes radians, whereas wgs84_to_lv95 is called with degrees.
constexpr double deg = 0.017453292519943295;

TEST(Swiss, OriginProjectsToTheFalseOrigin) {
  const double lat = (46.0 + 57.0 / 60.0 + 8.66 / 3600.0) * deg;
  const double lon = (7.0 + 26.0 / 60.0 + 22.50 / 3600.0) * deg;
  const Lv95 p = bessel_to_lv95(lat, lon);
  EXPECT_NEAR(p.e, 2600000.0, 0.001);
  EXPECT_NEAR(p.n, 1200000.0, 0.001);
}

TEST(Swiss, MatchesProj) {
  if (std::system("command -v cs2cs >/dev/null 2>&1") != 0) GTEST_SKIP() << "cs2cs absent";
  // Helmert shift of the CH1903+ definition: the same datum shift as ours.
  for (auto [lat, lon] : {std::pair{46.95, 7.44}, std::pair{46.2, 6.1}, std::pair{47.5, 9.6}}) {
    // cs2cs is given longitude before latitude here, then the same 500 m height that wgs84_to_lv95
    // receives below.
    const std::string cmd = "echo '" + std::to_string(lon) + " " + std::to_string(lat) +
                            " 500' | cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=somerc "
                            "+lat_0=46.9524055555556 +lon_0=7.43958333333333 +k_0=1 +x_0=2600000 +y_0=1200000 "
                            "+ellps=bessel +towgs84=674.374,15.056,405.346,0,0,0,0 +no_defs";
    FILE* f = popen(cmd.c_str(), "r");
    // NaN is never near any number, so a command that does not start or prints no coordinates
    // fails the checks below instead of passing unnoticed.
    double e = NAN, n = NAN;
    if (f) {
      if (std::fscanf(f, "%lf %lf", &e, &n) != 2) e = n = NAN;
      pclose(f);
    }
    const Lv95 p = wgs84_to_lv95(lat, lon, 500.0);
    EXPECT_NEAR(p.e, e, 0.01);
    EXPECT_NEAR(p.n, n, 0.01);
  }
}

// The last part of an id is the position and the part before it the ordering. For x_2021_1-1 these
// are 1-1 and 2021, and an id without an underscore is refused.
TEST(Swiss, ItemIds) {
  EXPECT_FALSE(split_item_id("abc"));
  EXPECT_EQ(split_item_id("a_b")->position, "b");
  EXPECT_EQ(split_item_id("a_b")->ordering, "a");
  EXPECT_EQ(split_item_id("a_b_c")->position, "c");
  EXPECT_EQ(split_item_id("a_b_c")->ordering, "b");
}

TEST(Swiss, PagesMustBeWellFormed) {
  EXPECT_TRUE(parse_item_collection(R"({"features":[]})"));
  // In turn: no features list, an id that is not a string, a repeated key, an asset without href,
  // and text that is not JSON. One bad item rejects the whole page.
  for (const char* bad : {R"({"links":[]})", R"({"features":[{"id":1,"assets":{}}]})",
                          R"({"features":[],"features":[]})", R"({"features":[{"id":"a","assets":{"x":{}}}]})",
                          "<xml/>"}) {
    const auto r = parse_item_collection(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().message, "réponse STAC illisible");
  }
}

TEST(Swiss, CollectionOverAGrid) {
  // The grid sits around Bern; one 0.5 m tile of 4000 × 4000 LV95 metres
  // holds 600 m, an older item for the same position holds 100 m.
  const features::LocalFrame frame = features::local_frame(46.95, 7.44);
  const Lv95 centre = wgs84_to_lv95(46.95, 7.44, 500.0);
  // Rounding down and stepping back 1 km puts the centre 1 to 2 km east of the tile's west edge,
  // well inside its 3 km span.
  const double west = std::floor(centre.e / 1000.0) * 1000.0 - 1000.0;
  const double north = std::floor(centre.n / 1000.0) * 1000.0 + 1000.0;
  auto tile = [&](float v) {
    testing::TiffSpec t;
    t.width = t.height = 40;
    t.rows_per_strip = 40;
    t.values.assign(1600, v);
    // One odd value in the north-west corner pixel, at least 1 km from the grid, so it must not
    // show in the sampled heights.
    t.values[0] = 10000.0f;
    t.tiepoint = {0, 0, 0, west, north, 0};
    t.scale = {75.0, 75.0, 0};  // deliberately coarse pixels: the tile spans 3 km
    return testing::build_tiff(t).bytes;
  };
  const std::string new_tile = tile(600.0f);
  const std::string old_tile = tile(100.0f);
  // The handler needs the server's own address for its links, but that is known only once the
  // server exists. The pointer is therefore set after construction and before the first fetch.
  testing::FixtureHttpServer* self = nullptr;
  testing::FixtureHttpServer server([&](const testing::FixtureRequest& r) {
    const std::string base = self ? self->url("") : "";
    if (r.path() == "/stac/collections/ch.test/items") {
      // The second page repeats position 1-1 with the lower ordering 2019, so the 2021 item must
      // win even though this one is read later.
      if (r.query_param("page") == "2") {
        return testing::FixtureResponse(
            200, "application/json",
            R"({"features":[{"id":"x_2019_1-1","assets":{"a":{"href":")" + base +
                R"(/old.tif","eo:gsd":0.5}}}]})");
      }
      // Of the three assets only new.tif is served. Choosing new.TIF or the coarser 2 m asset
      // would end in a 404.
      return testing::FixtureResponse(
          200, "application/json",
          R"({"features":[{"id":"x_2021_1-1","assets":{"b":{"href":")" + base + R"(/new.TIF","eo:gsd":0.5},"a":{"href":")" +
              base + R"(/new.tif","eo:gsd":0.5},"c":{"href":")" + base +
              R"(/coarse.tif","eo:gsd":2}}}],"links":[{"rel":"next","href":")" + base +
              R"(/stac/collections/ch.test/items?page=2"}]})");
    }
    if (r.path() == "/stac/collections/ch.none/items") {
      return testing::FixtureResponse(200, "application/json", R"({"features":[]})");
    }
    if (r.path() == "/new.tif") return testing::FixtureResponse(200, "image/tiff", new_tile);
    if (r.path() == "/old.tif") return testing::FixtureResponse(200, "image/tiff", old_tile);
    return testing::FixtureResponse(404, "text/plain", "absent");
  });
  self = &server;
  http::HttpOptions o;
  o.sleep = [](std::chrono::milliseconds) {};
  const auto client = *http::http_client(std::nullopt, o);
  fetch::Endpoints ep;
  ep.swisstopo_stac = server.url("/stac");
  const raster::GridSpec spec{10, 10, 5.0, -25.0, 25.0};
  const auto grid = fetch_swisstopo(client, "ch.test", frame, spec, ep);
  ASSERT_TRUE(grid) << grid.error().full_text();
  for (float v : grid->values) EXPECT_FLOAT_EQ(v, 600.0f);
  // The tile is the last thing requested, so old.tif is not downloaded after it.
  EXPECT_EQ(server.requests().back().path(), "/new.tif");
  const std::string first = server.requests().front().target;
  // The box starts with the longitude, about 7.44 here, and not the latitude.
  EXPECT_NE(first.find("/items?bbox=7."), std::string::npos);
  EXPECT_TRUE(first.ends_with("&limit=100"));

  const auto none = fetch_swisstopo(client, "ch.none", frame, spec, ep);
  ASSERT_FALSE(none);
  // A well-formed page without items is reported as an error and not as an empty grid.
  EXPECT_EQ(none.error().message, "aucune tuile ch.none sur cette emprise (hors de Suisse ?)");
}

}  // namespace
}  // namespace lindoveau::swiss
