// The terrain's detail texture: four independent tiling noises (grass grain,
// medium variation, sand grain, clumps), each normalised around mid-grey.
// It does not depend on the course and is identical on every run.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "quorvane/scene/texture.hpp"

namespace quorvane::scene::terrain {

inline constexpr std::uint32_t detail_size = 512;

// Lattice hash of cell (i, j) with seed s (32-bit wrapping arithmetic).
std::uint32_t lattice_hash(std::uint32_t i, std::uint32_t j, std::uint32_t seed);
// The hash times 2^-32, in [0, 1).
float lattice_value(std::int32_t i, std::int32_t j, std::uint32_t seed);

// Quintic fade t³(t(6t − 15) + 10).
float fade(float t);

// One value-noise octave at (x, y): fx, fy cells across, lattice wrapping
// every `period` cells.
float value_octave(float x, float y, float fx, float fy, std::int32_t period, std::uint32_t seed);

// The 36 feature points of the clump channel (xorshift32 from 0x12345678).
std::vector<std::array<float, 2>> detail_feature_points();

// Least squared wrapped distance from (x, y) to the feature points.
float nearest_feature_sq(float x, float y, const std::vector<std::array<float, 2>>& points);

// The four raw channel values at texel coordinates (x, y).
std::array<float, 4> detail_raw(float x, float y, const std::vector<std::array<float, 2>>& points);

// Normalises a plane: clamp(0.5 + (v − μ) / (4 max(σ, 1e-6)), 0, 1).
void normalise_plane(std::vector<float>& plane);

// Byte of a normalised value: clamp(roundf(255 v), 0, 255).
std::uint8_t detail_byte(float v);

// RGBA8 texels of level 0 (512 × 512, row-major).
std::vector<std::uint8_t> detail_pixels();

// The whole texture: linear RGBA8, full mip chain, repeat addressing.
Texture detail_image();

}  // namespace quorvane::scene::terrain
