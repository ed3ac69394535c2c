/*
 * Carries a local point to National Grid metres and names the 100 km squares. The shift grid comes
 * first: fetch_ostn15 downloads the TIFF, and ostn15_from_tiff reads two bands of it through
 * parse_ostn15. wgs84_to_bng then turns metres into degrees, gets the OSGB36 position from
 * ostn15_shift and projects it with tm_project. Unreadable files give an error, while points the
 * grid does not cover give none or NaN.
 */
#include "lindoveau/bng.hpp"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "common/format.hpp"
#include "lindoveau/geotiff_decoder.hpp"
#include "lindoveau/raster.hpp"

namespace lindoveau::bng {
namespace {

constexpr double deg = std::numbers::pi / 180.0;

double atanh_ln(double u) { return 0.5 * std::log((1.0 + u) / (1.0 - u)); }

// Copying the bytes avoids an unaligned read. There is no range check here, so callers compare the
// offset with the file size first.
std::uint16_t get16(std::string_view b, std::uint64_t at) {
  std::uint16_t v = 0;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}
std::uint32_t get32(std::string_view b, std::uint64_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void put16(std::string& b, std::uint64_t at, std::uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
void put32(std::string& b, std::uint64_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

Error beyond_end() { return Error("grille OSTN15 : répertoire TIFF hors du fichier"); }

}  // namespace

// The central meridian follows from the zone: zone 31 gives 6 * 31 - 183 = 3 degrees east.
TmParams utm_params(std::uint8_t zone) {
  return TmParams{6378137.0, 0.003352810681182319, 0.9996, 0.0, 6.0 * zone - 183.0, 500000.0, 0.0};
}

// Takes the latitude to the conformal sphere, projects it there, then corrects the result with a
// four-term series in n, the third flattening. lat0 and the false origin are not read here, so the
// caller must apply them.
Xy tm_project(const TmParams& p, double lat_deg, double lon_deg) {
  const double n = p.f / (2.0 - p.f);
  const double e = 2.0 * std::sqrt(n) / (1.0 + n);
  const double s = std::sin(lat_deg * deg);
  const double tau = std::sinh(atanh_ln(s) - e * atanh_ln(e * s));
  const double dl = (lon_deg - p.lon0) * deg;
  const double xi = std::atan2(tau, std::cos(dl));
  const double eta = atanh_ln(std::sin(dl) / std::sqrt(1.0 + tau * tau));
  const double n2 = n * n;
  const double n3 = n2 * n;
  const double n4 = n3 * n;
  const double alpha[4] = {n / 2.0 - 2.0 * n2 / 3.0 + 5.0 * n3 / 16.0 + 41.0 * n4 / 180.0,
                           13.0 * n2 / 48.0 - 3.0 * n3 / 5.0 + 557.0 * n4 / 1440.0,
                           61.0 * n3 / 240.0 - 103.0 * n4 / 140.0, 49561.0 * n4 / 161280.0};
  const double ka = p.k0 * p.a / (1.0 + n) * (1.0 + n2 / 4.0 + n4 / 64.0);
  double x = eta;
  double y = xi;
  for (int j = 1; j <= 4; ++j) {
    x += alpha[j - 1] * std::cos(2.0 * j * xi) * std::sinh(2.0 * j * eta);
    y += alpha[j - 1] * std::sin(2.0 * j * xi) * std::cosh(2.0 * j * eta);
  }
  return Xy{ka * x, ka * y};
}

// Edits the directory in a private copy of the file so that one band reads as a single-sample
// image, then decodes that copy. This relies on each band having its own strips or tiles.
Result<Ostn15Band> parse_ostn15(std::string_view bytes, unsigned band) {
  if (bytes.size() < 8 || bytes.substr(0, 4) != std::string_view("II*\0", 4)) {
    return fail("grille OSTN15 : TIFF classique petit-boutiste attendu");
  }
  std::string copy(bytes);
  const std::uint64_t size = copy.size();
  const std::uint64_t ifd = get32(copy, 4);
  if (ifd + 2 > size) return std::unexpected(beyond_end());
  std::uint64_t count = get16(copy, ifd);
  if (ifd + 2 + count * 12 > size) return std::unexpected(beyond_end());
  auto entry = [&](std::uint64_t i) { return ifd + 2 + i * 12; };

  // The count needs a pass of its own: the next loop sets this tag to 1 and uses the count at
  // entries that may come before it.
  std::uint32_t samples = 1;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (get16(copy, entry(i)) == 277) samples = get16(copy, entry(i) + 8);
  }
  if (band >= samples) {
    return fail(common::format("bande {} absente ({} échantillon(s))", band, samples));
  }
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t at = entry(i);
    const std::uint16_t tag = get16(copy, at);
    const std::uint16_t type = get16(copy, at + 2);
    const std::uint32_t n = get32(copy, at + 4);
    const std::uint64_t field = at + 8;
    if (type == 3) {
      if (tag == 284) {
        put16(copy, field, 1);
      } else if (tag == 258 || tag == 339) {
        std::uint16_t first = 0;
        // Two 16-bit values fit in the four-byte field; a longer list sits at an offset. The first
        // value is kept whichever band is asked for.
        if (n <= 2) {
          first = get16(copy, field);
        } else {
          const std::uint64_t off = get32(copy, field);
          if (off + 2 > size) return std::unexpected(beyond_end());
          first = get16(copy, off);
        }
        put32(copy, at + 4, 1);
        put32(copy, field, 0);
        put16(copy, field, first);
      } else if (tag == 277) {
        put32(copy, at + 4, 1);
        put32(copy, field, 0);
        put16(copy, field, 1);
      }
    } else if (type == 4 && samples > 1 && (tag == 273 || tag == 279 || tag == 324 || tag == 325)) {
      // The arrays list the strips or tiles of band 0, then those of band 1, and so on. With n =
      // 8, 4 samples and band 1, per is 2 and the slice starts 1 * 2 * 4 = 8 bytes after base.
      const std::uint32_t per = n < samples ? 0 : n / samples;
      // An array of one value lives in the field itself; otherwise at its offset.
      const std::uint64_t base = n == 1 ? field : get32(copy, field);
      const std::uint64_t start = base + std::uint64_t{band} * per * 4;
      if (start + std::uint64_t{per} * 4 > size) return std::unexpected(beyond_end());
      // A single value must sit in the field itself, so it replaces the offset there.
      if (per == 1) {
        put32(copy, field, get32(copy, start));
      } else {
        put32(copy, field, static_cast<std::uint32_t>(start));
      }
      put32(copy, at + 4, per);
    }
  }
  // ExtraSamples (338) lists the samples beyond the first; a one-sample image
  // has none, and the decoder refuses a list longer than SamplesPerPixel (the
  // published grid marks its three bands after the first as extra samples).
  // The entry goes, the later entries and the next-directory offset move up.
  for (std::uint64_t i = 0; i < count;) {
    if (get16(copy, entry(i)) != 338) {
      ++i;
      continue;
    }
    const std::uint64_t end = entry(count) + 4;
    if (end > size) return std::unexpected(beyond_end());
    std::memmove(copy.data() + entry(i), copy.data() + entry(i) + 12, end - entry(i) - 12);
    std::memset(copy.data() + end - 12, 0, 12);
    // i stays put, since the next entry has just moved into its slot.
    --count;
    put16(copy, ifd, static_cast<std::uint16_t>(count));
  }
  auto decoder = geotiff::open_memory(copy);
  if (!decoder) return std::unexpected(decoder.error());
  const auto georef = geotiff::georef_tags(*decoder);
  if (!georef) return fail("grille sans géoréférencement");
  auto samples_read = geotiff::decode_image(*decoder);
  if (!samples_read) return std::unexpected(samples_read.error());
  auto values = geotiff::samples_to_f32(std::move(*samples_read));
  if (!values) return std::unexpected(values.error());
  return Ostn15Band{std::move(*values), geotiff::image_width(*decoder), geotiff::image_height(*decoder), *georef};
}

Result<Ostn15Grid> ostn15_from_tiff(std::string_view bytes) {
  auto b0 = parse_ostn15(bytes, 0);
  if (!b0) return std::unexpected(b0.error());
  auto b1 = parse_ostn15(bytes, 1);
  if (!b1) return std::unexpected(b1.error());
  // Both bands need the same number of values, because ostn15_shift reads them with one width and
  // height.
  if (b0->values.size() != std::uint64_t{b0->width} * b0->height || b1->values.size() != b0->values.size()) {
    return fail("grille OSTN15 de taille inattendue");
  }
  Ostn15Grid g;
  g.west = b0->georef.origin_x;
  g.north = b0->georef.origin_y;
  g.lon_step = b0->georef.pixel_width;
  g.lat_step = b0->georef.pixel_height;
  g.width = b0->width;
  g.height = b0->height;
  g.lat_shift = std::move(b0->values);
  g.lon_shift = std::move(b1->values);
  return g;
}

Result<Ostn15Grid> fetch_ostn15(const http::HttpClient& client, const fetch::Endpoints& endpoints) {
  const std::string url = fetch::resolve(endpoints, endpoints.proj_data + "/" + std::string(fetch::ostn15_file));
  auto body = http::get_image(client, url);
  if (!body) return std::unexpected(body.error());
  auto grid = ostn15_from_tiff(*body);
  if (!grid) return fail(std::string(ostn15_context), grid.error());
  return grid;
}

std::optional<LatLonDeg> ostn15_shift(const Ostn15Grid& g, double lat, double lon) {
  if (g.width == 0 || g.height == 0) return std::nullopt;
  auto lookup = [&](double plat, double plon) -> std::optional<LatLonDeg> {
    // Values sit at cell centres, so a point half a cell east of the west edge is column 0. Points
    // in the outer half cell are therefore refused.
    const double col = (plon - g.west) / g.lon_step - 0.5;
    const double row = (g.north - plat) / g.lat_step - 0.5;
    // The negated forms also refuse NaN positions.
    if (!(col >= 0.0) || !(row >= 0.0) || col > static_cast<double>(g.width - 1) ||
        row > static_cast<double>(g.height - 1)) {
      return std::nullopt;
    }
    const float dlat = raster::sample_bilinear(g.lat_shift, g.width, g.height, col, row);
    const float dlon = raster::sample_bilinear(g.lon_shift, g.width, g.height, col, row);
    if (!std::isfinite(dlat) || !std::isfinite(dlon)) return std::nullopt;
    return LatLonDeg{dlat, dlon};
  };
  double plat = lat;
  double plon = lon;
  for (int i = 0; i < 4; ++i) {
    const auto d = lookup(plat, plon);
    if (!d) return std::nullopt;
    plat = lat - d->lat / 3600.0;
    plon = lon - d->lon / 3600.0;
  }
  return LatLonDeg{plat, plon};
}

Xy wgs84_to_bng(const Ostn15Grid& grid, const features::LocalFrame& frame, double x, double y) {
  // Northing of the true origin, which tm_project counts from the equator. Taking it off puts
  // latitude 49, longitude -2 at E 400000, N -100000.
  static const double y0 = tm_project(NATIONAL_GRID, NATIONAL_GRID.lat0, NATIONAL_GRID.lon0).y;
  const double lat = frame.origin_lat + y / frame.m_per_deg_lat;
  const double lon = frame.origin_lon + x / frame.m_per_deg_lon;
  const auto shifted = ostn15_shift(grid, lat, lon);
  if (!shifted) return Xy{std::nan(""), std::nan("")};
  const Xy p = tm_project(NATIONAL_GRID, shifted->lat, shifted->lon);
  return Xy{p.x + NATIONAL_GRID.false_easting, p.y + NATIONAL_GRID.false_northing - y0};
}

// Square (5, 1) has y = 18, so i1 = 15 + 3 = 18 and i2 = 15 + 0 = 15, which gives TQ. The added
// metre tests a point inside the square: e100 = 7 makes 700001 and is refused.
std::optional<std::string> square_letters(std::int32_t e100, std::int32_t n100) {
  const std::int64_t e = std::int64_t{e100} * 100000 + 1;
  const std::int64_t n = std::int64_t{n100} * 100000 + 1;
  if (e < 0 || e >= 700000 || n < 0 || n >= 1300000) return std::nullopt;
  const std::int32_t y = 19 - n100;
  const std::int32_t i1 = (y / 5) * 5 + (e100 + 10) / 5;
  const std::int32_t i2 = (5 * y) % 25 + e100 % 5;
  // The grid's alphabet has no I, so indexes from 8 on skip one letter.
  auto letter = [](std::int32_t i) { return static_cast<char>('A' + i + (i > 7 ? 1 : 0)); };
  return std::string{letter(i1), letter(i2)};
}

std::optional<std::pair<std::int32_t, std::int32_t>> os_grid_letters(std::string_view letters, std::int32_t e100,
                                                                     std::int32_t n100) {
  const auto made = square_letters(e100, n100);
  if (made && *made == letters) return std::pair{e100, n100};
  return std::nullopt;
}

// Tries the 91 squares in range until one has these letters. The match is exact, so lower case
// finds none.
std::optional<std::pair<std::int32_t, std::int32_t>> square_origin(std::string_view letters) {
  for (std::int32_t e = 0; e <= 6; ++e) {
    for (std::int32_t n = 0; n <= 12; ++n) {
      if (auto hit = os_grid_letters(letters, e, n)) return hit;
    }
  }
  return std::nullopt;
}

}  // namespace lindoveau::bng
