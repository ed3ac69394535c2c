// Trees of a generated course: one on every crown top of a canopy height
// grid, or else from OpenStreetMap (single trees, tree rows, woods), kept
// off greens, tees, bunkers, water, cart paths and buildings. Deterministic:
// random draws come from xorshift64* generators seeded by element ids.
#pragma once

#include <cstddef>
#include <vector>

#include "lindoveau/features.hpp"
#include "lindoveau/grid.hpp"
#include "vask/vegetation.hpp"

namespace lindoveau::vegetation {

inline constexpr std::size_t max_trees = 400000;

struct PlantContext {
  const raster::FloatGrid& heights;
  const raster::ByteGrid& surface;
};

// clamp(0.16 * height + 0.8, 1.5, 8), not rounded.
double crown_radius(double height);

// Adds at most one tree at (x, y): on the heights grid, off the blocked
// surfaces, under the tree limit; z from the relief (NaN without data).
void place_tree(const PlantContext& context, double x, double y, double height, vask::Provenance source,
                std::vector<vask::TreeInstance>& trees);

// Mapped trees, tree rows every 8 m and woods on a 7 m grid.
std::vector<vask::TreeInstance> plant_trees(const features::Features& features, const raster::FloatGrid& heights,
                                            const raster::ByteGrid& surface);

// One tree per local crown top of the canopy (3 to 60 m above ground).
std::vector<vask::TreeInstance> trees_from_canopy(const raster::FloatGrid& canopy, const raster::FloatGrid& heights,
                                                  const raster::ByteGrid& surface);

// The height of a mapped tree from its "height" tag ("15", "15 m"), else 12 m.
double mapped_tree_height(const osm::Tags& tags);

}  // namespace lindoveau::vegetation
