// Ground of a course package: the terrain grid, the surface table with its ball
// physics, and the playing conditions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vask/conditions.hpp"

namespace vask {

// Height and surface images over a rectangle of the package frame. Row 0 is the
// north edge, column 0 the west edge.
struct Terrain {
  std::string heightmap;    // relative path of the 16-bit grey height PNG
  std::string surface_map;  // relative path of the 8-bit grey surface PNG
  std::optional<std::string> ortho;
  std::optional<std::string> mesh;
  std::uint32_t width = 0;   // columns
  std::uint32_t height = 0;  // rows
  double cell_size = 0.0;
  double min_x = 0.0;  // west edge
  double max_y = 0.0;  // north edge
  double min_z = 0.0;  // height of sample 0
  double max_z = 0.0;  // height of sample 65535
  friend bool operator==(const Terrain&, const Terrain&) = default;
};

struct SurfacePhysics {
  double restitution = 0.0;
  double friction = 0.0;
  double rolling_resistance = 0.0;
  double spin_retention = 0.0;
  bool calibrated = false;
  friend bool operator==(const SurfacePhysics&, const SurfacePhysics&) = default;
};

struct SurfaceDef {
  SurfaceCode id = SurfaceCode::Outside;
  std::string name;
  SurfacePhysics physics;
  friend bool operator==(const SurfaceDef&, const SurfaceDef&) = default;
};

// Physics used by consumers for a surface code that has no entry (rough's values).
inline constexpr SurfacePhysics fallback_surface_physics{0.25, 0.55, 0.25, 0.4, false};

struct Conditions {
  double stimp = 0.0;
  std::string green_firmness;    // a firmness text
  std::string fairway_firmness;  // a firmness text
  double wind_speed_mps = 0.0;
  double wind_direction_deg = 0.0;
  double altitude_m = 0.0;
  friend bool operator==(const Conditions&, const Conditions&) = default;
};

// The terrain's footprint, edges included.
struct TerrainRect {
  double min_x = 0.0;
  double max_x = 0.0;
  double min_y = 0.0;
  double max_y = 0.0;
};

TerrainRect terrain_rect(const Terrain& terrain);
// True when (x, y) lies in the rectangle, its edges included.
bool rect_contains(const TerrainRect& rect, double x, double y);

struct Cell {
  std::uint32_t column = 0;
  std::uint32_t row = 0;
};

// The grid cell holding (x, y): a point on a shared edge belongs to the cell of
// higher index, points on the outer edges to the outermost cells. None outside
// the rectangle, for an empty grid or a cell size that is not positive.
std::optional<Cell> cell_at(const Terrain& terrain, double x, double y);

// Height in metres coded by a height-image sample.
double height_from_sample(const Terrain& terrain, std::uint16_t sample);

// Height-image sample of a height z: scaled over max(max_z - min_z, 1e-6),
// rounded half away from zero and clamped to 0..65535; not-a-number gives 0.
std::uint16_t height_sample(const Terrain& terrain, double z);

}  // namespace vask
