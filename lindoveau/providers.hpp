// The open data providers of relief, vegetation heights and orthophotos,
// each with the coverage polygon where its services hold data, and the
// ordered list of providers to try for a golf's position.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace lindoveau::fetch {

enum class Provider : std::uint8_t {
  Ign = 0,
  Usgs = 1,
  Ahn = 2,
  Swisstopo = 3,
  Ea = 4,
  Srsp = 5,
  Vlaanderen = 6,
  Nrw = 7,
  Hessen = 8,
  Brandenburg = 9,
  Bayern = 10,
  Nrcan = 11,
  Gsi = 12,
  IgnEs = 13,
  Copernicus = 14,
};

inline constexpr std::size_t provider_count = 15;

// Every provider in enumeration order.
std::span<const Provider> all_providers();

// The provider's text wherever it is printed: the value's name ("IgnEs").
std::string_view provider_name(Provider provider);

struct LatLonVertex {
  double lat = 0.0;
  double lon = 0.0;
};

// The fixed coverage polygon, latitude first, closed implicitly.
std::span<const LatLonVertex> coverage_polygon(Provider provider);

// Even-odd crossing test on (latitude, longitude); always false for Copernicus.
bool provider_covers(Provider provider, double lat, double lon);

// Providers to try for a golf at that position: the national and regional
// ones that cover it, most local first, then the world-wide model.
std::vector<Provider> providers_for_point(double lat, double lon);

// Shoelace area with longitudes scaled by the cosine of their latitude:
// a ranking measure only.
double coverage_area(Provider provider);

}  // namespace lindoveau::fetch
