/*
 * Decodes GeoTIFF rasters into 32-bit floats placed on the ground, with NaN for missing values.
 * read_geotiff takes a whole file from memory, while decode_geotiff reads through an HTTP client
 * and decodes just the internal chunks that touch a box, reducing them by a step as it goes. Both
 * open a decoder, read the georeference and nodata tags, then convert samples to float. Only the
 * remote path requires a georeference; the in-memory one leaves it empty.
 */
#include "lindoveau/geotiff.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <variant>

#include "common/format.hpp"
#include "common/number_parse.hpp"
#include "common/unicode_space.hpp"
#include "lindoveau/cog.hpp"

namespace lindoveau::geotiff {

namespace {

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();

// The tolerance is relative because the marker is parsed from text as a double while pixels are
// floats. For -9999 it is about 0.01; for 0 it is 1e-6. NaN never matches.
bool is_nodata(double v, double d) { return std::fabs(v - d) <= std::max(std::fabs(d), 1.0) * 1e-6; }

// floor(v) held within [0, hi]; NaN gives 0.
std::uint64_t clamp_index(double v, std::uint64_t hi) {
  // Written as a negation so that NaN also lands here. The upper bound is tested before the cast,
  // since converting a double too large for the integer type is undefined.
  if (!(v > 0.0)) return 0;
  if (v >= static_cast<double>(hi)) return hi;
  return std::min<std::uint64_t>(static_cast<std::uint64_t>(v), hi);
}

}  // namespace

// Gives the outer corner of pixel (0, 0) and positive pixel sizes, y decreasing with the row. A
// tiepoint at pixel (10, 10) on (500000, 200000) with 0.5 m pixels gives the origin (499995,
// 200005).
std::optional<GeoRef> georef_from_tags(const std::optional<std::vector<double>>& tiepoint,
                                       const std::optional<std::vector<double>>& scale,
                                       const std::optional<std::vector<double>>& transformation,
                                       const std::optional<std::vector<std::uint16_t>>& geo_keys) {
  std::optional<GeoRef> out;
  if (tiepoint && scale) {
    const auto& t = *tiepoint;
    const auto& s = *scale;
    if (t.size() >= 6 && s.size() >= 2 && s[0] > 0.0 && s[1] > 0.0) {
      out = GeoRef{t[3] - t[0] * s[0], t[4] + t[1] * s[1], s[0], s[1]};
    }
  } else if (transformation) {
    const auto& m = *transformation;
    // Only north-up matrices are accepted: a rotation or shear term cannot be expressed by an
    // origin and two sizes.
    if (m.size() >= 16 && std::fabs(m[1]) <= 1e-12 && std::fabs(m[4]) <= 1e-12 && m[0] > 0.0 && m[5] < 0.0) {
      out = GeoRef{m[3], m[7], m[0], -m[5]};
    }
  }
  if (out && geo_keys) {
    const auto& k = *geo_keys;
    // The directory starts with a four-value header, followed by entries of four values: key,
    // location, count, value.
    for (std::size_t i = 4; i + 3 < k.size(); i += 4) {
      // Raster type "pixel is point": the coordinates refer to the pixel's centre, so the origin
      // moves half a pixel to its corner. With 1 m pixels (100, 200) becomes (99.5, 200.5).
      if (k[i] == 1025 && k[i + 1] == 0 && k[i + 3] == 2) {
        out->origin_x -= out->pixel_width / 2.0;
        out->origin_y += out->pixel_height / 2.0;
        break;
      }
    }
  }
  return out;
}

std::optional<double> nodata_from_text(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string_view t = common::trim(*text);
  while (!t.empty() && t.back() == '\0') t.remove_suffix(1);
  return common::parse_float(t);
}

void nodata_to_nan(std::span<float> values, std::optional<double> nodata) {
  // A NaN marker needs no pass, as such pixels are NaN already.
  if (!nodata || std::isnan(*nodata)) return;
  const double d = *nodata;
  for (float& v : values) {
    if (is_nodata(v, d)) v = nan_f;
  }
}

std::optional<GeoRef> georef_tags(const TiffDecoder& decoder) {
  return georef_from_tags(tag_f64(decoder, tag_model_tiepoint), tag_f64(decoder, tag_model_pixel_scale),
                          tag_f64(decoder, tag_model_transformation),
                          tag_u16(decoder, tag_geo_key_directory));
}

std::optional<double> gdal_nodata(const TiffDecoder& decoder) {
  const auto text = tag_text(decoder, tag_gdal_nodata);
  if (!text) return std::nullopt;
  return nodata_from_text(*text);
}

// Float samples are moved without a copy, 64-bit integers are refused, and other types are cast,
// which may round.
Result<std::vector<float>> samples_to_f32(Samples samples) {
  return std::visit(
      [](auto&& values) -> Result<std::vector<float>> {
        using T = typename std::decay_t<decltype(values)>::value_type;
        if constexpr (std::is_same_v<T, float>) {
          return std::move(values);
        } else if constexpr (std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::int64_t>) {
          return fail("type de pixel GeoTIFF non géré");
        } else {
          std::vector<float> out(values.size());
          std::transform(values.begin(), values.end(), out.begin(), [](T v) { return static_cast<float>(v); });
          return out;
        }
      },
      std::move(samples));
}

// Infers the samples per pixel from the value count, assuming interleaved bands. A 2×2 image with
// 12 values has k = 3 and keeps indices 0, 3, 6 and 9.
Result<std::vector<float>> first_band(std::vector<float> values, std::uint32_t width, std::uint32_t height) {
  const std::uint64_t pixels = std::uint64_t{width} * height;
  const std::uint64_t n = values.size();
  if (n < pixels) {
    return fail(common::format("GeoTIFF tronqué ({} valeurs pour {}×{})", n, width, height));
  }
  if (pixels == 0) return values;
  const std::uint64_t k = n / pixels;
  if (k > 1) {
    const std::uint64_t kept = (n + k - 1) / k;
    // Compacting in place works because the read index i * k is never behind the write index i.
    for (std::uint64_t i = 0; i < kept; ++i) values[i] = values[i * k];
    values.resize(kept);
  }
  return values;
}

Result<GeoTiffImage> read_geotiff(std::string_view bytes) {
  auto decoder = open_memory(bytes);
  if (!decoder) return fail("GeoTIFF illisible", decoder.error());
  GeoTiffImage image;
  image.width = image_width(*decoder);
  image.height = image_height(*decoder);
  image.georef = georef_tags(*decoder);
  const auto nodata = gdal_nodata(*decoder);

  auto samples = decode_image(*decoder);
  if (!samples) return fail("pixels GeoTIFF illisibles", samples.error());
  auto values = samples_to_f32(std::move(*samples));
  if (!values) return std::unexpected(values.error());
  auto band = first_band(std::move(*values), image.width, image.height);
  if (!band) return std::unexpected(band.error());
  image.values = std::move(*band);
  nodata_to_nan(image.values, nodata);
  return image;
}

// Each output cell covers step × step pixels and holds the greatest valid value among them, or NaN
// when there is none. A step of 0 counts as 1.
Result<CogWindow> decode_geotiff(const http::HttpClient& client, std::string_view url, const Box& box,
                                 std::uint32_t step) {
  const std::uint64_t s = std::max<std::uint32_t>(step, 1);
  // The callbacks below hold this reader by reference, so it must live as long as the decoder.
  cog::CogReader reader{std::string(url), client, {}, 0};
  ByteSource source{
      [&reader](char* out, std::size_t n) { return cog::read(reader, out, n); },
      [&reader](std::uint64_t position) { cog::seek(reader, position); },
  };
  auto decoder = open_source(std::move(source));
  if (!decoder) return fail(common::format("GeoTIFF distant illisible : {}", url), decoder.error());
  const auto georef = georef_tags(*decoder);
  if (!georef) return fail(common::format("GeoTIFF sans géoréférencement : {}", url));
  const auto nodata = gdal_nodata(*decoder);
  const bool has_nodata = nodata && !std::isnan(*nodata);
  const ChunkSize chunk = chunk_size(*decoder);
  const std::uint64_t tw = chunk.width;
  const std::uint64_t th = chunk.height;
  const std::uint64_t W = image_width(*decoder);
  const std::uint64_t H = image_height(*decoder);
  const GeoRef& g = *georef;
  // Two output cells of margin on each side of the box, in pixels.
  const double margin = 2.0 * static_cast<double>(s);

  std::uint64_t col0 = clamp_index(std::floor((box.min_x - g.origin_x) / g.pixel_width) - margin, W - 1);
  // Rounding down to a multiple of s aligns cells with pixel 0 of the image, so windows of
  // different boxes share the same cell edges. With s = 4, column 37 less the margin of 8 is 29,
  // which becomes 28.
  col0 -= col0 % s;
  const std::uint64_t col1 =
      std::max(col0, clamp_index(std::floor((box.max_x - g.origin_x) / g.pixel_width) + margin, W - 1));
  std::uint64_t row0 = clamp_index(std::floor((g.origin_y - box.max_y) / g.pixel_height) - margin, H - 1);
  row0 -= row0 % s;
  const std::uint64_t row1 =
      std::max(row0, clamp_index(std::floor((g.origin_y - box.min_y) / g.pixel_height) + margin, H - 1));

  const std::uint64_t cols = (col1 - col0) / s + 1;
  const std::uint64_t rows = (row1 - row0) / s + 1;
  // Checked before the allocation, so a huge box or tiny step fails with an error.
  if (cols * rows > max_decoded_bytes / sizeof(float)) {
    return fail(common::format("fenêtre GeoTIFF trop grande ({}×{}) : {}", cols, rows, url));
  }
  CogWindow window;
  window.values.assign(cols * rows, nan_f);
  window.cols = static_cast<std::uint32_t>(cols);
  window.rows = static_cast<std::uint32_t>(rows);

  // Chunks per image row, rounded up: 1000 pixels in chunks of 256 make 4, and the partial last
  // one counts in the index.
  const std::uint64_t across = (W + tw - 1) / tw;
  const std::uint64_t spp = chunk_samples_per_pixel(*decoder);
  for (std::uint64_t cr = row0 / th; cr <= row1 / th; ++cr) {
    for (std::uint64_t cc = col0 / tw; cc <= col1 / tw; ++cc) {
      const std::uint64_t index = cr * across + cc;
      const ChunkSize data = chunk_data_size(*decoder, index);
      auto samples = decode_chunk(*decoder, index);
      if (!samples) return fail(common::format("bloc interne {} de {}", index, url), samples.error());
      auto converted = samples_to_f32(std::move(*samples));
      if (!converted) return std::unexpected(converted.error());
      const std::vector<float>& values = *converted;
      const std::uint64_t cw = data.width;
      const std::uint64_t ch = data.height;
      const std::uint64_t pixels = values.size() / spp;
      if (pixels < cw * ch) return fail(common::format("bloc interne {} tronqué", index));
      // A chunk at the right edge may come padded to full width or cropped. With tw = 256, cw =
      // 232 and ch = 256, 65536 pixels mean rows of 256, and 59392 mean rows of 232.
      const std::uint64_t stride = pixels >= tw * ch ? tw : cw;
      for (std::uint64_t i = 0; i < ch; ++i) {
        const std::uint64_t row = cr * th + i;
        if (row < row0 || row > row1) continue;
        float* cells = window.values.data() + ((row - row0) / s) * cols;
        const std::uint64_t j0 = col0 > cc * tw ? col0 - cc * tw : 0;
        // Cannot go below zero, because the loop stops at the chunk containing col1.
        const std::uint64_t j1 = std::min(cw, col1 + 1 - cc * tw);
        for (std::uint64_t j = j0; j < j1; ++j) {
          const float v = values[(i * stride + j) * spp];
          if (!std::isfinite(v) || (has_nodata && is_nodata(v, *nodata))) continue;
          // A cell can straddle two chunks, so the maximum is kept in the window across chunks;
          // NaN marks a cell without a value yet.
          float& cell = cells[(cc * tw + j - col0) / s];
          if (std::isnan(cell) || v > cell) cell = v;
        }
      }
    }
  }
  for (float& v : window.values) {
    // Both limits are excluded: 9999.5 stays, 10000 becomes NaN.
    if (!std::isfinite(v) || v >= 10000.0f || v <= -1000.0f) v = nan_f;
  }
  // Uses the aligned col0 and row0, not the box, so the origin is the outer corner of the first
  // cell.
  window.origin_x = g.origin_x + static_cast<double>(col0) * g.pixel_width;
  window.origin_y = g.origin_y - static_cast<double>(row0) * g.pixel_height;
  window.cell_width = static_cast<double>(s) * g.pixel_width;
  window.cell_height = static_cast<double>(s) * g.pixel_height;
  return window;
}

}  // namespace lindoveau::geotiff
