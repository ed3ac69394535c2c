/*
 * Checks the tiling detail texture from its smallest parts upward: hashes and feature points, one
 * octave of noise, the scaling of a channel to bytes, the raw four-channel value at a point and
 * finally the finished image. The raw values are computed at a place between 0 and 1, and each
 * stage has to wrap at 1 so that copies laid side by side show no seam. Exact comparisons hold the
 * pattern fixed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quorvane/scene/terrain_detail.hpp"

namespace quorvane::scene::terrain {
namespace {

TEST(SceneTerrainDetail, FeaturePointsAndLatticeHash) {
  const auto points = detail_feature_points();
  ASSERT_EQ(points.size(), 36u);
  // A coordinate is a 32-bit hash divided by 2^32, which brings it into the unit range: 0x87985AA5
  // becomes about 0.5297.
  EXPECT_EQ(points[0][0], static_cast<float>(0x87985AA5u) * 0x1p-32f);
  EXPECT_EQ(points[0][1], static_cast<float>(0x155B24A3u) * 0x1p-32f);
  EXPECT_EQ(points[1][0], static_cast<float>(0x4820F4C4u) * 0x1p-32f);
  EXPECT_EQ(points[1][1], static_cast<float>(0x81B3AC98u) * 0x1p-32f);
  EXPECT_NEAR(points[0][0], 0.5297, 1e-4);
  EXPECT_NEAR(points[1][1], 0.5066, 1e-4);

  EXPECT_EQ(lattice_hash(0, 0, 0x6150195Du), 0x0194087Eu);
  EXPECT_EQ(lattice_hash(1, 0, 0x6150195Du), 0xBE3304A6u);
  // The value is the hash of the same lattice point and seed, scaled in the same way.
  EXPECT_NEAR(lattice_value(0, 0, 0x6150195Du), 0.00617, 1e-5);
  EXPECT_NEAR(lattice_value(1, 0, 0x6150195Du), 0.7430, 1e-4);
}

TEST(SceneTerrainDetail, OctaveWrapsItsLattice) {
  // At integer cells the octave is the lattice value; cell P wraps to 0.
  EXPECT_EQ(value_octave(0.0f, 0.0f, 16, 16, 16, 7u), lattice_value(0, 0, 7u));
  // With 16 cells to a period, 1.0 falls on cell 16, which must read the hash of cell 0.
  EXPECT_FLOAT_EQ(value_octave(1.0f, 0.5f, 16, 16, 16, 7u), value_octave(0.0f, 0.5f, 16, 16, 16, 7u));
  EXPECT_EQ(fade(0.0f), 0.0f);
  EXPECT_EQ(fade(1.0f), 1.0f);
  EXPECT_EQ(fade(0.5f), 0.5f);
}

TEST(SceneTerrainDetail, NormalisationBytes) {
  // Mean 0.5, population deviation 0.5: v = mean ± σ.
  std::vector<float> plane = {0.0f, 1.0f, 0.0f, 1.0f};
  normalise_plane(plane);
  // The scaling is 0.5 + (x - mean) / (4σ), so one deviation either way gives 0.25 and 0.75, or
  // 63.75 and 191.25 in bytes, rounded to 64 and 191.
  EXPECT_EQ(detail_byte(plane[0]), 64);
  EXPECT_EQ(detail_byte(plane[1]), 191);
  EXPECT_EQ(detail_byte(0.5f), 128);
  std::vector<float> spread = {0, 0, 0, 0, 0, 0, 0, 0, 0, 10};  // far outlier clipped
  normalise_plane(spread);
  // Mean 1 and deviation 3 put the 10 three deviations out, at 1.25, which is cut to 1.
  EXPECT_EQ(detail_byte(spread[9]), 255);
  std::vector<float> constant(8, 3.0f);
  normalise_plane(constant);
  // A constant plane has no deviation to divide by and must come out as mid-grey.
  EXPECT_EQ(detail_byte(constant[0]), 128);
}

TEST(SceneTerrainDetail, AlphaAtTheOrigin) {
  const auto points = detail_feature_points();
  const auto raw = detail_raw(0.0f, 0.0f, points);
  // At the origin the noise is a plain lattice value, weighted by a quarter. The rest is a spot
  // that fades from 1 at a feature point to 0 at a distance of 1/6.
  const float expected = 0.25f * lattice_value(0, 0, 0x23F04C17u) + 1.0f -
                         std::min(1.0f, 6.0f * std::sqrt(nearest_feature_sq(0.0f, 0.0f, points)));
  EXPECT_FLOAT_EQ(raw[3], expected);
}

TEST(SceneTerrainDetail, TextureIsFixedAndTiles) {
  const Texture t = detail_image();
  EXPECT_EQ(t.image.width, 512u);
  // A full mip chain: 512 is 2^9, so ten levels lead down to a single pixel.
  EXPECT_EQ(t.image.levels.size(), 10u);
  EXPECT_EQ(t.image.format, engine::ImageFormat::Rgba8Unorm);
  EXPECT_EQ(t.sampler.address_u, engine::AddressMode::Repeat);
  EXPECT_EQ(t.image.levels[0], detail_pixels());

  // Channels other than the first red octave join seamlessly: the raw value
  // one period on equals the value at 0.
  const auto points = detail_feature_points();
  for (const float y : {0.0f, 0.25f, 0.7f}) {
    const auto a = detail_raw(0.0f, y, points);
    const auto b = detail_raw(1.0f, y, points);
    EXPECT_NEAR(a[1], b[1], 1e-5);
    EXPECT_NEAR(a[2], b[2], 1e-5);
    EXPECT_NEAR(a[3], b[3], 1e-5);
  }
  // Each channel is centred on mid-grey.
  const auto& px = t.image.levels[0];
  // Bytes are interleaved by channel, so each sum starts at its channel and steps by four.
  // Clipping may move a mean slightly, hence the tolerance.
  for (int c = 0; c < 4; ++c) {
    double sum = 0.0;
    for (std::size_t i = c; i < px.size(); i += 4) sum += px[i];
    EXPECT_NEAR(sum / (px.size() / 4), 127.5, 3.0) << c;
  }
}

}  // namespace
}  // namespace quorvane::scene::terrain
