#include "common/image_decode.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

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
    // A run-length TGA header of 20 bytes announcing 10752×11456 pixels of 32 bits.
    const std::vector<std::uint8_t> bomb = {0x3f, 0, 0x0a, 0xf8, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0x2a, 0xc0, 0x2c, 0x20, 0, 0x08, 0x1a};
    EXPECT_EQ(common::decode_image_bytes(bomb, 4, 16384).error(), "image corrompue (10752×11456 pixels annoncés pour 20 octets)");
    // A PNG chunk claiming 1 GiB in a file of a few dozen bytes.
    auto long_chunk = png_header(8, 8);
    long_chunk.insert(long_chunk.end(), {0x40, 0, 0, 0, 'I', 'D', 'A', 'T', 0, 0, 0, 0});
    EXPECT_EQ(common::decode_image_bytes(long_chunk, 4, 16384).error(),
              "format d'image non reconnu ou image corrompue (bloc PNG plus long que le fichier)");
}

// A 4×4 grey JPEG.
std::vector<std::uint8_t> tiny_jpeg() {
    std::vector<std::uint8_t> out;
    const std::vector<std::uint8_t> grey(16, 128);
    stbi_write_jpg_to_func([](void* ctx, void* data, int size) {
        auto* bytes = static_cast<std::uint8_t*>(data);
        static_cast<std::vector<std::uint8_t>*>(ctx)->insert(static_cast<std::vector<std::uint8_t>*>(ctx)->end(), bytes, bytes + size);
    }, &out, 4, 4, 1, grey.data(), 90);
    return out;
}

// A Huffman table of more than 256 codes overflowed the decoder's table (a
// heap overflow from one crafted tile): refused, whether it comes before
// the frame, after a scan (as in progressive files) or cut by the end of
// the file (the decoder reads zeros there), and after fill bytes.
TEST(ImageDecode, RefusesJpegHuffmanTablesTooLong) {
    const auto good = tiny_jpeg();
    auto decoded = common::decode_image_bytes(good, 1, 16);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->width, 4u);
    auto fill_first = good;  // fill bytes before the start marker: libjpeg-turbo refuses them
    fill_first.insert(fill_first.begin(), 3, 0xFF);
    EXPECT_FALSE(common::decode_image_bytes(fill_first, 3, 16));

    std::vector<std::uint8_t> table = {0xFF, 0xC4, 0x02, 0x13, 0x00};  // 2 + 1 + 16 + 512 bytes
    table.insert(table.end(), 16, 32);                                // 16 × 32 = 512 codes
    table.insert(table.end(), 512, 0);
    const std::size_t eoi = good.size() - 2;
    auto before_frame = good;
    before_frame.insert(before_frame.begin() + 2, table.begin(), table.end());
    auto after_scan = good;
    after_scan.insert(after_scan.begin() + static_cast<std::ptrdiff_t>(eoi), table.begin(), table.end());
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(eoi));
    cut.insert(cut.end(), table.begin(), table.begin() + 15);  // ten counts: 320 codes
    auto filled = before_frame;  // fill bytes before the start marker
    filled.insert(filled.begin(), 3, 0xFF);
    for (const auto& bad : {before_frame, after_scan, cut, filled}) {
        const auto r = common::decode_image_bytes(bad, 3, 16);
        ASSERT_FALSE(r) << bad.size();
        EXPECT_EQ(r.error(), "format d'image non reconnu ou image corrompue (table de Huffman JPEG trop longue)");
    }
}

}  // namespace
