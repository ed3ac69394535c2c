// GeoTIFF reading: whole files held in memory, and windows of remote
// cloud-optimised GeoTIFF files read chunk by chunk through byte ranges.
// One band of f32 values with its georeference; no-data values become NaN.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lindoveau/error.hpp"
#include "lindoveau/geotiff_decoder.hpp"
#include "lindoveau/http.hpp"

namespace lindoveau::geotiff {

// Georeference in the units of the file's own coordinate system.
struct GeoRef {
  double origin_x = 0.0;      // west edge of column 0
  double origin_y = 0.0;      // north edge of row 0
  double pixel_width = 0.0;   // > 0, x grows with the column
  double pixel_height = 0.0;  // > 0, y falls as the row grows
  friend bool operator==(const GeoRef&, const GeoRef&) = default;
};

struct GeoTiffImage {
  std::optional<GeoRef> georef;
  std::vector<float> values;  // first band, row-major from the north-west; NaN = no data
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct CogWindow {
  std::vector<float> values;  // cols × rows, row-major from the north-west; NaN = no data
  double origin_x = 0.0;
  double origin_y = 0.0;
  double cell_width = 0.0;
  double cell_height = 0.0;
  std::uint32_t cols = 0;
  std::uint32_t rows = 0;
};

struct Box {
  double min_x = 0.0;
  double min_y = 0.0;
  double max_x = 0.0;
  double max_y = 0.0;
};

inline constexpr std::uint32_t tag_model_pixel_scale = 33550;
inline constexpr std::uint32_t tag_model_tiepoint = 33922;
inline constexpr std::uint32_t tag_model_transformation = 34264;
inline constexpr std::uint32_t tag_geo_key_directory = 34735;
inline constexpr std::uint32_t tag_gdal_nodata = 42113;

Result<GeoTiffImage> read_geotiff(std::string_view bytes);

// Window of a remote file: box in the file's coordinates (min ≤ max), step
// 0 taken as 1; each cell holds the highest finite value of its step ×
// step pixels, heights outside (−1000, 10000) m become NaN.
Result<CogWindow> decode_geotiff(const http::HttpClient& client, std::string_view url, const Box& box,
                                 std::uint32_t step);

std::optional<GeoRef> georef_tags(const TiffDecoder& decoder);
std::optional<double> gdal_nodata(const TiffDecoder& decoder);
Result<std::vector<float>> samples_to_f32(Samples samples);

// The georeference rules on tag values already read (absent = missing).
std::optional<GeoRef> georef_from_tags(const std::optional<std::vector<double>>& tiepoint,
                                       const std::optional<std::vector<double>>& scale,
                                       const std::optional<std::vector<double>>& transformation,
                                       const std::optional<std::vector<std::uint16_t>>& geo_keys);
// The GDAL_NODATA text: trimmed, trailing NULs removed, read as a number.
std::optional<double> nodata_from_text(std::optional<std::string_view> text);
// Values within max(|d|, 1) × 1e-6 of the no-data value d become NaN.
void nodata_to_nan(std::span<float> values, std::optional<double> nodata);
// Of n ≥ width × height values, keeps the first of every group of
// n / (width × height); fewer values is the truncation error.
Result<std::vector<float>> first_band(std::vector<float> values, std::uint32_t width, std::uint32_t height);

}  // namespace lindoveau::geotiff
