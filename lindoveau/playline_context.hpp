// The play-line model of one routing run: the tee candidates, a 2 m grid of
// the course's surfaces and of its greens, the green centres and axes, the
// fairway centre lines and the fairway chains that lead away from each green,
// and the synthetic tees proposed at the far end of those chains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lindoveau/features.hpp"
#include "lindoveau/grid.hpp"
#include "lindoveau/routing_records.hpp"

namespace lindoveau::playline {

using vask::Point2;

// Bits of the surface grid's cells.
inline constexpr std::uint8_t cell_fairway = 1;
inline constexpr std::uint8_t cell_wood = 2;
inline constexpr std::uint8_t cell_water = 4;
inline constexpr std::uint8_t cell_building = 8;
inline constexpr std::uint8_t cell_golf = 16;
inline constexpr std::uint8_t cell_bunker = 32;
inline constexpr std::uint16_t no_green = 0xFFFF;
inline constexpr double cell_m = 2.0;

struct FairwayChain {
  std::vector<Point2> points;      // green centre, then up to three centre lines
  std::vector<std::size_t> lines;  // indexes of the centre lines used, in order
  double gap = 0.0;                // first line's first point to the green
  std::size_t tees_near_start = 0;
};

struct PlayContext {
  std::vector<routing::TeeCandidate> tees;  // mapped tees, then synthetic ones
  std::size_t mapped_tee_count = 0;
  raster::ByteGrid flags;                   // 2 m cells, bits above
  std::vector<std::uint16_t> green_grid;    // same geometry; green index or no_green
  std::vector<Point2> green_centres;        // one per green of the features
  std::vector<std::optional<features::PrincipalAxis>> green_axes;
  std::vector<std::vector<Point2>> centre_lines;    // fairways that have one
  std::vector<std::vector<FairwayChain>> chains;    // one list per green
  const features::Features* features = nullptr;     // outlives the context
};

// Cell index of a point, none off the grid.
std::optional<std::size_t> cell_of(const PlayContext& context, Point2 p);
// Distance from a point to an area: 0 inside, else to its outer rings (+inf without).
double distance_to_area(const features::AreaFeature& area, Point2 p);

PlayContext build_context(const features::Features& features, std::vector<routing::TeeCandidate> tees,
                          std::span<const std::size_t> green_list);
void add_synthetic_tees(PlayContext& context, std::span<const std::size_t> green_list);

// Names the routing stage uses for the two steps above.
PlayContext hole_path(const features::Features& features, std::vector<routing::TeeCandidate> tees,
                      std::span<const std::size_t> green_list);
void synthetic_tees(PlayContext& context, std::span<const std::size_t> green_list);

std::optional<std::vector<Point2>> centre_line(std::span<const Point2> ring);
Point2 green_centre(std::span<const Point2> ring);
// Douglas-Peucker.
std::vector<Point2> simplify(std::span<const Point2> points, double tolerance);

}  // namespace lindoveau::playline
