#include <gtest/gtest.h>

#include <algorithm>

#include "engine/gfx/render.hpp"
#include "engine/tests/gfx/culling_pair.hpp"
#include "engine/gfx/render_occlusion.hpp"
#include "engine/transform.hpp"

namespace engine {
namespace {

bool contains(const std::vector<std::uint32_t>& v, std::uint32_t i) { return std::find(v.begin(), v.end(), i) != v.end(); }

// A hill (a wide box reaching below the ground) between the camera and one tree, a
// second tree beside it in plain view, a third behind the camera: the
// first frame draws all that is in view; from the second on, while the
// camera stays, the tree behind the hill is left out and the one in view is
// still drawn. A moved camera draws everything in view again.
TEST(OcclusionTest, ATreeBehindAHillIsCulledAndOneInViewIsNot) {
  auto r = Renderer::create(small_config());
  if (!r) GTEST_SKIP() << "pas de Vulkan : " << r.error();
  Material green;
  green.standard.base_color = {0.2f, 0.6f, 0.2f, 1.0f};
  auto mat = r->add_material(green);
  ASSERT_TRUE(mat);
  const MeshHandle hill = r->add_mesh(mesh_cuboid({10.0f, 6.0f, 3.0f}));
  const MeshHandle tree = r->add_mesh(mesh_capped_cylinder(1.0f, 8.0f, 12));
  FrameInput frame;
  frame.capture = true;
  frame.items.push_back({hill, *mat, Transform::from_xyz(0, 4, -30).matrix()});
  frame.items.push_back({tree, *mat, Transform::from_xyz(0, 4, -60).matrix()});    // behind the hill
  frame.items.push_back({tree, *mat, Transform::from_xyz(30, 4, -60).matrix()});   // beside it, in view
  CameraView cam;
  cam.world = Transform::looking_at({0, 2, 0}, {10, 2, -60}).matrix();
  frame.cameras.push_back(cam);

  ASSERT_TRUE(r->render(frame));
  EXPECT_TRUE(contains(r->stats().occluded_items, 1)) << "the first frame finds what its occluders hide";
  EXPECT_GT(r->stats().occluders_drawn, 0u);
  ASSERT_TRUE(r->render(frame));
  EXPECT_EQ(r->stats().occluders_drawn, 0u) << "a camera that stays uses its last frame";
  EXPECT_TRUE(contains(r->stats().occluded_items, 1)) << "the tree behind the hill " << r->stats().occluded_items.size() << " " << r->stats().instances;
  EXPECT_FALSE(contains(r->stats().occluded_items, 2)) << "the tree in view";
  EXPECT_FALSE(contains(r->stats().occluded_items, 0)) << "the hill itself";

  frame.cameras[0].world = Transform::looking_at({0, 30, 10}, {8, 2, -60}).matrix();
  ASSERT_TRUE(r->render(frame));
  EXPECT_FALSE(contains(r->stats().occluded_items, 1)) << "seen from above, over the hill";

  RenderQuality q = r->quality();
  q.occlusion_culling = false;
  r->set_quality(q);
  frame.cameras[0].world = cam.world;
  ASSERT_TRUE(r->render(frame));
  ASSERT_TRUE(r->render(frame));
  EXPECT_TRUE(r->stats().occluded_items.empty()) << "switched off";
}

// The camera walks sideways past the hill, a metre and a half a frame (too
// far for its last frame to speak for it), looking the same way. Each frame
// is compared with the frame of a renderer that culls nothing: not a pixel
// may differ (nothing in view left out), while the tree behind the hill is
// culled in the frames where the hill hides it.
TEST(OcclusionTest, AMovingCameraCullsWhatIsHiddenAndDrawsAllItSees) {
  const RendererConfig c = small_config();
  auto culling = Renderer::create(c);
  if (!culling) GTEST_SKIP() << "pas de Vulkan : " << culling.error();
  auto plain = Renderer::create(c);
  ASSERT_TRUE(plain);
  switch_occlusion_off(*plain);
  std::vector<MaterialHandle> mats[2];
  const glm::vec4 colours[] = {{0.5f, 0.4f, 0.3f, 1.0f}, {0.9f, 0.1f, 0.1f, 1.0f}, {0.1f, 0.2f, 0.9f, 1.0f}};
  for (int k = 0; k < 2; ++k) {
    Renderer& r = k ? *plain : *culling;
    for (glm::vec4 colour : colours) {
      Material m;
      m.standard.base_color = colour;
      auto h = r.add_material(m);
      ASSERT_TRUE(h);
      mats[k].push_back(*h);
    }
  }
  FrameInput frames[2];
  for (int k = 0; k < 2; ++k) {
    Renderer& r = k ? *plain : *culling;
    const MeshHandle hill = r.add_mesh(mesh_cuboid({6.0f, 8.0f, 1.5f}));
    const MeshHandle tree = r.add_mesh(mesh_capped_cylinder(1.0f, 8.0f, 12));
    frames[k].capture = true;
    frames[k].items.push_back({hill, mats[k][0], Transform::from_xyz(0, 0, -30).matrix()});
    frames[k].items.push_back({tree, mats[k][1], Transform::from_xyz(0, 4, -60).matrix()});   // behind the hill
    frames[k].items.push_back({tree, mats[k][2], Transform::from_xyz(30, 4, -60).matrix()});  // beside it
  }
  int hidden_frames = 0;
  for (float x = -12.0f; x <= 12.0f; x += 1.5f) {
    SCOPED_TRACE("caméra en x = " + std::to_string(x));
    for (FrameInput& f : frames) {
      f.cameras.clear();
      CameraView cam;
      cam.world = Transform::looking_at({x, 2, 0}, {x + 12.0f, 2, -60}).matrix();
      f.cameras.push_back(cam);
    }
    ASSERT_TRUE(culling->render(frames[0]));
    ASSERT_TRUE(plain->render(frames[1]));
    const auto& s = culling->stats();
    EXPECT_GT(s.occluders_drawn, 0u) << "moved: this frame's occluders tell";
    EXPECT_FALSE(contains(s.occluded_items, 2)) << "the tree beside the hill";
    EXPECT_FALSE(contains(s.occluded_items, 0)) << "the hill";
    if (contains(s.occluded_items, 1)) ++hidden_frames;
    const auto a = culling->read_pixels(), b = plain->read_pixels();
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    EXPECT_TRUE(a.pixels == b.pixels) << "the same picture as without culling";
  }
  // Hidden from x = −6 to 6 at least: nine frames.
  EXPECT_GE(hidden_frames, 9) << "the tree behind the hill was culled while it was hidden";
}

// A box against a pyramid, and whether it must be found hidden.
struct BoxCase {
  WorldBox box;
  bool hidden;
  const char* what;
};

TEST(OcclusionTest, PyramidAndBoxes) {
  DepthPyramid p;
  // A 4 × 2 grid of blocks: the left half near (0.5), the right half empty (1).
  build_depth_pyramid(p, {0.5f, 0.5f, 1.0f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f}, 4, 2);
  ASSERT_EQ(p.levels.size(), 3u);
  EXPECT_EQ(p.levels[1], (std::vector<float>{0.5f, 1.0f}));
  EXPECT_EQ(p.levels[2], (std::vector<float>{1.0f}));
  p.view_proj = glm::mat4(1.0f);  // world = clip: x, y in −1…1, depth z
  p.area_size = glm::vec2(4.0f, 2.0f) * float(k_depth_block_pixels);
  const BoxCase cases[] = {
      {{{-0.9f, -0.9f, 0.7f}, {-0.2f, 0.9f, 0.8f}}, true, "behind the near half"},
      {{{-0.9f, -0.9f, 0.3f}, {-0.2f, 0.9f, 0.8f}}, false, "reaching in front of it"},
      {{{0.2f, -0.9f, 0.7f}, {0.9f, 0.9f, 0.8f}}, false, "over the empty half"},
      {{{-0.9f, -0.9f, 0.7f}, {0.9f, 0.9f, 0.8f}}, false, "over both"},
      {{{-1.5f, -0.9f, 0.7f}, {-0.2f, 0.9f, 0.8f}}, false, "partly outside the view"},
  };
  for (const BoxCase& k : cases) EXPECT_EQ(box_occluded(p, k.box), k.hidden) << k.what;
  EXPECT_TRUE(pyramid_usable(p, p.eye, p.forward, p.projection));
  EXPECT_FALSE(pyramid_usable(p, p.eye + glm::vec3(1, 0, 0), p.forward, p.projection));
  EXPECT_FALSE(pyramid_usable(p, p.eye, glm::vec3(0.1f, 0, -1), p.projection));
}

TEST(OcclusionTest, FinerLevelsFindWhatTheCoarseOneCovers) {
  DepthPyramid p;
  // One row of eight blocks, empty at both ends: the level above holds each
  // end's emptiness over two blocks, so only the base tells a box over the
  // six middle ones hidden.
  build_depth_pyramid(p, {1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f}, 8, 1);
  EXPECT_EQ(p.levels[1], (std::vector<float>{1.0f, 0.5f, 0.5f, 1.0f}));
  p.view_proj = glm::mat4(1.0f);
  p.area_size = glm::vec2(8.0f, 1.0f) * float(k_depth_block_pixels);
  const BoxCase cases[] = {
      {{{-0.6f, -0.5f, 0.7f}, {0.6f, 0.5f, 0.8f}}, true, "over the six middle blocks, behind them"},
      {{{-0.6f, -0.5f, 0.3f}, {0.6f, 0.5f, 0.8f}}, false, "over them, reaching in front"},
      {{{-0.6f, -0.5f, 0.7f}, {0.9f, 0.5f, 0.8f}}, false, "reaching the empty last block"},
  };
  for (const BoxCase& k : cases) EXPECT_EQ(box_occluded(p, k.box), k.hidden) << k.what;
}

}  // namespace
}  // namespace engine
