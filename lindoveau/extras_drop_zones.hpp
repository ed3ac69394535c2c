// Estimated drop zones of penalty areas: a point of rough or fairway, clear
// of water and away from greens, near where the hole's line meets the area.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "lindoveau/extras.hpp"
#include "lindoveau/grid.hpp"
#include "lindoveau/infer_types.hpp"

namespace lindoveau::extras {

// Rough or fairway under the point, no water on the 8 points at
// `water_radius`, no green or fringe on the 8 points at 4 m.
bool spot_clear_of_water(Point2 p, const raster::ByteGrid& surface, double water_radius);

// Continues a ring search (n points at `radius` around `centre`) after
// index `index`, where `best` was the first good point; returns the good
// point nearest to the centre.
Point2 search_ring_spot(const raster::ByteGrid& surface, Point2 centre, double radius, std::size_t n,
                        std::size_t index, Point2 best);

// How many of the path's 2 m samples lie inside the polygon.
std::size_t count_samples_inside(std::span<const Point2> polygon, std::span<const Point2> path);
std::vector<LineSample> samples_inside(std::span<const LineSample> samples, std::span<const Point2> polygon);

// The ring's point nearest to p, starting from `first_edge_nearest`, the
// nearest point of its first edge.
Point2 nearest_on_ring(Point2 p, std::span<const Point2> ring, Point2 first_edge_nearest);

std::optional<Point2> drop_zone(const infer::HazardPlan& hazard, std::span<const infer::HolePlan> holes,
                                const raster::ByteGrid& surface);
// One optional drop zone per hazard, in order; bunkers get none.
std::vector<std::optional<Point2>> drop_zones(std::span<const infer::HazardPlan> hazards,
                                              std::span<const infer::HolePlan> holes,
                                              const raster::ByteGrid& surface);

}  // namespace lindoveau::extras
