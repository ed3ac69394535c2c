/*
 * Converts between metres in the package frame and the terrain's grid cells and height samples. To
 * find a cell, cell_at builds the footprint with terrain_rect, tests the point with rect_contains,
 * then divides its distance from the north-west corner by the cell size.
 */
#include "vask/terrain.hpp"

#include <algorithm>
#include <cmath>

#include "common/saturating_cast.hpp"

namespace vask {

TerrainRect terrain_rect(const Terrain& terrain) {
  return TerrainRect{
      .min_x = terrain.min_x,
      .max_x = terrain.min_x + terrain.width * terrain.cell_size,
      .min_y = terrain.max_y - terrain.height * terrain.cell_size,
      .max_y = terrain.max_y,
  };
}

bool rect_contains(const TerrainRect& rect, double x, double y) {
  return x >= rect.min_x && x <= rect.max_x && y >= rect.min_y && y <= rect.max_y;
}

std::optional<Cell> cell_at(const Terrain& terrain, double x, double y) {
  if (terrain.width == 0 || terrain.height == 0 || !(terrain.cell_size > 0.0)) return std::nullopt;
  // Also refuses a not-a-number x or y, whose comparisons are false, and keeps both offsets below
  // from being negative.
  if (!rect_contains(terrain_rect(terrain), x, y)) return std::nullopt;
  const auto column = common::saturating_cast<std::uint32_t>(
      std::floor((x - terrain.min_x) / terrain.cell_size));
  // Rows count southwards: with max_y 100 and cell_size 2, y 95 gives floor(2.5), row 2.
  const auto row = common::saturating_cast<std::uint32_t>(
      std::floor((terrain.max_y - y) / terrain.cell_size));
  // The outer east and south edges fold into the last cells.
  return Cell{std::min(column, terrain.width - 1), std::min(row, terrain.height - 1)};
}

double height_from_sample(const Terrain& terrain, std::uint16_t sample) {
  return terrain.min_z + (sample / 65535.0) * (terrain.max_z - terrain.min_z);
}

std::uint16_t height_sample(const Terrain& terrain, double z) {
  const double span = terrain.max_z - terrain.min_z;
  // Flat terrain would divide by zero; with this floor, z equal to min_z gives 0.
  const double range = span > 1e-6 ? span : 1e-6;
  // Rounded half away from zero and clamped to 0..65535; not-a-number gives 0.
  return common::saturating_round<std::uint16_t>((z - terrain.min_z) / range * 65535.0);
}

}  // namespace vask
