/*
 * Downloads aerial imagery covering a course grid, pastes it into one Web Mercator mosaic and
 * samples that mosaic at the centre of each grid cell. fetch_ortho picks the path: from_tiles for
 * XYZ sources, from_service for those queried by bounding box. Both fill a Mosaic and end in
 * resample, so the output follows the grid whatever the source. A failed download ends the fetch
 * with an error, whereas a tile reported absent only leaves a black square.
 */
#include "lindoveau/ortho.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/format.hpp"
#include "common/saturating_cast.hpp"
#include "lindoveau/progress.hpp"
#include "lindoveau/relief.hpp"

namespace lindoveau::fetch {
namespace {

// Row 0 is the northernmost. west and north locate the outer corner of the first pixel, not its
// centre, and pixel is its side in Mercator units, which differ from ground metres away from the
// equator.
struct Mosaic {
  std::vector<std::uint8_t> rgb;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  double west = 0.0;
  double north = 0.0;
  double pixel = 1.0;
};

OrthoImage resample(const Mosaic& m, const features::LocalFrame& frame, const raster::GridSpec& spec) {
  OrthoImage out;
  out.width = common::saturating_cast<std::uint32_t>(static_cast<double>(spec.width));
  out.height = common::saturating_cast<std::uint32_t>(static_cast<double>(spec.height));
  out.rgb.assign(std::uint64_t{out.width} * out.height * 3, 0);
  // An empty mosaic yields a black image of the requested size rather than an error.
  if (m.width == 0 || m.height == 0) return out;
  for (std::uint64_t r = 0; r < out.height; ++r) {
    for (std::uint64_t c = 0; c < out.width; ++c) {
      // The half cell aims at the cell centre, and rows count down from max_y. With min_x = -100
      // and a cell of 0.5, column 0 samples x = -99.75.
      const MercatorPoint p = local_to_mercator(frame, spec.min_x + (static_cast<double>(c) + 0.5) * spec.cell_size,
                                                spec.max_y - (static_cast<double>(r) + 0.5) * spec.cell_size);
      // Distances from the mosaic corner become pixel indexes, where whole numbers mean pixel
      // centres. A point half a pixel east of the west edge gives 0.5 - 0.5 = column 0, so
      // omitting the last term would shift the picture by half a pixel.
      const auto px = sample_rgb_bilinear(m.rgb, m.width, m.height, (p.x - m.west) / m.pixel - 0.5,
                                          (m.north - p.y) / m.pixel - 0.5);
      std::copy(px.begin(), px.end(), out.rgb.begin() + static_cast<std::ptrdiff_t>((r * out.width + c) * 3));
    }
  }
  return out;
}

Result<OrthoImage> from_service(const http::HttpClient& client, const OrthoKind& kind,
                                const features::LocalFrame& frame, const raster::GridSpec& spec,
                                const Endpoints& endpoints) {
  // Mercator stretches lengths by 1 / cos(latitude), so the requested pixel grows by the same
  // factor to keep the ground resolution: a 0.5 m cell at 60° needs 1.0 Mercator units.
  const double v = spec.cell_size / std::cos(frame.origin_lat * std::numbers::pi / 180.0);
  const MercatorBox e = mercator_extent(frame, spec, v);
  Mosaic m;
  m.width = cell_count(e.max_x - e.min_x, v);
  m.height = cell_count(e.max_y - e.min_y, v);
  m.west = e.min_x;
  m.north = e.max_y;
  m.pixel = v;
  m.rgb.assign(m.width * m.height * 3, 0);
  const auto pieces = grid_pieces(m.width, m.height, e.min_x, e.max_y, v, largest_ortho_piece);
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const GridPiece& p = pieces[k];
    if (pieces.size() >= 2) {
      progress::write_line(common::format("    tuile {}/{} ({}×{})", k + 1, pieces.size(), p.cols, p.rows));
    }
    auto address = ortho_request(kind, MercatorBox{p.min_x, p.min_y, p.max_x, p.max_y}, p.cols, p.rows);
    if (!address) return std::unexpected(address.error());
    auto body = http::get_image(client, resolve(endpoints, *address));
    if (!body) return std::unexpected(body.error());
    auto image = decode_image_rgb(*body);
    if (!image) return fail("image d'orthophoto illisible", image.error());
    // The copy below reads p.rows rows of p.cols pixels, so an image of another size would be
    // misaligned or read past its end.
    if (image->width != p.cols || image->height != p.rows) {
      return fail(common::format("tuile d'orthophoto {}x{}, {}x{} attendu", image->width, image->height, p.cols,
                                 p.rows));
    }
    for (std::uint64_t r = 0; r < p.rows; ++r) {
      // Piece row r lands on mosaic row row0 + r, starting at col0; the factor 3 turns pixels into
      // bytes.
      std::copy_n(image->pixels.begin() + static_cast<std::ptrdiff_t>(r * p.cols * 3), p.cols * 3,
                  m.rgb.begin() + static_cast<std::ptrdiff_t>(((p.row0 + r) * m.width + p.col0) * 3));
    }
  }
  return resample(m, frame, spec);
}

Result<OrthoImage> from_tiles(const http::HttpClient& client, const ortho::Xyz& kind,
                              const features::LocalFrame& frame, const raster::GridSpec& spec,
                              const Endpoints& endpoints) {
  const std::uint8_t z = ortho_zoom(frame.origin_lat, spec.cell_size, kind.max_zoom);
  const double v = tile_pixel_size(z);
  const TileRange range = tile_range(mercator_extent(frame, spec, v), z);
  const std::uint64_t count = range.count();
  // Checked before the tile list, the downloads and the mosaic are created, since all three grow
  // with the count.
  if (count > max_tiles_per_level) {
    return fail(common::format("{} tuiles XYZ au zoom {} : emprise trop grande", count, z));
  }
  progress::write_line(common::format("    {} tuile(s) XYZ au zoom {}", count, z));
  const std::vector<TilePos> tiles = tiles_of(range);
  auto downloaded = download_rgb_tiles(client, tiles, kind.url_template, z, endpoints);
  if (!downloaded) return std::unexpected(downloaded.error());
  Mosaic m;
  // Both ends of the range are inclusive, hence the + 1: x0 = 10 and x1 = 12 span three tiles.
  m.width = (std::uint64_t{range.x1} - range.x0 + 1) * tile_side;
  m.height = (std::uint64_t{range.y1} - range.y0 + 1) * tile_side;
  // Tile x counts east from -half_world and tile y counts south from +half_world, so the two signs
  // differ.
  m.west = range.x0 * 256.0 * v - half_world;
  m.north = half_world - range.y0 * 256.0 * v;
  m.pixel = v;
  m.rgb.assign(m.width * m.height * 3, 0);
  std::uint64_t absent = 0;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    // Downloads are matched to tiles by position in the list. An absent one is skipped, and its
    // area keeps the zeros the mosaic was filled with.
    auto& tile = (*downloaded)[i];
    if (!tile) {
      ++absent;
      continue;
    }
    const std::uint64_t c0 = std::uint64_t{tiles[i].x - range.x0} * tile_side;
    const std::uint64_t r0 = std::uint64_t{tiles[i].y - range.y0} * tile_side;
    for (std::uint64_t r = 0; r < tile_side; ++r) {
      std::copy_n(tile->begin() + static_cast<std::ptrdiff_t>(r * tile_side * 3), tile_side * 3,
                  m.rgb.begin() + static_cast<std::ptrdiff_t>(((r0 + r) * m.width + c0) * 3));
    }
    // Frees the pixels once copied, so the tiles do not all stay in memory beside the mosaic.
    tile.reset();
  }
  if (absent > 0) progress::write_line(common::format("    {} tuile(s) absente(s)", absent));
  return resample(m, frame, spec);
}

}  // namespace

std::uint8_t ortho_zoom(double origin_lat, double cell, std::uint8_t max_zoom) {
  const double c = std::cos(origin_lat * std::numbers::pi / 180.0);
  // Each zoom halves the ground size of a pixel, so the first match downloads the fewest tiles
  // that still resolve the cell. At 60° the cosine is 0.5, and one zoom less than at the equator
  // is enough. When nothing matches, max_zoom is returned although its pixels are coarser than the
  // cell.
  for (unsigned z = 0; z < max_zoom; ++z) {
    if (c * world_width / (256.0 * std::ldexp(1.0, static_cast<int>(z))) <= cell) return static_cast<std::uint8_t>(z);
  }
  return max_zoom;
}

// Width and height are the pixel size of the returned image and must match the proportions of the
// box, or the pixels would not be square. XYZ sources have no such request and get an error;
// fetch_ortho routes them elsewhere.
Result<std::string> ortho_request(const OrthoKind& kind, const MercatorBox& box, std::uint64_t width,
                                  std::uint64_t height) {
  const std::string bbox = mercator_box_text(box);
  const std::string w = std::to_string(width);
  const std::string h = std::to_string(height);
  if (const auto* k = std::get_if<ortho::Wms>(&kind)) {
    return k->base + "?" +
           http::query_string({{"SERVICE", "WMS"}, {"VERSION", "1.3.0"}, {"REQUEST", "GetMap"}, {"LAYERS", k->layer},
                               {"STYLES", ""}, {"CRS", "EPSG:3857"}, {"BBOX", bbox}, {"WIDTH", w}, {"HEIGHT", h},
                               {"FORMAT", "image/jpeg"}});
  }
  if (const auto* k = std::get_if<ortho::Arcgis>(&kind)) {
    return k->base + "?" +
           http::query_string({{"bbox", bbox}, {"bboxSR", "3857"}, {"imageSR", "3857"}, {"size", w + "," + h},
                               {"f", "image"}, {"format", "jpg"}});
  }
  return fail("tuiles XYZ : pas de requête par emprise");
}

std::array<std::uint8_t, 3> sample_rgb_bilinear(std::span<const std::uint8_t> mosaic, std::uint64_t width,
                                                std::uint64_t height, double col, double row) {
  if (width == 0 || height == 0) return {0, 0, 0};
  // Positions outside the mosaic take the nearest edge pixel.
  col = std::clamp(col, 0.0, static_cast<double>(width - 1));
  row = std::clamp(row, 0.0, static_cast<double>(height - 1));
  // NaN passes through clamp unchanged, and converting it to an integer is undefined, so it must
  // be replaced before the casts.
  if (std::isnan(col)) col = 0.0;
  if (std::isnan(row)) row = 0.0;
  const auto c0 = static_cast<std::uint64_t>(std::floor(col));
  const auto r0 = static_cast<std::uint64_t>(std::floor(row));
  // On the last column c1 equals c0, which keeps the read inside the mosaic.
  const std::uint64_t c1 = std::min(c0 + 1, width - 1);
  const std::uint64_t r1 = std::min(r0 + 1, height - 1);
  const double fx = col - static_cast<double>(c0);
  const double fy = row - static_cast<double>(r0);
  auto p = [&](std::uint64_t c, std::uint64_t r, int ch) { return static_cast<double>(mosaic[(r * width + c) * 3 + ch]); };
  std::array<std::uint8_t, 3> out{};
  for (int ch = 0; ch < 3; ++ch) {
    // Blends horizontally on both rows, then vertically. With fy = 0 and fx = 0.25, values 100 and
    // 200 give 200 × 0.25 + 100 × 0.75 = 125.
    const double v = (p(c1, r1, ch) * fx + p(c0, r1, ch) * (1.0 - fx)) * fy +
                     (p(c1, r0, ch) * fx + p(c0, r0, ch) * (1.0 - fx)) * (1.0 - fy);
    out[ch] = static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
  }
  return out;
}

}  // namespace lindoveau::fetch

namespace lindoveau::fetch {

Result<OrthoImage> fetch_ortho(const http::HttpClient& client, const OrthoKind& kind,
                               const features::LocalFrame& frame, const raster::GridSpec& spec,
                               const Endpoints& endpoints) {
  // Testing for XYZ first means from_service is only called with kinds that ortho_request can turn
  // into an address.
  if (const auto* xyz = std::get_if<ortho::Xyz>(&kind)) return from_tiles(client, *xyz, frame, spec, endpoints);
  return from_service(client, kind, frame, spec, endpoints);
}

}  // namespace lindoveau::fetch
