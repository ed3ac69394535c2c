// Addresses of the fixed services the fetchers read besides the catalogue's
// own sources, and the redirections applied to every address before it is
// requested (a test or a mirror sends a host elsewhere this way).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lindoveau/catalogue.hpp"

namespace lindoveau::fetch {

// Public bucket of the Copernicus DEM GLO-30 cloud-optimised GeoTIFF tiles.
inline constexpr std::string_view default_glo30_base = "https://copernicus-dem-30m.s3.amazonaws.com";
// swisstopo's STAC API.
inline constexpr std::string_view default_swisstopo_stac = "https://data.geo.admin.ch/api/stac/v0.9";
// Bucket of the LiDAR for Scotland open data.
inline constexpr std::string_view default_scotland_bucket = "https://srsp-open-data.s3.eu-west-2.amazonaws.com";

struct Endpoints {
  std::string glo30_base{default_glo30_base};
  std::string swisstopo_stac{default_swisstopo_stac};
  std::string proj_data{hosts::proj_data};
  std::string scotland_bucket{default_scotland_bucket};
  // (prefix, replacement): the first prefix that starts an address is
  // replaced before the address is requested.
  std::vector<std::pair<std::string, std::string>> redirects;
};

// The address to request for `url`.
inline std::string resolve(const Endpoints& endpoints, std::string_view url) {
  for (const auto& [prefix, replacement] : endpoints.redirects) {
    if (!prefix.empty() && url.starts_with(prefix)) return replacement + std::string(url.substr(prefix.size()));
  }
  return std::string(url);
}

}  // namespace lindoveau::fetch
