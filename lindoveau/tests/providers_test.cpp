#include "lindoveau/providers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace lindoveau::fetch {
namespace {

using P = Provider;

std::string names(const std::vector<Provider>& list) {
  std::string out;
  for (Provider p : list) out += (out.empty() ? "" : ", ") + std::string(provider_name(p));
  return out;
}

TEST(Providers, CandidatesOfCities) {
  struct City {
    const char* name;
    double lat, lon;
    const char* expected;
  };
  const City cities[] = {
      {"Aix-la-Chapelle", 50.78, 6.08, "Nrw, Ahn, Ign, Copernicus"},
      {"Genève", 46.2, 6.15, "Swisstopo, Ign, Copernicus"},
      {"Bruxelles", 50.85, 4.35, "Vlaanderen, Ahn, Ign, Copernicus"},
      {"Francfort", 50.11, 8.68, "Hessen, Ign, Copernicus"},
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
      {"Zurich", 47.37, 8.54, "Swisstopo, Ign, Copernicus"},
      {"Cologne", 50.94, 6.96, "Nrw, Ahn, Ign, Copernicus"},
      {"Nuremberg", 49.45, 11.08, "Bayern, Copernicus"},
      {"Potsdam", 52.4, 13.06, "Brandenburg, Copernicus"},
      {"Anvers", 51.22, 4.4, "Vlaanderen, Ahn, Ign, Copernicus"},
      {"Liège", 50.63, 5.57, "Ign, Copernicus"},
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

TEST(Providers, EdgesAndLimits) {
  // Southern and western edges inside, northern and eastern outside.
  EXPECT_TRUE(provider_covers(P::Ign, 45.0, -5.5));
  EXPECT_FALSE(provider_covers(P::Ign, 45.0, 9.8));
  EXPECT_TRUE(provider_covers(P::Ign, 41.2, 0.0));
  EXPECT_FALSE(provider_covers(P::Ign, 51.3, 0.0));
  EXPECT_EQ(names(providers_for_point(41.2, 0.0)), "IgnEs, Ign, Copernicus");
  EXPECT_FALSE(provider_covers(P::Copernicus, 0.0, 0.0));

  EXPECT_EQ(names(providers_for_point(84.0, 0.0)), "");
  EXPECT_EQ(names(providers_for_point(-60.5, 0.0)), "");
  EXPECT_EQ(names(providers_for_point(-60.0, 0.0)), "Copernicus");
  EXPECT_EQ(names(providers_for_point(0.0, 180.0)), "");
  EXPECT_EQ(names(providers_for_point(0.0, -180.0)), "Copernicus");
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
      {P::Ign, 4, 41.2, 51.3, -5.5, 9.8},          {P::Usgs, 36, 24.3, 49.0, -125.0, -66.5},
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
    ASSERT_EQ(poly.size(), s.vertices) << provider_name(s.p);
    double lat0 = 1e9, lat1 = -1e9, lon0 = 1e9, lon1 = -1e9;
    for (auto v : poly) {
      lat0 = std::min(lat0, v.lat), lat1 = std::max(lat1, v.lat);
      lon0 = std::min(lon0, v.lon), lon1 = std::max(lon1, v.lon);
    }
    EXPECT_EQ(lat0, s.lat0) << provider_name(s.p);
    EXPECT_EQ(lat1, s.lat1) << provider_name(s.p);
    EXPECT_EQ(lon0, s.lon0) << provider_name(s.p);
    EXPECT_EQ(lon1, s.lon1) << provider_name(s.p);
  }
  EXPECT_NEAR(coverage_area(P::Ign), 106.44, 0.01);
  EXPECT_NEAR(coverage_area(P::Swisstopo), 6.52, 0.01);
  EXPECT_NEAR(coverage_area(P::Ahn), 7.54, 0.01);
  EXPECT_NEAR(coverage_area(P::Nrcan), 1429.66, 0.01);
  EXPECT_NEAR(coverage_area(P::Gsi), 259.04, 0.01);
  // The ranking, smallest first.
  const Provider ranked[] = {P::Vlaanderen, P::Hessen, P::Brandenburg, P::Nrw, P::Bayern, P::Swisstopo, P::Ahn,
                             P::Srsp,       P::Ea,     P::IgnEs,       P::Ign, P::Gsi,    P::Usgs,      P::Nrcan};
  for (std::size_t i = 1; i < std::size(ranked); ++i) {
    EXPECT_LT(coverage_area(ranked[i - 1]), coverage_area(ranked[i])) << provider_name(ranked[i]);
  }
  EXPECT_EQ(provider_name(P::IgnEs), "IgnEs");
  EXPECT_EQ(all_providers().size(), 15u);
}

}  // namespace
}  // namespace lindoveau::fetch
