/*
 * Checks cascaded sun shadows twice: first as plain arithmetic, then in rendered pixels. The
 * arithmetic tests need no GPU: one compares the far bounds with tabulated values, the other
 * projects frustum corners through each fitted light matrix. The render test draws a distant ball
 * on a wide plane and compares the brightness of a shadowed and a lit ground point, found by
 * projecting world positions to the viewport. Its renderer is created once for the suite and
 * shared through static members, and the test is skipped when creation fails.
 */
#include "engine/gfx/shadow_cascades.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/gfx/render.hpp"
#include "engine/gfx/screenshot.hpp"
#include "engine/transform.hpp"

namespace engine {
namespace {

// The overlap stays at 0.25 for every caller; the slice test below relies on it when it expects
// each cascade to start at 0.75 of the previous far bound.
CascadeShadowConfig config(std::uint32_t count, float max, float first) {
  CascadeShadowConfig c;
  c.count = count;
  c.minimum_distance = 0.2f;
  c.maximum_distance = max;
  c.first_far_bound = first;
  c.overlap_proportion = 0.25f;
  return c;
}

TEST(ShadowCascadesTest, FarBoundsGrowGeometricallyFromTheFirstToTheMaximum) {
  struct Case {
    std::uint32_t count;
    float max, first;
    std::vector<float> bounds;
  };
  // Each bound is the previous one times (max / first)^(1 / (count - 1)): for 3 cascades from 16
  // to 400 the ratio is 25^(1/2) = 5, giving 16, 80, 400. The last cases pin the limits: 9
  // cascades give the same bounds as 4, 0 gives the same as 1, a single cascade goes straight to
  // the maximum, and a first bound of 500 is held to the maximum of 100.
  for (const Case& c : {Case{2, 250, 30, {30, 250}}, Case{3, 400, 16, {16, 80, 400}},
                        Case{4, 600, 16, {16, 53.55f, 179.26f, 600}}, Case{4, 800, 16, {16, 58.94f, 217.15f, 800}},
                        Case{1, 600, 16, {600}}, Case{9, 600, 16, {16, 53.55f, 179.26f, 600}},
                        Case{0, 600, 16, {600}}, Case{2, 100, 500, {100, 100}}}) {
    auto b = cascade_far_bounds(config(c.count, c.max, c.first), c.count);
    // Fatal on mismatch, because the loop below indexes both vectors by the same count.
    ASSERT_EQ(b.size(), c.bounds.size()) << c.count;
    for (std::size_t i = 0; i < b.size(); ++i) EXPECT_NEAR(b[i], c.bounds[i], 0.01f) << c.count << " " << i;
  }
}

// Every corner of a cascade's slice of the camera frustum lands inside its
// light box, whatever way the camera looks; the box's size does not change
// when the camera turns (the shadow stays steady).
TEST(ShadowCascadesTest, EachCascadeHoldsItsSliceAndKeepsItsSizeWhileTheCameraTurns) {
  Camera3d cam;
  glm::vec3 light = glm::normalize(glm::vec3(0.5f, -1.0f, 0.3f));
  float aspect = 16.0f / 9.0f;
  CascadeShadowConfig cfg = config(4, 600, 16);
  std::vector<float> texels;
  for (glm::vec3 target : {glm::vec3(0, 0, -50), glm::vec3(40, 2, 10), glm::vec3(-5, -30, 3)}) {
    glm::mat4 world = Transform::looking_at({3, 2, 7}, target).matrix();
    ShadowCascades sc = fit_shadow_cascades(cfg, 4, light, cam, world, aspect, 2048);
    ASSERT_EQ(sc.count, 4u);
    // The first orientation sets the reference sizes; the two later ones are held to them.
    if (texels.empty())
      for (std::uint32_t i = 0; i < 4; ++i) texels.push_back(sc.cascades[i].texel_size);
    glm::vec3 eye(world[3]);
    glm::vec3 fwd = glm::normalize(glm::vec3(world * glm::vec4(0, 0, -1, 0)));
    glm::vec3 right = glm::normalize(glm::vec3(world * glm::vec4(1, 0, 0, 0)));
    glm::vec3 up = glm::normalize(glm::vec3(world * glm::vec4(0, 1, 0, 0)));
    // Half height and half width of the view at distance 1, so multiplying by d gives the slice's
    // half extents at that depth.
    float tv = std::tan(cam.fov_y * 0.5f), th = tv * aspect;
    for (std::uint32_t i = 0; i < 4; ++i) {
      const ShadowCascade& c = sc.cascades[i];
      EXPECT_FLOAT_EQ(c.texel_size, texels[i]);
      if (i > 0) {
        // With far bound 16 the next cascade starts at 12, so the two share the stretch between.
        EXPECT_NEAR(c.near, sc.cascades[i - 1].far * 0.75f, 1e-3f);
      }
      for (float d : {c.near, c.far})
        for (float sx : {-1.0f, 1.0f})
          for (float sy : {-1.0f, 1.0f}) {
            glm::vec3 p = eye + fwd * d + right * (sx * d * th) + up * (sy * d * tv);
            glm::vec4 q = c.view_proj * glm::vec4(p, 1.0f);
            EXPECT_LE(std::abs(q.x / q.w), 1.0f) << i;
            EXPECT_LE(std::abs(q.y / q.w), 1.0f) << i;
            // Depth runs from 0 to 1 here, unlike x and y, which run from -1 to 1.
            EXPECT_GE(q.z / q.w, 0.0f) << i;
            EXPECT_LE(q.z / q.w, 1.0f) << i;
          }
    }
  }
}

class CascadeRenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RendererConfig c;
    c.width = 320;
    c.height = 180;
    c.gui = false;
    auto r = Renderer::create(c);
    if (!r) {
      // Kept for SetUp, which reads it only when renderer_ is null.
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
Renderer* CascadeRenderTest::renderer_ = nullptr;
std::string* CascadeRenderTest::error_ = nullptr;

// Sum of the three colour bytes, 0 to 765. The position is truncated to a pixel, so it must lie
// inside the image.
int brightness(const RgbaImage& im, glm::vec2 p) {
  const std::uint8_t* q = im.at(std::uint32_t(p.x), std::uint32_t(p.y));
  return q[0] + q[1] + q[2];
}

// A ball 150 m away casts its shadow on the ground with four cascades: the
// third cascade reaches it. Beyond the last cascade nothing is shadowed.
TEST_F(CascadeRenderTest, FarShadowShowsWithFourCascadesAndNotBeyondTheLast) {
  Renderer& r = *renderer_;
  MeshHandle ground_mesh = r.add_mesh(mesh_plane(1200.0f, 1200.0f));
  MeshHandle ball = r.add_mesh(mesh_uv_sphere(6.0f, 32, 16));
  Material ground;
  ground.standard.base_color = {0.3f, 0.5f, 0.25f, 1.0f};
  ground.standard.perceptual_roughness = 0.9f;
  Material grey;
  grey.standard.base_color = {0.6f, 0.6f, 0.6f, 1.0f};
  auto mg = r.add_material(ground);
  auto mb = r.add_material(grey);
  ASSERT_TRUE(mg && mb);

  FrameInput f;
  f.items.push_back({ground_mesh, *mg, glm::mat4(1.0f)});
  // Height equals the radius, so the ball rests on the ground plane.
  glm::vec3 centre{0.0f, 6.0f, -150.0f};
  f.items.push_back({ball, *mb, Transform::from_translation(centre).matrix()});
  CameraView cam;
  cam.world = Transform::looking_at({0, 8, 0}, {0, 0, -150}).matrix();
  f.cameras.push_back(cam);
  glm::vec3 dir = glm::normalize(glm::vec3(1.0f, -1.0f, 0.3f));
  SunView sun;
  sun.world = Transform::looking_at({0, 0, 0}, dir).matrix();
  sun.light.cascades = config(4, 600, 16);
  f.sun = sun;
  f.capture = true;
  // Where the ball's centre falls along the light, and a lit point as far.
  glm::vec3 shadowed = centre + dir * (centre.y / -dir.y);
  // The shadow's centre works out at (6, 0, -148.2), so this point lies 20 m to its side at nearly
  // the same distance, clear of the ball's shadow.
  glm::vec3 lit{-14.0f, 0.0f, -150.0f};
  glm::vec2 size(320, 180);
  auto ps = world_to_viewport(cam.camera, cam.world, size, shadowed);
  auto pl = world_to_viewport(cam.camera, cam.world, size, lit);
  ASSERT_TRUE(ps && pl);

  ASSERT_TRUE(r.render(f));
  RgbaImage im = r.read_pixels();
  if (const char* dump = std::getenv("ENGINE_GFX_DUMP")) (void)write_png(std::filesystem::path(dump) / "cascades_far.png", im);
  EXPECT_GT(brightness(im, *pl), brightness(im, *ps) + 60)
      << "éclairé " << brightness(im, *pl) << ", ombre " << brightness(im, *ps);

  // Fewer cascades and a smaller map from the quality switches: the second
  // of two cascades (16…600 m) still holds it.
  RenderQuality q = r.quality();
  // The renderer is shared, so the original settings are kept in q and put back before the last
  // render, which needs the full cascade count again.
  RenderQuality low = q;
  low.shadow_cascades = 2;
  low.shadow_map_size = 1024;
  r.set_quality(low);
  ASSERT_TRUE(r.render(f));
  im = r.read_pixels();
  EXPECT_GT(brightness(im, *pl), brightness(im, *ps) + 60) << "deux cascades";
  r.set_quality(q);

  // Changes the sun held by the frame, since `sun` was copied into it. Both points are about 150 m
  // away, past the new 100 m limit, so they should now be almost equally bright.
  f.sun->light.cascades.maximum_distance = 100.0f;
  ASSERT_TRUE(r.render(f));
  im = r.read_pixels();
  EXPECT_NEAR(brightness(im, *pl), brightness(im, *ps), 25) << "au-delà de la dernière cascade";
}

}  // namespace
}  // namespace engine
