// Cameras drawing into images of their own (headset and bench eyes), and
// the asymmetric fields of view they use.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/gfx/render.hpp"
#include "engine/gfx/render_test_scene.hpp"

namespace engine {
namespace {

TEST(FovProjection, SymmetricAnglesGiveTheUsualPerspectiveAndEdgesMapToTheClipEdges) {
  Camera3d cam;
  cam.fov_y = 1.0f;
  float half_x = std::atan(std::tan(0.5f) * 2.0f);  // aspect 2
  Camera3d angles = cam;
  angles.fov_angles = FovAngles{-half_x, half_x, 0.5f, -0.5f};
  glm::mat4 a = camera_projection(cam, 2.0f), b = camera_projection(angles, 5.0f);  // the aspect no longer counts
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], 1e-5f) << c << "," << r;

  glm::mat4 m = fov_projection(FovAngles{-0.9f, 0.7f, 0.6f, -0.8f}, 0.05f, 100.0f);
  auto ndc = [&](glm::vec3 p) {
    glm::vec4 c = m * glm::vec4(p, 1.0f);
    return glm::vec3(c) / c.w;
  };
  EXPECT_NEAR(ndc({-std::tan(0.9f), 0.0f, -1.0f}).x, -1.0f, 1e-5f);
  EXPECT_NEAR(ndc({std::tan(0.7f), 0.0f, -1.0f}).x, 1.0f, 1e-5f);
  EXPECT_NEAR(ndc({0.0f, std::tan(0.6f), -1.0f}).y, -1.0f, 1e-5f);  // up is the image's top (Vulkan)
  EXPECT_NEAR(ndc({0.0f, -std::tan(0.8f), -1.0f}).y, 1.0f, 1e-5f);
  EXPECT_NEAR(ndc({0.0f, 0.0f, -0.05f}).z, 0.0f, 1e-5f);
}

class RenderTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RendererConfig c;
    c.width = 160;
    c.height = 90;
    c.gui = false;
    auto r = Renderer::create(c);
    if (!r) GTEST_SKIP() << "pas de Vulkan : " << r.error();
    renderer.emplace(std::move(*r));
    auto s = build_test_scene(*renderer);
    ASSERT_TRUE(s) << s.error();
    scene.emplace(std::move(*s));
  }
  RgbaImage window_frame() {
    scene->frame.capture = true;
    EXPECT_TRUE(renderer->render(scene->frame));
    return renderer->read_pixels();
  }
  std::optional<Renderer> renderer;
  std::optional<TestScene> scene;
};

// The same camera drawn into an image of the window's size gives the
// window's picture, and the window's own frame is unchanged afterwards.
TEST_F(RenderTargetTest, AnImageOfTheWindowsSizeGetsTheWindowsPicture) {
  RgbaImage before = window_frame();
  auto image = renderer->add_render_image(160, 90, glm::vec4(0, 0, 0, 1));
  ASSERT_TRUE(image) << image.error();
  ASSERT_TRUE(renderer->render_camera_to_image(scene->frame, scene->frame.cameras[0], *image));
  RgbaImage drawn = renderer->read_render_image(*image);
  ASSERT_EQ(drawn.width, 160u);
  ASSERT_EQ(drawn.height, 90u);
  EXPECT_EQ(drawn.pixels, before.pixels);
  EXPECT_EQ(window_frame().pixels, before.pixels);

  // Smaller, with its own depth: sky on top, the green ground below.
  auto small = renderer->add_render_image(80, 60, glm::vec4(0, 0, 0, 1));
  ASSERT_TRUE(small);
  EXPECT_EQ(renderer->read_render_image(*small).at(40, 30)[3], 255);  // opaque black until drawn
  ASSERT_TRUE(renderer->render_camera_to_image(scene->frame, scene->frame.cameras[0], *small));
  RgbaImage im = renderer->read_render_image(*small);
  const std::uint8_t* sky = im.at(40, 1);
  EXPECT_GT(sky[2], sky[0]);
  const std::uint8_t* ground = im.at(5, 58);
  EXPECT_GT(ground[1], ground[2]);
}

// An image of another size than the window's gets the picture a window of
// that size would show: every image of the frame (depth, screen effects) is
// one of the image's size, not the window's.
TEST_F(RenderTargetTest, AnImageOfAnotherSizeGetsThatSizesPicture) {
  RenderQuality effects;
  effects.smaa = true;
  effects.ambient_occlusion = true;
  effects.transmission = true;
  renderer->set_quality(effects);
  scene->frame.cameras[0].camera.bloom = 0.3f;
  RendererConfig c;
  c.width = 80;
  c.height = 60;
  c.gui = false;
  c.quality = effects;
  auto other = Renderer::create(c);
  ASSERT_TRUE(other) << other.error();
  auto other_scene = build_test_scene(*other);
  ASSERT_TRUE(other_scene) << other_scene.error();
  other_scene->frame.cameras[0].camera.bloom = 0.3f;
  other_scene->frame.capture = true;
  ASSERT_TRUE(other->render(other_scene->frame));
  const RgbaImage want = other->read_pixels();

  auto small = renderer->add_render_image(80, 60, glm::vec4(0, 0, 0, 1));
  ASSERT_TRUE(small);
  ASSERT_TRUE(renderer->render_camera_to_image(scene->frame, scene->frame.cameras[0], *small));
  const RgbaImage drawn = renderer->read_render_image(*small);
  ASSERT_EQ(drawn.pixels.size(), want.pixels.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < drawn.pixels.size(); ++i) differing += drawn.pixels[i] != want.pixels[i];
  EXPECT_EQ(differing, 0u);
}

TEST_F(RenderTargetTest, BadTargetsAreRefusedWithAText) {
  auto made = renderer->add_render_image(0, 10, glm::vec4(0));
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), "taille d'image de rendu invalide (0×10)");
  auto texture = renderer->add_image(image_solid(1, 2, 3, 255));
  ASSERT_TRUE(texture);
  auto refused = renderer->render_camera_to_image(scene->frame, scene->frame.cameras[0], *texture);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "image de rendu inconnue");
  EXPECT_TRUE(renderer->read_render_image(*texture).pixels.empty());
  auto none = renderer->render_camera_to(scene->frame, scene->frame.cameras[0], ExternalImage{});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "image cible de la caméra invalide");
}

}  // namespace
}  // namespace engine
