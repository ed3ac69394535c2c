/*
 * Builds a height grid from swisstopo tiles. The grid's corners become a WGS84 box, the STAC pages
 * for that box are parsed and reduced to one file per tile position, and the files are downloaded
 * and held in memory together. Each cell centre is then converted to LV95 and sampled from the
 * first tile that contains it. An unreadable page, a failed download or a tile without
 * georeference ends the whole fetch with an error, while cells that no tile covers stay NaN.
 */
#include "lindoveau/swiss.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "common/format.hpp"
#include "json/parse.hpp"
#include "lindoveau/geotiff.hpp"
#include "lindoveau/progress.hpp"
#include "lindoveau/raster.hpp"

namespace lindoveau::swiss {
namespace {

const float nan_f = std::nanf("");

// The known members of a record object, each at most once.
std::expected<std::map<std::string, const json::Value*>, std::string> members(const json::Value& v,
                                                                std::initializer_list<std::string_view> known,
                                                                std::string_view expected) {
  if (!v.is_object()) return std::unexpected(std::string{"invalid type: expected " + std::string(expected)});
  std::map<std::string, const json::Value*> out;
  for (const auto& m : v.as_object()) {
    // Unknown keys are skipped before the duplicate test, so a repeated key is an error only when
    // it is one of the known ones.
    if (std::find(known.begin(), known.end(), m.key) == known.end()) continue;
    if (out.contains(m.key)) return std::unexpected(std::string{"duplicate field `" + m.key + "`"});
    // The map points into the parsed document, which must outlive it.
    out[m.key] = &m.value;
  }
  return out;
}

std::expected<std::string, std::string> text_of(const std::map<std::string, const json::Value*>& m, const std::string& key) {
  auto it = m.find(key);
  if (it == m.end()) return std::unexpected(std::string{"missing field `" + key + "`"});
  if (!it->second->is_string()) return std::unexpected(std::string{"invalid type: expected a string for `" + key + "`"});
  return it->second->as_string();
}

// Stops at the first malformed record and returns its message, so one bad item or link rejects the
// page rather than being dropped. "features" is required; "links" may be absent or null, which
// leaves the list empty and ends the paging in fetch_swisstopo.
std::expected<ItemCollection, std::string> read_collection(const json::Value& root) {
  auto top = members(root, {"features", "links"}, "struct ItemCollection");
  if (!top) return std::unexpected(top.error());
  ItemCollection out;
  auto features = top->find("features");
  if (features == top->end()) return std::unexpected(std::string{"missing field `features`"});
  if (!features->second->is_array()) return std::unexpected(std::string{"invalid type: expected a sequence"});
  for (const auto& item_value : features->second->as_array()) {
    auto item = members(item_value, {"id", "assets"}, "struct Item");
    if (!item) return std::unexpected(item.error());
    StacItem it;
    auto id = text_of(*item, "id");
    if (!id) return std::unexpected(id.error());
    it.id = *id;
    auto assets = item->find("assets");
    if (assets == item->end()) return std::unexpected(std::string{"missing field `assets`"});
    if (!assets->second->is_object()) return std::unexpected(std::string{"invalid type: expected a map"});
    for (const auto& a : assets->second->as_object()) {
      auto asset = members(a.value, {"href", "eo:gsd"}, "struct Asset");
      if (!asset) return std::unexpected(asset.error());
      StacAsset sa;
      auto href = text_of(*asset, "href");
      if (!href) return std::unexpected(href.error());
      sa.href = *href;
      // A null resolution counts as absent, but any other non-number is an error. An asset without
      // one still parses and is passed over later when files are chosen.
      if (auto gsd = asset->find("eo:gsd"); gsd != asset->end() && !gsd->second->is_null()) {
        if (!gsd->second->is_number()) return std::unexpected(std::string{"invalid type: expected f64"});
        sa.gsd = gsd->second->as_double();
      }
      it.assets.emplace_back(a.key, std::move(sa));
    }
    out.features.push_back(std::move(it));
  }
  if (auto links = top->find("links"); links != top->end() && !links->second->is_null()) {
    if (!links->second->is_array()) return std::unexpected(std::string{"invalid type: expected a sequence"});
    for (const auto& link_value : links->second->as_array()) {
      auto link = members(link_value, {"rel", "href"}, "struct Link");
      if (!link) return std::unexpected(link.error());
      auto rel = text_of(*link, "rel");
      if (!rel) return std::unexpected(rel.error());
      auto href = text_of(*link, "href");
      if (!href) return std::unexpected(href.error());
      out.links.push_back(StacLink{*rel, *href});
    }
  }
  return out;
}

// One decoded tile, with its north-west corner and pixel size in LV95 metres. Rows run southwards
// from north, and the single pixel size serves both axes.
struct Tile {
  std::vector<float> values;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  double west = 0.0;
  double north = 0.0;
  double pixel = 1.0;
};

}  // namespace

// Works in three steps: the ellipsoid latitude is carried conformally to a sphere (b, l), the
// sphere is rotated so that the projection centre falls on its equator (lb, bb), and a Mercator
// projection gives metres. At the centre lb and bb are 0, which yields exactly the offsets 2600000
// and 1200000. half_e and half_r are e / 2 and r / 2, so each pair must change together.
Lv95 bessel_to_lv95(double phi, double lambda) {
  constexpr double alpha = 1.000729138430378;
  constexpr double k = 0.0030667323772732846;
  constexpr double lambda0 = 0.12984522414316146;
  constexpr double half_e = 0.04084841560762792;
  constexpr double e = 0.08169683121525584;
  constexpr double sin_b0 = 0.7302544705234567;
  constexpr double cos_b0 = 0.6831752398034532;
  constexpr double r = 6378815.903647575;
  constexpr double half_r = 3189407.9518237873;
  const double pi = std::numbers::pi;
  const double se = e * std::sin(phi);
  const double s = alpha * (std::log(std::tan(pi / 4.0 + phi / 2.0)) - half_e * std::log((1.0 + se) / (1.0 - se))) + k;
  const double b = 2.0 * (std::atan(std::exp(s)) - pi / 4.0);
  const double l = alpha * (lambda - lambda0);
  const double lb = std::atan2(std::sin(l), cos_b0 * std::cos(l) + sin_b0 * std::tan(b));
  const double bb = std::asin(cos_b0 * std::sin(b) - sin_b0 * std::cos(b) * std::cos(l));
  return Lv95{r * lb + 2600000.0, half_r * std::log((1.0 + std::sin(bb)) / (1.0 - std::sin(bb))) + 1200000.0};
}

// Goes through earth-centred coordinates: degrees and height become x, y, z on the WGS84
// ellipsoid, a fixed shift moves them to the Bessel datum, and the latitude is solved back on the
// Bessel ellipsoid before projecting.
Lv95 wgs84_to_lv95(double lat_deg, double lon_deg, double h) {
  const double phi = lat_deg * 0.017453292519943295;
  const double lambda = lon_deg * 0.017453292519943295;
  const double sp = std::sin(phi);
  const double n = 6378137.0 / std::sqrt(1.0 - 0.00669437999014 * sp * sp);
  const double x = (n + h) * std::cos(phi) * std::cos(lambda) - 674.374;
  const double y = (n + h) * std::cos(phi) * std::sin(lambda) - 15.056;
  const double z = (n * 0.99330562000986 + h) * sp - 405.346;
  const double lb = std::atan2(y, x);
  const double p = std::sqrt(x * x + y * y);
  // Starting value that is exact for a point at height 0 on the ellipsoid; the loop then corrects
  // it for the height.
  double pb = std::atan(z / (p * 0.993325627769386));
  // Latitude and height depend on each other, so each pass derives the height hb from the current
  // latitude and then refines the latitude with it. The fixed count of six gives every point the
  // same amount of work, with no convergence test.
  for (int i = 0; i < 6; ++i) {
    const double s = std::sin(pb);
    const double nb = 6377397.155 / std::sqrt(1.0 - 0.006674372230614 * s * s);
    const double hb = p / std::cos(pb) - nb;
    pb = std::atan(z / (p * (1.0 - 0.006674372230614 * nb / (nb + hb))));
  }
  return bessel_to_lv95(pb, lb);
}

Result<ItemCollection> parse_item_collection(std::string_view text) {
  auto value = json::parse(text);
  // Broken JSON and a wrong record shape share one headline, and the attached cause tells them
  // apart.
  if (!value) return fail("réponse STAC illisible", Error(value.error().text()));
  auto page = read_collection(*value);
  if (!page) return fail("réponse STAC illisible", Error(page.error()));
  return std::move(*page);
}

// Reads from the right, so extra underscores at the front do no harm: "x_y_2019_2600-1200" gives
// position "2600-1200" and ordering "2019". Empty parts are accepted, as in "a_", whose position
// is empty.
std::optional<ItemKey> split_item_id(std::string_view id) {
  const std::size_t last = id.rfind('_');
  if (last == std::string_view::npos) return std::nullopt;
  const std::string_view head = id.substr(0, last);
  const std::size_t before = head.rfind('_');
  const std::string_view ordering = before == std::string_view::npos ? head : head.substr(before + 1);
  return ItemKey{std::string(id.substr(last + 1)), std::string(ordering)};
}

Result<raster::FloatGrid> fetch_swisstopo(const http::HttpClient& client, std::string_view collection,
                                          const features::LocalFrame& frame, const raster::GridSpec& spec,
                                          const fetch::Endpoints& endpoints) {
  const double w = static_cast<double>(spec.width) * spec.cell_size;
  const double h = static_cast<double>(spec.height) * spec.cell_size;
  const double lat_a = frame.origin_lat + spec.max_y / frame.m_per_deg_lat;
  const double lat_b = frame.origin_lat + (spec.max_y - h) / frame.m_per_deg_lat;
  const double lon_a = frame.origin_lon + spec.min_x / frame.m_per_deg_lon;
  const double lon_b = frame.origin_lon + (spec.min_x + w) / frame.m_per_deg_lon;
  // Sorts the corners and widens the box by 0.002 degrees, roughly 220 m in latitude, so that
  // tiles at the rim of the grid are still listed.
  const double west = std::fmin(lon_a, lon_b) - 0.002;
  const double east = std::fmax(lon_a, lon_b) + 0.002;
  const double south = std::fmin(lat_a, lat_b) - 0.002;
  const double north = std::fmax(lat_a, lat_b) + 0.002;

  std::string address = endpoints.swisstopo_stac + "/collections/" + std::string(collection) +
                        common::format("/items?bbox={:.6},{:.6},{:.6},{:.6}&limit=100", west, south, east, north);
  std::map<std::string, std::pair<std::string, std::string>> choice;  // position -> (ordering, href)
  // The cap of 20 pages guarantees an end even if the "next" links form a loop.
  for (int page_no = 0; page_no < 20; ++page_no) {
    auto body = http::get_json(client, fetch::resolve(endpoints, address));
    if (!body) return std::unexpected(body.error());
    auto page = parse_item_collection(*body);
    if (!page) return std::unexpected(page.error());
    for (const StacItem& item : page->features) {
      const auto key = split_item_id(item.id);
      if (!key) continue;
      const StacAsset* asset = nullptr;
      for (const auto& [name, a] : item.assets) {
        // Takes the first .tif asset, in page order, whose resolution is 0.5; the tolerance
        // absorbs rounding in the decimal. Items without such an asset are skipped and do not
        // replace an earlier choice for their position.
        if (a.href.size() >= 4 && a.href.ends_with(".tif") && a.gsd && std::fabs(*a.gsd - 0.5) <= 1e-6) {
          asset = &a;
          break;
        }
      }
      if (!asset) continue;
      // Keeps the greatest ordering per position, compared as text: "2021" replaces "2019", and on
      // a tie the first one seen stays. Text order matches numeric order only for numbers of equal
      // length.
      auto it = choice.find(key->position);
      if (it == choice.end()) {
        choice.emplace(key->position, std::pair{key->ordering, asset->href});
      } else if (key->ordering > it->second.first) {
        it->second = {key->ordering, asset->href};
      }
    }
    const auto next = std::find_if(page->links.begin(), page->links.end(),
                                   [](const StacLink& l) { return l.rel == "next"; });
    if (next == page->links.end()) break;
    // The link replaces the whole address, so it must carry the query itself; the box is not added
    // again.
    address = next->href;
  }
  std::vector<std::string> files;
  for (const auto& [position, entry] : choice) files.push_back(entry.second);
  // Sorting by address makes the tile order independent of the paging, which matters because the
  // first matching tile wins during sampling.
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    return fail("aucune tuile " + std::string(collection) + " sur cette emprise (hors de Suisse ?)");
  }
  std::vector<Tile> tiles;
  for (std::size_t i = 0; i < files.size(); ++i) {
    progress::write_line(common::format("    tuile {}/{} ({})", i + 1, files.size(), collection));
    auto body = http::get_image(client, fetch::resolve(endpoints, files[i]));
    if (!body) return std::unexpected(body.error());
    auto image = geotiff::read_geotiff(*body);
    if (!image) return std::unexpected(image.error());
    if (!image->georef) return fail("GeoTIFF sans point de calage");
    for (float& v : image->values) {
      // Written as a negated range so that NaN and infinities fail it too. A filler such as -9999
      // becomes NaN here, before interpolation could blend it with real heights.
      if (!(std::isfinite(v) && v > -1000.0f && v < 10000.0f)) v = nan_f;
    }
    tiles.push_back(Tile{std::move(image->values), image->width, image->height, image->georef->origin_x,
                         image->georef->origin_y, image->georef->pixel_width});
  }
  raster::FloatGrid out{std::vector<float>(spec.width * spec.height, nan_f), spec};
  for (std::uint64_t r = 0; r < spec.height; ++r) {
    // Samples at cell centres, with row 0 at the top: max_y of 100 and cells of 2 m give y = 99
    // for the first row.
    const double y = spec.max_y - (static_cast<double>(r) + 0.5) * spec.cell_size;
    for (std::uint64_t c = 0; c < spec.width; ++c) {
      const double x = spec.min_x + (static_cast<double>(c) + 0.5) * spec.cell_size;
      // Every cell uses the same constant height, since its real one is what is being fetched; the
      // height has little effect on the horizontal position.
      const Lv95 p = wgs84_to_lv95(frame.origin_lat + y / frame.m_per_deg_lat,
                                   frame.origin_lon + x / frame.m_per_deg_lon, fetch_height);
      for (const Tile& t : tiles) {
        // West and north edges belong to a tile, east and south edges do not, so a point on the
        // seam between two adjoining tiles matches just one of them.
        if (t.west <= p.e && p.e < t.west + static_cast<double>(t.width) * t.pixel &&
            t.north - static_cast<double>(t.height) * t.pixel < p.n && p.n <= t.north) {
          // Pixel values sit at pixel centres, hence the - 0.5: with 0.5 m pixels, a point 0.25 m
          // east of the edge has column index 0. Within half a pixel of the west or north edge the
          // index is negative, down to -0.5.
          out.values[r * spec.width + c] = raster::sample_bilinear(t.values, t.width, t.height,
                                                                   (p.e - t.west) / t.pixel - 0.5,
                                                                   (t.north - p.n) / t.pixel - 0.5);
          break;
        }
      }
    }
  }
  return out;
}

}  // namespace lindoveau::swiss
