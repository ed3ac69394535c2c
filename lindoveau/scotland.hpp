// LiDAR for Scotland: the phases' gridded DTM and DSM tiles in the British
// National Grid, listed by key prefix from the public bucket, read by
// window and mosaicked onto a course grid with the newest phase in front.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lindoveau/bng.hpp"
#include "lindoveau/grid.hpp"

namespace lindoveau::bng {

struct TileExtent {
  double min_e = 0.0;
  double min_n = 0.0;
  double max_e = 0.0;
  double max_n = 0.0;
  friend bool operator==(const TileExtent&, const TileExtent&) = default;
};

// "NT27_…" (10 km square) or "NT27NE…" (5 km quarter); none for other names.
std::optional<TileExtent> parse_tile_name(std::string_view name);
// The texts between "<Key>" and "</Key>", in order.
std::vector<std::string> listing_keys(std::string_view body);
// Strips of 10 km to list for an area (National Grid metres, margin included).
std::vector<std::string> column_prefixes(const TileExtent& area);

struct ScotlandRelief {
  raster::FloatGrid grid;
  std::vector<std::uint8_t> phases;  // used, decreasing
};

Result<ScotlandRelief> fetch_scotland_lidar(const http::HttpClient& client, std::string_view product,
                                            std::uint64_t factor, const features::LocalFrame& frame,
                                            const raster::GridSpec& spec, const fetch::Endpoints& endpoints = {});

}  // namespace lindoveau::bng
