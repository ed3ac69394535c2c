// Terrain shaping: wide water bodies flattened to one level just below their
// shore, narrow watercourses lowered below their banks, and a smooth 25 cm
// hollow dug into bunkers that the relief does not show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lindoveau/grid.hpp"

namespace lindoveau::shaping {

// One shaped water component: the level of a flattened water body (none for
// a watercourse) and its cells in discovery order.
struct ShapedWater {
  std::optional<double> level;
  std::vector<std::size_t> cells;
  friend bool operator==(const ShapedWater&, const ShapedWater&) = default;
};

// 8-connected components of the cells holding `code`, in scan order; each
// component lists its cells in breadth-first order.
std::vector<std::vector<std::size_t>> components(const raster::ByteGrid& surface, std::uint8_t code);

// The cells just outside the component: for each cell, its west, east,
// north and south neighbours in the grid and not in the component (`mask`
// holds 1 for component cells), each listed once.
std::vector<std::size_t> shore_cells(std::span<const std::size_t> cells, std::span<const std::uint8_t> mask,
                                     std::uint64_t width, std::uint64_t height);

// Flattens wide water and lowers watercourses; one entry per shaped component.
std::vector<ShapedWater> shape_terrain(raster::FloatGrid& heights, const raster::ByteGrid& surface);

// Digs the bunkers of more than 3 cells that are not already 15 cm below
// their surroundings; returns the number dug.
std::uint64_t dig_bunkers(raster::FloatGrid& heights, const raster::ByteGrid& surface);

}  // namespace lindoveau::shaping
