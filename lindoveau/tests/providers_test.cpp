/*
 * Checks how latitude and longitude in degrees lead to an ordered list of providers. The outlines
 * and their areas are the base: a point is tested against the outlines, and the covering providers
 * are listed from smallest area to largest, with Copernicus at the end. The tests therefore depend
 * on one another's subject: moving a vertex can change membership at a city, a limit in the
 * outline table and the ranking. Lists are compared as joined text, so a wrong order fails just as
 * a wrong member does.
 */
#include "lindoveau/providers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace lindoveau::fetch {
namespace {

using P = Provider;

// The separator goes in front of a name only once the text is non-empty, so an empty list gives ""
// and one provider gives its bare name.
std::string names(const std::vector<Provider>& list) {
  std::string out;
  for (Provider p : list) out += (out.empty() ? "" : ", ") + std::string(provider_name(p));
  return out;
}

// The expected order follows area: Aix-la-Chapelle lies in both Nrw and Ahn, and Nrw comes first
// because its outline is smaller.
TEST(Providers, CandidatesOfCities) {
  struct City {
    const char* name;
    double lat, lon;
    const char* expected;
  };
  // Several rows show that limits alone do not decide. Cardiff (51.48, -3.18) is within the
  // extreme latitudes and longitudes of Ea, yet its outline leaves the city out. Others sit near a
  // limit: Chicago at 41.88 is north of Nrcan's southern edge at 41.6, New York at 40.7 is south
  // of it.
  const City cities[] = {
      {"Aix-la-Chapelle", 50.78, 6.08, "Nrw, Ahn, Copernicus"},
      {"Genève", 46.2, 6.15, "Swisstopo, Ign, Copernicus"},
      {"Bruxelles", 50.85, 4.35, "Vlaanderen, Ahn, Copernicus"},
      {"Francfort", 50.11, 8.68, "Hessen, Copernicus"},
      {"Berlin", 52.52, 13.4, "Brandenburg, Copernicus"},
      {"Munich", 48.14, 11.58, "Bayern, Copernicus"},
      {"Chicago", 41.88, -87.63, "Usgs, Nrcan, Copernicus"},
      {"New York", 40.7, -74.0, "Usgs, Copernicus"},
      {"Toronto", 43.65, -79.38, "Nrcan, Copernicus"},
      {"Édimbourg", 55.95, -3.19, "Srsp, Copernicus"},
      {"Londres", 51.5, -0.12, "Ea, Copernicus"},
      {"Madrid", 40.4, -3.7, "IgnEs, Copernicus"},
      {"Palma", 39.57, 2.65, "IgnEs, Copernicus"},
      {"Tokyo", 35.68, 139.69, "Gsi, Copernicus"},
      {"Okinawa", 26.2, 127.7, "Gsi, Copernicus"},
      {"Sydney", -33.87, 151.2, "Copernicus"},
      {"Paris", 48.86, 2.35, "Ign, Copernicus"},
      {"Bordeaux", 44.84, -0.58, "Ign, Copernicus"},
      {"Amsterdam", 52.37, 4.9, "Ahn, Copernicus"},
      {"Zurich", 47.37, 8.54, "Swisstopo, Copernicus"},
      {"Cologne", 50.94, 6.96, "Nrw, Ahn, Copernicus"},
      {"Nuremberg", 49.45, 11.08, "Bayern, Copernicus"},
      {"Potsdam", 52.4, 13.06, "Brandenburg, Copernicus"},
      {"Anvers", 51.22, 4.4, "Vlaanderen, Ahn, Copernicus"},
      {"Liège", 50.63, 5.57, "Copernicus"},
      {"Manchester", 53.48, -2.24, "Ea, Copernicus"},
      {"Cardiff", 51.48, -3.18, "Copernicus"},
      {"Inverness", 57.48, -4.22, "Srsp, Copernicus"},
      {"Séville", 37.39, -5.98, "IgnEs, Copernicus"},
      {"Lisbonne", 38.72, -9.14, "Copernicus"},
      {"Denver", 39.74, -104.99, "Usgs, Copernicus"},
      {"Seattle", 47.61, -122.33, "Usgs, Nrcan, Copernicus"},
      {"Vancouver", 49.28, -123.12, "Nrcan, Copernicus"},
      {"Montréal", 45.5, -73.57, "Nrcan, Copernicus"},
      {"Sapporo", 43.06, 141.35, "Gsi, Copernicus"},
  };
  for (const City& c : cities) {
    EXPECT_EQ(names(providers_for_point(c.lat, c.lon)), c.expected) << c.name;
  }
}

// Close pairs pin the outline down: Hagenthal (47.52, 7.48) must be inside and Bâle (47.56, 7.59)
// outside. The outline is not the exact border, since the city table expects Ign for Genève too.
TEST(Providers, TheFrenchServiceOnlyWhereFranceIs) {
  struct Place {
    const char* name;
    double lat, lon;
    bool french;
  };
  const Place places[] = {
      {"Lille", 50.63, 3.06, true},           {"Strasbourg", 48.58, 7.75, true},
      {"Golf de Bâle à Hagenthal", 47.52, 7.48, true}, {"Golf de Bossey", 46.17, 6.16, true},
      {"Golf d'Évian", 46.394, 6.573, true},  {"Chamonix", 45.92, 6.87, true},
      {"Menton", 43.775, 7.5, true},          {"Ajaccio", 41.93, 8.74, true},
      {"Bastia", 42.7, 9.45, true},           {"Perpignan", 42.7, 2.9, true},
      {"Font-Romeu", 42.51, 2.04, true},      {"Hendaye", 43.36, -1.77, true},
      {"Ouessant", 48.46, -5.08, true},       {"Cherbourg", 49.63, -1.62, true},
      {"Calais", 50.95, 1.86, true},          {"Brighton", 50.82, -0.14, false},
      {"Douvres", 51.13, 1.31, false},        {"Jersey", 49.19, -2.11, false},
      {"Guernesey", 49.46, -2.54, false},     {"Aurigny", 49.71, -2.2, false},
      {"Mons", 50.45, 3.95, false},           {"Namur", 50.47, 4.87, false},
      {"Luxembourg", 49.61, 6.13, false},     {"Sarrebruck", 49.23, 6.99, false},
      {"Bâle", 47.56, 7.59, false},           {"Porrentruy", 47.415, 7.075, false},
      {"Neuchâtel", 46.99, 6.93, false},      {"Lausanne", 46.52, 6.63, false},
      {"Nyon", 46.38, 6.24, false},           {"Montreux", 46.43, 6.91, false},
      {"Aoste", 45.74, 7.32, false},          {"Sanremo", 43.82, 7.78, false},
      {"Saint-Sébastien", 43.32, -1.98, false}, {"Andorre-la-Vieille", 42.51, 1.52, false},
      {"Sardaigne", 41.24, 9.19, false},      {"côte de Tarragone", 41.2, 0.0, false},
  };
  for (const Place& p : places) EXPECT_EQ(provider_covers(P::Ign, p.lat, p.lon), p.french) << p.name;
  // 41.2 is just south of Ign's lowest latitude, 41.3, so only IgnEs precedes Copernicus.
  EXPECT_EQ(names(providers_for_point(41.2, 0.0)), "IgnEs, Copernicus");
}

TEST(Providers, EdgesAndLimits) {
  // Southern and western edges inside, northern and eastern outside.
  EXPECT_TRUE(provider_covers(P::Ahn, 50.7, 5.0));
  EXPECT_FALSE(provider_covers(P::Ahn, 53.7, 5.0));
  EXPECT_TRUE(provider_covers(P::Ahn, 52.0, 3.2));
  EXPECT_FALSE(provider_covers(P::Ahn, 52.0, 7.3));
  // The point is well within the limits of Copernicus, yet the answer is false, so its place in
  // the lists cannot be derived from this function.
  EXPECT_FALSE(provider_covers(P::Copernicus, 0.0, 0.0));

  EXPECT_EQ(names(providers_for_point(84.0, 0.0)), "");
  EXPECT_EQ(names(providers_for_point(-60.5, 0.0)), "");
  EXPECT_EQ(names(providers_for_point(-60.0, 0.0)), "Copernicus");
  // Longitude does not wrap: 180 and -180 are the same meridian, but only -180 belongs to the
  // accepted range.
  EXPECT_EQ(names(providers_for_point(0.0, 180.0)), "");
  EXPECT_EQ(names(providers_for_point(0.0, -180.0)), "Copernicus");
  // Comparisons with NaN are false, so a range check written as a rejection would let NaN through
  // to Copernicus.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(names(providers_for_point(nan, 2.0)), "");
  EXPECT_EQ(names(providers_for_point(46.0, nan)), "");
}

TEST(Providers, OutlinesAndRanking) {
  struct Shape {
    Provider p;
    std::size_t vertices;
    double lat0, lat1, lon0, lon1;
  };
  const Shape shapes[] = {
      {P::Ign, 145, 41.3, 51.12, -5.2, 9.65},      {P::Usgs, 36, 24.3, 49.0, -125.0, -66.5},
      {P::Ahn, 4, 50.7, 53.7, 3.2, 7.3},           {P::Swisstopo, 4, 45.8, 47.85, 5.9, 10.55},
      {P::Ea, 48, 49.85, 55.85, -6.5, 1.85},       {P::Srsp, 26, 54.6, 60.9, -7.8, -0.6},
      {P::Vlaanderen, 49, 50.71, 51.49, 2.5, 5.92}, {P::Nrw, 63, 50.33, 52.53, 5.87, 9.42},
      {P::Hessen, 48, 49.39, 51.66, 7.83, 10.15},  {P::Brandenburg, 38, 51.36, 53.45, 11.25, 14.78},
      {P::Bayern, 61, 47.27, 50.56, 9.02, 13.84},  {P::Nrcan, 4, 41.6, 72.0, -141.0, -52.0},
      {P::Gsi, 15, 24.0, 45.65, 122.7, 146.2},     {P::IgnEs, 42, 35.95, 43.85, -9.4, 4.5},
      {P::Copernicus, 4, -60.0, 84.0, -180.0, 180.0},
  };
  for (const Shape& s : shapes) {
    const auto poly = coverage_polygon(s.p);
    // A wrong count ends the whole test here, before the areas and the ranking are checked.
    ASSERT_EQ(poly.size(), s.vertices) << provider_name(s.p);
    double lat0 = 1e9, lat1 = -1e9, lon0 = 1e9, lon1 = -1e9;
    for (auto v : poly) {
      lat0 = std::min(lat0, v.lat), lat1 = std::max(lat1, v.lat);
      lon0 = std::min(lon0, v.lon), lon1 = std::max(lon1, v.lon);
    }
    // Exact equality works because min and max return a vertex coordinate unchanged, with no
    // rounding.
    EXPECT_EQ(lat0, s.lat0) << provider_name(s.p);
    EXPECT_EQ(lat1, s.lat1) << provider_name(s.p);
    EXPECT_EQ(lon0, s.lon0) << provider_name(s.p);
    EXPECT_EQ(lon1, s.lon1) << provider_name(s.p);
  }
  EXPECT_NEAR(coverage_area(P::Ign), 47.62, 0.01);
  EXPECT_NEAR(coverage_area(P::Swisstopo), 6.52, 0.01);
  EXPECT_NEAR(coverage_area(P::Ahn), 7.54, 0.01);
  // Areas are in square degrees with longitude shrunk by the cosine of latitude: 30.4 × 89 × (cos
  // 41.6° + cos 72°) / 2 = 1429.66.
  EXPECT_NEAR(coverage_area(P::Nrcan), 1429.66, 0.01);
  EXPECT_NEAR(coverage_area(P::Gsi), 259.04, 0.01);
  // The ranking, smallest first.
  const Provider ranked[] = {P::Vlaanderen, P::Hessen, P::Brandenburg, P::Nrw, P::Bayern, P::Swisstopo, P::Ahn,
                             P::Srsp,       P::Ea,     P::Ign,         P::IgnEs, P::Gsi,  P::Usgs,      P::Nrcan};
  // Strict comparison of neighbours proves the whole order and rules out ties.
  for (std::size_t i = 1; i < std::size(ranked); ++i) {
    EXPECT_LT(coverage_area(ranked[i - 1]), coverage_area(ranked[i])) << provider_name(ranked[i]);
  }
  EXPECT_EQ(provider_name(P::IgnEs), "IgnEs");
  // The 14 ranked providers plus Copernicus; a new provider fails here until the count is raised,
  // and needs its own row in the tables above.
  EXPECT_EQ(all_providers().size(), 15u);
}

}  // namespace
}  // namespace lindoveau::fetch
