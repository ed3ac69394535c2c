#include "common/image_decode.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A PNG signature and header chunk claiming the given size (no pixel data).
std::vector<std::uint8_t> png_header(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
    b.insert(b.end(), {8, 2, 0, 0, 0, 0, 0, 0, 0});  // 8-bit RGB, then a CRC nobody checks
    return b;
}

// A 2×1 uncompressed 24-bit BMP: a red pixel then a blue one.
std::vector<std::uint8_t> tiny_bmp() {
    std::vector<std::uint8_t> b = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                                   40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,
                                   8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    b.insert(b.end(), {0, 0, 255, 255, 0, 0, 0, 0});  // BGR red, BGR blue, row padding
    return b;
}

TEST(ImageDecode, DecodesAndConvertsChannels) {
    const auto bmp = tiny_bmp();
    auto rgb = common::decode_image_bytes(bmp, 0, 16);
    ASSERT_TRUE(rgb) << rgb.error();
    EXPECT_EQ(rgb->width, 2u);
    EXPECT_EQ(rgb->height, 1u);
    EXPECT_EQ(rgb->channels, 3u);
    EXPECT_EQ(rgb->pixels, (std::vector<std::uint8_t>{255, 0, 0, 0, 0, 255}));
    auto rgba = common::decode_image_bytes(bmp, 4, 16);
    ASSERT_TRUE(rgba);
    EXPECT_EQ(rgba->pixels, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
}

TEST(ImageDecode, RefusesBadOrHugeImagesBeforeDecoding) {
    EXPECT_FALSE(common::decode_image_bytes({}, 0, 16));
    const std::vector<std::uint8_t> junk = {1, 2, 3, 4, 5};
    EXPECT_TRUE(common::decode_image_bytes(junk, 0, 16).error().starts_with("format d'image non reconnu"));
    const auto huge = png_header(20000, 1);
    EXPECT_EQ(common::decode_image_bytes(huge, 3, 16384).error(), "image trop grande (20000×1, au plus 16384 pixels de côté)");
    EXPECT_FALSE(common::decode_image_bytes(tiny_bmp(), 4, 1));  // wider than allowed
}

}  // namespace
