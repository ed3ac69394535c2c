// Switzerland: WGS84 to LV95 by the rigorous method (geocentric shift to
// Bessel 1841, then the oblique conformal double projection), and the
// relief of a swisstopo STAC collection resampled onto a course grid.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lindoveau/error.hpp"
#include "lindoveau/fetch_endpoints.hpp"
#include "lindoveau/grid.hpp"
#include "lindoveau/http.hpp"
#include "lindoveau/local_frame.hpp"

namespace lindoveau::swiss {

struct Lv95 {
  double e = 0.0;
  double n = 0.0;
};

Lv95 wgs84_to_lv95(double lat_deg, double lon_deg, double height);
// The projection part alone, from Bessel 1841 latitude and longitude (radians).
Lv95 bessel_to_lv95(double lat_rad, double lon_rad);

struct StacAsset {
  std::string href;
  std::optional<double> gsd;  // "eo:gsd"
};
struct StacItem {
  std::string id;
  std::vector<std::pair<std::string, StacAsset>> assets;  // in page order
};
struct StacLink {
  std::string rel;
  std::string href;
};
struct ItemCollection {
  std::vector<StacItem> features;
  std::vector<StacLink> links;
};

// One page of the API; missing, repeated or mistyped keys make it unreadable.
Result<ItemCollection> parse_item_collection(std::string_view text);

struct ItemKey {
  std::string position;
  std::string ordering;
};
// "a_b_c" gives position c and ordering b; "a_b" gives b and a; none without "_".
std::optional<ItemKey> split_item_id(std::string_view id);

inline constexpr double fetch_height = 500.0;

Result<raster::FloatGrid> fetch_swisstopo(const http::HttpClient& client, std::string_view collection,
                                          const features::LocalFrame& frame, const raster::GridSpec& spec,
                                          const fetch::Endpoints& endpoints = {});

}  // namespace lindoveau::swiss
