// Smooth outlines of the ground's drawn surfaces. Bunkers, cart paths,
// greens and their fringe are drawn over the other surfaces from masks that
// the terrain shader samples with a cubic B-spline, so that their edges are
// smooth curves at any distance instead of following the cells' corners.
// Under them lie the field surfaces (fairway and driving range, tees and
// woods), drawn the same way from a second set of masks, and
// under those the base grid: the surface codes with every outlined cell
// filled by the nearest other surface, blended cell by cell.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "quorvane/course/course.hpp"
#include "quorvane/scene/texture.hpp"

namespace quorvane::scene::terrain {

// The surfaces drawn from masks: bunker, cart path, green, fringe.
bool is_overlay_code(std::uint8_t code);

// Channel order of the edge image.
inline constexpr std::array<std::uint8_t, 4> edge_channel_codes = {5, 7, 3, 8};

// One byte per cell: the cell's own code, or for bunker, path, green and
// fringe cells the code of the nearest (4-connected steps) other cell; rough
// when the grid has no other cell. Ties go to the neighbour found first in
// the order west, east, north, south.
std::vector<std::uint8_t> underlay_codes(const Course& course);

// `a` (W × H values, row after row) blurred by the three-tap kernel (side,
// centre, side) along rows, then along columns, clamped at the grid border.
std::vector<float> blur_rows_and_columns(const std::vector<float>& a, std::uint64_t W, std::uint64_t H, float side,
                                         float centre);

// The edge masks, one texel per cell, RGBA8 linear, blurred once by a
// [1 2 1] / 4 kernel along rows and columns (clamped at the grid border):
// R = bunker, G = cart path, B = green, A = green or fringe, 255 inside.
std::vector<std::uint8_t> edge_masks(const Course& course);

// The water cells' mask, blurred the same way, one byte per cell: the
// terrain draws its banks from it and the water shader its water line.
std::vector<std::uint8_t> water_mask(const Course& course);
Texture water_mask_image(const Course& course);

// The field surfaces, drawn from masks under the outlined ones: fairway or
// driving range, tee, woods.
bool is_field_code(std::uint8_t code);

// Channel order of the field image: each channel lists the codes it holds.
inline constexpr std::array<std::array<std::uint8_t, 2>, 3> field_channel_codes = {{{2, 11}, {4, 4}, {9, 9}}};

// The underlay codes with the field cells filled the same way by the
// nearest cell of any other surface (rough when there is none): what lies
// under every outlined surface.
std::vector<std::uint8_t> base_codes(const Course& course);

// The field masks of the underlay codes, blurred like the edge masks, RGBA8:
// R = fairway or driving range, G = tee, B = woods, 255 inside; A = 0.
// Taken from the underlay, they run on under the greens, bunkers and paths
// laid over them.
std::vector<std::uint8_t> field_masks(const Course& course);

// The images: underlay and base codes (R8, nearest), edge and field masks
// (RGBA8 linear, clamped, one level).
Texture underlay_image(const Course& course);
Texture base_code_image(const Course& course);
Texture edge_image(const Course& course);
Texture field_image(const Course& course);

}  // namespace quorvane::scene::terrain
