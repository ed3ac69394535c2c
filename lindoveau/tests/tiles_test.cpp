/*
 * Runs the elevation and orthophoto fetchers against a fixture HTTP server that answers with
 * images made in memory, and checks the tile arithmetic, height decoding and pixel sampling on
 * their own. Solid-colour PNGs and constant GeoTIFFs stand for the ground, so the expected value
 * of a cell does not depend on which tiles are asked for or how they are resampled. Each fetch
 * test sets up its server, then a client that does not wait, then a small grid in a local frame.
 * Error texts are compared literally, in French, so rewording a message in the fetchers breaks the
 * checks here.
 */
#include "lindoveau/tiles.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "lindoveau/ortho.hpp"
#include "lindoveau/tests/fixture_http.hpp"
#include "lindoveau/tests/tiff_builder.hpp"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace lindoveau::fetch {
namespace {

// The empty sleep function keeps the pauses the client makes through it from slowing the failure
// cases.
http::HttpClient quiet_client() {
  http::HttpOptions o;
  o.sleep = [](std::chrono::milliseconds) {};
  return *http::http_client(std::nullopt, o);
}

// Callback for the stb writers, with ctx pointing to the output string. It appends because stb may
// deliver one image in several calls.
void append_bytes(void* ctx, void* data, int size) {
  static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// A square of one colour, with rows packed without padding (stride side × 3). Read as an elevation
// tile, the colour is one height for the whole tile.
std::string png_of(int side, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(side * side * 3));
  for (std::size_t i = 0; i < px.size(); i += 3) {
    px[i] = r;
    px[i + 1] = g;
    px[i + 2] = b;
  }
  std::string out;
  stbi_write_png_to_func(append_bytes, &out, side, side, 3, px.data(), side * 3);
  return out;
}

// The template replaces each occurrence of a placeholder, {z} twice here. Gsi reads the colour as
// a 24-bit number of centimetres: 100 is 1 m, and the largest value wraps to -1, so -0.01 m, while
// 128,0,0 is the no-data mark. Terrarium is r × 256 + g + b / 256 - 32768: 32512 + 255 + 0.5 -
// 32768 = -0.5.
TEST(Tiles, TemplatesNamesAndEncodings) {
  EXPECT_EQ(tile_template("h/{z}/{x}/{y}/{z}.png", 17, 3, 4), "h/17/3/4/17.png");
  EXPECT_EQ(glo30_tile_name(47, 8), "Copernicus_DSM_COG_10_N47_00_E008_00_DEM");
  EXPECT_EQ(glo30_tile_name(-1, -1), "Copernicus_DSM_COG_10_S01_00_W001_00_DEM");
  EXPECT_TRUE(std::isnan(dem_height(DemEncoding::Gsi, 128, 0, 0)));
  EXPECT_FLOAT_EQ(dem_height(DemEncoding::Gsi, 0, 0, 100), 1.0f);
  EXPECT_FLOAT_EQ(dem_height(DemEncoding::Gsi, 255, 255, 255), -0.01f);
  EXPECT_FLOAT_EQ(dem_height(DemEncoding::Terrarium, 128, 0, 0), 0.0f);
  EXPECT_FLOAT_EQ(dem_height(DemEncoding::Terrarium, 127, 255, 128), -0.5f);
}

// Zoom 2 has 4 × 4 tiles, and a box ending exactly on the world's edge must stop at tile 3, not 4.
// The small box just north-east of the origin is in column 1 and row 0 at zoom 1, since rows count
// from the north.
TEST(Tiles, TileArithmetic) {
  const TileRange all = tile_range(MercatorBox{-half_world, -half_world, half_world, half_world}, 2);
  EXPECT_EQ(all.x0, 0u);
  EXPECT_EQ(all.x1, 3u);
  EXPECT_EQ(all.y0, 0u);
  EXPECT_EQ(all.y1, 3u);
  const TileRange one = tile_range(MercatorBox{1.0, 1.0, 2.0, 2.0}, 1);
  EXPECT_EQ(one.x0, 1u);
  EXPECT_EQ(one.y0, 0u);
  EXPECT_EQ(one.count(), 1u);
}

// Levels are tried in the order given, and a later one serves only the cells still without a
// height. The solid colours tell the levels apart: blue 100 decodes to 1.00 m, green 1 to 256 cm.
TEST(Tiles, XyzLevelsFillWhatTheFinerOnesLeave) {
  const std::string fine = png_of(256, 0, 0, 100);     // 1.00 m
  const std::string coarse = png_of(256, 0, 1, 0);     // 2.56 m
  const std::string nodata = png_of(256, 128, 0, 0);   // no data
  testing::FixtureHttpServer server([&](const testing::FixtureRequest& r) {
    if (r.path().starts_with("/fine/")) return testing::FixtureResponse(200, "image/png", fine);
    if (r.path().starts_with("/empty/")) return testing::FixtureResponse(200, "image/png", nodata);
    if (r.path().starts_with("/coarse/")) return testing::FixtureResponse(200, "image/png", coarse);
    if (r.path().starts_with("/big/")) return testing::FixtureResponse(200, "image/png", png_of(512, 0, 0, 1));
    if (r.path().starts_with("/html/")) return testing::FixtureResponse(200, "text/html", "<html>non</html>");
    return testing::FixtureResponse(404, "text/plain", "absent");
  });
  const auto client = quiet_client();
  const features::LocalFrame frame = features::local_frame(35.0, 139.0);
  // Ten cells of 2 m from the corner (-10, 10): a 20 m square centred on the frame's origin.
  const raster::GridSpec spec{10, 10, 2.0, -10.0, 10.0};
  auto level = [&](std::string dir, std::uint8_t z) { return XyzLevel{server.url("/" + dir + "/{z}/{x}/{y}.png"), z}; };

  // The first level covers everything: one pair, the others never asked.
  const std::vector<XyzLevel> three{level("fine", 17), level("coarse", 15), level("coarse", 14)};
  auto full = fetch_xyz_relief(client, three, DemEncoding::Gsi, frame, spec);
  ASSERT_TRUE(full) << full.error().full_text();
  // Each pair holds a zoom and the share of cells it filled, 1.0 being the whole grid.
  ASSERT_EQ(full->used.size(), 1u);
  EXPECT_EQ(full->used[0].first, 17);
  EXPECT_DOUBLE_EQ(full->used[0].second, 1.0);
  // Checked before the next fetch, which asks for other paths.
  for (const auto& r : server.requests()) EXPECT_TRUE(r.path().starts_with("/fine/"));

  // No data, then absent tiles, then a coarse level that fills everything.
  const std::vector<XyzLevel> gaps{level("empty", 17), level("missing", 16), level("coarse", 15)};
  auto filled = fetch_xyz_relief(client, gaps, DemEncoding::Gsi, frame, spec);
  ASSERT_TRUE(filled);
  // Neither the no-data level nor the 404 level leaves a pair, and an absent tile does not fail
  // the fetch.
  ASSERT_EQ(filled->used.size(), 1u);
  EXPECT_EQ(filled->used[0].first, 15);
  for (float v : filled->grid.values) EXPECT_FLOAT_EQ(v, 2.56f);

  // A tile of another size is an error and not a gap: 512 × 512 = 262144 pixels.
  const std::vector<XyzLevel> big{level("big", 17)};
  const auto wrong = fetch_xyz_relief(client, big, DemEncoding::Gsi, frame, spec);
  ASSERT_FALSE(wrong);
  EXPECT_TRUE(wrong.error().message.ends_with(" : 262144 pixels au lieu de 256×256")) << wrong.error().message;

  // Status 200 is not enough: a page of HTML in place of an image fails the fetch.
  const std::vector<XyzLevel> html{level("html", 17)};
  EXPECT_FALSE(fetch_xyz_relief(client, html, DemEncoding::Gsi, frame, spec));

  // A grid 40 km wide, with zoom 17 tiles of about 250 m on the ground at 35° north, needs some
  // 160 × 160 tiles, which is refused.
  const std::vector<XyzLevel> huge{level("fine", 17)};
  const auto too_many =
      fetch_xyz_relief(client, huge, DemEncoding::Gsi, frame, raster::GridSpec{20000, 20000, 2.0, 0.0, 0.0});
  ASSERT_FALSE(too_many);
  EXPECT_TRUE(too_many.error().message.ends_with(" tuiles XYZ au zoom 17 : emprise trop grande"));
}

// The 120 m grid is centred on latitude 0, longitude 0, so it touches four one-degree tiles.
// Absent tiles are tolerated one by one; the fetch fails only because none is left.
TEST(Tiles, Glo30WithoutReadableTileFails) {
  testing::FixtureHttpServer server(testing::route_table({}));
  const auto client = quiet_client();
  Endpoints ep;
  ep.glo30_base = server.url("/glo");
  const auto r = fetch_glo30(client, features::local_frame(0.0, 0.0), raster::GridSpec{4, 4, 30.0, -60.0, 60.0}, ep);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "aucune dalle Copernicus GLO-30 lisible sur cette emprise");
  // Straddling the equator and the meridian: four tiles tried.
  std::vector<std::string> paths;
  for (const auto& q : server.requests()) paths.push_back(q.path());
  for (const char* name : {"N00_00_E000", "N00_00_W001", "S01_00_E000", "S01_00_W001"}) {
    EXPECT_TRUE(std::any_of(paths.begin(), paths.end(),
                            [&](const std::string& p) { return p.find(name) != std::string::npos; }))
        << name;
  }
}

// A square GeoTIFF of one value. The tiepoint fixes pixel (0, 0) at the west and north edges, and
// the scale gives the pixel size in the same unit, degrees or metres as the caller needs. The side
// need not be a multiple of 16, as the builder pads the edge tiles.
std::string cog_tile(double west, double north, double pixel, std::uint32_t side, float value) {
  testing::TiffSpec t;
  t.width = t.height = side;
  t.tile_width = t.tile_height = 16;
  t.values.assign(std::size_t{side} * side, value);
  t.tiepoint = {0, 0, 0, west, north, 0};
  t.scale = {pixel, pixel, 0};
  return testing::build_tiff(t).bytes;
}

TEST(Tiles, Glo30ReadsTheTilesThatExist) {
  // 36 pixels of 1/36° make exactly one degree: longitude 10 to 11, latitude 10 to 11.
  const std::string tile = cog_tile(10.0, 11.0, 1.0 / 36.0, 36, 55.0f);
  testing::FixtureHttpServer server(testing::route_table(
      {{"/glo/Copernicus_DSM_COG_10_N10_00_E010_00_DEM/Copernicus_DSM_COG_10_N10_00_E010_00_DEM.tif",
        testing::FixtureResponse(200, "image/tiff", tile)}}));
  const auto client = quiet_client();
  Endpoints ep;
  ep.glo30_base = server.url("/glo");
  // Straddles 11° N: the northern tile is absent and skipped.
  const features::LocalFrame frame = features::local_frame(10.99, 10.5);
  const raster::GridSpec spec{4, 4, 100.0, -200.0, 200.0};
  const auto r = fetch_glo30(client, frame, spec, ep);
  ASSERT_TRUE(r) << r.error().full_text();
  for (float v : r->values) EXPECT_FLOAT_EQ(v, 55.0f);
}

// The server derives each tile's position from the kilometre numbers in its address, so the test
// needs no list of the tiles the grid requires.
TEST(Tiles, UtmKilometreTiles) {
  testing::FixtureHttpServer server([](const testing::FixtureRequest& r) {
    if (!r.path().starts_with("/utm/")) return testing::FixtureResponse(404, "text/plain", "absent");
    const std::string name = r.path().substr(5);
    // The name reads as easting, underscore, northing; stod stops at the dot of the extension.
    const double e = std::stod(name.substr(0, name.find('_')));
    const double n = std::stod(name.substr(name.find('_') + 1));
    // The numbers name the south-west corner while the tiepoint is the north-west one, hence the
    // added 1000 m. 100 pixels of 10 m fill the kilometre.
    return testing::FixtureResponse(200, "image/tiff", cog_tile(e * 1000.0, n * 1000.0 + 1000.0, 10.0, 100, 7.0f));
  });
  const auto client = quiet_client();
  const features::LocalFrame frame = features::local_frame(48.1, 11.5);
  const raster::GridSpec spec{10, 10, 2.0, -10.0, 10.0};
  const auto r = fetch_utm_km_tiles(client, server.url("/utm/{e}_{n}.tif"), 32, 0, frame, spec);
  ASSERT_TRUE(r) << r.error().full_text();
  for (float v : r->values) EXPECT_FLOAT_EQ(v, 7.0f);
  const std::string missing = server.url("/none/{e}_{n}.tif");
  const auto none = fetch_utm_km_tiles(client, missing, 32, 1, frame, spec);
  ASSERT_FALSE(none);
  // The message quotes the template with its placeholders, not the address of one tile.
  EXPECT_EQ(none.error().message, "aucune dalle lisible sur cette emprise (" + missing + ")");
}

// The zoom is the first whose ground pixel is no larger than the cell, up to the given limit. At
// 36° a zoom 17 pixel is about 0.97 m, enough for 1 m; 0.25 m would need zoom 19, so 18 is
// returned.
TEST(Ortho, ZoomAndAddresses) {
  EXPECT_EQ(ortho_zoom(36.0, 0.25, 18), 18);
  EXPECT_EQ(ortho_zoom(36.0, 1.0, 18), 17);
  EXPECT_EQ(ortho_request(ortho::Xyz{"t", 18}, MercatorBox{}, 1, 1).error().message,
            "tuiles XYZ : pas de requête par emprise");
  EXPECT_EQ(*ortho_request(ortho::Arcgis{"http://h/e"}, MercatorBox{0, 0, 1, 1}, 2, 3),
            "http://h/e?bbox=0.000%2C0.000%2C1.000%2C1.000&bboxSR=3857&imageSR=3857&size=2%2C3&f=image&format=jpg");
  // Two pixels side by side, with whole coordinates on their centres. Halfway, 127.5 rounds to
  // 128; coordinates outside the image are clamped to the nearest pixel.
  const std::vector<std::uint8_t> px{0, 0, 0, 255, 100, 10};
  EXPECT_EQ(sample_rgb_bilinear(px, 2, 1, 0.5, 0.0), (std::array<std::uint8_t, 3>{128, 50, 5}));
  EXPECT_EQ(sample_rgb_bilinear(px, 2, 1, -4.0, 7.0), (std::array<std::uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(sample_rgb_bilinear(px, 2, 1, 9.0, 0.0), (std::array<std::uint8_t, 3>{255, 100, 10}));
}

// The WMS route paints an image of whatever size is asked, so the test holds however the area is
// cut into requests. The /short route answers 3 × 3 whatever the request, which must be refused.
TEST(Ortho, ServicePiecesAndTiles) {
  testing::FixtureHttpServer server([](const testing::FixtureRequest& r) {
    if (r.path() == "/wms") {
      const int w = std::stoi(r.query_param("WIDTH"));
      const int h = std::stoi(r.query_param("HEIGHT"));
      std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 3), 200);
      std::string out;
      stbi_write_jpg_to_func(append_bytes, &out, w, h, 3, px.data(), 95);
      return testing::FixtureResponse(200, "image/jpeg", out);
    }
    if (r.path() == "/short") return testing::FixtureResponse(200, "image/png", png_of(3, 1, 2, 3));
    if (r.path().starts_with("/xyz/")) return testing::FixtureResponse(200, "image/png", png_of(256, 10, 20, 30));
    return testing::FixtureResponse(404, "text/plain", "absent");
  });
  const auto client = quiet_client();
  const features::LocalFrame frame = features::local_frame(45.0, 5.0);
  const raster::GridSpec spec{16, 12, 0.25, -2.0, 1.5};
  const auto img = fetch_ortho(client, ortho::Wms{server.url("/wms"), "o"}, frame, spec);
  ASSERT_TRUE(img) << img.error().full_text();
  EXPECT_EQ(img->width, 16u);
  EXPECT_EQ(img->height, 12u);
  // JPEG is lossy, hence the tolerance; the PNG tiles below are compared exactly.
  for (auto b : img->rgb) EXPECT_NEAR(b, 200, 2);

  const auto wrong = fetch_ortho(client, ortho::Wms{server.url("/short"), "o"}, frame, spec);
  ASSERT_FALSE(wrong);
  EXPECT_TRUE(wrong.error().message.starts_with("tuile d'orthophoto 3x3, ")) << wrong.error().message;

  const auto tiles = fetch_ortho(client, ortho::Xyz{server.url("/xyz/{z}/{x}/{y}"), 18}, frame, spec);
  ASSERT_TRUE(tiles);
  EXPECT_EQ(tiles->rgb[0], 10);
  EXPECT_EQ(tiles->rgb[2], 30);
  // Missing XYZ tiles leave black pixels and the fetch still succeeds, unlike the elevation tiles
  // above.
  const auto black = fetch_ortho(client, ortho::Xyz{server.url("/none/{z}/{x}/{y}"), 18}, frame, spec);
  ASSERT_TRUE(black);
  for (auto b : black->rgb) EXPECT_EQ(b, 0);
}

}  // namespace
}  // namespace lindoveau::fetch
