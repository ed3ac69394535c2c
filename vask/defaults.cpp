/*
 * Supplies the bounce and roll coefficients of the standard surfaces and a neutral set of playing
 * conditions, each built afresh on every call.
 */
#include "vask/defaults.hpp"

#include <cstddef>
#include <string>

namespace vask {

std::vector<SurfaceDef> default_surfaces() {
  // restitution, friction, rolling resistance, spin retention; in code order.
  static constexpr double table[12][4] = {
      {0.2, 0.6, 0.35, 0.3},    // outside
      {0.25, 0.55, 0.25, 0.4},  // rough
      {0.35, 0.4, 0.12, 0.7},   // fairway
      {0.3, 0.35, 0.065, 0.9},  // green
      {0.35, 0.4, 0.12, 0.7},   // tee
      {0.1, 0.8, 0.6, 0.2},     // bunker
      {0.0, 1.0, 1.0, 0.0},     // water
      {0.55, 0.25, 0.04, 0.5},  // cartpath
      {0.32, 0.38, 0.09, 0.8},  // fringe
      {0.2, 0.6, 0.35, 0.3},    // woods
      {0.5, 0.3, 0.1, 0.3},     // building
      {0.35, 0.4, 0.12, 0.7},   // driving_range
  };
  std::vector<SurfaceDef> out;
  out.reserve(12);
  // The index is at once the row, the surface code and the position in surface_code_names, so all
  // three must keep one order: i = 3 gives code 3, "green" and friction 0.35.
  for (std::size_t i = 0; i < 12; ++i) {
    out.push_back(SurfaceDef{
        .id = static_cast<SurfaceCode>(i),
        .name = std::string(surface_code_names[i]),
        .physics = SurfacePhysics{table[i][0], table[i][1], table[i][2], table[i][3], false},
    });
  }
  return out;
}

Conditions default_conditions() {
  // The firmness words must match firmness_texts exactly; firmness_from_text would turn a misspelt
  // one into Medium.
  return Conditions{
      .stimp = 10.0,
      .green_firmness = "medium",
      .fairway_firmness = "medium",
      .wind_speed_mps = 0.0,
      .wind_direction_deg = 0.0,
      .altitude_m = 0.0,
  };
}

}  // namespace vask
