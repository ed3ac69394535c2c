/*
 * Obtains the terrain heights of a course from a provider and lays them on the course's local
 * grid. fetch_relief is the entry and picks the path from the kind of source: some kinds have a
 * fetcher of their own, and the others are grid services asked in Web Mercator. For those,
 * fetch_grid splits the area into pieces, and each is requested, downloaded, decoded and sampled
 * into one Mercator grid, which is resampled to the local frame at the end. Missing heights are
 * NaN throughout, and an error in any piece ends the whole fetch.
 */
#include "lindoveau/relief.hpp"

#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>

#include "common/format.hpp"
#include "common/saturating_cast.hpp"
#include "lindoveau/geotiff.hpp"
#include "lindoveau/progress.hpp"
#include "lindoveau/raster.hpp"
#include "lindoveau/scotland.hpp"
#include "lindoveau/swiss.hpp"

namespace lindoveau::fetch {
namespace {

const float nan_f = std::nanf("");

std::string f3(double v) { return common::format("{:.3}", v); }

}  // namespace

// Rounds up so that the cells cover the whole extent: 10.2 m in cells of 5 m takes 3. A zero,
// negative or NaN quotient gives 0, and an oversized one saturates.
std::uint64_t cell_count(double extent, double cell) {
  const double q = std::ceil(extent / cell);
  if (!(q > 0.0)) return 0;
  return common::saturating_cast<std::uint64_t>(q);
}

// Cuts the grid into blocks of at most largest cells a side, from the north-west, row after row;
// the last column and row take what is left. For 5000 by 3000 cells and a largest of 2048, the
// widths are 2048, 2048 and 904 and the heights 2048 and 952, so six pieces. largest must not be
// 0, or the loops would never advance.
std::vector<GridPiece> grid_pieces(std::uint64_t cols, std::uint64_t rows, double west, double north,
                                   double cell, std::uint64_t largest) {
  std::vector<GridPiece> out;
  for (std::uint64_t row0 = 0; row0 < rows; row0 += largest) {
    const std::uint64_t band = std::min(rows - row0, largest);
    const double top = north - static_cast<double>(row0) * cell;
    const double bottom = top - static_cast<double>(band) * cell;
    for (std::uint64_t col0 = 0; col0 < cols; col0 += largest) {
      const std::uint64_t n = std::min(cols - col0, largest);
      // Computed from the cell index rather than added up piece by piece, so rounding doesn't
      // build up eastward.
      const double left = west + static_cast<double>(col0) * cell;
      out.push_back(GridPiece{col0, row0, n, band, left, bottom, left + static_cast<double>(n) * cell, top});
    }
  }
  return out;
}

std::string mercator_box_text(const MercatorBox& box) {
  return f3(box.min_x) + "," + f3(box.min_y) + "," + f3(box.max_x) + "," + f3(box.max_y);
}

// Builds the address for one piece, in the dialect of the service. The box and the size must
// describe square cells, and the box is given in Mercator metres. Kinds of source that aren't grid
// services give an error.
Result<std::string> grid_request(const SourceKind& kind, const MercatorBox& box, std::uint64_t width,
                                 std::uint64_t height) {
  const std::string bbox = mercator_box_text(box);
  const std::string w = std::to_string(width);
  const std::string h = std::to_string(height);
  return std::visit(
      [&](const auto& k) -> Result<std::string> {
        using T = std::decay_t<decltype(k)>;
        http::FormFields q;
        std::string base;
        if constexpr (std::is_same_v<T, source::WmsBil>) {
          // This format is bare 32-bit floats without a header, so decode_grid_piece depends on
          // getting exactly the width and height asked for here.
          q = {{"SERVICE", "WMS"}, {"VERSION", "1.3.0"}, {"REQUEST", "GetMap"}, {"LAYERS", k.layer},
               {"STYLES", ""},     {"CRS", "EPSG:3857"}, {"BBOX", bbox},        {"WIDTH", w},
               {"HEIGHT", h},      {"FORMAT", "image/x-bil;bits=32"}};
        } else if constexpr (std::is_same_v<T, source::ArcgisExport>) {
          q = {{"bbox", bbox},      {"bboxSR", "3857"},  {"imageSR", "3857"},
               {"size", w + "," + h}, {"f", "image"},    {"format", "tiff"},
               {"pixelType", "F32"}, {"noData", "-9999"}, {"interpolation", "RSP_BilinearInterpolation"}};
        } else if constexpr (std::is_same_v<T, source::Wcs10>) {
          q = {{"SERVICE", "WCS"},           {"VERSION", "1.0.0"},   {"REQUEST", "GetCoverage"},
               {"COVERAGE", k.coverage},     {"CRS", "EPSG:3857"},   {"RESPONSE_CRS", "EPSG:3857"},
               {"BBOX", bbox},               {"WIDTH", w},           {"HEIGHT", h},
               {"FORMAT", k.format}};
          if (k.bilinear) q.emplace_back("INTERPOLATION", "bilinear");
        } else if constexpr (std::is_same_v<T, source::Wcs111>) {
          // This version gets a cell size instead of a width and height. The step in y is the
          // negative of the one in x because rows run south: a box 1000 m wide with 500 cells has
          // steps of 2 and -2.
          const double dx = (box.max_x - box.min_x) / static_cast<double>(width);
          q = {{"service", "WCS"},
               {"version", "1.1.1"},
               {"request", "GetCoverage"},
               {"identifier", k.identifier},
               {"BoundingBox", bbox + ",urn:ogc:def:crs:EPSG::3857"},
               {"GridBaseCRS", "urn:ogc:def:crs:EPSG::3857"},
               {"GridOffsets", common::format("{:.6},{:.6}", dx, -dx)},
               {"format", "image/geotiff"}};
        } else if constexpr (std::is_same_v<T, source::Wcs201>) {
          // subset appears twice, once per axis, so the fields must stay a list that allows
          // repeated names.
          q = {{"service", "WCS"},
               {"version", "2.0.1"},
               {"request", "GetCoverage"},
               {"coverageId", k.coverage},
               {"subset", k.axes.first + "(" + f3(box.min_x) + "," + f3(box.max_x) + ")"},
               {"subset", k.axes.second + "(" + f3(box.min_y) + "," + f3(box.max_y) + ")"},
               {"subsettingCrs", std::string(ogc_crs_3857)},
               {"outputCrs", std::string(ogc_crs_3857)},
               {"format", "image/tiff"}};
          // Some services want the size under their own axis names and others under the OGC grid
          // axes; the spelling of the parameter differs too.
          if (const auto* axes = std::get_if<AxisOrder::Axes>(&k.scale.order)) {
            q.emplace_back("scaleSize", axes->x + "(" + w + ")," + axes->y + "(" + h + ")");
          } else {
            q.emplace_back("scalesize",
                           std::string(ogc_axis_i) + "(" + w + ")," + std::string(ogc_axis_j) + "(" + h + ")");
          }
        } else {
          return fail(source_text(kind) + " n'est pas un service tuilé en Web Mercator");
        }
        // The test lets this lambda compile for alternatives that have no base member.
        if constexpr (requires { k.base; }) base = k.base;
        return base + "?" + http::query_string(q);
      },
      kind);
}

// Yields the heights with the position of the image's north-west corner and its pixel size, so
// that fetch_grid can sample it without knowing the format. The corner is the outer edge of the
// first pixel, not its centre.
Result<DecodedPiece> decode_grid_piece(const SourceKind& kind, std::string_view body, std::uint64_t width,
                                       std::uint64_t height, const MercatorBox& box) {
  const double box_w = box.max_x - box.min_x;
  const double box_h = box.max_y - box.min_y;
  if (std::holds_alternative<source::WmsBil>(kind)) {
    const std::uint64_t expected = width * height * 4;
    // A body of any other length, such as an error text, can't be these floats, and reading on
    // would run past its end or shift the rows.
    if (body.size() != expected) {
      return fail(common::format("tuile BIL de {} octets, {} attendus", body.size(), expected));
    }
    DecodedPiece d{std::vector<float>(width * height), width, height, box.min_x, box.max_y,
                   box_w / static_cast<double>(width), box_h / static_cast<double>(height)};
    for (std::uint64_t i = 0; i < d.values.size(); ++i) {
      std::uint32_t bits = 0;
      // Takes the last byte first, which reads little-endian floats on any machine: 00 00 80 3F
      // becomes 0x3F800000, that is 1.0. The memcpy then reinterprets the bits without breaking
      // aliasing rules.
      for (int b = 3; b >= 0; --b) bits = (bits << 8) | static_cast<unsigned char>(body[i * 4 + b]);
      std::memcpy(&d.values[i], &bits, 4);
    }
    return d;
  }
  auto image = geotiff::read_geotiff(body);
  if (!image) return std::unexpected(image.error());
  DecodedPiece d;
  d.width = image->width;
  d.height = image->height;
  d.values = std::move(image->values);
  const double lim = std::max(box_w, box_h);
  const auto& g = image->georef;
  // The image's own georeference is used only if it is plausible for the box asked for: its corner
  // within a quarter of the longer side of the box's corner, and its pixels smaller than that
  // side. For a box of 1000 m, the corner may be less than 250 m off in x and in y. A position
  // given in another coordinate system fails this.
  if (g && std::fabs(g->origin_x - box.min_x) < lim / 4.0 && std::fabs(g->origin_y - box.max_y) < lim / 4.0 &&
      g->pixel_width < lim && g->pixel_height < lim) {
    d.origin_x = g->origin_x;
    d.origin_y = g->origin_y;
    d.pixel_width = g->pixel_width;
    d.pixel_height = g->pixel_height;
  } else {
    d.origin_x = box.min_x;
    d.origin_y = box.max_y;
    // Otherwise the image is taken to span the box exactly. The division uses the size received,
    // which may differ from the size requested.
    d.pixel_width = box_w / static_cast<double>(d.width);
    d.pixel_height = box_h / static_cast<double>(d.height);
  }
  return d;
}

// Here resolution is the cell size in Mercator metres, not on the ground. The result has its first
// cell at the north-west corner of the Mercator extent.
Result<raster::FloatGrid> fetch_grid(const http::HttpClient& client, const SourceKind& kind,
                                     const features::LocalFrame& frame, const raster::GridSpec& spec,
                                     double resolution, const Endpoints& endpoints) {
  const double r = resolution;
  const MercatorBox e = mercator_extent(frame, spec, r);
  const std::uint64_t cols = cell_count(e.max_x - e.min_x, r);
  const std::uint64_t rows = cell_count(e.max_y - e.min_y, r);
  raster::FloatGrid work{std::vector<float>(cols * rows, nan_f), raster::GridSpec{cols, rows, r, e.min_x, e.max_y}};
  const std::vector<GridPiece> pieces = grid_pieces(cols, rows, e.min_x, e.max_y, r, largest_relief_piece);
  const double m = static_cast<double>(relief_piece_margin) * r;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const GridPiece& p = pieces[k];
    if (pieces.size() >= 2) {
      progress::write_line(common::format("    tuile {}/{} ({}×{})", k + 1, pieces.size(), p.cols, p.rows));
    }
    // The box and the cell counts below grow by the same margin on each side, so the cell size
    // stays r. The margin gives the interpolation neighbours beyond the piece's edge, which avoids
    // seams between pieces.
    const MercatorBox box{p.min_x - m, p.min_y - m, p.max_x + m, p.max_y + m};
    const std::uint64_t rw = p.cols + 2 * relief_piece_margin;
    const std::uint64_t rh = p.rows + 2 * relief_piece_margin;
    auto address = grid_request(kind, box, rw, rh);
    if (!address) return std::unexpected(address.error());
    auto body = http::get_image(client, resolve(endpoints, *address));
    if (!body) return std::unexpected(body.error());
    auto d = decode_grid_piece(kind, *body, rw, rh, box);
    if (!d) return std::unexpected(d.error());
    const double dw = static_cast<double>(d->width);
    const double dh = static_cast<double>(d->height);
    for (std::uint64_t i = 0; i < p.rows; ++i) {
      const double y = p.max_y - (static_cast<double>(i) + 0.5) * r;
      for (std::uint64_t j = 0; j < p.cols; ++j) {
        const double x = p.min_x + (static_cast<double>(j) + 0.5) * r;
        // Subtracting a half moves from pixel edges to pixel centres: a point half a pixel east of
        // the origin has c 0, the first stored value.
        const double c = (x - d->origin_x) / d->pixel_width - 0.5;
        const double l = (d->origin_y - y) / d->pixel_height - 0.5;
        float v = nan_f;
        // sample_bilinear pulls outside positions to the edge, so without this limit an image
        // smaller than the box would have its border heights smeared over the rest. Up to a pixel
        // beyond the outer centres is accepted.
        if (c >= -1.0 && l >= -1.0 && c <= dw && l <= dh) {
          v = raster::sample_bilinear(d->values, d->width, d->height, c, l);
        }
        // Only the piece's own cells are written; its margin overlaps the neighbours and is
        // dropped.
        work.values[(p.row0 + i) * cols + p.col0 + j] = v;
      }
    }
  }
  // Leaves NaN as the single mark of a missing height for the steps that follow.
  for (float& v : work.values) {
    if (!plausible_height(v)) v = nan_f;
  }
  return work;
}

// Turns the terraces of heights stored in coarse steps into slopes. Each round blurs the grid and
// then brings every height back to within half a quantum of its stored value: with a quantum of 1,
// a stored 12 ends between 11.5 and 12.5. Missing cells stay missing and add nothing to their
// neighbours. quantum must not be negative, since clamp needs its bounds in order.
void dequantize(std::span<float> values, std::uint64_t width, std::uint64_t height, float quantum) {
  if (width == 0 || height == 0) return;
  // The bounds of the clamp always come from this untouched copy; taken from the previous round,
  // they would let heights drift further each time.
  const std::vector<float> q(values.begin(), values.end());
  std::vector<float> tmp(values.size());
  const auto w = static_cast<std::int64_t>(width);
  const auto h = static_cast<std::int64_t>(height);
  // Sigma is in cells. Wide blurs come first to bridge broad terraces, and narrow ones then smooth
  // what the clamping left.
  for (const double sigma : {16.0, 8.0, 4.0, 2.0, 1.0}) {
    const auto radius = static_cast<std::int64_t>(std::ceil(3.0 * sigma));
    const std::vector<float> kernel = raster::gaussian_kernel(sigma, radius);
    for (int pass = 0; pass < 8; ++pass) {
      // Horizontal, reading the values as they were before the pass.
      for (std::int64_t r = 0; r < h; ++r) {
        for (std::int64_t c = 0; c < w; ++c) {
          const float v = values[static_cast<std::size_t>(r * w + c)];
          if (!std::isfinite(v)) {
            // Copied so that the vertical pass also sees the cell as missing; otherwise tmp would
            // hold a value from an earlier pass.
            tmp[static_cast<std::size_t>(r * w + c)] = v;
            continue;
          }
          double sum = 0.0;
          double wsum = 0.0;
          for (std::int64_t k = -radius; k <= radius; ++k) {
            const std::int64_t cc = c + k;
            if (cc < 0 || cc >= w) continue;
            const float u = values[static_cast<std::size_t>(r * w + cc)];
            if (!std::isfinite(u)) continue;
            sum += kernel[static_cast<std::size_t>(k + radius)] * static_cast<double>(u);
            wsum += kernel[static_cast<std::size_t>(k + radius)];
          }
          // wsum can't be 0 here, because the cell itself is finite and has the weight 1. Dividing
          // by it also covers borders and missing neighbours.
          tmp[static_cast<std::size_t>(r * w + c)] = static_cast<float>(sum / wsum);
        }
      }
      // Vertical, reading the horizontal result.
      for (std::int64_t r = 0; r < h; ++r) {
        for (std::int64_t c = 0; c < w; ++c) {
          const float v = tmp[static_cast<std::size_t>(r * w + c)];
          if (!std::isfinite(v)) {
            values[static_cast<std::size_t>(r * w + c)] = v;
            continue;
          }
          double sum = 0.0;
          double wsum = 0.0;
          for (std::int64_t k = -radius; k <= radius; ++k) {
            const std::int64_t rr = r + k;
            if (rr < 0 || rr >= h) continue;
            const float u = tmp[static_cast<std::size_t>(rr * w + c)];
            if (!std::isfinite(u)) continue;
            sum += kernel[static_cast<std::size_t>(k + radius)] * static_cast<double>(u);
            wsum += kernel[static_cast<std::size_t>(k + radius)];
          }
          values[static_cast<std::size_t>(r * w + c)] = static_cast<float>(sum / wsum);
        }
      }
      for (std::size_t i = 0; i < values.size(); ++i) {
        // Clamped after every pass, not just at the end, so the next blur starts from heights that
        // already agree with the stored ones.
        if (std::isfinite(q[i])) values[i] = std::clamp(values[i], q[i] - quantum / 2.0f, q[i] + quantum / 2.0f);
      }
    }
  }
}

// Empty when at most one zoom level was used, since nothing is mixed then. The second member of
// each pair is a share of 1, so 0.25 is shown as 25.
std::string mixed_levels_note(std::span<const std::pair<std::uint8_t, double>> used) {
  if (used.size() <= 1) return {};
  std::string out = "relief en tuiles de résolutions différentes là où le plus fin manque (";
  for (std::size_t i = 0; i < used.size(); ++i) {
    if (i > 0) out += ", ";
    out += common::format("{:.0} % au zoom {}", used[i].second * 100.0, used[i].first);
  }
  return out + ")";
}

// Kinds with a fetcher of their own return early, already on the local grid; what falls through
// goes to the grid services. Remarks for the user are appended to notes, and the entries already
// there are kept.
Result<raster::FloatGrid> fetch_relief(const http::HttpClient& client, Provider provider, const SourceKind& kind,
                                       const features::LocalFrame& frame, const raster::GridSpec& spec,
                                       std::vector<std::string>& notes, const Endpoints& endpoints) {
  if (const auto* k = std::get_if<source::XyzPng>(&kind)) {
    auto relief = fetch_xyz_relief(client, k->levels, k->encoding, frame, spec, endpoints);
    if (!relief) return std::unexpected(relief.error());
    if (std::string note = mixed_levels_note(relief->used); !note.empty()) notes.push_back(std::move(note));
    return std::move(relief->grid);
  }
  if (const auto* k = std::get_if<source::SwissStac>(&kind)) {
    return swiss::fetch_swisstopo(client, k->collection, frame, spec, endpoints);
  }
  if (std::holds_alternative<source::Glo30>(kind)) return fetch_glo30(client, frame, spec, endpoints);
  if (const auto* k = std::get_if<source::UtmKm>(&kind)) {
    return fetch_utm_km_tiles(client, k->url_template, k->zone, k->factor, frame, spec, endpoints);
  }
  if (const auto* k = std::get_if<source::Scotland>(&kind)) {
    auto relief = bng::fetch_scotland_lidar(client, k->product, k->factor, frame, spec, endpoints);
    if (!relief) return std::unexpected(relief.error());
    // Only the terrain product adds the note, so fetching another product from this source doesn't
    // repeat it.
    if (k->product == "dtm") {
      std::string note = "relief : LiDAR for Scotland, phase(s) ";
      for (std::size_t i = 0; i < relief->phases.size(); ++i) {
        if (i > 0) note += ", ";
        note += std::to_string(relief->phases[i]);
      }
      notes.push_back(std::move(note));
    }
    return std::move(relief->grid);
  }
  double r = spec.cell_size;
  // Both conditions are needed: another source of the same provider doesn't get the coarser cells
  // or the step removal.
  const bool quantised = provider == Provider::IgnEs && kind == catalogue_terrain(Provider::IgnEs);
  if (quantised) r = std::max(r, ign_es_min_resolution);
  // Web Mercator stretches lengths by one over the cosine of the latitude. At 60 degrees, 1 m on
  // the ground is 2 m in the projection, so the cell grows to match the detail wanted on the
  // ground.
  const double resolution = r / std::cos(frame.origin_lat * std::numbers::pi / 180.0);
  auto work = fetch_grid(client, kind, frame, spec, resolution, endpoints);
  if (!work) return std::unexpected(work.error());
  // Has to come before the resampling, so that the local grid is interpolated from slopes and not
  // from terraces.
  if (quantised) dequantize(work->values, work->spec.width, work->spec.height, ign_es_quantum);
  return resample_mercator(*work, frame, spec);
}

}  // namespace lindoveau::fetch
