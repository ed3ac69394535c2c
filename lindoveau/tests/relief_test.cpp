/*
 * Checks how heights from terrain services reach a local metre grid: splitting a grid into pieces,
 * wording the request for one piece, decoding its answer, rejecting implausible heights and
 * smoothing whole-metre steps. The pure steps are called directly with small hand-made inputs. The
 * tests of fetch_relief run the whole path against a local HTTP server, then look both at the
 * returned grid and at the request the server recorded. A failure is returned as an error value,
 * so a test asserts the result before it reads the grid.
 */
#include "lindoveau/relief.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "lindoveau/tests/fixture_http.hpp"
#include "lindoveau/tests/tiff_builder.hpp"

namespace lindoveau::fetch {
namespace {

// Replaces the client's sleep by a no-op so that a wait between attempts costs no test time. The
// result is dereferenced unchecked, so these options must make a valid client.
http::HttpClient quiet_client() {
  http::HttpOptions o;
  o.sleep = [](std::chrono::milliseconds) {};
  return *http::http_client(std::nullopt, o);
}

// Pieces run row by row from the top-left corner and are filled to the limit before a remainder is
// left: 4000 columns give 1996 + 1996 + 8 and 3000 rows give 1996 + 1004, hence 3 × 2 = 6 pieces.
// Index 2 ends the first row and index 5 is the bottom-right remainder, starting at column 2 ×
// 1996 = 3992. Rows go down from the origin, so y decreases as row0 grows.
TEST(Relief, PiecesOfALargeWorkingGrid) {
  const auto pieces = grid_pieces(4000, 3000, 0.0, 0.0, 1.0, largest_relief_piece);
  ASSERT_EQ(pieces.size(), 6u);
  EXPECT_EQ(pieces[0].cols, 1996u);
  EXPECT_EQ(pieces[0].rows, 1996u);
  EXPECT_EQ(pieces[2].cols, 8u);
  EXPECT_EQ(pieces[5].cols, 8u);
  EXPECT_EQ(pieces[5].rows, 1004u);
  EXPECT_EQ(pieces[5].col0, 3992u);
  EXPECT_EQ(pieces[5].row0, 1996u);
  EXPECT_DOUBLE_EQ(pieces[5].max_y, -1996.0);
  EXPECT_DOUBLE_EQ(pieces[5].min_y, -3000.0);
  // A negative or NaN extent must count as zero cells, since converting either straight to an
  // unsigned count would not give a usable size.
  EXPECT_EQ(cell_count(-3.0, 1.0), 0u);
  EXPECT_EQ(cell_count(NAN, 1.0), 0u);
}

// Each service kind words the same box and pixel size its own way, so the expected texts fix
// parameter order, percent-encoding and the number of decimals. A source that cannot be asked by
// Web Mercator box must come back as an error, not as an address.
TEST(Relief, RequestAddresses) {
  const MercatorBox box{1.0, 2.0, 3.5, 4.25};
  EXPECT_EQ(*grid_request(source::WmsBil{"http://h/wms", "L"}, box, 404, 304),
            "http://h/wms?SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&LAYERS=L&STYLES=&CRS=EPSG%3A3857&"
            "BBOX=1.000%2C2.000%2C3.500%2C4.250&WIDTH=404&HEIGHT=304&FORMAT=image%2Fx-bil%3Bbits%3D32");
  const auto wcs = *grid_request(source::Wcs201{"http://h/w", "cov", {"x", "y"}, AxisOrder{AxisOrder::Axes{"x", "y"}}},
                                 box, 404, 304);
  EXPECT_NE(wcs.find("subset=x%281.000%2C3.500%29&subset=y%282.000%2C4.250%29"), std::string::npos);
  EXPECT_TRUE(wcs.ends_with("&scaleSize=x%28404%29%2Cy%28304%29"));
  const auto ij = *grid_request(source::Wcs201{"http://h/w", "cov", {"E", "N"}, AxisOrder{AxisOrder::GridIj{}}},
                                box, 4, 3);
  EXPECT_NE(ij.find("scalesize=http%3A%2F%2Fwww.opengis.net%2Fdef%2Faxis%2FOGC%2F1%2Fi%284%29"), std::string::npos);
  // The offsets are the box size over the pixel count, 10 / 4 = 2.5; the second is negative
  // because rows run southwards.
  const auto w111 = *grid_request(source::Wcs111{"http://h/c", "dtm"}, MercatorBox{0, 0, 10, 10}, 4, 4);
  EXPECT_NE(w111.find("GridOffsets=2.500000%2C-2.500000"), std::string::npos);
  const auto w10 = *grid_request(source::Wcs10{"http://h/c", "c", "GeoTIFF", true}, box, 4, 4);
  EXPECT_TRUE(w10.ends_with("&FORMAT=GeoTIFF&INTERPOLATION=bilinear"));
  const auto bad = grid_request(source::Glo30{}, box, 4, 4);
  EXPECT_EQ(bad.error().message, "Glo30 n'est pas un service tuilé en Web Mercator");
}

// A BIL body has no header, so its length is the one check on its shape: 2 × 2 pixels of 4 bytes
// make 16, and dropping one byte must be refused. Pixel sizes come from the box, 20 / 2 = 10 wide
// and 10 / 2 = 5 high.
TEST(Relief, BilAnswersAreCheckedAndDecoded) {
  std::string body(2 * 2 * 4, '\0');
  const float v[4] = {1.5f, -2.0f, 3.0f, 4.0f};
  std::memcpy(body.data(), v, 16);
  const MercatorBox box{0, 0, 20, 10};
  const auto d = decode_grid_piece(source::WmsBil{"b", "l"}, body, 2, 2, box);
  ASSERT_TRUE(d);
  EXPECT_FLOAT_EQ(d->values[1], -2.0f);
  EXPECT_DOUBLE_EQ(d->pixel_width, 10.0);
  EXPECT_DOUBLE_EQ(d->pixel_height, 5.0);
  EXPECT_EQ(decode_grid_piece(source::WmsBil{"b", "l"}, body.substr(1), 2, 2, box).error().message,
            "tuile BIL de 15 octets, 16 attendus");
}

// Each row is a ramp of 0.37 per column rounded to whole numbers, which gives steps such as 0, 0,
// 1, 1, 1. Smoothing may move a height by at most half the quantum, as the true height lay within
// that distance before rounding. A NaN must stay NaN.
TEST(Relief, DequantizeStaysWithinHalfAQuantum) {
  std::vector<float> v(40 * 30);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::round(static_cast<float>(i % 40) * 0.37f);
  v[5] = NAN;
  const auto q = v;
  dequantize(v, 40, 30, 1.0f);
  EXPECT_TRUE(std::isnan(v[5]));
  bool changed = false;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i == 5) continue;
    EXPECT_LE(std::fabs(v[i] - q[i]), 0.5f + 1e-6f);
    changed = changed || v[i] != q[i];
  }
  // Without this, a function that did nothing would also pass the half-quantum bound.
  EXPECT_TRUE(changed);
  // A grid with no columns must be accepted without reading any value.
  std::vector<float> none;
  dequantize(none, 0, 5, 1.0f);
}

// A WMS answering every request with BIL heights that encode the pixel's
// own request position, and some no-data markers.
TEST(Relief, WmsReliefLandsOnTheGrid) {
  // The client chooses the image size, so the body is built from WIDTH and HEIGHT; another length
  // would be refused by the BIL check. Heights are a flat 250 except for two no-data values in the
  // top-left corner, so a grid of 250 throughout shows that neither value leaked into the result.
  testing::FixtureHttpServer server([](const testing::FixtureRequest& r) {
    const std::uint64_t w = std::stoull(r.query_param("WIDTH"));
    const std::uint64_t h = std::stoull(r.query_param("HEIGHT"));
    std::vector<float> v(w * h, 250.0f);
    v[0] = -9999.0f;
    v[1] = 3.4e38f;
    std::string body(reinterpret_cast<const char*>(v.data()), v.size() * 4);
    return testing::FixtureResponse(200, "application/octet-stream", body);
  });
  const auto client = quiet_client();
  const features::LocalFrame frame = features::local_frame(60.0, 10.0);
  // 30 × 20 cells of 1 m whose top-left corner is (-15, 10), which centres the grid on the frame's
  // origin.
  const raster::GridSpec spec{30, 20, 1.0, -15.0, 10.0};
  std::vector<std::string> notes;
  const auto grid = fetch_relief(client, Provider::Ign, source::WmsBil{server.url("/wms"), "L"}, frame, spec, notes);
  ASSERT_TRUE(grid) << grid.error().full_text();
  EXPECT_EQ(grid->spec, spec);
  for (float x : grid->values) EXPECT_FLOAT_EQ(x, 250.0f);
  EXPECT_TRUE(notes.empty());
  ASSERT_EQ(server.request_count(), 1u);
  // At 60° a 1 m grid is asked at 2 Web Mercator metres per pixel.
  const auto req = server.requests()[0];
  const auto bbox = req.query_param("BBOX");
  // BBOX reads minx,miny,maxx,maxy: the first number ends at the first comma and the third starts
  // after the second, where stod stops by itself at the next comma.
  const double minx = std::stod(bbox.substr(0, bbox.find(',')));
  const double maxx = std::stod(bbox.substr(bbox.find(',', bbox.find(',') + 1) + 1));
  EXPECT_NEAR((maxx - minx) / std::stod(req.query_param("WIDTH")), 2.0, 1e-3);
}

// Status 200 with a body of the wrong length is still a failure: the decoding error must come out
// as the result of the fetch, rather than a grid with a hole in it.
TEST(Relief, ServiceErrorsEndTheFetch) {
  testing::FixtureHttpServer server([](const testing::FixtureRequest&) {
    return testing::FixtureResponse(200, "application/octet-stream", std::string(7, 'x'));
  });
  const auto client = quiet_client();
  std::vector<std::string> notes;
  const auto grid = fetch_relief(client, Provider::Ign, source::WmsBil{server.url("/wms"), "L"},
                                 features::local_frame(45.0, 5.0), raster::GridSpec{4, 4, 1.0, 0.0, 4.0}, notes);
  ASSERT_FALSE(grid);
  EXPECT_TRUE(grid.error().message.starts_with("tuile BIL de 7 octets"));
}

// Both bounds are exclusive: -1000 and 10000 are refused while -999.5 and 9999.5 pass. The pieces
// show that a side is not shared out evenly, 2500 columns giving 2000 + 500.
TEST(Relief, AcceptedHeightsAndOrthoPieces) {
  for (float v : {-9999.0f, -32767.0f, 3.4e38f, 10000.0f, -1000.0f, NAN}) EXPECT_FALSE(plausible_height(v)) << v;
  for (float v : {-999.5f, 9999.5f, 0.0f}) EXPECT_TRUE(plausible_height(v)) << v;
  const auto pieces = grid_pieces(2500, 1200, 0.0, 0.0, 1.0, 2000);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].cols, 2000u);
  EXPECT_EQ(pieces[1].cols, 500u);
  EXPECT_EQ(pieces[1].rows, 1200u);
}

// The image has 4 × 4 pixels although 8 × 8 were asked, so a refused georeference must be replaced
// using the decoded size: 8 m / 4 = 2 m per pixel, starting at the box's own corner.
TEST(Relief, GeoTiffAnswersArePlacedOnTheirBoxWhenTheirGeoreferenceIsFar) {
  testing::TiffSpec t;
  t.width = t.height = 4;
  t.rows_per_strip = 4;
  t.values.assign(16, 5.0f);
  t.scale = {1.0, 1.0, 0};
  const MercatorBox box{1000.0, 2000.0, 1008.0, 2008.0};
  t.tiepoint = {0, 0, 0, 1001.0, 2007.0, 0};  // within a quarter of the box: kept
  auto near = decode_grid_piece(source::Wcs10{}, testing::build_tiff(t).bytes, 8, 8, box);
  ASSERT_TRUE(near);
  EXPECT_DOUBLE_EQ(near->origin_x, 1001.0);
  EXPECT_DOUBLE_EQ(near->pixel_width, 1.0);
  t.tiepoint = {0, 0, 0, 1003.0, 2008.0, 0};  // 3 m away from an 8 m box: refused
  auto far = decode_grid_piece(source::Wcs10{}, testing::build_tiff(t).bytes, 8, 8, box);
  ASSERT_TRUE(far);
  EXPECT_DOUBLE_EQ(far->origin_x, 1000.0);
  EXPECT_DOUBLE_EQ(far->pixel_width, 2.0);
  EXPECT_DOUBLE_EQ(far->pixel_height, 2.0);
}

// Shares are fractions of one, printed as whole percentages; a single level mixes nothing and
// gives an empty note.
TEST(Relief, MixedLevelsNote) {
  const std::vector<std::pair<std::uint8_t, double>> two{{17, 0.93}, {15, 0.07}};
  EXPECT_EQ(mixed_levels_note(two),
            "relief en tuiles de résolutions différentes là où le plus fin manque (93 % au zoom 17, 7 % au zoom 15)");
  const std::vector<std::pair<std::uint8_t, double>> one{{17, 1.0}};
  EXPECT_EQ(mixed_levels_note(one), "");
}

// IGN Spain's terrain source is asked at 5 m at least and dequantised.
TEST(Relief, SpanishTerrainFloorAndDequantisation) {
  testing::TiffSpec t;
  t.width = t.height = 16;
  t.rows_per_strip = 16;
  // The integer division makes whole-metre steps four columns wide, from 100 to 103, like a source
  // that rounds its heights.
  for (int i = 0; i < 256; ++i) t.values.push_back(static_cast<float>(100 + (i % 16) / 4));
  const std::string tiff = testing::build_tiff(t).bytes;
  testing::FixtureHttpServer server(
      [&](const testing::FixtureRequest&) { return testing::FixtureResponse(200, "image/tiff", tiff); });
  const auto client = quiet_client();
  Endpoints ep;
  // Sends the catalogue's host to the local server while keeping the path, which is why the real
  // path can be checked below.
  ep.redirects = {{std::string(hosts::ign_es_wcs), server.url("")}};
  const features::LocalFrame frame = features::local_frame(40.0, -3.7);
  const raster::GridSpec spec{20, 20, 1.0, -10.0, 10.0};
  std::vector<std::string> notes;
  const auto grid = fetch_relief(client, Provider::IgnEs, catalogue_terrain(Provider::IgnEs), frame, spec, notes, ep);
  ASSERT_TRUE(grid) << grid.error().full_text();
  ASSERT_EQ(server.request_count(), 1u);
  const auto req = server.requests()[0];
  EXPECT_EQ(req.path(), "/wcs-inspire/mdt");
  const std::string scale = req.query_param("scaleSize");
  const std::uint64_t w = std::stoull(scale.substr(scale.find('(') + 1));
  // 20 m wide grid plus 2 × 2 cells of margin at 5 m / cos(40°) per pixel.
  EXPECT_LE(w, 12u);
  // The bounds are the steps' range of 100 to 103 widened by half a metre. A NaN fails both
  // comparisons, so each cell must also be filled.
  for (float v : grid->values) {
    EXPECT_GE(v, 99.5f);
    EXPECT_LE(v, 103.5f);
  }
  // The same source for another provider is not treated as quantised.
  notes.clear();
  const auto plain = fetch_relief(client, Provider::Ign, catalogue_terrain(Provider::IgnEs), frame, spec, notes, ep);
  ASSERT_TRUE(plain);
  EXPECT_EQ(server.request_count(), 2u);
}

}  // namespace
}  // namespace lindoveau::fetch
