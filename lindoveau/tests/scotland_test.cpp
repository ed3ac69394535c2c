/*
 * Checks the path from a British National Grid position to LiDAR heights: tile names become
 * extents, extents become bucket prefixes, and listings become keys to download. The fetch tests
 * run that whole path against a local HTTP server, which plays both the shift grid host and the
 * tile bucket. The shift grid has to load first, since grid positions, and so the prefixes to
 * list, depend on it. The largest test derives its tile name from the projected centre, so names,
 * listings and tile contents agree.
 */
#include "lindoveau/scotland.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "lindoveau/relief.hpp"
#include "lindoveau/tests/bng_fixture.hpp"
#include "lindoveau/tests/fixture_http.hpp"
#include "lindoveau/tests/tiff_builder.hpp"

namespace lindoveau::bng {
namespace {

// NT starts at 300000 E, 600000 N. The digits 2 and 7 add 20 km east and 70 km north, and NE adds
// 5 km both ways, giving 325000, 675000. Without a quarter the extent is 10 km wide, with one it
// is 5 km. The refused names include four digits, lower case, the letter I, an unknown quarter and
// names with no underscore after the reference.
TEST(Scotland, TileNames) {
  EXPECT_EQ(parse_tile_name("NT27NE_50CM_DTM_PHASE6.tif"), (TileExtent{325000, 675000, 330000, 680000}));
  EXPECT_EQ(parse_tile_name("NT27_DTM.tif"), (TileExtent{320000, 670000, 330000, 680000}));
  EXPECT_EQ(parse_tile_name("NT27SW_x"), (TileExtent{320000, 670000, 325000, 675000}));
  for (const char* bad : {"NT2573_DTM.tif", "NT27", "nt27_x", "IA27_x", "NT2A_x", "NT27NX_x", "NT27NE"}) {
    EXPECT_FALSE(parse_tile_name(bad)) << bad;
  }
}

TEST(Scotland, ListingKeys) {
  EXPECT_EQ(listing_keys("<a><Key>p/x.tif</Key><Key>y</Key></a>"), (std::vector<std::string>{"p/x.tif", "y"}));
  // An unclosed key ends at the next tag or at the end of the text, so a truncated listing still
  // yields its names.
  EXPECT_EQ(listing_keys("<Key>cut<Key>tail"), (std::vector<std::string>{"cut", "tail"}));
  EXPECT_TRUE(listing_keys("<ListBucketResult/>").empty());
}

TEST(Scotland, ColumnPrefixes) {
  // Straddling two 10 km columns of NT.
  EXPECT_EQ(column_prefixes(TileExtent{329000, 671000, 331000, 672000}), (std::vector<std::string>{"NT2", "NT3"}));
  // Straddling NT and NO (the square north of it).
  const auto ns = column_prefixes(TileExtent{351000, 699000, 352000, 701000});
  // Northing 700000 separates NT from NO. Both squares use easting digit 5, and the southern one
  // comes first.
  EXPECT_EQ(ns, (std::vector<std::string>{"NT5", "NO5"}));
}

TEST(Scotland, MissingShiftGridEndsTheFetch) {
  testing::FixtureHttpServer server(testing::route_table({}));
  http::HttpOptions o;
  o.sleep = [](std::chrono::milliseconds) {};
  const auto client = *http::http_client(std::nullopt, o);
  fetch::Endpoints ep;
  ep.proj_data = server.url("/proj");
  const auto r = fetch_scotland_lidar(client, "dtm", 1, features::local_frame(56.0, -3.0),
                                      raster::GridSpec{2, 2, 1.0, 0.0, 2.0}, ep);
  ASSERT_FALSE(r);  // the grid file is absent: the download error comes back unchanged
  // A single request shows that the missing grid is not asked for again and that no bucket listing
  // follows.
  EXPECT_EQ(server.request_count(), 1u);
}

// Zero shifts over 55°–57° N, 4°–2° W: OSGB36 positions equal the input.
std::string zero_shift_grid() {
  // Three pixels of 2/3 degree span the 2 degrees each way, counted from the north-west corner at
  // 4° W, 57° N. The two bands hold the two shift components.
  return testing::planar_tiff(3, 3, {std::vector<float>(9, 0.0f), std::vector<float>(9, 0.0f)}, -4.0, 57.0, 2.0 / 3.0,
                              2.0 / 3.0);
}

// A 5 km tile of 50 × 50 pixels of 100 m holding one value (or no data).
std::string lidar_tile(const TileExtent& t, float value) {
  testing::TiffSpec s;
  s.width = s.height = 50;
  s.tile_width = s.tile_height = 16;
  s.values.assign(2500, value);
  // Pixel (0, 0) is tied to the north-west corner, hence min_e with max_n. 50 pixels of 100 m then
  // end exactly on the 5 km extent.
  s.tiepoint = {0, 0, 0, t.min_e, t.max_n, 0};
  s.scale = {100.0, 100.0, 0};
  s.nodata = "-9999";
  return testing::build_tiff(s).bytes;
}

TEST(Scotland, NewestReadableDataWinsAndPhasesAreNoted) {
  const features::LocalFrame frame = features::local_frame(55.93, -3.21);
  const auto grid = ostn15_from_tiff(zero_shift_grid());
  ASSERT_TRUE(grid);
  // The tile name is built from this projected position and not written out, so it follows the
  // projection if that changes.
  const Xy centre = wgs84_to_bng(*grid, frame, 0.0, 0.0);
  ASSERT_FALSE(std::isnan(centre.x));
  const auto e100 = static_cast<std::int32_t>(centre.x / 100000);
  const auto n100 = static_cast<std::int32_t>(centre.y / 100000);
  const int d1 = static_cast<int>(std::fmod(centre.x, 100000.0) / 10000);
  const int d2 = static_cast<int>(std::fmod(centre.y, 100000.0) / 10000);
  // The position within the 10 km square picks the quarter: 5000 m or more means the east half,
  // and likewise north for qn.
  const double qe = std::fmod(centre.x, 10000.0) >= 5000 ? 5000 : 0;
  const double qn = std::fmod(centre.y, 10000.0) >= 5000 ? 5000 : 0;
  const std::string square = *square_letters(e100, n100);
  const std::string quarter = std::string(qn > 0 ? "N" : "S") + (qe > 0 ? "E" : "W");
  const std::string name = square + std::to_string(d1) + std::to_string(d2) + quarter + "_50CM.tif";
  const TileExtent extent = *parse_tile_name(name);
  // The requested grid reaches 40 m from the centre along its axes, so a 100 m margin keeps it
  // inside one tile and one listing column.
  ASSERT_LT(extent.min_e + 100, centre.x);
  ASSERT_LT(centre.x, extent.max_e - 100);
  ASSERT_LT(extent.min_n + 100, centre.y);
  ASSERT_LT(centre.y, extent.max_n - 100);

  // Phase 6 is the newest but holds only no-data, so it must neither fill cells nor appear among
  // the phases used.
  const std::string p6 = lidar_tile(extent, -9999.0f);  // no data at all
  const std::string p2 = lidar_tile(extent, 42.0f);
  const std::string column = square + std::to_string(d1);
  testing::FixtureHttpServer server([&](const testing::FixtureRequest& r) {
    if (r.path() == "/proj/uk_os_OSTN15_NTv2_OSGBtoETRS.tif") {
      return testing::FixtureResponse(200, "image/tiff", zero_shift_grid());
    }
    if (r.path() == "/bucket/") {
      const std::string prefix = r.query_param("prefix");
      auto listing = [&](int phase, std::vector<std::string> names) {
        std::string body = "<ListBucketResult>";
        for (const auto& n : names) body += "<Key>lidar/phase-" + std::to_string(phase) + "/dtm/27700/gridded/" + n + "</Key>";
        return testing::FixtureResponse(200, "application/xml", body + "</ListBucketResult>");
      };
      // README.txt stands for a key that is no tile name and must not disturb the fetch.
      if (prefix == "lidar/phase-6/dtm/27700/gridded/" + column) return listing(6, {name, "README.txt"});
      if (prefix == "lidar/phase-4/dtm/27700/gridded/" + column) return listing(4, {name});
      if (prefix == "lidar/phase-2/dtm/27700/gridded/" + column) return listing(2, {name, square + "00_x.tif"});
      return testing::FixtureResponse(200, "application/xml", "<ListBucketResult/>");
    }
    if (r.path() == "/bucket/lidar/phase-6/dtm/27700/gridded/" + name) return testing::FixtureResponse(200, "image/tiff", p6);
    if (r.path() == "/bucket/lidar/phase-2/dtm/27700/gridded/" + name) return testing::FixtureResponse(200, "image/tiff", p2);
    return testing::FixtureResponse(404, "text/plain", "absent");
  });
  http::HttpOptions o;
  o.sleep = [](std::chrono::milliseconds) {};
  const auto client = *http::http_client(std::nullopt, o);
  fetch::Endpoints ep;
  ep.proj_data = server.url("/proj");
  ep.scotland_bucket = server.url("/bucket");
  const raster::GridSpec spec{8, 8, 10.0, -40.0, 40.0};
  const auto r = fetch_scotland_lidar(client, "dtm", 1, frame, spec, ep);
  ASSERT_TRUE(r) << r.error().full_text();
  for (float v : r->grid.values) EXPECT_FLOAT_EQ(v, 42.0f);
  // Only the phase that supplied heights is reported, although three phases list a tile here.
  EXPECT_EQ(r->phases, (std::vector<std::uint8_t>{2}));
  // Phase 4's tile is unreadable and skipped; the other square's tile lies outside.
  for (const auto& q : server.requests()) EXPECT_EQ(q.path().find(square + "00_x"), std::string::npos);

  std::vector<std::string> notes;
  const auto relief = fetch::fetch_relief(client, fetch::Provider::Srsp, fetch::source::Scotland{"dtm", 1}, frame,
                                          spec, notes, ep);
  ASSERT_TRUE(relief);
  EXPECT_EQ(notes, (std::vector<std::string>{"relief : LiDAR for Scotland, phase(s) 2"}));
  notes.clear();
  const auto dsm = fetch::fetch_relief(client, fetch::Provider::Srsp, fetch::source::Scotland{"dsm", 2}, frame, spec,
                                       notes, ep);
  // The handler knows only dtm prefixes, so each dsm listing comes back empty and the fetch ends
  // with an error, adding no note.
  ASSERT_FALSE(dsm);
  EXPECT_EQ(dsm.error().message, "aucune dalle LiDAR for Scotland (dsm) sur cette emprise");
  EXPECT_TRUE(notes.empty());

  // A course outside the shift grid.
  const auto outside = fetch_scotland_lidar(client, "dtm", 1, features::local_frame(52.0, -1.0), spec, ep);
  ASSERT_FALSE(outside);
  // 52° N, 1° W lies in Great Britain but south and east of the small grid served here, so the
  // refusal comes from the extent of the grid.
  EXPECT_EQ(outside.error().message, "emprise hors de la grille OSTN15 (hors de Grande-Bretagne)");
}

}  // namespace
}  // namespace lindoveau::bng
