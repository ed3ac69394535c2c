/*
 * Checks how a provider is turned into terrain, canopy and aerial image sources. Canopy height is
 * a surface model minus a terrain model, clamped at zero, and is kept only if enough cells are
 * known. The tests take these steps alone first, then run them through a local HTTP server to
 * which the provider's host is redirected. A source that a provider does not offer is a success
 * holding an empty optional, which callers must tell apart from an error.
 */
#include "lindoveau/sources.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "lindoveau/catalogue.hpp"
#include "lindoveau/tests/fixture_http.hpp"
#include "lindoveau/tests/tiff_builder.hpp"

namespace lindoveau::fetch {
namespace {

TEST(Sources, ProvidersWithoutCanopyOrOrthoAskNothing) {
  // An unreachable address: any request would fail the call.
  http::HttpOptions o;
  o.sleep = [](std::chrono::milliseconds) {};
  const auto client = *http::http_client(std::nullopt, o);
  Endpoints ep;
  ep.redirects = {{"https://", "http://127.0.0.1:1/"}};
  const features::LocalFrame frame = features::local_frame(45.0, 5.0);
  const raster::GridSpec spec{4, 4, 1.0, 0.0, 4.0};
  for (Provider p : {Provider::Usgs, Provider::Gsi, Provider::IgnEs, Provider::Copernicus}) {
    const auto r = canopy_source(client, p, frame, spec, ep);
    // The first check is that the call succeeded, the second that it holds no grid.
    ASSERT_TRUE(r);
    EXPECT_FALSE(*r);
  }
  for (Provider p : {Provider::Ea, Provider::Srsp, Provider::Nrcan, Provider::Copernicus}) {
    const auto r = ortho_source(client, p, frame, spec, ep);
    ASSERT_TRUE(r);
    EXPECT_FALSE(*r);
  }
}

TEST(Sources, CanopyHeightsAndCoverage) {
  // Surface comes first, terrain second. 311.8 - 312.0 is negative and becomes 0, and a NaN on
  // either side leaves the cell unknown.
  const auto h = canopy_heights({312.4f, 311.8f, 300.0f, NAN}, {310.0f, 312.0f, NAN, 5.0f});
  EXPECT_NEAR(h[0], 2.4f, 1e-4f);
  EXPECT_FLOAT_EQ(h[1], 0.0f);
  EXPECT_TRUE(std::isnan(h[2]) && std::isnan(h[3]));

  raster::FloatGrid half{std::vector<float>(10000, NAN), raster::GridSpec{100, 100, 1.0, 0.0, 0.0}};
  // Exactly half of the 10000 cells are known, which is just enough. Cell 9999 was unknown and
  // comes back as 0, meaning no canopy.
  for (int i = 0; i < 5000; ++i) half.values[static_cast<std::size_t>(i)] = 3.0f;
  const auto kept = canopy_coverage(half);
  ASSERT_TRUE(kept);
  EXPECT_FLOAT_EQ(kept->values[9999], 0.0f);
  // Now 4999 cells are known, one short of half, and the grid is refused.
  half.values[0] = NAN;
  EXPECT_FALSE(canopy_coverage(half));
  // An empty grid has no share of known cells to measure and is accepted.
  EXPECT_TRUE(canopy_coverage(raster::FloatGrid{}));
}

TEST(Sources, Smoothing) {
  EXPECT_EQ(relief_smoothing(Provider::Copernicus), 15.0);
  EXPECT_EQ(relief_smoothing(Provider::IgnEs), 2.5);
  EXPECT_FALSE(relief_smoothing(Provider::Ign));
}

// A GeoTIFF without georeference: placed on the request box.
std::string flat_tiff(float value, std::size_t known) {
  // Only the first known pixels in row order hold the value, the others are NaN, so known sets the
  // coverage.
  testing::TiffSpec t;
  t.width = t.height = 8;
  t.rows_per_strip = 8;
  t.values.assign(64, NAN);
  for (std::size_t i = 0; i < known && i < 64; ++i) t.values[i] = value;
  t.nodata = "nan";
  return testing::build_tiff(t).bytes;
}

TEST(Sources, SurfaceModelMinusTerrain) {
  // The handler captures this by reference and reads it on each request, so changing it later
  // changes what the running server sends.
  std::size_t known = 64;
  testing::FixtureHttpServer server([&](const testing::FixtureRequest& r) {
    // The known count applies to the surface model alone. The terrain is complete in both runs, so
    // the second result depends only on surface coverage.
    const bool surface = r.query_param("COVERAGE") == "dsm_05m";
    return testing::FixtureResponse(200, "image/tiff", flat_tiff(surface ? 312.4f : 310.0f, surface ? known : 64));
  });
  http::HttpOptions o;
  o.sleep = [](std::chrono::milliseconds) {};
  const auto client = *http::http_client(std::nullopt, o);
  Endpoints ep;
  ep.redirects = {{std::string(hosts::pdok), server.url("")}};
  const features::LocalFrame frame = features::local_frame(52.0, 5.0);
  const raster::GridSpec spec{6, 6, 1.0, -3.0, 3.0};
  const auto canopy = canopy_source(client, Provider::Ahn, frame, spec, ep);
  ASSERT_TRUE(canopy) << canopy.error().full_text();
  ASSERT_TRUE(*canopy);
  for (float v : (*canopy)->values) EXPECT_NEAR(v, 2.4f, 1e-3f);
  // One request for the surface model and one for the terrain.
  EXPECT_EQ(server.request_count(), 2u);

  // A surface model known on too few cells is ignored, not an error.
  known = 0;
  const raster::GridSpec other{5, 5, 1.0, -2.0, 2.0};  // other addresses: not served from the cache
  const auto sparse = canopy_source(client, Provider::Ahn, frame, other, ep);
  ASSERT_TRUE(sparse);
  // The call still succeeds, so a caller can go on without canopy.
  EXPECT_FALSE(*sparse);
}

TEST(Sources, CopernicusTerrainIsSmoothedAndNoted) {
  testing::FixtureHttpServer server(testing::route_table({}));
  http::HttpOptions o;
  o.sleep = [](std::chrono::milliseconds) {};
  const auto client = *http::http_client(std::nullopt, o);
  Endpoints ep;
  ep.glo30_base = server.url("/glo");
  const auto r = terrain_source(client, Provider::Copernicus, features::local_frame(10.0, 10.0),
                                raster::GridSpec{4, 4, 30.0, -60.0, 60.0}, ep);
  ASSERT_FALSE(r);  // no tile served: the fetch error comes back, without notes
  EXPECT_EQ(r.error().message, "aucune dalle Copernicus GLO-30 lisible sur cette emprise");
  // The notes are asked for directly, since the failed fetch above returns none.
  EXPECT_TRUE(relief_notes(Provider::Copernicus).front().starts_with("relief très dégradé"));
  EXPECT_TRUE(relief_notes(Provider::Ign).empty());
}

}  // namespace
}  // namespace lindoveau::fetch
