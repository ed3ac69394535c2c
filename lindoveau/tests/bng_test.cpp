/*
 * Checks the transverse Mercator projection, the National Grid square letters and the reading, use
 * and download of the OSTN15 shift grid. Expected values come from hand-worked cases, from the
 * cs2cs tool and from figures computed with PROJ on the published grid; tests that need the tool
 * or that file skip themselves when it is absent. The remaining grid tests build a 3 × 3 TIFF in
 * memory, so node positions and shifts can be followed by hand.
 */
#include "lindoveau/bng.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lindoveau/tests/bng_fixture.hpp"
#include "lindoveau/tests/fixture_http.hpp"
#include "lindoveau/tests/realworld.hpp"

namespace lindoveau::bng {
namespace {

bool have_cs2cs() { return std::system("command -v cs2cs >/dev/null 2>&1") == 0; }

// Takes latitude first but writes longitude first, the order cs2cs reads here. If the command
// cannot start or does not print two numbers, both results are NaN, which makes the callers'
// EXPECT_NEAR fail instead of passing on stale values.
std::pair<double, double> cs2cs(const std::string& args, double lat, double lon) {
  const std::string cmd = "echo '" + std::to_string(lon) + " " + std::to_string(lat) + "' | cs2cs -f %.4f " + args;
  FILE* p = popen(cmd.c_str(), "r");
  double e = NAN;
  double n = NAN;
  if (p) {
    if (std::fscanf(p, "%lf %lf", &e, &n) != 2) e = n = NAN;
    pclose(p);
  }
  return {e, n};
}

TEST(Bng, ProjectionOriginAndCentralMeridian) {
  // The projected y is measured from the equator, hence more than 5000 km at 49° N. Callers
  // subtract this value to count from the grid's own origin.
  const double y0 = tm_project(NATIONAL_GRID, 49.0, -2.0).y;
  EXPECT_EQ(tm_project(NATIONAL_GRID, 49.0, -2.0).x, 0.0);
  EXPECT_EQ(tm_project(NATIONAL_GRID, 55.3, -2.0).x, 0.0);
  EXPECT_GT(y0, 5.0e6);
}

TEST(Bng, ProjectionMatchesProj) {
  if (!have_cs2cs()) GTEST_SKIP() << "cs2cs absent";
  const double y0 = tm_project(NATIONAL_GRID, 49.0, -2.0).y;
  for (auto [lat, lon] : {std::pair{55.95, -3.19}, std::pair{51.5, 0.12}, std::pair{58.2, -6.4}}) {
    const auto [e, n] = cs2cs(
        "+proj=longlat +ellps=airy +no_defs +to +proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 "
        "+y_0=-100000 +ellps=airy +no_defs",
        lat, lon);
    const Xy p = tm_project(NATIONAL_GRID, lat, lon);
    // tm_project adds no false origin, so the easting of 400000 and the northing of -100000 are
    // applied here before comparing, to within 2 mm.
    EXPECT_NEAR(p.x + 400000.0, e, 0.002);
    EXPECT_NEAR(p.y - y0 - 100000.0, n, 0.002);
  }
  // UTM zone 32 on GRS80.
  const auto [e, n] = cs2cs("+proj=longlat +ellps=GRS80 +to +proj=utm +zone=32 +ellps=GRS80", 48.1, 11.5);
  const Xy p = tm_project(utm_params(32), 48.1, 11.5);
  EXPECT_NEAR(p.x + 500000.0, e, 0.002);
  // UTM starts at the equator, so no origin northing is subtracted.
  EXPECT_NEAR(p.y, n, 0.002);
}

TEST(Bng, SquareLetters) {
  struct Case {
    std::int32_t e, n;
    const char* letters;
  };
  // Indices count 100 km squares from the south-west, and each pair is checked in both directions.
  for (const Case c : {Case{0, 0, "SV"}, Case{5, 1, "TQ"}, Case{3, 6, "NT"}, Case{4, 12, "HP"}}) {
    EXPECT_EQ(square_letters(c.e, c.n), std::optional<std::string>(c.letters));
    EXPECT_EQ(square_origin(c.letters), (std::optional<std::pair<std::int32_t, std::int32_t>>{{c.e, c.n}}));
  }
  // The grid's alphabet leaves out the letter I.
  EXPECT_FALSE(square_origin("IA"));
  EXPECT_FALSE(square_origin("ZZ"));
  // Squares run from 0 to 6 east and 0 to 12 north, so 7 and 13 are the first values refused.
  EXPECT_FALSE(square_letters(7, 0));
  EXPECT_FALSE(square_letters(0, 13));
  // NT is square 3, 6; a northing index of 7 contradicts the letters.
  EXPECT_FALSE(os_grid_letters("NT", 3, 7));
}

// 3 × 3 nodes at 0.5° steps: west edge −4°, north edge 57°; node centres at
// −3.75, −3.25, −2.75 and 56.75, 56.25, 55.75.
struct SmallGrid {
  // Row-major from the north-west node, so index 4 is the centre node at 56.25, -3.25.
  std::vector<float> lat{1, 1, 1, 1, 1, 1, 1, 1, 1};
  std::vector<float> lon{-3, -3, -3, -3, -3, -3, -3, -3, -3};
  std::string bytes() const { return testing::planar_tiff(3, 3, {lat, lon}, -4.0, 57.0, 0.5, 0.5); }
};

TEST(Bng, Ostn15ReadsBothBandsAndShifts) {
  SmallGrid g;
  g.lat[4] = 2.0f;
  const auto grid = ostn15_from_tiff(g.bytes());
  ASSERT_TRUE(grid) << grid.error().full_text();
  EXPECT_EQ(grid->width, 3u);
  EXPECT_EQ(grid->height, 3u);
  EXPECT_DOUBLE_EQ(grid->west, -4.0);
  EXPECT_DOUBLE_EQ(grid->north, 57.0);
  EXPECT_FLOAT_EQ(grid->lat_shift[4], 2.0f);
  EXPECT_FLOAT_EQ(grid->lon_shift[0], -3.0f);

  // Uniform shift in longitude, 2″ at the centre node in latitude.
  const auto s = ostn15_shift(*grid, 56.25, -3.25);
  ASSERT_TRUE(s);
  // Shifts are in arcseconds and are subtracted, so a stored -3 moves the point east by 3 / 3600
  // degree.
  EXPECT_NEAR(s->lon, -3.25 + 3.0 / 3600.0, 1e-12);
  // Looser than for longitude: the latitude band peaks at the centre node, so a lookup slightly
  // beside it reads a little under 2″.
  EXPECT_NEAR(s->lat, 56.25 - 2.0 / 3600.0, 1e-6);
  // Outermost nodes are inside; a fraction beyond is outside.
  EXPECT_TRUE(ostn15_shift(*grid, 56.75, -3.75));
  // Still south of the 57° edge, but no node lies further north to interpolate from.
  EXPECT_FALSE(ostn15_shift(*grid, 56.7501, -3.5));
  EXPECT_FALSE(ostn15_shift(*grid, 56.5, -3.7501));
}

TEST(Bng, Ostn15ReadsTheFirstTwoOfFourBandsMarkedAsExtraSamples) {
  SmallGrid g;
  g.lat[4] = 2.0f;
  const std::vector<float> accuracy(9, 0.01f);
  const std::string bytes = testing::planar_tiff(3, 3, {g.lat, g.lon, accuracy, accuracy}, -4.0, 57.0, 0.5, 0.5, true);
  const auto grid = ostn15_from_tiff(bytes);
  ASSERT_TRUE(grid) << grid.error().full_text();
  EXPECT_EQ(grid->lat_shift, g.lat);
  EXPECT_EQ(grid->lon_shift, g.lon);
  // Bands count from 0, so 3 is the last of four and 4 is the first one missing.
  const auto band3 = parse_ostn15(bytes, 3);
  ASSERT_TRUE(band3) << band3.error().full_text();
  EXPECT_EQ(band3->values, accuracy);
  EXPECT_EQ(parse_ostn15(bytes, 4).error().message, "bande 4 absente (4 échantillon(s))");
}

// The grid as PROJ publishes it (four tiled, deflated bands, three marked as
// extra samples) against PROJ's own inverse hgridshift on that file: OSGB36
// of ETRS89 positions from Cornwall to Shetland, from
//   cct -d 12 +proj=hgridshift +grids=uk_os_OSTN15_NTv2_OSGBtoETRS.tif +inv
TEST(Bng, PublishedOstn15GridAgreesWithProj) {
  const auto bytes = testing::read_realworld("geodesy/uk_os_OSTN15_NTv2_OSGBtoETRS.tif");
  if (!bytes) GTEST_SKIP() << "grille OSTN15 publiée absente de " << testing::realworld_dir() / "geodesy";
  const auto grid = ostn15_from_tiff(*bytes);
  ASSERT_TRUE(grid) << grid.error().full_text();
  EXPECT_EQ(grid->width, 661u);
  EXPECT_EQ(grid->height, 1441u);
  struct Case {
    double lat, lon, osgb_lat, osgb_lon;
  };
  const Case cases[] = {
      {51.0470, -0.2700, 51.046442600502, -0.268455036853},  {55.9533, -3.1883, 55.953362789294, -3.186873694119},
      {50.0600, -5.7000, 50.059403960424, -5.699014627915},  {60.4000, -1.2500, 60.400550349212, -1.248057828363},
      {57.2000, -4.5000, 57.200240841558, -4.498697599200},  {56.3400, -2.7950, 56.340107250209, -2.793502471392},
      {51.5074, 0.1278, 51.506885246430, 0.129407282600},    {58.2000, -6.3000, 58.200395127641, -6.298890813796},
      {54.5000, -3.0000, 54.499875371023, -2.998609275795},  {52.6000, 1.7500, 52.599558316171, 1.751847774024},
  };
  for (const Case& c : cases) {
    const auto s = ostn15_shift(*grid, c.lat, c.lon);
    ASSERT_TRUE(s) << c.lat << ", " << c.lon;
    // Degrees become metres at 111320 m each, with longitude shrunk by the cosine of the latitude.
    // The limit below is 0.03 mm.
    const double north_m = (s->lat - c.osgb_lat) * 111320.0;
    const double east_m = (s->lon - c.osgb_lon) * 111320.0 * std::cos(c.lat * 3.141592653589793 / 180.0);
    EXPECT_LT(std::hypot(north_m, east_m), 0.00003) << c.lat << ", " << c.lon;
  }
  // Off the grid (mid-Atlantic), nothing.
  EXPECT_FALSE(ostn15_shift(*grid, 55.0, -12.0));
}

TEST(Bng, Ostn15NoDataCornersGiveNone) {
  SmallGrid g;
  // Blanks the four nodes of the north-western cell, including the centre node that the other
  // three cells share.
  for (int i : {0, 1, 3, 4}) g.lon[i] = NAN;
  const auto grid = ostn15_from_tiff(g.bytes());
  ASSERT_TRUE(grid);
  // All four corners around this point lack data. The next point has one blank corner, the centre
  // node, and still gets a result.
  EXPECT_FALSE(ostn15_shift(*grid, 56.6, -3.6));
  EXPECT_TRUE(ostn15_shift(*grid, 56.0, -2.9));
  const features::LocalFrame frame{56.6, -3.6, 111000.0, 61000.0};
  // Local 0, 0 is the frame's origin, the position refused above; here the missing shift shows as
  // NaN coordinates.
  const Xy p = wgs84_to_bng(*grid, frame, 0.0, 0.0);
  EXPECT_TRUE(std::isnan(p.x) && std::isnan(p.y));
}

TEST(Bng, Ostn15RefusesBadFiles) {
  std::string be = SmallGrid{}.bytes();
  // Only the byte-order mark changes, which is enough for refusal before the directory matters.
  be[0] = 'M';
  be[1] = 'M';
  EXPECT_EQ(parse_ostn15(be, 0).error().message, "grille OSTN15 : TIFF classique petit-boutiste attendu");
  EXPECT_EQ(parse_ostn15("II", 0).error().message, "grille OSTN15 : TIFF classique petit-boutiste attendu");
  const std::string one = testing::planar_tiff(3, 3, {std::vector<float>(9, 1.0f)}, -4, 57, 0.5, 0.5);
  EXPECT_EQ(parse_ostn15(one, 1).error().message, "bande 1 absente (1 échantillon(s))");
  std::string cut = SmallGrid{}.bytes();
  // Forty bytes end inside the third directory entry, after an intact header.
  cut.resize(40);
  EXPECT_FALSE(parse_ostn15(cut, 0));
}

TEST(Bng, FetchOstn15ThroughTheClient) {
  const std::string file = SmallGrid{}.bytes();
  // Both routes answer 200, so the second failure must come from parsing and not from the
  // transfer.
  testing::FixtureHttpServer server(testing::route_table(
      {{"/proj/uk_os_OSTN15_NTv2_OSGBtoETRS.tif", testing::FixtureResponse(200, "image/tiff", file)},
       {"/bad/uk_os_OSTN15_NTv2_OSGBtoETRS.tif", testing::FixtureResponse(200, "image/tiff", "MM\0*xxxxxxxx")}}));
  auto client = http::http_client(std::nullopt);
  ASSERT_TRUE(client);
  fetch::Endpoints ep;
  ep.proj_data = server.url("/proj");
  ASSERT_TRUE(fetch_ostn15(*client, ep));
  ep.proj_data = server.url("/bad");
  const auto bad = fetch_ostn15(*client, ep);
  ASSERT_FALSE(bad);
  // The phrase appears twice because the fetch puts its own context before the parser's message.
  EXPECT_EQ(bad.error().full_text(), "grille OSTN15: grille OSTN15 : TIFF classique petit-boutiste attendu");
}

}  // namespace
}  // namespace lindoveau::bng
