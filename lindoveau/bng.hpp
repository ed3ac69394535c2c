// British National Grid: transverse Mercator by Krüger's series (shared
// with the UTM kilometre tiles), the OSTN15 shift grid from ETRS89 to
// OSGB36 read from its NTv2 GeoTIFF form, the whole chain from a local
// point to National Grid metres, and the letters of the 100 km squares.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "lindoveau/error.hpp"
#include "lindoveau/fetch_endpoints.hpp"
#include "lindoveau/geotiff.hpp"
#include "lindoveau/http.hpp"
#include "lindoveau/local_frame.hpp"

namespace lindoveau::bng {

struct TmParams {
  double a = 0.0;
  double f = 0.0;
  double k0 = 0.0;
  double lat0 = 0.0;  // degrees
  double lon0 = 0.0;  // degrees
  double false_easting = 0.0;
  double false_northing = 0.0;
};

inline constexpr TmParams NATIONAL_GRID{6377563.396, 0.00334085067870327, 0.9996012717, 49.0, -2.0, 400000.0,
                                        -100000.0};

// UTM zone on GRS80.
TmParams utm_params(std::uint8_t zone);

struct Xy {
  double x = 0.0;
  double y = 0.0;
};

// x east of the central meridian, y north of the equator, both without
// false origin.
Xy tm_project(const TmParams& params, double lat_deg, double lon_deg);

inline constexpr std::string_view ostn15_context = "grille OSTN15";

struct Ostn15Grid {
  std::vector<float> lat_shift;  // arc-seconds, row 0 north
  std::vector<float> lon_shift;
  double west = 0.0;
  double north = 0.0;
  double lon_step = 0.0;
  double lat_step = 0.0;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

struct Ostn15Band {
  std::vector<float> values;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  geotiff::GeoRef georef;
};

Result<Ostn15Band> parse_ostn15(std::string_view bytes, unsigned band);
Result<Ostn15Grid> ostn15_from_tiff(std::string_view bytes);
// Downloads the grid file from the PROJ data distribution and reads it.
Result<Ostn15Grid> fetch_ostn15(const http::HttpClient& client, const fetch::Endpoints& endpoints = {});

struct LatLonDeg {
  double lat = 0.0;
  double lon = 0.0;
};

// ETRS89 to OSGB36; none outside the grid or where it has no data.
std::optional<LatLonDeg> ostn15_shift(const Ostn15Grid& grid, double lat, double lon);

// National Grid (E, N) of a local point; both NaN outside the shift grid.
Xy wgs84_to_bng(const Ostn15Grid& grid, const features::LocalFrame& frame, double x, double y);

// (e100, n100) when the square's letters equal the text, else none.
std::optional<std::pair<std::int32_t, std::int32_t>> os_grid_letters(std::string_view letters, std::int32_t e100,
                                                                     std::int32_t n100);
std::optional<std::pair<std::int32_t, std::int32_t>> square_origin(std::string_view letters);
// The two letters of a square, none outside the grid.
std::optional<std::string> square_letters(std::int32_t e100, std::int32_t n100);

}  // namespace lindoveau::bng
