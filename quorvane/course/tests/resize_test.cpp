// The triangle-filter resampler against a plain two-dimensional weighting of
// every input pixel, for halving (mip levels), other shrinks and enlarging.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "quorvane/course/image.hpp"

namespace quorvane::course {
namespace {

// Weight of input sample i for output sample o (pixel centres, radius one
// input pixel widened by the reduction ratio).
double tent(std::uint32_t in, std::uint32_t out, std::uint32_t o, std::uint32_t i) {
  const double ratio = double(in) / out, support = std::max(ratio, 1.0);
  return std::max(0.0, 1.0 - std::abs((i + 0.5 - (o + 0.5) * ratio) / support));
}

RgbaImage reference(const RgbaImage& im, std::uint32_t w, std::uint32_t h) {
  RgbaImage out{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  for (std::uint32_t oy = 0; oy < h; ++oy)
    for (std::uint32_t ox = 0; ox < w; ++ox)
      for (int c = 0; c < 4; ++c) {
        double acc = 0, sum = 0;
        for (std::uint32_t iy = 0; iy < im.height; ++iy)
          for (std::uint32_t ix = 0; ix < im.width; ++ix) {
            const double wt = tent(im.width, w, ox, ix) * tent(im.height, h, oy, iy);
            acc += wt * im.pixels[(std::size_t{iy} * im.width + ix) * 4 + c];
            sum += wt;
          }
        out.pixels[(std::size_t{oy} * w + ox) * 4 + c] = std::uint8_t(std::lround(acc / sum));
      }
  return out;
}

TEST(ResizeTriangleTest, MatchesTheTentWeightingOfEveryPixel) {
  struct Case {
    std::uint32_t w, h, nw, nh;
  } cases[] = {{64, 48, 32, 24}, {7, 5, 3, 2}, {2, 1, 1, 1}, {40, 30, 13, 17}, {20, 12, 48, 48}};
  for (const Case& c : cases) {
    RgbaImage im{c.w, c.h, std::vector<std::uint8_t>(std::size_t{c.w} * c.h * 4)};
    std::uint32_t s = 0x9E3779B9u;
    for (auto& b : im.pixels) {
      s ^= s << 13, s ^= s >> 17, s ^= s << 5;
      b = std::uint8_t(s >> 24);
    }
    const RgbaImage got = resize_triangle(im, c.nw, c.nh), want = reference(im, c.nw, c.nh);
    ASSERT_EQ(got.width, c.nw);
    ASSERT_EQ(got.height, c.nh);
    int worst = 0;
    for (std::size_t i = 0; i < got.pixels.size(); ++i) worst = std::max(worst, std::abs(got.pixels[i] - want.pixels[i]));
    EXPECT_LE(worst, 1) << c.w << "x" << c.h << " -> " << c.nw << "x" << c.nh;
  }
}

}  // namespace
}  // namespace quorvane::course
