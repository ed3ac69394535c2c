/*
 * Turns the planned holes, tees, pins and hazards into package records. Positions that need a
 * height are sampled from the relief grid through extras, while outlines stay flat and are rounded
 * to the hundredth here. package_holes calls package_tee, package_pins and lift_path for each
 * hole; package_hazards works from lists matched by index. Nothing is kept between calls, and the
 * output follows the input order.
 */
#include "lindoveau/plans.hpp"

#include "common/rounding.hpp"
#include "lindoveau/extras.hpp"
#include "lindoveau/invariant.hpp"

namespace lindoveau::build {

std::vector<Point3> lift_path(std::span<const Point2> points, const raster::FloatGrid& heights) {
  return extras::lift_points(points, heights);
}

vask::Tee package_tee(const infer::TeePlan& tee, const raster::FloatGrid& heights) {
  return {tee.name, extras::lift_point(tee.pos, heights), tee.length_m, tee.source};
}

std::vector<vask::Pin> package_pins(std::span<const infer::InferredPin> pins, const raster::FloatGrid& heights) {
  std::vector<vask::Pin> out;
  out.reserve(pins.size());
  for (const auto& pin : pins) out.push_back({pin.day, extras::lift_point(pin.pos, heights), pin.source});
  return out;
}

std::vector<vask::Hole> package_holes(std::span<const infer::HolePlan> holes, const raster::FloatGrid& heights) {
  std::vector<vask::Hole> out;
  out.reserve(holes.size());
  for (const auto& plan : holes) {
    // Checked before the path is used: with fewer than two points, size() - 2 below would wrap
    // around as an unsigned number, and back() needs a non-empty path.
    LINDOVEAU_ENSURE(plan.path.size() >= 2, "une ligne de jeu a au moins deux points");
    vask::Hole hole;
    hole.number = plan.number;
    hole.name = plan.name;
    hole.par = plan.par;
    hole.par_source = plan.par_source;
    hole.handicap = plan.handicap;
    hole.handicap_source = plan.handicap_source;
    hole.path_source = plan.path_source;
    for (const auto& tee : plan.tees) hole.tees.push_back(package_tee(tee, heights));
    hole.green.polygon = round_points(plan.green);
    // The stored centroid is the last point of the line of play, not one computed from the
    // polygon, so it matches the end of hole.path.
    hole.green.centroid = extras::lift_point(plan.path.back(), heights);
    hole.green.source = plan.green_source;
    hole.pins = package_pins(plan.pins, heights);
    // Aim points are the path without its two ends: five points give the middle three, and two
    // points give an empty list.
    hole.aim_points = lift_path(std::span(plan.path).subspan(1, plan.path.size() - 2), heights);
    hole.path = lift_path(plan.path, heights);
    hole.hazards = plan.hazards;
    out.push_back(std::move(hole));
  }
  return out;
}

std::vector<vask::Hazard> package_hazards(std::span<const infer::HazardPlan> hazards,
                                          std::span<const std::optional<Point2>> drop_zones,
                                          std::span<const std::optional<double>> water_levels,
                                          const raster::FloatGrid& heights) {
  LINDOVEAU_ENSURE(drop_zones.size() >= hazards.size() && water_levels.size() >= hazards.size(),
                   "une zone de dégagement et un niveau d'eau par obstacle");
  std::vector<vask::Hazard> out;
  out.reserve(hazards.size());
  // Entry i of each list belongs to hazard i, so the three must share one order; surplus entries
  // are ignored.
  for (std::size_t i = 0; i < hazards.size(); ++i) {
    const auto& h = hazards[i];
    vask::Hazard hazard;
    hazard.id = h.id;
    hazard.kind = h.kind;
    hazard.source = h.source;
    hazard.polygon = round_points(h.ring);
    if (drop_zones[i]) hazard.drop_zone = extras::lift_point(*drop_zones[i], heights);
    if (water_levels[i]) hazard.water_level = common::round_hundredth(*water_levels[i]);
    out.push_back(std::move(hazard));
  }
  return out;
}

std::vector<Point2> round_points(std::span<const Point2> points) {
  std::vector<Point2> out;
  out.reserve(points.size());
  for (const Point2& p : points) out.push_back({common::round_hundredth(p.x), common::round_hundredth(p.y)});
  return out;
}

std::vector<std::vector<Point2>> round_rings(std::span<const std::vector<Point2>> rings) {
  std::vector<std::vector<Point2>> out;
  out.reserve(rings.size());
  for (const auto& ring : rings) out.push_back(round_points(ring));
  return out;
}

std::vector<vask::BoundaryLine> round_boundary_lines(std::span<const vask::BoundaryLine> lines) {
  std::vector<vask::BoundaryLine> out;
  out.reserve(lines.size());
  for (const auto& line : lines) out.push_back({round_points(line.points), line.kind, line.source});
  return out;
}

}  // namespace lindoveau::build
