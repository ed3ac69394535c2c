/*
 * Builds a relief grid for a course by finding the survey tiles that overlap it and sampling them
 * cell by cell. The course corners are converted to National Grid metres, giving an area from
 * which listing prefixes are derived; listed names are parsed into extents, and only the
 * overlapping part of each tile is read. Windows are kept in phase order, highest first, and each
 * output cell takes the first finite value it meets. That order is what puts newer data in front,
 * so it must survive any change to the download loops.
 */
#include "lindoveau/scotland.hpp"

#include <algorithm>
#include <cmath>

#include "common/format.hpp"
#include "common/utf8.hpp"
#include "lindoveau/progress.hpp"
#include "lindoveau/raster.hpp"

namespace lindoveau::bng {
namespace {

const float nan_f = std::nanf("");
// Search order, which is also the priority order when the mosaic is filled.
constexpr std::uint8_t phases[] = {6, 5, 4, 3, 2, 1};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

struct TileRead {
  std::uint8_t phase = 0;
  geotiff::CogWindow window;
};

}  // namespace

// The two digits count 10 km steps east, then north, inside the 100 km square. NT starts at
// 300000, 600000, so "NT27_" gives 320000 to 330000 east and 670000 to 680000 north, and "NT27NE_"
// gives the quarter starting at 325000, 675000.
std::optional<TileExtent> parse_tile_name(std::string_view name) {
  if (name.size() < 5 || !is_upper(name[0]) || !is_upper(name[1]) || !is_digit(name[2]) || !is_digit(name[3])) {
    return std::nullopt;
  }
  const auto square = square_origin(name.substr(0, 2));
  if (!square) return std::nullopt;
  const double e0 = square->first * 100000.0 + (name[2] - '0') * 10000.0;
  const double n0 = square->second * 100000.0 + (name[3] - '0') * 10000.0;
  if (name[4] == '_') return TileExtent{e0, n0, e0 + 10000.0, n0 + 10000.0};
  // A quarter name needs at least one character after its two letters.
  if (name.size() < 7) return std::nullopt;
  const std::string_view q = name.substr(4, 2);
  double de = 0.0;
  double dn = 0.0;
  if (q == "NE") {
    de = 5000.0;
    dn = 5000.0;
  } else if (q == "NW") {
    dn = 5000.0;
  } else if (q == "SE") {
    de = 5000.0;
  } else if (q != "SW") {
    return std::nullopt;
  }
  return TileExtent{e0 + de, n0 + dn, e0 + de + 5000.0, n0 + dn + 5000.0};
}

std::vector<std::string> listing_keys(std::string_view body) {
  constexpr std::string_view open = "<Key>";
  constexpr std::string_view close = "</Key>";
  std::vector<std::string> out;
  std::size_t at = body.find(open);
  while (at != std::string_view::npos) {
    const std::size_t start = at + open.size();
    const std::size_t next = body.find(open, start);
    std::size_t end = body.find(close, start);
    // A key with no closing tag of its own ends at the next opening tag, or at the end of the
    // text. "<Key>a<Key>b</Key>" gives "a" and "b".
    if (end == std::string_view::npos || (next != std::string_view::npos && next < end)) {
      end = next == std::string_view::npos ? body.size() : next;
    }
    out.emplace_back(body.substr(start, end - start));
    at = next;
  }
  return out;
}

// Tile names put the easting digit before the northing digit, so letters plus one digit select a
// strip 10 km wide and 100 km tall; hence the two different steps. An area from 318000 to 322000
// east near 670000 north gives "NT1" and "NT2".
std::vector<std::string> column_prefixes(const TileExtent& area) {
  std::vector<std::string> out;
  for (double e = std::floor(area.min_e / 10000.0) * 10000.0; e < area.max_e; e += 10000.0) {
    for (double n = std::floor(area.min_n / 100000.0) * 100000.0; n < area.max_n; n += 100000.0) {
      // Skips strips outside the 700 by 1300 km grid. The added metre keeps a value lying on a
      // boundary inside the square that starts there.
      if (!(e + 1.0 >= 0.0 && e + 1.0 < 700000.0 && n + 1.0 >= 0.0 && n + 1.0 < 1300000.0)) continue;
      const auto e100 = static_cast<std::int32_t>(std::floor((e + 1.0) / 100000.0));
      const auto n100 = static_cast<std::int32_t>(std::floor((n + 1.0) / 100000.0));
      const auto letters = square_letters(e100, n100);
      if (!letters) continue;
      const auto digit = static_cast<int>(std::floor(std::fmod(e, 100000.0) / 10000.0));
      std::string prefix = *letters + std::to_string(digit);
      if (std::find(out.begin(), out.end(), prefix) == out.end()) out.push_back(std::move(prefix));
    }
  }
  return out;
}

Result<ScotlandRelief> fetch_scotland_lidar(const http::HttpClient& client, std::string_view product,
                                            std::uint64_t factor, const features::LocalFrame& frame,
                                            const raster::GridSpec& spec, const fetch::Endpoints& endpoints) {
  auto grid = fetch_ostn15(client, endpoints);
  if (!grid) return std::unexpected(grid.error());
  const double w = static_cast<double>(spec.width) * spec.cell_size;
  const double h = static_cast<double>(spec.height) * spec.cell_size;
  // NaN works as "nothing yet", because fmin and fmax return the other argument when one is NaN.
  TileExtent area{std::nan(""), std::nan(""), std::nan(""), std::nan("")};
  // All four corners are needed: the local frame may be turned against the National Grid, so two
  // opposite corners need not give the extremes.
  for (const auto& [x, y] : {std::pair{spec.min_x, spec.max_y - h}, std::pair{spec.min_x + w, spec.max_y},
                             std::pair{spec.min_x, spec.max_y}, std::pair{spec.min_x + w, spec.max_y - h}}) {
    const Xy p = wgs84_to_bng(*grid, frame, x, y);
    if (std::isnan(p.x) || std::isnan(p.y)) {
      return fail("emprise hors de la grille OSTN15 (hors de Grande-Bretagne)");
    }
    area.min_e = std::fmin(area.min_e, p.x);
    area.max_e = std::fmax(area.max_e, p.x);
    area.min_n = std::fmin(area.min_n, p.y);
    area.max_n = std::fmax(area.max_n, p.y);
  }
  // The margin widens both the tile search and the windows read, leaving samples beyond the rim
  // for interpolation.
  area.min_e -= 5.0;
  area.min_n -= 5.0;
  area.max_e += 5.0;
  area.max_n += 5.0;
  const std::vector<std::string> prefixes = column_prefixes(area);
  // A factor of 0 becomes 1, and large ones are capped before narrowing to 32 bits.
  const auto step = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(factor, 1, UINT32_MAX));
  std::vector<TileRead> kept;
  for (const std::uint8_t phase : phases) {
    const std::string key_prefix = common::format("lidar/phase-{}/{}/27700/gridded/", phase, product);
    for (const std::string& column : prefixes) {
      const std::string listing_url = endpoints.scotland_bucket + "/?list-type=2&prefix=" + key_prefix + column;
      auto body = http::get_bytes(client, fetch::resolve(endpoints, listing_url));
      // A failed listing ends the whole fetch, whereas a tile that cannot be read is reported and
      // skipped.
      if (!body) return std::unexpected(body.error());
      for (const std::string& key : listing_keys(common::decode_utf8_lossy(*body))) {
        const std::size_t slash = key.rfind('/');
        const std::string_view name = slash == std::string::npos ? std::string_view(key)
                                                                  : std::string_view(key).substr(slash + 1);
        const auto tile = parse_tile_name(name);
        // The comparisons are strict, so a tile that merely touches the area's edge is not read.
        if (!tile || !(tile->min_e < area.max_e && area.min_e < tile->max_e && tile->min_n < area.max_n &&
                       area.min_n < tile->max_n)) {
          continue;
        }
        progress::write_line("    " + std::string(name));
        const geotiff::Box box{std::max(tile->min_e, area.min_e), std::max(tile->min_n, area.min_n),
                               std::min(tile->max_e, area.max_e), std::min(tile->max_n, area.max_n)};
        auto window = geotiff::decode_geotiff(client, fetch::resolve(endpoints, endpoints.scotland_bucket + "/" + key),
                                              box, step);
        if (!window) {
          progress::write_line("    dalle illisible (" + window.error().player_text() + ")");
          continue;
        }
        kept.push_back(TileRead{phase, std::move(*window)});
      }
    }
  }
  if (kept.empty()) {
    return fail("aucune dalle LiDAR for Scotland (" + std::string(product) + ") sur cette emprise");
  }
  ScotlandRelief out{raster::FloatGrid{std::vector<float>(spec.width * spec.height, nan_f), spec}, {}};
  for (std::uint64_t r = 0; r < spec.height; ++r) {
    for (std::uint64_t c = 0; c < spec.width; ++c) {
      // Samples at cell centres, with row 0 at the northern edge.
      const Xy p = wgs84_to_bng(*grid, frame, spec.min_x + (static_cast<double>(c) + 0.5) * spec.cell_size,
                                spec.max_y - (static_cast<double>(r) + 0.5) * spec.cell_size);
      if (std::isnan(p.x) || std::isnan(p.y)) continue;
      for (const TileRead& t : kept) {
        const auto& win = t.window;
        // Window values sit at cell centres, so half a cell is taken off: a point half a cell east
        // of the origin has column 0.
        const double col = (p.x - win.origin_x) / win.cell_width - 0.5;
        const double row = (win.origin_y - p.y) / win.cell_height - 0.5;
        if (col < -1.0 || row < -1.0 || col > win.cols || row > win.rows) continue;
        const float v = raster::sample_bilinear(win.values, win.cols, win.rows, col, row);
        // A gap in a newer tile falls through to the next window instead of leaving a hole. Cells
        // that no window covers stay NaN.
        if (!std::isfinite(v)) continue;
        out.grid.values[r * spec.width + c] = v;
        // Records only phases that supplied a value, not every phase downloaded. They arrive in
        // order of first use, hence the sort below.
        if (std::find(out.phases.begin(), out.phases.end(), t.phase) == out.phases.end()) out.phases.push_back(t.phase);
        break;
      }
    }
  }
  std::sort(out.phases.begin(), out.phases.end(), std::greater<>());
  return out;
}

}  // namespace lindoveau::bng
