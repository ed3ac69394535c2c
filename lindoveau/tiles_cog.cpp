// The relief sources read as windows of remote cloud-optimised GeoTIFF
// tiles: Copernicus GLO-30 (one tile per whole degree) and 1 km tiles in a
// UTM zone. Unreadable tiles are skipped; the first tile that gives a
// finite value for a cell wins.
#include <cmath>
#include <cstdlib>

#include "common/format.hpp"
#include "common/saturating_cast.hpp"
#include "lindoveau/bng.hpp"
#include "lindoveau/geotiff.hpp"
#include "lindoveau/progress.hpp"
#include "lindoveau/raster.hpp"
#include "lindoveau/tiles.hpp"

namespace lindoveau::fetch {
namespace {

const float nan_f = std::nanf("");

// Longer values are kept whole: with two digits, 7 gives 07 and 123 stays 123. The value must not
// be negative, as the zeros would go in front of the minus sign.
std::string padded(std::int64_t value, std::size_t digits) {
  std::string s = std::to_string(value);
  if (s.size() < digits) s.insert(0, digits - s.size(), '0');
  return s;
}

void report_unreadable(const Error& e) {
  progress::write_line("    dalle absente ou illisible (" + e.player_text() + ")");
}

// Every cell of `spec` takes the first finite bilinear sample of the
// windows, the cell centre given in the windows' coordinates by `project`.
template <class Project>
raster::FloatGrid mosaic_windows(const std::vector<geotiff::CogWindow>& windows, const raster::GridSpec& spec,
                                 Project project) {
  // Cells that no window covers with a finite value keep this NaN.
  raster::FloatGrid out{std::vector<float>(spec.width * spec.height, nan_f), spec};
  for (std::uint64_t r = 0; r < spec.height; ++r) {
    for (std::uint64_t c = 0; c < spec.width; ++c) {
      // All windows share one coordinate system, so a cell is projected once and then tried
      // against each of them. The pair is east-west first, then north-south.
      const auto [px, py] = project(spec.min_x + (static_cast<double>(c) + 0.5) * spec.cell_size,
                                    spec.max_y - (static_cast<double>(r) + 0.5) * spec.cell_size);
      for (const auto& w : windows) {
        // A window's origin is its north-west corner, so rows grow as py falls. With origin_y 48
        // and cells 0.25 high, py = 47.5 gives 2 - 0.5 = 1.5, halfway between the second and third
        // rows.
        const double col = (px - w.origin_x) / w.cell_width - 0.5;
        const double row = (w.origin_y - py) / w.cell_height - 0.5;
        // The condition is written as a negation so that NaN coordinates are skipped too.
        if (!(col >= -1.0 && row >= -1.0 && col <= w.cols && row <= w.rows)) continue;
        const float v = raster::sample_bilinear(w.values, w.cols, w.rows, col, row);
        // A NaN sample does not end the search: the next window may still have data there, which
        // matters along tile seams and in holes.
        if (std::isfinite(v)) {
          out.values[r * spec.width + c] = v;
          break;
        }
      }
    }
  }
  return out;
}

struct LatLonPair {
  double lat;
  double lon;
};

// Uses the same constant scales as local_to_mercator but without its latitude clamp.
LatLonPair geographic(const features::LocalFrame& frame, double x, double y) {
  return LatLonPair{frame.origin_lat + y / frame.m_per_deg_lat, frame.origin_lon + x / frame.m_per_deg_lon};
}

}  // namespace

// The sign becomes a hemisphere letter and the digits are padded to two for latitude and three for
// longitude: -1 and -5 give S01 and W005.
std::string glo30_tile_name(std::int32_t lat, std::int32_t lon) {
  return "Copernicus_DSM_COG_10_" + std::string(lat >= 0 ? "N" : "S") + padded(std::llabs(lat), 2) + "_00_" +
         std::string(lon >= 0 ? "E" : "W") + padded(std::llabs(lon), 3) + "_00_DEM";
}

// Reads from each one-degree tile only the part that the grid overlaps, then samples all the parts
// together. Fails only if no tile at all could be read.
Result<raster::FloatGrid> fetch_glo30(const http::HttpClient& client, const features::LocalFrame& frame,
                                      const raster::GridSpec& spec, const Endpoints& endpoints) {
  // Latitude depends on y alone and longitude on x alone, both linearly, so two opposite corners
  // bound the grid.
  const LatLonPair nw = geographic(frame, spec.min_x, spec.max_y);
  const LatLonPair se = geographic(frame, spec.min_x + static_cast<double>(spec.width) * spec.cell_size,
                                   spec.max_y - static_cast<double>(spec.height) * spec.cell_size);
  const double lat_lo = std::fmin(nw.lat, se.lat);
  const double lat_hi = std::fmax(nw.lat, se.lat);
  const double lon_lo = std::fmin(nw.lon, se.lon);
  const double lon_hi = std::fmax(nw.lon, se.lon);
  std::vector<geotiff::CogWindow> windows;
  // A tile is named after its south-west corner, so the degree is rounded down and not towards
  // zero: latitude -0.5 belongs to tile -1.
  const auto a0 = common::saturating_cast<std::int32_t>(std::floor(lat_lo));
  const auto a1 = common::saturating_cast<std::int32_t>(std::floor(lat_hi));
  const auto o0 = common::saturating_cast<std::int32_t>(std::floor(lon_lo));
  const auto o1 = common::saturating_cast<std::int32_t>(std::floor(lon_hi));
  // The counters are 64-bit so that the step past the last degree cannot overflow, even if that
  // degree is the largest 32-bit value.
  for (std::int64_t a = a0; a <= a1; ++a) {
    for (std::int64_t o = o0; o <= o1; ++o) {
      const std::string name = glo30_tile_name(static_cast<std::int32_t>(a), static_cast<std::int32_t>(o));
      const std::string address = resolve(endpoints, endpoints.glo30_base + "/" + name + "/" + name + ".tif");
      progress::write_line(common::format("    dalle GLO-30 {}° {}°", a, o));
      // Overlap of the grid with this tile's degree square. For latitudes 46.9 to 47.2, tile 46 is
      // read from 46.9 to 47 and tile 47 from 47 to 47.2.
      const geotiff::Box box{std::fmax(lon_lo, static_cast<double>(o)), std::fmax(lat_lo, static_cast<double>(a)),
                             std::fmin(lon_hi, static_cast<double>(o) + 1.0),
                             std::fmin(lat_hi, static_cast<double>(a) + 1.0)};
      auto window = geotiff::decode_geotiff(client, address, box, 1);
      if (!window) {
        report_unreadable(window.error());
        continue;
      }
      windows.push_back(std::move(*window));
    }
  }
  if (windows.empty()) return fail("aucune dalle Copernicus GLO-30 lisible sur cette emprise");
  return mosaic_windows(windows, spec, [&](double x, double y) {
    // The windows were requested with longitude as x, so the pair is swapped here from the
    // latitude-first struct.
    const LatLonPair p = geographic(frame, x, y);
    return std::pair{p.lon, p.lat};
  });
}

// Projects the grid into the UTM zone, reads its part of each 1 km square it touches and samples
// the windows back onto the grid. The result has exactly the given spec.
Result<raster::FloatGrid> fetch_utm_km_tiles(const http::HttpClient& client, std::string_view url_template,
                                             std::uint8_t zone, std::uint64_t factor,
                                             const features::LocalFrame& frame, const raster::GridSpec& spec,
                                             const Endpoints& endpoints) {
  const bng::TmParams params = bng::utm_params(zone);
  // Serves both for the extent and for the final sampling, so the two agree. The false offsets are
  // added to bring the result into the coordinates by which the tiles are numbered.
  auto project = [&](double x, double y) {
    const LatLonPair p = geographic(frame, x, y);
    const bng::Xy xy = bng::tm_project(params, p.lat, p.lon);
    return std::pair{xy.x + params.false_easting, xy.y + params.false_northing};
  };
  const double w = static_cast<double>(spec.width) * spec.cell_size;
  const double h = static_cast<double>(spec.height) * spec.cell_size;
  double e_min = std::nan("");
  double e_max = std::nan("");
  double n_min = std::nan("");
  double n_max = std::nan("");
  // UTM axes are in general turned slightly against the local ones, so the extremes may fall on
  // any corner and all four are projected.
  for (const auto& [x, y] : {std::pair{spec.min_x, spec.max_y - h}, std::pair{spec.min_x + w, spec.max_y - h},
                             std::pair{spec.min_x, spec.max_y}, std::pair{spec.min_x + w, spec.max_y}}) {
    const auto [e, n] = project(x, y);
    e_min = std::fmin(e_min, e);
    e_max = std::fmax(e_max, e);
    n_min = std::fmin(n_min, n);
    n_max = std::fmax(n_max, n);
  }
  // Five metres of margin leave room for edges that bow outwards between the corners and for the
  // bilinear neighbours of edge cells.
  e_min -= 5.0;
  e_max += 5.0;
  n_min -= 5.0;
  n_max += 5.0;
  // A factor of 0 is treated as 1.
  const auto step = common::saturating_cast<std::uint32_t>(static_cast<double>(std::max<std::uint64_t>(factor, 1)));
  std::vector<geotiff::CogWindow> windows;
  // Squares are numbered by the whole kilometre of their south-west corner. Eastings from 399998
  // to 401200 m touch columns 399, 400 and 401.
  const auto ek0 = common::saturating_cast<std::int64_t>(std::floor(e_min / 1000.0));
  const auto ek1 = common::saturating_cast<std::int64_t>(std::floor(e_max / 1000.0));
  const auto nk0 = common::saturating_cast<std::int64_t>(std::floor(n_min / 1000.0));
  const auto nk1 = common::saturating_cast<std::int64_t>(std::floor(n_max / 1000.0));
  for (std::int64_t e = ek0; e <= ek1; ++e) {
    for (std::int64_t n = nk0; n <= nk1; ++n) {
      std::string address(url_template);
      for (const auto& [key, value] : {std::pair{std::string("{e}"), std::to_string(e)},
                                       std::pair{std::string("{n}"), std::to_string(n)}}) {
        // Replaces every occurrence and resumes after the inserted number. A number contains no
        // braces, so the second key cannot match inside the first value.
        for (std::size_t at = 0; (at = address.find(key, at)) != std::string::npos; at += value.size()) {
          address.replace(at, key.size(), value);
        }
      }
      progress::write_line(common::format("    dalle {}_{}", e, n));
      const double e0 = 1000.0 * static_cast<double>(e);
      const double n0 = 1000.0 * static_cast<double>(n);
      // Overlap of the widened extent with this square, so that squares at the edge are read only
      // in part.
      const geotiff::Box box{std::fmax(e_min, e0), std::fmax(n_min, n0), std::fmin(e_max, e0 + 1000.0),
                             std::fmin(n_max, n0 + 1000.0)};
      auto window = geotiff::decode_geotiff(client, resolve(endpoints, address), box, step);
      if (!window) {
        report_unreadable(window.error());
        continue;
      }
      windows.push_back(std::move(*window));
    }
  }
  // One readable square is enough to go on; cells over the unreadable ones stay NaN.
  if (windows.empty()) return fail("aucune dalle lisible sur cette emprise (" + std::string(url_template) + ")");
  // The lambda refers to params and frame, both of which outlive this call.
  return mosaic_windows(windows, spec, project);
}

}  // namespace lindoveau::fetch
