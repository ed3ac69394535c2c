/*
 * Builds elevation grids from Web Mercator tiles and provides the tile arithmetic and parallel
 * download behind them. For each level, fetch_xyz_relief projects the local grid, lists the tiles
 * it touches, downloads them, joins them into one mosaic and resamples that onto the local grid. A
 * level fills only cells that earlier levels left without a finite value, so the order of the
 * levels is their priority. The download threads share one atomic counter that hands out tile
 * indices; their separate lists are merged after all have joined. NaN stands for a missing height
 * at every stage.
 */
#include "lindoveau/tiles.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <thread>

#include "common/format.hpp"
#include "common/saturating_cast.hpp"
#include "lindoveau/progress.hpp"
#include "lindoveau/raster.hpp"
#include "lindoveau/workers.hpp"

namespace lindoveau::fetch {
namespace {

constexpr double pi = std::numbers::pi;
// NaN compares unequal even to itself, so cells holding it must be tested with isfinite, never
// with ==.
const float nan_f = std::nanf("");

// The search resumes after the inserted text, so a replacement that contains the placeholder is
// not expanded again. The placeholder must not be empty, as an empty one is found at every
// position.
void replace_all(std::string& text, std::string_view what, std::string_view with) {
  std::size_t at = 0;
  while ((at = text.find(what, at)) != std::string::npos) {
    text.replace(at, what.size(), with);
    at += with.size();
  }
}

// Body of one download thread. Tiles finish in no fixed order across threads, so each entry
// carries its index. An error drops this worker's list and ends this worker only; the others go on
// until the counter runs out.
template <class T, class Convert>
Result<TileList<T>> worker_loop(std::atomic<std::uint64_t>& counter, std::span<const TilePos> tiles,
                                std::string_view url_template, std::uint8_t zoom, const http::HttpClient& client,
                                const Endpoints& endpoints, Convert convert) {
  TileList<T> out;
  for (;;) {
    // fetch_add returns the value before the increment, so each index goes to exactly one worker
    // without a lock.
    const std::uint64_t i = counter.fetch_add(1);
    if (i >= tiles.size()) return out;
    const std::string address = resolve(endpoints, tile_template(url_template, zoom, tiles[i].x, tiles[i].y));
    auto body = http::request(client, address, http::Get{}, http::BodyCheck::Image, true);
    if (!body) return std::unexpected(body.error());
    // A successful request without content is an absent tile, not an error: it is recorded as
    // empty so that the caller can leave a hole there.
    if (!body->has_value()) {
      out.emplace_back(i, std::nullopt);
      continue;
    }
    auto image = decode_image_rgb(**body);
    if (!image) return fail("tuile " + address, image.error());
    // The mosaic later copies 256 rows of 256 values from each tile, so a tile with another number
    // of pixels has to stop here rather than be read past its end.
    const std::uint64_t pixels = std::uint64_t{image->width} * image->height;
    if (pixels != std::uint64_t{tile_side} * tile_side) {
      return fail(common::format("tuile {} : {} pixels au lieu de 256×256", address, pixels));
    }
    out.emplace_back(i, convert(image->pixels));
  }
}

template <class T, class Worker>
Result<std::vector<std::optional<std::vector<T>>>> run_workers(std::size_t tile_count, Worker worker) {
  std::atomic<std::uint64_t> counter{0};
  // Each thread writes only its own slot, so no lock is needed. A slot that is still empty after
  // the join belongs to a thread that never started.
  std::array<std::optional<Result<TileList<T>>>, download_workers> results;
  {
    // Leaving this block destroys the jthreads, which joins them. The counter and the slots are
    // declared outside it so that they outlive every thread.
    std::vector<std::jthread> threads;
    for (int k = 0; k < download_workers; ++k) {
      try {
        // k is captured by value because the loop changes it while earlier threads may still be
        // reading theirs.
        threads.emplace_back([&, k] {
          results[k] = workers::guard_worker([&] { return worker(counter); });
        });
      } catch (...) {
        // A worker that could not start counts as one that failed.
      }
    }
  }  // every worker joined here
  std::vector<std::optional<std::vector<T>>> tiles(tile_count);
  // One failed or unstarted worker fails the whole download, even if the others fetched every
  // tile. On success the indices in the lists are distinct, so no entry overwrites another.
  for (auto& result : results) {
    if (!result) return fail(std::string(workers::interrupted));
    if (!*result) return std::unexpected(result->error());
    for (auto& [i, data] : **result) tiles[i] = std::move(data);
  }
  return tiles;
}

}  // namespace

// The frame converts metres to degrees with two constant scales, then the spherical Mercator
// formula applies. At latitude 0 the tangent is 1 and its logarithm 0, so y is 0.
MercatorPoint local_to_mercator(const features::LocalFrame& frame, double x, double y) {
  double lat = frame.origin_lat + y / frame.m_per_deg_lat;
  const double lon = frame.origin_lon + x / frame.m_per_deg_lon;
  // Near the poles the logarithm grows without bound. At this limit y is about ±20037508 m, the
  // same as half_world, which makes the projected world a square.
  lat = std::clamp(lat, -mercator_lat_limit, mercator_lat_limit);
  return MercatorPoint{lon * pi / 180.0 * mercator_radius,
                       std::log(std::tan(lat * pi / 360.0 + pi / 4.0)) * mercator_radius};
}

// Mercator x depends on longitude alone and y rises with latitude alone, so the four corners are
// enough to bound the whole grid.
MercatorBox mercator_extent(const features::LocalFrame& frame, const raster::GridSpec& spec, double resolution) {
  const double w = static_cast<double>(spec.width) * spec.cell_size;
  const double h = static_cast<double>(spec.height) * spec.cell_size;
  const MercatorPoint corners[4] = {
      local_to_mercator(frame, spec.min_x, spec.max_y - h), local_to_mercator(frame, spec.min_x + w, spec.max_y - h),
      local_to_mercator(frame, spec.min_x, spec.max_y), local_to_mercator(frame, spec.min_x + w, spec.max_y)};
  // fmin and fmax ignore a NaN operand, so the first corner replaces these start values without a
  // special case.
  MercatorBox box{std::nan(""), std::nan(""), std::nan(""), std::nan("")};
  for (const auto& c : corners) {
    box.min_x = std::fmin(box.min_x, c.x);
    box.min_y = std::fmin(box.min_y, c.y);
    box.max_x = std::fmax(box.max_x, c.x);
    box.max_y = std::fmax(box.max_y, c.y);
  }
  // The margin gives bilinear sampling its neighbours for cells at the edge of the grid.
  box.min_x -= 2.0 * resolution;
  box.min_y -= 2.0 * resolution;
  box.max_x += 2.0 * resolution;
  box.max_y += 2.0 * resolution;
  return box;
}

// Works backwards from the output: each target cell centre is projected into the source and
// sampled there, so the result has no gaps from the change of scale.
raster::FloatGrid resample_mercator(const raster::FloatGrid& w, const features::LocalFrame& frame,
                                    const raster::GridSpec& spec) {
  raster::FloatGrid out{std::vector<float>(spec.width * spec.height, nan_f), spec};
  const double ww = static_cast<double>(w.spec.width);
  const double wh = static_cast<double>(w.spec.height);
  for (std::uint64_t r = 0; r < spec.height; ++r) {
    for (std::uint64_t c = 0; c < spec.width; ++c) {
      const MercatorPoint p = local_to_mercator(frame, spec.min_x + (static_cast<double>(c) + 0.5) * spec.cell_size,
                                                spec.max_y - (static_cast<double>(r) + 0.5) * spec.cell_size);
      // Values sit at pixel centres, hence the half pixel. With min_x 100 and 2 m pixels, x = 105
      // gives 2.5 - 0.5 = 2, the centre of the third pixel.
      const double col = (p.x - w.spec.min_x) / w.spec.cell_size - 0.5;
      const double row = (w.spec.max_y - p.y) / w.spec.cell_size - 0.5;
      // Accepts points up to one pixel beyond the outermost centres. Other cells, and those with
      // NaN coordinates, for which each comparison is false, keep their NaN.
      if (col >= -1.0 && row >= -1.0 && col <= ww && row <= wh) {
        out.values[r * spec.width + c] = raster::sample_bilinear(w.values, w.spec.width, w.spec.height, col, row);
      }
    }
  }
  return out;
}

// The world is 2^zoom tiles wide. At zoom 1 that is 512 pixels, so one pixel measures about
// 78271.5 m.
double tile_pixel_size(std::uint8_t zoom) { return world_width / (256.0 * std::ldexp(1.0, zoom)); }

// Both ends of the range are inclusive. A point on the eastern edge of the world would give column
// n, one too many, so the result is capped: at zoom 1, column 2 becomes 1.
TileRange tile_range(const MercatorBox& box, std::uint8_t zoom) {
  const double n = std::ldexp(1.0, zoom);
  const std::uint32_t last = common::saturating_cast<std::uint32_t>(n - 1.0);
  auto column = [&](double x) {
    return std::min(common::saturating_cast<std::uint32_t>(std::floor((x + half_world) / world_width * n)), last);
  };
  auto row = [&](double y) {
    return std::min(common::saturating_cast<std::uint32_t>(std::floor((half_world - y) / world_width * n)), last);
  };
  // Rows are counted from the north, so the largest y gives the first row and the smallest y the
  // last.
  return TileRange{column(box.min_x), column(box.max_x), row(box.max_y), row(box.min_y)};
}

// The position in this list is the tile index used by the workers and by the download results, so
// the list must stay unchanged between download and mosaic.
std::vector<TilePos> tiles_of(const TileRange& range) {
  std::vector<TilePos> out;
  out.reserve(range.count());
  for (std::uint32_t y = range.y0; y <= range.y1; ++y) {
    for (std::uint32_t x = range.x0; x <= range.x1; ++x) out.push_back(TilePos{x, y});
  }
  return out;
}

std::string tile_template(std::string_view url_template, std::uint8_t z, std::uint32_t x, std::uint32_t y) {
  std::string out(url_template);
  replace_all(out, "{z}", std::to_string(z));
  replace_all(out, "{x}", std::to_string(x));
  replace_all(out, "{y}", std::to_string(y));
  return out;
}

// Both encodings spread one number over the three channels, red being the most significant.
float dem_height(DemEncoding encoding, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  if (encoding == DemEncoding::Gsi) {
    // A signed 24-bit count of centimetres. Values above 2^23 are negative: (255, 255, 156) gives
    // 16777116 - 16777216 = -100, that is -1 m. 2^23 itself means no data.
    const std::int32_t d = std::int32_t{r} * 65536 + std::int32_t{g} * 256 + b;
    if (d == 8388608) return nan_f;
    if (d < 8388608) return static_cast<float>(d) * 0.01f;
    return static_cast<float>(d - 16777216) * 0.01f;
  }
  // Blue holds the fraction: (128, 100, 128) gives 32768 + 100 + 0.5 - 32768 = 100.5 m. Black
  // gives -32768 m, which fetch_xyz_relief later discards as implausible.
  return static_cast<float>(r) * 256.0f + static_cast<float>(g) + static_cast<float>(b) / 256.0f - 32768.0f;
}

Result<TileList<float>> tile_worker(std::atomic<std::uint64_t>& counter, std::span<const TilePos> tiles,
                                    std::string_view url_template, std::uint8_t zoom,
                                    const http::HttpClient& client, DemEncoding encoding,
                                    const Endpoints& endpoints) {
  return worker_loop<float>(counter, tiles, url_template, zoom, client, endpoints,
                            [encoding](const std::vector<std::uint8_t>& rgb) {
                              std::vector<float> heights(rgb.size() / 3);
                              for (std::size_t i = 0; i < heights.size(); ++i) {
                                heights[i] = dem_height(encoding, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
                              }
                              return heights;
                            });
}

Result<TileList<std::uint8_t>> tile_worker_rgb(std::atomic<std::uint64_t>& counter, std::span<const TilePos> tiles,
                                               std::string_view url_template, std::uint8_t zoom,
                                               const http::HttpClient& client, const Endpoints& endpoints) {
  // The lambda takes the pixels by non-const reference so that the buffer can be moved into the
  // list instead of copied.
  return worker_loop<std::uint8_t>(counter, tiles, url_template, zoom, client, endpoints,
                                   [](std::vector<std::uint8_t>& rgb) { return std::move(rgb); });
}

Result<std::vector<std::optional<std::vector<float>>>> download_elevation_tiles(
    const http::HttpClient& client, std::span<const TilePos> tiles, std::string_view url_template,
    std::uint8_t zoom, DemEncoding encoding, const Endpoints& endpoints) {
  // Capturing by reference is sound here because run_workers joins its threads before it returns.
  return run_workers<float>(tiles.size(), [&](std::atomic<std::uint64_t>& counter) {
    return tile_worker(counter, tiles, url_template, zoom, client, encoding, endpoints);
  });
}

Result<std::vector<std::optional<std::vector<std::uint8_t>>>> download_rgb_tiles(
    const http::HttpClient& client, std::span<const TilePos> tiles, std::string_view url_template,
    std::uint8_t zoom, const Endpoints& endpoints) {
  return run_workers<std::uint8_t>(tiles.size(), [&](std::atomic<std::uint64_t>& counter) {
    return tile_worker_rgb(counter, tiles, url_template, zoom, client, endpoints);
  });
}

// A failed download or an oversized range at any level fails the whole call, including what
// earlier levels filled. Cells that no level covers stay NaN in a successful result.
Result<XyzRelief> fetch_xyz_relief(const http::HttpClient& client, std::span<const XyzLevel> levels,
                                   DemEncoding encoding, const features::LocalFrame& frame,
                                   const raster::GridSpec& spec, const Endpoints& endpoints) {
  XyzRelief result{raster::FloatGrid{std::vector<float>(spec.width * spec.height, nan_f), spec}, {}};
  raster::FloatGrid& out = result.grid;
  const std::uint64_t cells = spec.width * spec.height;
  const double n_cells = static_cast<double>(std::max<std::uint64_t>(cells, 1));
  for (const XyzLevel& level : levels) {
    const std::uint8_t z = level.zoom;
    const double t = tile_pixel_size(z);
    const TileRange range = tile_range(mercator_extent(frame, spec, t), z);
    const std::uint64_t count = range.count();
    // Tested before anything is listed or allocated: at the limit, the mosaic alone holds 4000 ×
    // 65536 floats, about 1 GB.
    if (count > max_tiles_per_level) {
      return fail(common::format("{} tuiles XYZ au zoom {} : emprise trop grande", count, z));
    }
    progress::write_line(common::format("    {} tuile(s) XYZ au zoom {}", count, z));
    const std::vector<TilePos> tiles = tiles_of(range);
    auto downloaded = download_elevation_tiles(client, tiles, level.url_template, z, encoding, endpoints);
    if (!downloaded) return std::unexpected(downloaded.error());

    const std::uint64_t mw = (std::uint64_t{range.x1} - range.x0 + 1) * tile_side;
    const std::uint64_t mh = (std::uint64_t{range.y1} - range.y0 + 1) * tile_side;
    // The mosaic's origin is the north-west corner of its first tile. At zoom 1 with x0 = 1, 256
    // pixels span half the world, so min_x is 0.
    raster::FloatGrid mosaic{std::vector<float>(mw * mh, nan_f),
                             raster::GridSpec{mw, mh, t, range.x0 * 256.0 * t - half_world,
                                              half_world - range.y0 * 256.0 * t}};
    std::uint64_t absent = 0;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      auto& tile = (*downloaded)[i];
      // The tile's area keeps its NaN, which lets a later level fill it.
      if (!tile) {
        ++absent;
        continue;
      }
      // Offset of the tile in mosaic pixels: one column and two rows after the first tile gives c0
      // = 256 and r0 = 512.
      const std::uint64_t c0 = std::uint64_t{tiles[i].x - range.x0} * tile_side;
      const std::uint64_t r0 = std::uint64_t{tiles[i].y - range.y0} * tile_side;
      for (std::uint64_t r = 0; r < tile_side; ++r) {
        std::copy_n(tile->begin() + static_cast<std::ptrdiff_t>(r * tile_side), tile_side,
                    mosaic.values.begin() + static_cast<std::ptrdiff_t>((r0 + r) * mw + c0));
      }
      // Frees each tile once it is copied, so that tiles and mosaic are not both held in full to
      // the end.
      tile.reset();
    }
    if (absent > 0) progress::write_line(common::format("    {} tuile(s) absente(s)", absent));
    // Must come before resampling, otherwise bilinear sampling would blend an outlier such as
    // -32768 into neighbouring cells, where it could pass for a real height.
    for (float& v : mosaic.values) {
      if (!plausible_height(v)) v = nan_f;
    }
    const raster::FloatGrid g = resample_mercator(mosaic, frame, spec);
    std::uint64_t filled = 0;
    for (std::uint64_t i = 0; i < cells; ++i) {
      if (!std::isfinite(out.values[i]) && std::isfinite(g.values[i])) {
        out.values[i] = g.values[i];
        ++filled;
      }
    }
    // The share is of all cells, not of those still missing: 250 cells filled out of 1000 is 0.25.
    // A level that added nothing is not listed.
    if (filled > 0) result.used.emplace_back(z, static_cast<double>(filled) / n_cells);
    if (cells == 0) break;
    const auto missing = static_cast<std::uint64_t>(
        std::count_if(out.values.begin(), out.values.end(), [](float v) { return !std::isfinite(v); }));
    // Once the grid is complete, the remaining levels are not requested at all.
    if (missing == 0) break;
    progress::write_line(common::format("    {:.0} % sans donnée après le zoom {}",
                                        static_cast<double>(missing) * 100.0 / n_cells, z));
  }
  return result;
}

}  // namespace lindoveau::fetch
