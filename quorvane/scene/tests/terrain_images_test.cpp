/*
 * Checks how the terrain's base picture is chosen, tinted, painted and reduced for the renderer.
 * The courses come from flat_course, called with columns, rows, cell size, west edge, north edge
 * and surface code; a test then alters single cells or the ortho path. base_image is driven to
 * both of its outcomes, a decoded photo or a painted picture, while tinting, painting, decoding
 * and mip chains are also checked alone. Image files live in a ScratchDir, which the course
 * reaches through its folder.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <utility>
#include <vector>

#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/scene/terrain_images.hpp"
#include "quorvane/scene/texture.hpp"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace quorvane::scene::terrain {
namespace {

using testing::flat_course;
using testing::ScratchDir;
using testing::write_png;

// The expected values fit 0.35 of each channel plus 24, 54 and 83: 100 gives 24 + 35 = 59, and 150
// gives 54 + 52.5, rounded up to 107. Alpha passes through unchanged, which the 17 in the second
// case shows.
TEST(SceneTerrainImages, WaterTintOfOrthophotoPixels) {
  const std::vector<std::pair<std::array<std::uint8_t, 4>, std::array<std::uint8_t, 4>>> cases = {
      {{100, 150, 200, 255}, {59, 107, 153, 255}},
      {{255, 255, 255, 17}, {113, 143, 172, 17}},
      {{0, 0, 0, 255}, {24, 54, 83, 255}},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(water_tint(in), out);
}

TEST(SceneTerrainImages, TintFollowsTheCellUnderEachPixelCentre) {
  // 4 pixels per cell each way, as a 4000 x 3000 photo over 1000 x 750 cells.
  Course course = flat_course(10, 8, 1.0, 0.0, 8.0, 1);
  // Cells are stored row by row, so this one lies under pixels 28 to 31 across and 12 to 15 down.
  course.surface[3 * 10 + 7] = 6;  // row 3, column 7
  course::RgbaImage ortho{40, 32, std::vector<std::uint8_t>(40 * 32 * 4, 200)};
  tint_water(ortho, course);
  for (std::uint32_t q = 0; q < 32; ++q) {
    for (std::uint32_t p = 0; p < 40; ++p) {
      // Integer division finds the cell of a pixel. Red 200 over water becomes 24 + 70 = 94, so a
      // shifted or transposed lookup would fail on both the missed and the wrongly tinted pixels.
      const bool water = q / 4 == 3 && p / 4 == 7;
      EXPECT_EQ(ortho.pixels[(q * 40 + p) * 4], water ? 94 : 200) << p << "," << q;
    }
  }
}

TEST(SceneTerrainImages, PaintedCellsCarryTheirJitter) {
  Course course = flat_course(4, 1, 1.0, 0.0, 1.0, 1);
  const course::RgbaImage img = painted_base(course);
  // Four cells at one RGBA pixel each make 16 bytes. The assertion ends the test before the loop
  // could read past a shorter buffer.
  ASSERT_EQ(img.pixels.size(), 16u);
  // Each cell has one offset, shared by red, green and blue, so the first pixel is 80, 112, 52.
  const int jitters[4] = {-4, 0, -3, 2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(img.pixels[i * 4 + 0], 84 + jitters[i]) << i;
    EXPECT_EQ(img.pixels[i * 4 + 1], 116 + jitters[i]) << i;
    EXPECT_EQ(img.pixels[i * 4 + 2], 56 + jitters[i]) << i;
    EXPECT_EQ(img.pixels[i * 4 + 3], 255);
  }
  EXPECT_EQ(painted_colour(5), (std::array<std::uint8_t, 3>{214, 196, 152}));
  // A code as high as 200 takes the colour of code 0.
  EXPECT_EQ(painted_colour(200), painted_colour(0));
}

TEST(SceneTerrainImages, OrthophotoUsedWhenItDecodesElsePainted) {
  ScratchDir dir;
  Course course = flat_course(4, 4, 1.0, 0.0, 4.0, 6);
  course.folder = dir.path;
  // An 8 x 8 grey photo: every pixel lies over water and is tinted.
  write_png(dir.path / "terrain" / "ortho.png", 8, 8, 4, 8,
            std::vector<std::uint16_t>(8 * 8 * 4, 100));
  course.package.terrain.ortho = "terrain/ortho.png";
  const BaseImage photo = base_image(course);
  EXPECT_EQ(photo.ortho_flag, 1.0f);
  EXPECT_EQ(photo.texture.image.width, 8u);
  // Sides of 8, 4, 2 and 1 pixels make four levels.
  EXPECT_EQ(photo.texture.image.levels.size(), 4u);
  EXPECT_EQ(photo.texture.image.levels[0][0], 59);
  EXPECT_EQ(photo.texture.image.format, engine::ImageFormat::Rgba8Srgb);

  // An extension the decoder does not know: painted, flag 0.
  std::filesystem::copy_file(dir.path / "terrain" / "ortho.png", dir.path / "terrain" / "ortho.xyz");
  // The bytes are those of the photo that has just decoded, so only the extension can cause the
  // fallback.
  course.package.terrain.ortho = "terrain/ortho.xyz";
  const BaseImage painted = base_image(course);
  EXPECT_EQ(painted.ortho_flag, 0.0f);
  EXPECT_EQ(painted.texture.image.width, 4u);
  // The painted picture has one pixel per cell. Red is 60 for code 6, less the jitter of 4 in the
  // first cell.
  EXPECT_EQ(painted.texture.image.levels[0][0], 60 - 4);

  // A missing file is painted as well.
  course.package.terrain.ortho = "terrain/absent.png";
  EXPECT_EQ(base_image(course).ortho_flag, 0.0f);
}

TEST(SceneTerrainImages, JpegOrthophotosDecode) {
  ScratchDir dir;
  std::vector<std::uint8_t> rgb;
  for (int i = 0; i < 16 * 8; ++i) rgb.insert(rgb.end(), {100, 150, 200});
  // The capitals check that the extension is matched without regard to case.
  const auto file = dir.path / "ortho.JPG";
  ASSERT_NE(stbi_write_jpg(file.c_str(), 16, 8, 3, rgb.data(), 95), 0);
  const auto image = decode_ortho(file);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 16u);
  EXPECT_EQ(image->height, 8u);
  // JPEG is lossy, so the colours get a tolerance. Alpha is exact because the file has none and
  // the decoder fills in 255.
  EXPECT_NEAR(image->pixels[0], 100, 3);
  EXPECT_NEAR(image->pixels[2], 200, 3);
  EXPECT_EQ(image->pixels[3], 255);

  Course course = flat_course(4, 2, 1.0, 0.0, 2.0, 6);
  course.folder = dir.path;
  course.package.terrain.ortho = "ortho.JPG";
  const BaseImage base = base_image(course);
  EXPECT_EQ(base.ortho_flag, 1.0f);
  EXPECT_NEAR(base.texture.image.levels[0][0], 59, 2);

  // A file that is not a JPEG at all.
  std::ofstream(dir.path / "bad.jpg") << "pas une image";
  // Both failures come back as an empty optional, not as an exception.
  EXPECT_FALSE(decode_ortho(dir.path / "bad.jpg").has_value());
  EXPECT_FALSE(decode_ortho(dir.path / "absent.jpeg").has_value());
}

TEST(SceneTerrainImages, ColourMapSizeFollowsTheExtentIn8mTexels) {
  // The texel count rounds up: 1001 m over 8 m is 125.1 and needs 126 texels, and a course
  // narrower than one texel still gets one.
  const std::vector<std::pair<std::uint64_t, std::uint32_t>> cases = {
      {1000, 125}, {1001, 126}, {7, 1}, {5, 1}};
  for (const auto& [extent, texels] : cases) {
    Course course = flat_course(extent, 2, 1.0, 0.0, 2.0, 1);
    const auto map = terrain_colour_map(painted_base(course), course);
    EXPECT_EQ(map.width, texels) << extent;
    EXPECT_EQ(map.height, 1u);
    EXPECT_EQ(map.texel_size, 8.0);
    EXPECT_EQ(map.texels.size(), std::size_t{texels});
  }
}

TEST(SceneTerrainImages, ColourMapIsLinear) {
  Course course = flat_course(8, 8, 1.0, 100.0, 50.0, 1);
  course::RgbaImage flat{8, 8, {}};
  for (int i = 0; i < 64; ++i) flat.pixels.insert(flat.pixels.end(), {84, 116, 56, 255});
  const auto map = terrain_colour_map(flat, course);
  ASSERT_EQ(map.texels.size(), 1u);
  // Byte 84 is 0.329 of full scale in sRGB and 0.0887 once made linear; a map left in sRGB would
  // miss by far more than the tolerance.
  EXPECT_NEAR(map.texels[0][0], 0.0887, 1e-3);
  EXPECT_NEAR(map.texels[0][1], 0.1746, 1e-3);
  EXPECT_NEAR(map.texels[0][2], 0.0395, 1e-3);
  EXPECT_EQ(map.west, 100.0);
  EXPECT_EQ(map.north, 50.0);
}

TEST(SceneTerrainImages, MipChainHalvesDownToOnePixel) {
  const auto sizes = [](std::uint32_t w, std::uint32_t h) {
    const MipChain chain = build_mip_chain(std::vector<std::uint8_t>(std::size_t{w} * h * 4, 9), w, h);
    const engine::Image img = image_from_mip_chain(engine::ImageFormat::Rgba8Srgb, w, h, chain);
    std::vector<std::size_t> out;
    std::size_t total = 0;
    for (const auto& level : img.levels) {
      out.push_back(level.size() / 4);
      total += level.size();
    }
    EXPECT_EQ(total, chain.bytes.size());
    EXPECT_EQ(img.levels.size(), chain.levels);
    return out;
  };
  // Each side halves rounding down and stops at 1: 125 x 100 goes to 62 x 50 = 3100 texels, and 7
  // x 6 goes to 3 x 3 = 9. The byte totals also have to agree, so the chain has no padding between
  // levels.
  EXPECT_EQ(sizes(1000, 800),
            (std::vector<std::size_t>{800000, 200000, 50000, 12500, 3100, 775, 180, 42, 9, 1}));
  EXPECT_EQ(sizes(1, 1), (std::vector<std::size_t>{1}));
  EXPECT_EQ(sizes(5, 1), (std::vector<std::size_t>{5, 2, 1}));
}

TEST(SceneTerrainImages, SurfaceImageCopiesTheCodes) {
  Course course = flat_course(3, 2, 1.0, 0.0, 2.0, 1);
  course.surface[0] = 3;
  course.surface[5] = 11;
  const Texture t = surface_image(course);
  EXPECT_EQ(t.image.format, engine::ImageFormat::R8Unorm);
  ASSERT_EQ(t.image.levels.size(), 1u);
  EXPECT_EQ(t.image.levels[0], course.surface);
  // Surface codes are labels, not amounts: blending 3 and 11 would yield a code that neither cell
  // has.
  EXPECT_EQ(t.sampler.mag, engine::FilterMode::Nearest);
}

}  // namespace
}  // namespace quorvane::scene::terrain
