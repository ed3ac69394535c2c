/*
 * Checks the image functions on small synthetic inputs whose results can be worked out by hand.
 * pattern_bytes builds GIMP pattern files in memory and solid builds one-colour images, which the
 * tests then alter pixel by pixel. Only the file test touches the disk, in a folder under the
 * system's temporary directory that it removes at its end. ASSERT guards the results and sizes
 * that later lines depend on, EXPECT the independent values.
 */
#include "texkit/image.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace texkit {
namespace {

// Builds a pattern whose pixel bytes are i × 7 modulo 256, so each expected value follows from its
// position. `cut` removes that many bytes from the end to imitate a truncated file; the depth is
// not checked, so impossible ones can be written too.
std::vector<std::uint8_t> pattern_bytes(std::uint32_t w, std::uint32_t h, std::uint32_t bpp, std::size_t cut = 0) {
  std::vector<std::uint8_t> b;
  auto put = [&](std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
  };
  const std::string name = "motif";
  // Header size: 24 fixed bytes, 5 for the name and 1 for its closing zero, so pixels start at
  // byte 30.
  put(24 + name.size() + 1);
  put(1);
  put(w);
  put(h);
  put(bpp);
  b.insert(b.end(), {'G', 'P', 'A', 'T'});
  b.insert(b.end(), name.begin(), name.end());
  b.push_back(0);
  for (std::uint32_t i = 0; i < w * h * bpp; ++i) b.push_back(static_cast<std::uint8_t>(i * 7));
  b.resize(b.size() - cut);
  return b;
}

TEST(Pattern, DecodesEachPixelDepth) {
  struct Case { std::uint32_t bpp; std::array<std::uint8_t, 4> first, second; };
  // Pixel bytes run 0, 7, 14, …: grey, grey with alpha, RGB and RGBA.
  const Case cases[] = {{1, {0, 0, 0, 255}, {7, 7, 7, 255}},
                        {2, {0, 0, 0, 7}, {14, 14, 14, 21}},
                        {3, {0, 7, 14, 255}, {21, 28, 35, 255}},
                        {4, {0, 7, 14, 21}, {28, 35, 42, 49}}};
  for (const Case& c : cases) {
    auto img = decode_pattern(pattern_bytes(3, 2, c.bpp));
    ASSERT_TRUE(img) << c.bpp << " : " << img.error();
    EXPECT_EQ(img->width, 3u);
    EXPECT_EQ(img->height, 2u);
    // The second pixel matters as much as the first: it shows that the source step follows the
    // depth, for example bytes 21, 28 and 35 at three bytes a pixel.
    EXPECT_EQ(std::vector<std::uint8_t>(img->rgba.begin(), img->rgba.begin() + 4),
              std::vector<std::uint8_t>(c.first.begin(), c.first.end())) << c.bpp;
    EXPECT_EQ(std::vector<std::uint8_t>(img->rgba.begin() + 4, img->rgba.begin() + 8),
              std::vector<std::uint8_t>(c.second.begin(), c.second.end())) << c.bpp;
  }
}

// Each input breaks one rule: a wrong magic byte, 41 bytes where 42 are needed, a depth of 5 with
// all its pixels present, and a buffer shorter than the fixed header.
TEST(Pattern, RejectsBrokenFiles) {
  auto bad_magic = pattern_bytes(2, 2, 3);
  bad_magic[21] = 'X';
  EXPECT_FALSE(decode_pattern(bad_magic));
  EXPECT_FALSE(decode_pattern(pattern_bytes(2, 2, 3, /*cut*/ 1))) << "pixels tronqués";
  EXPECT_FALSE(decode_pattern(pattern_bytes(2, 2, 5))) << "profondeur impossible";
  EXPECT_FALSE(decode_pattern({1, 2, 3}));
}

Image solid(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  Image img{w, h, {}};
  for (std::uint32_t i = 0; i < w * h; ++i) img.rgba.insert(img.rgba.end(), {r, g, b, a});
  return img;
}

TEST(Rework, TileRepeatsThenCapsTheSize) {
  Image two = solid(2, 1, 10, 20, 30);
  two.rgba[4] = 200;  // second pixel's red
  const Image t = tile(two, 3, 1024);
  ASSERT_EQ(t.width, 6u);
  ASSERT_EQ(t.height, 3u);
  // Reads the last row, so repetition downwards is covered as well as across.
  for (std::uint32_t x = 0; x < 6; ++x) EXPECT_EQ(t.rgba[(2 * 6 + x) * 4], x % 2 ? 200 : 10) << x;
  // Eight repeats make 800 × 400, which a cap of 256 scales by 0.32.
  const Image capped = tile(solid(100, 50, 1, 2, 3), 8, 256);
  EXPECT_EQ(capped.width, 256u);
  EXPECT_EQ(capped.height, 128u);
  EXPECT_EQ(capped.rgba[0], 1);
}

TEST(Rework, ShrinkAveragesFineDetail) {
  // A one-pixel checker of black and white becomes mid grey, not a pattern.
  Image checker = solid(64, 64, 0, 0, 0);
  // Only red is raised, and only red is read back.
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 64; ++x)
      if ((x + y) % 2) checker.rgba[(y * 64 + x) * 4] = 255;
  const Image small = resize(checker, 8, 8, true);
  // Each 8 × 8 box holds 32 raised pixels out of 64, a mean of 127.5 that rounds to 128.
  for (std::uint32_t i = 0; i < 64; ++i) EXPECT_NEAR(small.rgba[i * 4], 128, 2) << i;
}

TEST(Rework, NormalHeightOfFlatAndSlopedImages) {
  const Image flat = normal_height(solid(8, 8, 90, 90, 90), 4.0f);
  // No slope puts x and y at 0, stored as 127.5 and rounded to 128.
  for (std::uint32_t i = 0; i < 64; ++i) {
    EXPECT_NEAR(flat.rgba[i * 4], 128, 1);
    EXPECT_NEAR(flat.rgba[i * 4 + 1], 128, 1);
  }
  // Brightness rising to the right: the normal leans left (R below the
  // middle) and the height channel follows the brightness.
  Image ramp = solid(16, 4, 0, 0, 0);
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 16; ++x)
      for (int c = 0; c < 3; ++c) ramp.rgba[(y * 16 + x) * 4 + c] = static_cast<std::uint8_t>(x * 16);
  const Image nh = normal_height(ramp, 4.0f);
  // Row 1, column 8 is far from the sides, where wrapping makes the ramp drop from 240 to 0 and
  // would reverse the slope. R comes out near 67 here; rows are identical, so G stays in the
  // middle.
  const std::size_t mid = (1 * 16 + 8) * 4;
  EXPECT_LT(nh.rgba[mid], 120);
  EXPECT_NEAR(nh.rgba[mid + 1], 128, 1);
  EXPECT_LT(nh.rgba[(1 * 16 + 2) * 4 + 2], nh.rgba[(1 * 16 + 12) * 4 + 2]);
}

TEST(Rework, TintAndDesaturateClampAndKeepAlpha) {
  const Image t = tint(solid(1, 1, 200, 100, 50, 77), 2.0f, 0.5f, 1.0f);
  // Red reaches 400 and is clamped, green is halved, and alpha passes through.
  EXPECT_EQ(t.rgba, (std::vector<std::uint8_t>{255, 50, 50, 77}));
  const Image grey = desaturate(solid(1, 1, 255, 0, 0, 9), 1.0f);
  EXPECT_EQ(grey.rgba[0], grey.rgba[1]);
  EXPECT_EQ(grey.rgba[1], grey.rgba[2]);
  EXPECT_EQ(grey.rgba[3], 9);
}

TEST(Rework, AtlasPlacesCellsRowByRow) {
  // The sources are 4, 8, 2 and 4 pixels a side, so cells are copied, shrunk and enlarged; solid
  // colours survive all three unchanged. The last one is fully transparent to check alpha.
  const std::vector<Image> cells = {solid(4, 4, 10, 0, 0), solid(8, 8, 20, 0, 0), solid(2, 2, 30, 0, 0),
                                    solid(4, 4, 40, 0, 0, 0)};
  const Image a = atlas_2x2(cells, 4);
  ASSERT_EQ(a.width, 8u);
  auto red = [&](std::uint32_t x, std::uint32_t y) { return a.rgba[(y * 8 + x) * 4]; };
  EXPECT_EQ(red(1, 1), 10);
  EXPECT_EQ(red(6, 1), 20);
  EXPECT_EQ(red(1, 6), 30);
  EXPECT_EQ(red(6, 6), 40);
  EXPECT_EQ(a.rgba[(6 * 8 + 6) * 4 + 3], 0) << "l'alpha des touffes est gardé";
}

TEST(Rework, CropTakesTheFractionRectangle) {
  Image img = solid(10, 10, 0, 0, 0);
  // Each red value encodes its position, row × 10 + column, so a value read from the crop tells
  // where it came from.
  for (std::uint32_t y = 0; y < 10; ++y)
    for (std::uint32_t x = 0; x < 10; ++x) img.rgba[(y * 10 + x) * 4] = static_cast<std::uint8_t>(y * 10 + x);
  // Selects columns 2 to 4 and rows 3 to 8: the first pixel is 32 and the last 84, as the right
  // and bottom edges are excluded.
  const Image c = crop(img, 0.2f, 0.3f, 0.5f, 0.9f);
  ASSERT_EQ(c.width, 3u);
  ASSERT_EQ(c.height, 6u);
  EXPECT_EQ(c.rgba[0], 32);
  EXPECT_EQ(c.rgba.back() - 0, 255);
  EXPECT_EQ(c.rgba[(5 * 3 + 2) * 4], 84);
  // Both axes collapse: x is reversed and outside, y has equal ends. Each is widened to one pixel.
  const Image tiny = crop(img, 1.5f, 0.5f, -1.0f, 0.5f);
  EXPECT_EQ(tiny.width, 1u) << "jamais vide, même à l'envers";
  EXPECT_EQ(tiny.height, 1u);
}

TEST(Files, WrittenImagesReadBack) {
  const auto dir = std::filesystem::temp_directory_path() / "texkit-test";
  const Image img = solid(16, 8, 120, 160, 40, 200);
  // The "a" subfolder is left for write_image to create.
  ASSERT_TRUE(write_image(img, dir / "a" / "img.png"));
  auto png = read_image(dir / "a" / "img.png");
  ASSERT_TRUE(png);
  // PNG is lossless, so every byte must match, alpha 200 included; JPEG below gets a tolerance.
  EXPECT_EQ(png->rgba, img.rgba);
  ASSERT_TRUE(write_image(img, dir / "img.jpg"));
  auto jpg = read_image(dir / "img.jpg");
  ASSERT_TRUE(jpg);
  EXPECT_EQ(jpg->width, 16u);
  EXPECT_NEAR(jpg->rgba[1], 160, 4);
  EXPECT_EQ(jpg->rgba[3], 255) << "le JPEG n'a pas d'alpha";
  EXPECT_FALSE(read_image(dir / "absent.png"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace texkit
