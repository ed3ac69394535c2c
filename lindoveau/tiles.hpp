// What the Web Mercator based fetchers share (the box of a local grid,
// resampling onto it, XYZ tile arithmetic and addresses, image decoding and
// the pool of four tile download workers), and the three tiled relief
// sources: XYZ elevation tiles, Copernicus GLO-30 and 1 km UTM tiles.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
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

namespace lindoveau::fetch {

inline constexpr double mercator_radius = 6378137.0;
inline constexpr double world_width = 40075016.68557849;
inline constexpr double half_world = 20037508.342789244;
inline constexpr double mercator_lat_limit = 85.05112878;
inline constexpr std::uint32_t tile_side = 256;
inline constexpr std::uint64_t max_tiles_per_level = 4000;
inline constexpr int download_workers = 4;

struct MercatorBox {
  double min_x = 0.0;
  double min_y = 0.0;
  double max_x = 0.0;
  double max_y = 0.0;
};

struct MercatorPoint {
  double x = 0.0;
  double y = 0.0;
};

// Web Mercator of a local point (latitude clamped to the projection's limit).
MercatorPoint local_to_mercator(const features::LocalFrame& frame, double x, double y);
// Box of the grid's four corners, widened by 2 × resolution on every side.
MercatorBox mercator_extent(const features::LocalFrame& frame, const raster::GridSpec& spec, double resolution);
// W's spec holds Web Mercator metres; the result has exactly `spec`.
raster::FloatGrid resample_mercator(const raster::FloatGrid& w, const features::LocalFrame& frame,
                                    const raster::GridSpec& spec);

// Pixel size at zoom z, Web Mercator metres.
double tile_pixel_size(std::uint8_t zoom);
struct TileRange {
  std::uint32_t x0 = 0;
  std::uint32_t x1 = 0;
  std::uint32_t y0 = 0;
  std::uint32_t y1 = 0;
  std::uint64_t count() const { return (std::uint64_t{x1} - x0 + 1) * (std::uint64_t{y1} - y0 + 1); }
};
TileRange tile_range(const MercatorBox& box, std::uint8_t zoom);

std::string tile_template(std::string_view url_template, std::uint8_t z, std::uint32_t x, std::uint32_t y);

// Height of one pixel, NaN for the encoding's no-data colour.
float dem_height(DemEncoding encoding, std::uint8_t r, std::uint8_t g, std::uint8_t b);

struct RgbImage {
  std::vector<std::uint8_t> pixels;  // width × height × 3, rows from the north
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
// JPEG, PNG and the other formats recognised from the content, as 8-bit RGB.
Result<RgbImage> decode_image_rgb(std::string_view bytes);

struct TilePos {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

// Elevation tiles carry 65536 heights, orthophoto tiles 65536 RGB triples.
template <class T>
using TileList = std::vector<std::pair<std::size_t, std::optional<std::vector<T>>>>;

// One worker: draws tile indices from the shared counter until past the
// end; the elevation form when `encoding` is given, else the RGB form.
Result<TileList<float>> tile_worker(std::atomic<std::uint64_t>& counter, std::span<const TilePos> tiles,
                                    std::string_view url_template, std::uint8_t zoom,
                                    const http::HttpClient& client, DemEncoding encoding,
                                    const Endpoints& endpoints = {});
Result<TileList<std::uint8_t>> tile_worker_rgb(std::atomic<std::uint64_t>& counter, std::span<const TilePos> tiles,
                                               std::string_view url_template, std::uint8_t zoom,
                                               const http::HttpClient& client, const Endpoints& endpoints = {});

// Runs the four workers and merges their results in worker order; the first
// error in that order wins. Entry i of the result is tile i (none: absent).
Result<std::vector<std::optional<std::vector<float>>>> download_elevation_tiles(
    const http::HttpClient& client, std::span<const TilePos> tiles, std::string_view url_template,
    std::uint8_t zoom, DemEncoding encoding, const Endpoints& endpoints = {});
Result<std::vector<std::optional<std::vector<std::uint8_t>>>> download_rgb_tiles(
    const http::HttpClient& client, std::span<const TilePos> tiles, std::string_view url_template,
    std::uint8_t zoom, const Endpoints& endpoints = {});

// Tiles of a range, row by row.
std::vector<TilePos> tiles_of(const TileRange& range);

struct XyzRelief {
  raster::FloatGrid grid;
  std::vector<std::pair<std::uint8_t, double>> used;  // (zoom, share of cells filled)
};

Result<XyzRelief> fetch_xyz_relief(const http::HttpClient& client, std::span<const XyzLevel> levels,
                                   DemEncoding encoding, const features::LocalFrame& frame,
                                   const raster::GridSpec& spec, const Endpoints& endpoints = {});

// "Copernicus_DSM_COG_10_N47_00_E008_00_DEM".
std::string glo30_tile_name(std::int32_t lat, std::int32_t lon);

Result<raster::FloatGrid> fetch_glo30(const http::HttpClient& client, const features::LocalFrame& frame,
                                      const raster::GridSpec& spec, const Endpoints& endpoints = {});

Result<raster::FloatGrid> fetch_utm_km_tiles(const http::HttpClient& client, std::string_view url_template,
                                             std::uint8_t zone, std::uint64_t factor,
                                             const features::LocalFrame& frame, const raster::GridSpec& spec,
                                             const Endpoints& endpoints = {});

// Within (−1000, 10000) m.
inline bool plausible_height(float v) { return std::isfinite(v) && v > -1000.0f && v < 10000.0f; }

}  // namespace lindoveau::fetch
