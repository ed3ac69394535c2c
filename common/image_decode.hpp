// Decoding of PNG, JPEG, TGA, BMP and GIF images held in memory into 8-bit
// samples (JPEG through libjpeg-turbo, the others through stb_image,
// compiled once here for the whole program).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace common {

struct DecodedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t channels = 0;  // samples per pixel
    std::vector<std::uint8_t> pixels;
};

// `channels` 0 keeps the file's own channel count, 1 to 4 converts to that
// many. Images wider or taller than `max_side` pixels are refused before any
// pixel is decoded (data from the network must not choose our memory use).
// The error is a short French text.
std::expected<DecodedImage, std::string> decode_image_bytes(std::span<const std::uint8_t> bytes, int channels,
                                                            std::uint32_t max_side);

}  // namespace common
