#include "engine/gfx/render.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/gfx/render_test_scene.hpp"
#include "engine/gfx/screenshot.hpp"
#include "engine/gfx/vk_context.hpp"

namespace engine {
namespace {

struct Px {
  int r, g, b;
  int sum() const { return r + g + b; }
};

Px pixel(const RgbaImage& im, glm::vec2 p) {
  const std::uint8_t* q = im.at(std::uint32_t(p.x), std::uint32_t(p.y));
  return {q[0], q[1], q[2]};
}

glm::vec2 project(const TestScene& s, glm::uvec2 size, glm::vec3 world) {
  auto p = world_to_viewport(s.frame.cameras[0].camera, s.frame.cameras[0].world, glm::vec2(size), world);
  EXPECT_TRUE(p.has_value());
  return p.value_or(glm::vec2(0));
}

// One renderer for the whole suite: device creation on lavapipe is the
// slow part.
class RenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RendererConfig c;
    c.width = 320;
    c.height = 180;
    auto r = Renderer::create(c);
    if (!r) {
      error_ = new std::string(r.error());
      return;
    }
    renderer_ = new Renderer(std::move(*r));
  }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
    delete error_;
    error_ = nullptr;
  }
  void SetUp() override {
    if (!renderer_) GTEST_SKIP() << "pas de Vulkan : " << *error_;
  }
  static Renderer* renderer_;
  static std::string* error_;
};
Renderer* RenderTest::renderer_ = nullptr;
std::string* RenderTest::error_ = nullptr;

TEST_F(RenderTest, SceneShowsSkyShadowAndExtensionColour) {
  auto scene = build_test_scene(*renderer_);
  ASSERT_TRUE(scene) << scene.error();
  scene->frame.capture = true;
  ASSERT_TRUE(renderer_->render(scene->frame));
  RgbaImage im = renderer_->read_pixels();
  ASSERT_EQ(im.width, 320u);
  ASSERT_EQ(im.height, 180u);

  auto path = std::filesystem::temp_directory_path() / "engine_gfx_scene.png";
  ASSERT_TRUE(write_png(path, im));
  auto back = read_png(path);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->pixels, im.pixels);
  std::filesystem::remove(path);

  glm::uvec2 size{im.width, im.height};
  Px sky = pixel(im, {160, 2});
  EXPECT_GT(sky.b, sky.r) << "ciel bleu en haut";
  EXPECT_GT(sky.sum(), 300);
  Px lit = pixel(im, project(*scene, size, scene->lit_ground));
  Px shade = pixel(im, project(*scene, size, scene->shadowed_ground));
  EXPECT_GT(lit.sum(), shade.sum() + 60) << "sol éclairé " << lit.sum() << ", à l'ombre " << shade.sum();
  EXPECT_GT(lit.g, lit.r) << "sol vert";
  Px tinted = pixel(im, project(*scene, size, scene->tinted_center));
  EXPECT_GT(tinted.r, 240);
  EXPECT_LT(tinted.g, 15);
  EXPECT_GT(tinted.b, 240);
}

}  // namespace
}  // namespace engine
