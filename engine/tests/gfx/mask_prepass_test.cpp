// Masked cards drawn depth first (`RenderQuality::mask_prepass`): the same
// picture as the ordinary masked pass, holes and overlaps included.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cstdlib>

#include "engine/gfx/render.hpp"
#include "engine/transform.hpp"

namespace engine {
namespace {

// A checker of opaque and empty 2 × 2 texel squares, eight texels a side.
Image holes() {
  Image im;
  im.width = im.height = 8;
  std::vector<std::uint8_t> px(8 * 8 * 4);
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 8; ++x) {
      std::uint8_t* p = &px[(y * 8 + x) * 4];
      p[0] = 60, p[1] = 170, p[2] = 50;
      // Texel (0,0) gives 0 + 0, even, so it is empty; (2,0) gives 1 + 0, odd, so it is opaque.
      // Alpha is 0 or 255 with nothing between, far from any doubt at the mask's cutoff.
      p[3] = ((x / 2 + y / 2) % 2) ? 255 : 0;
    }
  im.levels.push_back(std::move(px));
  return im;
}

// Sets `skipped` when no renderer can be made and leaves it alone otherwise, so the caller must
// start it at false. The two calls build the same scene and differ in `prepass` alone.
RgbaImage draw_cards(bool prepass, bool& skipped) {
  RendererConfig c;
  c.width = 160;
  c.height = 120;
  c.gui = false;
  c.quality.mask_prepass = prepass;
  auto r = Renderer::create(c);
  if (!r) {
    skipped = true;
    return {};
  }
  auto image = r->add_image(holes());
  EXPECT_TRUE(image);
  Material leaf;
  leaf.standard.base_color_texture = Texture{*image, {}};
  // Nearest filtering keeps the sampled alpha at 0 or 255; blending neighbouring texels would give
  // values in between along the holes' edges.
  leaf.standard.base_color_texture->sampler.mag = FilterMode::Nearest;
  leaf.standard.base_color_texture->sampler.min = FilterMode::Nearest;
  leaf.standard.alpha_mode = AlphaMode::Mask;
  leaf.standard.double_sided = true;
  // The material asks for it in both runs; the renderer's quality setting decides whether the
  // depth pass is drawn.
  leaf.standard.mask_prepass = true;
  Material wall;
  wall.standard.base_color = {0.8f, 0.1f, 0.1f, 1.0f};
  auto ml = r->add_material(leaf);
  auto mw = r->add_material(wall);
  EXPECT_TRUE(ml && mw);
  FrameInput frame;
  frame.capture = true;
  const MeshHandle card = r->add_mesh(mesh_plane(2.0f, 2.0f));
  // The plane lies flat with its normal up; a quarter turn about x brings +y to +z, towards the
  // camera at z = 4.
  const glm::mat4 facing = glm::rotate(glm::mat4(1.0f), glm::half_pi<float>(), glm::vec3(1, 0, 0));
  // Overlapping cards at several depths and angles, a wall behind them.
  for (int i = 0; i < 6; ++i) {
    const glm::vec3 at(-1.0f + 0.4f * float(i), 0.3f * float(i % 3) - 0.3f, -0.5f * float(i));
    const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), 0.3f * float(i), glm::vec3(0, 1, 0));
    frame.items.push_back({card, *ml, glm::translate(glm::mat4(1.0f), at) * turn * facing});
  }
  // 10 units a side at z = −5, behind the farthest card, whose centre is at z = −2.5.
  frame.items.push_back({card, *mw, glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -5)) *
                                        glm::scale(glm::mat4(1.0f), glm::vec3(5.0f)) * facing});
  CameraView cam;
  cam.world = Transform::looking_at({0, 0, 4}, {0, 0, -1}).matrix();
  frame.cameras.push_back(cam);
  EXPECT_TRUE(r->render(frame));
  if (!r->stats().passes.empty()) {  // the device keeps timestamps: the depth pass shows among the parts
    bool drawn = false;
    for (const auto& [name, ms] : r->stats().passes) drawn = drawn || name == "profondeur des cartes masquées";
    EXPECT_EQ(drawn, prepass);
  }
  return r->read_pixels();
}

TEST(MaskPrepassTest, CardsDrawnDepthFirstLookTheSame) {
  bool skipped = false;
  const RgbaImage plain = draw_cards(false, skipped);
  if (skipped) GTEST_SKIP() << "pas de Vulkan";
  const RgbaImage first = draw_cards(true, skipped);
  ASSERT_EQ(plain.pixels.size(), first.pixels.size());
  std::size_t differ = 0, red = 0, green = 0;
  for (std::size_t i = 0; i < plain.pixels.size(); i += 4) {
    int d = 0;
    // Largest difference among the three colour channels, alpha left out; up to two levels are
    // allowed.
    for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(plain.pixels[i + k]) - int(first.pixels[i + k])));
    if (d > 2) ++differ;
    // Both counts come from the plain picture and guard the comparison: two blank pictures would
    // agree as well.
    if (plain.pixels[i] > 2 * plain.pixels[i + 1]) ++red;
    if (plain.pixels[i + 1] > 2 * plain.pixels[i]) ++green;
  }
  EXPECT_GT(red, 500u) << "the wall shows through the holes";
  EXPECT_GT(green, 500u) << "the cards show";
  EXPECT_EQ(differ, 0u) << "pixels that differ";
}

}  // namespace
}  // namespace engine
