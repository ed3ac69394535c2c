#pragma once
// The renderer's reference scene, shared by its tests, its benchmark and the
// windowed check: a ground plane, three spheres (rough red, gold metal, and
// one extension material coloured by its uniform), a directional light with
// shadows, the analytic sky.

#include <expected>
#include <string>

#include "engine/gfx/render.hpp"

namespace engine {

struct TestScene {
  FrameInput frame;
  glm::vec3 tinted_center;   // centre of the extension material's sphere
  glm::vec4 tint;            // its colour
  glm::vec3 shadowed_ground; // a ground point in the middle sphere's shadow
  glm::vec3 lit_ground;      // a ground point in full light
};

std::expected<TestScene, std::string> build_test_scene(Renderer& renderer);

// A headless renderer of that size without the GUI, with the scene built
// on it and its pipelines made (one frame drawn): what the benchmarks time.
struct TestSceneRenderer {
  Renderer renderer;
  TestScene scene;
};
std::expected<TestSceneRenderer, std::string> make_test_scene_renderer(std::uint32_t width, std::uint32_t height);
// The same, then switched to `quality`.
std::expected<TestSceneRenderer, std::string> make_test_scene_renderer(std::uint32_t width, std::uint32_t height,
                                                                       const RenderQuality& quality);

// Draws `frame` with capture on and reads the picture back (empty when the
// frame could not be drawn).
RgbaImage capture_frame(Renderer& renderer, FrameInput frame);

// The largest difference of the colour channels of pixel (x, y) in two
// pictures of one size.
int channel_diff(const RgbaImage& a, const RgbaImage& b, std::uint32_t x, std::uint32_t y);
// Pixels of columns [x0, x1) that differ by more than `tolerance` in some channel.
int changed_pixels(const RgbaImage& a, const RgbaImage& b, int tolerance = 2, std::uint32_t x0 = 0,
                   std::uint32_t x1 = ~0u);

}  // namespace engine
