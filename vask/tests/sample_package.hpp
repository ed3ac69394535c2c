// A small valid package built in code, shared by the tests of this folder.
#pragma once

#include "vask/defaults.hpp"
#include "vask/extensions.hpp"
#include "vask/package.hpp"

namespace vask::testing {

// Lays out a straight hole running east at height y0 on the map. Tee lengths match the drawing:
// 160 - 10 = 150 and 160 - 20 = 140. The handicap equals the number, so holes with different
// numbers never clash.
inline Hole sample_hole(std::uint32_t number, std::uint32_t par, double y0) {
  Hole h;
  h.number = number;
  h.name = std::nullopt;
  h.par = par;
  h.par_source = Provenance::Osm;
  h.handicap = number;
  h.handicap_source = Provenance::Inferred;
  h.tees = {Tee{"blanc", {10.0, y0, 100.0}, 150.0, Provenance::Osm},
            Tee{"rouge", {20.0, y0, 100.0}, 140.0, Provenance::Estimated}};
  h.green = Green{{160.0, y0, 101.0},
                  {{150.0, y0 - 10.0}, {170.0, y0 - 10.0}, {170.0, y0 + 10.0}, {150.0, y0 + 10.0}},
                  Provenance::Osm};
  // One pin per day at the centre of the green; tests pick pins by their index in this order.
  for (PinDay day : all_pin_days) h.pins.push_back(Pin{day, {160.0, y0, 101.0}, Provenance::Estimated});
  h.aim_points = {{90.0, y0, 100.5}};
  h.path = {{10.0, y0, 100.0}, {160.0, y0, 101.0}};
  h.path_source = Provenance::Inferred;
  // Refers to the hazard with id 1 in sample_package.
  h.hazards = {1};
  return h;
}

inline CoursePackage sample_package() {
  CoursePackage p;
  p.format = "vask";
  p.format_version = "0.2.0";
  p.generator = {"lindoveau", "0.4.0", "2024-05-01T10:00:00Z"};
  p.course.name = "Essai";
  p.course.public_name = "Essai";
  p.course.holes_count = 2;
  // Has to equal the sum of the hole pars, 3 + 4.
  p.course.par_total = 7;
  p.frame = {45.0, 5.0, "local_tangent_plane", "x=east,y=north,z=up", "m", "EGM2008"};
  // 100 by 50 cells of 2.0 cover x from 0 to 200 and y from 0 to 100, with heights from 90 to 110.
  // Points of the holes and hazard have to stay inside.
  p.terrain = Terrain{"terrain/height.png", "terrain/surface.png", std::nullopt, std::nullopt,
                      100, 50, 2.0, 0.0, 100.0, 90.0, 110.0};
  p.surfaces = default_surfaces();
  p.holes = {sample_hole(1, 3, 30.0), sample_hole(2, 4, 70.0)};
  p.hazards = {Hazard{1, HazardKind::PenaltyRed, {{50, 40}, {60, 40}, {60, 50}}, Point3{55, 45, 100},
                      Provenance::Osm, 99.5}};
  p.conditions = default_conditions();
  p.legal = {true, "notice", "ODbL-1.0"};
  p.quality = {"auto", {}};
  return p;
}

}  // namespace vask::testing
