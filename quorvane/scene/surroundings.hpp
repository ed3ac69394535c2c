// The land around the course grid: concentric rectangular rings out to
// 2 600 m whose heights drift from the grid's edge to a regional level with
// gentle hills, coloured from the course's colours at the edge and from
// meadow, field and forest noise further out, with the trees of the
// surrounding woods out to 750 m. Procedural and deterministic.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/gfx/mesh.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"

namespace quorvane::scene::surroundings {

inline constexpr std::array<double, 13> ring_offsets = {0,   5,   14,  30,   60,   110, 190,
                                                        320, 520, 850, 1350, 2000, 2600};

// 64-bit lattice hash of lattice point (i, j) with seed s, in [0, 1).
double lattice_hash(std::int64_t i, std::int64_t j, std::uint64_t seed);
// Bilinear value noise with smoothstep weights.
double value_noise(double u, double v, std::uint64_t seed);
// Four octaves, frequency f0 × 2.03^k, seeds s0 + k, normalised to [0, 1).
double fbm4(double x, double y, std::uint64_t s0, double f0);

// The regional level: upper median of the grid's border heights sampled
// every 8 cells; the fallback height without samples.
double regional_level(const Course& course);

// Height of the surroundings at a course point.
double surroundings_height(const Course& course, double regional, double x, double y);

// Perimeter vertices (column, row) of the grid, clockwise from the north-west
// corner, snapped to the terrain mesh's step.
std::vector<std::array<std::uint64_t, 2>> perimeter(const Course& course, std::uint64_t step);

// The ring mesh: positions, normals, vertex colours, u32 indices.
engine::Mesh ring_mesh(const Course& course, const Origin& origin,
                       const TerrainColourGrid& colours, std::uint64_t step);

// The trees of the surrounding woods and hedges.
std::vector<PlantedTree> surrounding_trees(const Course& course, const Origin& origin);

// The debug log line of the surroundings' tree count.
std::string trees_log_text(std::size_t count);

// True when the latitude is finite and at least 50.5° from the equator.
bool high_latitude(double origin_lat);

struct Surroundings {
  engine::Mesh mesh;
  std::vector<PlantedTree> trees;
  bool high_latitude = false;  // for the tree planting; from_course is false
};

// Mesh and trees of the surroundings (material and spawning come later).
Surroundings build_surroundings(const Course& course, const Origin& origin,
                                const TerrainColourGrid& colours, std::uint64_t step);

}  // namespace quorvane::scene::surroundings
