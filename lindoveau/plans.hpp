// Package records from the generator's working records: holes, tees, pins,
// hazards and out-of-bounds, with heights sampled from the terrain and every
// written coordinate rounded to 0.01 m.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "lindoveau/grid.hpp"
#include "lindoveau/infer_types.hpp"
#include "vask/holes.hpp"

namespace lindoveau::build {

using vask::Point2;
using vask::Point3;

// Every hole's path has at least two points.
std::vector<vask::Hole> package_holes(std::span<const infer::HolePlan> holes, const raster::FloatGrid& heights);
vask::Tee package_tee(const infer::TeePlan& tee, const raster::FloatGrid& heights);
std::vector<vask::Pin> package_pins(std::span<const infer::InferredPin> pins, const raster::FloatGrid& heights);
std::vector<Point3> lift_path(std::span<const Point2> points, const raster::FloatGrid& heights);

// The drop-zone and water-level lists hold at least one entry per hazard.
std::vector<vask::Hazard> package_hazards(std::span<const infer::HazardPlan> hazards,
                                          std::span<const std::optional<Point2>> drop_zones,
                                          std::span<const std::optional<double>> water_levels,
                                          const raster::FloatGrid& heights);

std::vector<Point2> round_points(std::span<const Point2> points);
std::vector<std::vector<Point2>> round_rings(std::span<const std::vector<Point2>> rings);
std::vector<vask::BoundaryLine> round_boundary_lines(std::span<const vask::BoundaryLine> lines);

}  // namespace lindoveau::build
