// Relief of one source on the caller's grid: the five services that render
// any rectangle (WMS 1.3.0 BIL, ArcGIS exportImage, WCS 1.0.0, 1.1.1 and
// 2.0.1) are asked in Web Mercator pieces of at most 2000 × 2000 pixels and
// resampled; the tiled sources are handed to their own fetchers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lindoveau/catalogue.hpp"
#include "lindoveau/error.hpp"
#include "lindoveau/fetch_endpoints.hpp"
#include "lindoveau/grid.hpp"
#include "lindoveau/http.hpp"
#include "lindoveau/local_frame.hpp"
#include "lindoveau/providers.hpp"
#include "lindoveau/tiles.hpp"

namespace lindoveau::fetch {

inline constexpr std::uint64_t largest_relief_piece = 1996;
inline constexpr std::uint64_t relief_piece_margin = 2;
inline constexpr double ign_es_min_resolution = 5.0;
inline constexpr float ign_es_quantum = 1.0f;

inline constexpr std::string_view ogc_crs_3857 = "http://www.opengis.net/def/crs/EPSG/0/3857";
inline constexpr std::string_view ogc_axis_i = "http://www.opengis.net/def/axis/OGC/1/i";
inline constexpr std::string_view ogc_axis_j = "http://www.opengis.net/def/axis/OGC/1/j";

// One request's share of a Web Mercator working grid (cells, no margin).
struct GridPiece {
  std::uint64_t col0 = 0;
  std::uint64_t row0 = 0;
  std::uint64_t cols = 0;
  std::uint64_t rows = 0;
  double min_x = 0.0;
  double min_y = 0.0;
  double max_x = 0.0;
  double max_y = 0.0;
};

// Row bands north to south, pieces west to east, each at most `largest`
// cells a side; the grid's west edge is `west`, its north edge `north`.
std::vector<GridPiece> grid_pieces(std::uint64_t cols, std::uint64_t rows, double west, double north,
                                   double cell, std::uint64_t largest);
// ceil(extent / cell) as an unsigned count; negative or NaN gives 0.
std::uint64_t cell_count(double extent, double cell);

struct DecodedPiece {
  std::vector<float> values;  // row-major from the north-west pixel
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  double origin_x = 0.0;  // west edge
  double origin_y = 0.0;  // north edge
  double pixel_width = 0.0;
  double pixel_height = 0.0;
};

// "1234.500,…" with three decimals.
std::string mercator_box_text(const MercatorBox& box);

Result<raster::FloatGrid> fetch_relief(const http::HttpClient& client, Provider provider, const SourceKind& kind,
                                       const features::LocalFrame& frame, const raster::GridSpec& spec,
                                       std::vector<std::string>& notes, const Endpoints& endpoints = {});

// The Web Mercator working grid of a service kind at `resolution`.
Result<raster::FloatGrid> fetch_grid(const http::HttpClient& client, const SourceKind& kind,
                                     const features::LocalFrame& frame, const raster::GridSpec& spec,
                                     double resolution, const Endpoints& endpoints = {});

Result<std::string> grid_request(const SourceKind& kind, const MercatorBox& box, std::uint64_t width,
                                 std::uint64_t height);

Result<DecodedPiece> decode_grid_piece(const SourceKind& kind, std::string_view body, std::uint64_t width,
                                       std::uint64_t height, const MercatorBox& box);

// Smooths the steps of heights rounded to multiples of `quantum`, keeping
// every value within half a quantum of the one received.
void dequantize(std::span<float> values, std::uint64_t width, std::uint64_t height, float quantum);

// "relief en tuiles de résolutions différentes …" when more than one level
// filled cells; empty otherwise.
std::string mixed_levels_note(std::span<const std::pair<std::uint8_t, double>> used);

}  // namespace lindoveau::fetch
