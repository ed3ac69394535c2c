// A camera drawing into part of the target (a square viewport in a wide
// window) or an off-centre part of a larger image shows the same picture at
// every quality level as a camera filling a target of that size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/gfx/render.hpp"
#include "engine/gfx/render_test_scene.hpp"

namespace engine {
namespace {

struct Level {
  const char* name;
  RenderQuality quality;
};

std::vector<Level> levels() {
  RenderQuality low;
  low.msaa = 2;
  low.depth_prepass = false;
  low.shadow_cascades = 2;
  RenderQuality medium = low;
  medium.msaa = 4;
  medium.shadow_cascades = 3;
  RenderQuality high;
  high.smaa = true;
  high.depth_prepass = true;
  high.ambient_occlusion = true;
  high.transmission = true;
  RenderQuality ultra = high;
  ultra.ambient_occlusion_high = true;
  RenderQuality temporal = low;
  temporal.msaa = 1;
  temporal.taa = true;
  temporal.depth_prepass = true;
  return {{"bas", low}, {"moyen", medium}, {"élevé", high}, {"ultra", ultra}, {"temporel", temporal}};
}

std::optional<TestSceneRenderer> scene_renderer(std::uint32_t w, std::uint32_t h, const RenderQuality& q) {
  auto r = make_test_scene_renderer(w, h, q);
  if (!r) return std::nullopt;
  return std::move(*r);
}

RgbaImage capture(Renderer& r, const FrameInput& f) {
  RgbaImage image = capture_frame(r, f);
  EXPECT_GT(image.width, 0u);
  return image;
}

// Mean difference (0…255) between the square of `wide` at `at` and `square`.
double mean_difference(const RgbaImage& wide, glm::uvec2 at, const RgbaImage& square) {
  double sum = 0.0;
  for (std::uint32_t y = 0; y < square.height; ++y)
    for (std::uint32_t x = 0; x < square.width; ++x)
      for (int c = 0; c < 3; ++c) sum += std::abs(int(wide.at(at.x + x, at.y + y)[c]) - int(square.at(x, y)[c]));
  return sum / (3.0 * square.width * square.height);
}

// Share of pixels of a square region that are nearly black.
double black_share(const RgbaImage& im, glm::uvec2 at, std::uint32_t side) {
  int n = 0;
  for (std::uint32_t y = 0; y < side; ++y)
    for (std::uint32_t x = 0; x < side; ++x) {
      const std::uint8_t* p = im.at(at.x + x, at.y + y);
      n += p[0] < 8 && p[1] < 8 && p[2] < 8;
    }
  return double(n) / (double(side) * side);
}

TEST(ViewportPresetsTest, SquareViewportShowsTheSceneAtEveryLevel) {
  constexpr std::uint32_t w = 240, h = 160, side = 160;
  const glm::uvec2 corner{(w - side) / 2, 0};
  for (const Level& level : levels())
  for (float bloom : {0.0f, 0.15f}) {
    SCOPED_TRACE(std::string(level.name) + (bloom > 0.0f ? " avec bloom" : ""));
    auto wide = scene_renderer(w, h, level.quality);
    if (!wide) GTEST_SKIP() << "pas de Vulkan";
    auto square = scene_renderer(side, side, level.quality);
    ASSERT_TRUE(square);
    FrameInput f = wide->scene.frame;
    f.cameras[0].camera.viewport = Viewport{corner, {side, side}};
    f.cameras[0].camera.bloom = bloom;
    FrameInput g = square->scene.frame;
    g.cameras[0].camera.bloom = bloom;
    RgbaImage narrow;
    RgbaImage reference;
    // A few frames: temporal effects settle the same way in both.
    for (int i = 0; i < 4; ++i) {
      narrow = capture(wide->renderer, f);
      reference = capture(square->renderer, g);
    }
    EXPECT_LT(black_share(narrow, corner, side), 0.02);
    // Beside it black on both sides, bloom's glow included: on a square
    // projector screen any light there shines on the wall.
    EXPECT_GT(black_share(narrow, {0, 0}, corner.x), 0.99);
    EXPECT_GT(black_share(narrow, {corner.x + side, 0}, corner.x), 0.99);
    EXPECT_LT(mean_difference(narrow, corner, reference), 3.0);
  }
}

TEST(ViewportPresetsTest, OffsetImageShiftsTheSceneAtEveryLevel) {
  constexpr std::uint32_t w = 240, h = 160;
  constexpr float shift = -48.0f;
  for (const Level& level : levels()) {
    SCOPED_TRACE(level.name);
    auto r = scene_renderer(w, h, level.quality);
    if (!r) GTEST_SKIP() << "pas de Vulkan";
    FrameInput plain = r->scene.frame;
    FrameInput shifted = plain;
    shifted.cameras[0].camera.sub_view = SubView{{w, h}, {shift, 0.0f}, {w, h}};
    RgbaImage a, b;
    for (int i = 0; i < 4; ++i) a = capture(r->renderer, plain);
    for (int i = 0; i < 4; ++i) b = capture(r->renderer, shifted);
    EXPECT_LT(black_share(b, {40, 0}, h), 0.02);
    // The shifted image's column x shows what the plain one shows at x + shift.
    double sum = 0.0;
    int n = 0;
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 60; x < w; ++x) {
        for (int c = 0; c < 3; ++c) sum += std::abs(int(b.at(x, y)[c]) - int(a.at(x - 48, y)[c]));
        ++n;
      }
    EXPECT_LT(sum / (3.0 * n), 3.0);
  }
}

}  // namespace
}  // namespace engine
