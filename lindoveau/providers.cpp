/*
 * Decides which data providers to try for a position and in what order. Coverage is a
 * point-in-polygon test in latitude and longitude, and the ranking goes by polygon area, smallest
 * first. Copernicus stays out of both and is appended last when its own polygon holds the point.
 * No changing state is shared.
 */
#include "lindoveau/providers.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace lindoveau::fetch {

namespace {

constexpr std::array<Provider, provider_count> every_provider = {
    Provider::Ign,        Provider::Usgs,   Provider::Ahn,    Provider::Swisstopo,   Provider::Ea,
    Provider::Srsp,       Provider::Vlaanderen, Provider::Nrw, Provider::Hessen,     Provider::Brandenburg,
    Provider::Bayern,     Provider::Nrcan,  Provider::Gsi,    Provider::IgnEs,       Provider::Copernicus,
};

// Indexed by the enumeration value, so the texts must stay in the order of Provider.
constexpr std::array<std::string_view, provider_count> names = {
    "Ign",    "Usgs",   "Ahn",  "Swisstopo", "Ea",  "Srsp",  "Vlaanderen", "Nrw",
    "Hessen", "Brandenburg", "Bayern", "Nrcan", "Gsi", "IgnEs", "Copernicus",
};

bool inside(std::span<const LatLonVertex> polygon, double lat, double lon) {
  bool in = false;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0; i < n; ++i) {
    const LatLonVertex a = polygon[(i + n - 1) % n];
    const LatLonVertex b = polygon[i];
    // Comparing with < at both ends keeps the parity right at a vertex shared by two edges, and
    // skips edges of constant latitude, which would divide by zero.
    if ((lat < a.lat) != (lat < b.lat) && lon < (b.lon - a.lon) * (lat - a.lat) / (b.lat - a.lat) + a.lon) {
      in = !in;
    }
  }
  return in;
}

}  // namespace

std::span<const Provider> all_providers() { return every_provider; }

std::string_view provider_name(Provider provider) { return names[static_cast<std::size_t>(provider)]; }

bool provider_covers(Provider provider, double lat, double lon) {
  if (provider == Provider::Copernicus) return false;
  return inside(coverage_polygon(provider), lat, lon);
}

std::vector<Provider> providers_for_point(double lat, double lon) {
  std::vector<Provider> out;
  for (Provider p : every_provider) {
    if (p != Provider::Copernicus && provider_covers(p, lat, lon)) out.push_back(p);
  }
  // Providers of equal area keep their enumeration order.
  std::stable_sort(out.begin(), out.end(),
                   [](Provider a, Provider b) { return coverage_area(a) < coverage_area(b); });
  // Added after the sort, so its area has no say in its place.
  if (inside(coverage_polygon(Provider::Copernicus), lat, lon)) out.push_back(Provider::Copernicus);
  return out;
}

double coverage_area(Provider provider) {
  const auto polygon = coverage_polygon(provider);
  const std::size_t n = polygon.size();
  double sum = 0.0;
  // At 60 degrees of latitude, a degree of longitude counts as half a degree.
  auto x = [](LatLonVertex v) { return v.lon * std::cos(v.lat * std::numbers::pi / 180.0); };
  for (std::size_t i = 0; i < n; ++i) {
    const LatLonVertex a = polygon[i];
    const LatLonVertex b = polygon[(i + 1) % n];
    sum += x(a) * b.lat - x(b) * a.lat;
  }
  return std::fabs(sum) / 2.0;
}

}  // namespace lindoveau::fetch
