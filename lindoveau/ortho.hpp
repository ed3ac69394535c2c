// The orthophoto of a course: an 8-bit RGB image on the orthophoto grid,
// from a WMS or ArcGIS service (pieces of at most 2000 × 2000 pixels) or
// from XYZ tiles, assembled in Web Mercator and resampled, north up.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lindoveau/catalogue.hpp"
#include "lindoveau/error.hpp"
#include "lindoveau/fetch_endpoints.hpp"
#include "lindoveau/grid.hpp"
#include "lindoveau/http.hpp"
#include "lindoveau/local_frame.hpp"
#include "lindoveau/tiles.hpp"

namespace lindoveau::fetch {

inline constexpr std::uint64_t largest_ortho_piece = 2000;

struct OrthoImage {
  std::vector<std::uint8_t> rgb;  // width × height × 3, rows north to south
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

Result<OrthoImage> fetch_ortho(const http::HttpClient& client, const OrthoKind& kind,
                               const features::LocalFrame& frame, const raster::GridSpec& spec,
                               const Endpoints& endpoints = {});

Result<std::string> ortho_request(const OrthoKind& kind, const MercatorBox& box, std::uint64_t width,
                                  std::uint64_t height);

// Smallest zoom below `max_zoom` whose ground pixel is at most `cell`, else `max_zoom`.
std::uint8_t ortho_zoom(double origin_lat, double cell, std::uint8_t max_zoom);

std::array<std::uint8_t, 3> sample_rgb_bilinear(std::span<const std::uint8_t> mosaic, std::uint64_t width,
                                                std::uint64_t height, double col, double row);

}  // namespace lindoveau::fetch
