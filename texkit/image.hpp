// Images for the texture kit: read from the formats the source packages use,
// reworked into terrain layers, normal-height maps, leaf cards and a tuft
// atlas, and written in the asset folder's formats.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace texkit {

// RGBA8, rows from the top, sRGB colour.
struct Image {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// Reads a PNG or JPEG (by content) or a GIMP pattern (".pat"), as RGBA8.
std::expected<Image, std::string> read_image(const std::filesystem::path& path);

// Decodes the bytes of a GIMP pattern file: a big-endian header (header size,
// version 1, width, height, bytes per pixel 1 to 4, the magic "GPAT", a
// name), then the pixels.
std::expected<Image, std::string> decode_pattern(const std::vector<std::uint8_t>& bytes);

// Writes `image` as JPEG (quality 92, alpha dropped) or PNG, by extension.
std::expected<void, std::string> write_image(const Image& image, const std::filesystem::path& path);

// Bilinear resample to exactly width × height, wrapping at the edges when
// `wrap` (tileable photos) and clamping otherwise.
Image resize(const Image& image, std::uint32_t width, std::uint32_t height, bool wrap);

// The image repeated `times` × `times`, then brought to at most `max_size`
// pixels a side.
Image tile(const Image& image, std::uint32_t times, std::uint32_t max_size);

// The rectangle [x0, x1) × [y0, y1) of the image, in fractions of its size
// (clamped to it; at least one pixel).
Image crop(const Image& image, float x0, float y0, float x1, float y1);

// Each colour channel multiplied by its factor (alpha kept), clamped.
Image tint(const Image& image, float r, float g, float b);

// Colour brought towards its grey by `amount` (0 keeps it, 1 makes it grey).
Image desaturate(const Image& image, float amount);

// Normal-height map of a tileable photo: height = luminance, normals from
// the wrapped central differences scaled by `strength`; R and G hold the
// normal's x and y as (n + 1) / 2, B the height, A 255.
Image normal_height(const Image& image, float strength);

// Four images side by side in a 2 × 2 grid (row by row from the top left),
// each brought to `cell` pixels a side.
Image atlas_2x2(const std::vector<Image>& cells, std::uint32_t cell);

}  // namespace texkit
