// Grass density falling with distance. Near the camera every blade of a
// tile's mesh is drawn; farther out a blade is narrower than a pixel, so
// only a share of the blades is kept, the share falling with the square of
// the distance (the same number of blades per pixel of screen), and the
// blades kept are widened with the distance (about a pixel wide). What the
// dropped blades covered the terrain shows as a grass-coloured ground layer
// (terrain.frag), so the thinning does not pop.
//
// Which blades survive is decided per blade by a rank hashed from its foot
// in the tile, identical here and in grass_blade.glsl. The blade meshes hold their
// blades by rank, and a tile draws only the blades ranked below one of the
// fixed shares (1, 1/√2, 1/2, …, 1/16): the share at its nearest point, so the
// shader's own per-blade test (smooth with distance) never misses a blade
// it would keep, and tiles at the same share still share one draw.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/gfx/mesh.hpp"

namespace quorvane::scene::grass {

// The shares of blades the thinned meshes hold, densest first.
// Steps of √2, so a tile draws at most about 1.4 times the blades kept.
inline constexpr std::size_t lod_count = 9;
inline constexpr std::array<float, lod_count> lod_shares{1.0f,   0.7071f,  0.5f,     0.35355f, 0.25f,
                                                         0.17678f, 0.125f, 0.088388f, 0.0625f};

// Up to this distance from the camera (metres, horizontal) every blade is
// drawn: a fifth of the zone radius (2.4 m at Low, 5 m at Ultra; at
// 1280 × 720 a blade is about a pixel wide 3.5 m away), so the finer presets
// keep blades whole farther out.
float full_density_distance(float zone_radius);

// The share of blades kept at horizontal distance `d` from the camera:
// 1 up to the full-density distance, then (full / d)², at least
// `least_share`.
float keep_share(float d, float zone_radius);

// Blades ranked from the share kept up to this many times it are narrowed
// to nothing rather than dropped at once.
inline constexpr float fade_band = 1.15f;

// The least share kept: the sparsest mesh share holds it with its band.
inline constexpr float least_share = lod_shares.back() / fade_band;

// How much wider a kept blade is drawn at that share: 1 / √share, so that a
// blade stays about as wide on screen as it farther and farther away.
float widen_factor(float share);

// The rank in [0, 1) of the blade standing at `foot` (tile-local x, z):
// the blade is drawn where its rank is below the share kept.
float blade_rank(glm::vec2 foot);

// A blade mesh with its blades reordered by rank, lowest first, so that
// the first part of it holds exactly the blades kept at a share: a tile
// draws only that many indices. `index_counts`[k] holds the blades ranked
// below `lod_shares`[k].
struct RankedBlades {
  engine::Mesh mesh;
  std::array<std::uint32_t, lod_count> index_counts{};
};
// `full` is a blade mesh of 3 or 5 vertices per blade.
RankedBlades ranked_blades(const engine::Mesh& full);

// A tile's blades by quarter, the 2 m squares of its 4 m: quarter
// (x ≥ 2) + 2 (z ≥ 2) of the foot in the tile. Each quarter's mesh is
// ranked on its own, so a quarter draws the share its own nearest point
// needs (a 4 m tile reaching from 4 to 10 m of the camera drew the share of
// 4 m all over), and views leave out the quarters they cannot see.
inline constexpr float quarter_size = 2.0f;
std::uint8_t quarter_of(glm::vec2 foot);
// Where quarter `q` starts in its tile (tile-local x, z).
glm::vec2 quarter_offset(std::uint8_t q);
std::array<RankedBlades, 4> ranked_quarters(const engine::Mesh& full);

// The same blades, in the same order, as one point a blade (the first
// corner of each blade of a three-vertex mesh) for a geometry stage to make
// the triangles of: its counts are blades, rounded up to whole triples of
// indices (the index list is padded with its last point), as draws count
// indices in threes.
RankedBlades blade_points(const RankedBlades& ranked);

// The densest share a tile needs whose nearest point lies `d` metres from
// the camera (horizontally): the index in `lod_shares` of the smallest
// share that keeps every blade the shader keeps in the tile.
std::size_t tile_lod(float d, float zone_radius);

// Horizontal distance from `camera` to the nearest point of the square of
// side `size` (a 4 m tile, a 2 m quarter) whose corner is `corner` (scene x, z).
float tile_distance(glm::vec2 camera, glm::vec2 corner, float size = 4.0f);

}  // namespace quorvane::scene::grass
