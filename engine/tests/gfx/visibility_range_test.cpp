// Distance ranges, their dither levels, and view-frustum culling.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/gfx/camera.hpp"
#include "engine/gfx/culling.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/ecs.hpp"
#include "engine/transform.hpp"
#include "engine/gfx/visibility_range.hpp"

namespace engine {
namespace {

TEST(VisibilityRangeTest, FadesInAndOutOverItsMargins) {
  // A level of detail drawn from 60 m (whole from 64.8 m) to 220 m (gone at 237.6 m).
  const VisibilityRange r{60.0f, 64.8f, 220.0f, 237.6f};
  struct Case {
    float distance;
    std::optional<std::int32_t> level;
  };
  for (const Case& c : std::vector<Case>{{59.9f, std::nullopt},
                                         {60.0f, -16},
                                         {62.4f, -8},
                                         {64.8f, 0},
                                         {200.0f, 0},
                                         {228.8f, 8},
                                         {237.0f, 15},
                                         {237.6f, std::nullopt}}) {
    EXPECT_EQ(visibility_range_dither(r, c.distance), c.level) << c.distance;
  }
  // Halves round to the even neighbour: 2.5 / 16 of the margin is level 2.
  EXPECT_EQ(visibility_range_dither(r, 220.0f + 17.6f * 2.5f / 16.0f), 2);
  // The hard switch sits in the middle of each margin.
  EXPECT_FALSE(in_visibility_range(r, 62.3f));
  EXPECT_TRUE(in_visibility_range(r, 62.5f));
  EXPECT_TRUE(in_visibility_range(r, 228.7f));
  EXPECT_FALSE(in_visibility_range(r, 228.9f));
  // A range from 0 has no start margin.
  EXPECT_EQ(visibility_range_dither({0.0f, 0.0f, 80.0f, 84.8f}, 0.0f), 0);
}

// A frame leaves out the meshes whose range does not hold the camera's
// distance, measured from the first window camera, or else from a camera
// that draws into an image of its own (a headset's eye).
TEST(VisibilityRangeTest, TheFrameKeepsOnlyTheMeshesInRangeOfTheCamera) {
  auto at = [](glm::vec3 p) { return GlobalTransform{glm::translate(glm::mat4(1.0f), p)}; };
  auto ranged_meshes = [&](World& w) {
    // Near (0–80 m, fading out to 84.8 m), far (80–240 m) and always drawn.
    for (float x : {50.0f, 82.4f, 150.0f}) {
      w.spawn(Mesh3d{MeshHandle{1}}, MeshMaterial3d{MaterialHandle{1}}, at({x, 0, 0}),
              VisibilityRange{0.0f, 0.0f, 80.0f, 84.8f});
      w.spawn(Mesh3d{MeshHandle{2}}, MeshMaterial3d{MaterialHandle{1}}, at({x, 0, 0}),
              VisibilityRange{80.0f, 84.8f, 240.0f, 254.4f});
    }
    w.spawn(Mesh3d{MeshHandle{3}}, MeshMaterial3d{MaterialHandle{1}}, at({500, 0, 0}));
  };
  auto drawn = [](const FrameInput& f) {
    std::vector<std::pair<std::uint32_t, std::int32_t>> out;  // (mesh, dither)
    for (const DrawItem& d : f.items) out.emplace_back(d.mesh.id, d.dither);
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::pair<std::uint32_t, std::int32_t>> from_origin{{1, 0}, {1, 8}, {2, -8}, {2, 0}, {3, 0}};
  {
    World w;
    ranged_meshes(w);
    w.spawn(Camera3d{}, at({0, 0, 0}));
    EXPECT_EQ(drawn(scene_frame(w)), from_origin);
  }
  {
    // A headset eye at the origin; the window camera, when there is one, wins.
    World w;
    ranged_meshes(w);
    w.spawn(Camera3d{}, at({0, 0, 0}), CameraTarget{});
    EXPECT_EQ(drawn(scene_frame(w)), from_origin);
    w.spawn(Camera3d{}, at({1000, 0, 0}));
    const std::vector<std::pair<std::uint32_t, std::int32_t>> far_away{{3, 0}};
    EXPECT_EQ(drawn(scene_frame(w)), far_away);
  }
}

// An entity with a shadow proxy is drawn by its own mesh, which casts
// nothing, and shadowed by the proxy, drawn into the shadow maps only; one
// that casts no shadow keeps only its own mesh.
TEST(VisibilityRangeTest, AShadowProxyCastsInsteadOfTheMesh) {
  World w;
  w.spawn(Camera3d{}, GlobalTransform{});
  w.spawn(Mesh3d{MeshHandle{1}}, MeshMaterial3d{MaterialHandle{1}}, GlobalTransform{}, ShadowProxy{MeshHandle{7}});
  w.spawn(Mesh3d{MeshHandle{2}}, MeshMaterial3d{MaterialHandle{1}}, GlobalTransform{}, ShadowProxy{MeshHandle{8}},
          NotShadowCaster{});
  w.spawn(Mesh3d{MeshHandle{3}}, MeshMaterial3d{MaterialHandle{1}}, GlobalTransform{},
          ShadowProxy{MeshHandle{9}, MaterialHandle{4}});
  // (mesh, material, casts, shadow only)
  std::vector<std::tuple<std::uint32_t, std::uint32_t, bool, bool>> items;
  for (const DrawItem& d : scene_frame(w).items)
    items.emplace_back(d.mesh.id, d.material.id, d.casts_shadows, d.shadow_only);
  std::sort(items.begin(), items.end());
  const std::vector<std::tuple<std::uint32_t, std::uint32_t, bool, bool>> expected{
      {1, 1, false, false}, {2, 1, false, false}, {3, 1, false, false}, {7, 1, true, true}, {9, 4, true, true}};
  EXPECT_EQ(items, expected);
}

TEST(CullingTest, SpheresAgainstACameraFrustum) {
  Camera3d cam;
  cam.near = 0.1f;
  cam.far = 1000.0f;
  const glm::mat4 world = glm::inverse(glm::lookAt(glm::vec3(0, 2, 0), glm::vec3(0, 2, -10), glm::vec3(0, 1, 0)));
  const Frustum f = frustum_of(camera_projection(cam, 16.0f / 9.0f) * glm::inverse(world));
  EXPECT_TRUE(sphere_in_frustum(f, {{0, 2, -50}, 1.0f})) << "devant";
  EXPECT_FALSE(sphere_in_frustum(f, {{0, 2, 50}, 1.0f})) << "derrière";
  EXPECT_TRUE(sphere_in_frustum(f, {{0, 2, 0.5f}, 1.0f})) << "à cheval sur le plan proche";
  EXPECT_FALSE(sphere_in_frustum(f, {{500, 2, -10}, 5.0f})) << "loin sur le côté";
  EXPECT_FALSE(sphere_in_frustum(f, {{0, 2, -1200}, 5.0f})) << "au-delà du plan lointain";
  // A mesh's sphere moves and grows with its model matrix.
  Mesh m;
  m.positions = {{-1, 0, -1}, {1, 2, 1}};
  const BoundingSphere s = transform_sphere(mesh_bounding_sphere(m),
                                            glm::scale(glm::translate(glm::mat4(1.0f), {10, 0, 0}), {2, 2, 2}));
  EXPECT_FLOAT_EQ(s.center.x, 10.0f);
  EXPECT_FLOAT_EQ(s.center.y, 2.0f);
  EXPECT_FLOAT_EQ(s.radius, 2.0f * std::sqrt(3.0f));
  // A box as tall as a course's relief just behind the camera: its sphere
  // reaches into the view, the box itself does not. Moved in front by its
  // model matrix, it is seen.
  const glm::vec3 lo(-3, -50, 4), hi(3, 50, 8);
  EXPECT_TRUE(sphere_in_frustum(f, transform_sphere({(lo + hi) * 0.5f, glm::length(hi - lo) * 0.5f}, glm::mat4(1.0f))));
  EXPECT_FALSE(box_in_frustum(f, lo, hi, glm::mat4(1.0f))) << "derrière";
  EXPECT_TRUE(box_in_frustum(f, lo, hi, glm::translate(glm::mat4(1.0f), {0, 0, -20}))) << "devant";
  EXPECT_FALSE(box_in_frustum(f, lo, hi, glm::translate(glm::mat4(1.0f), {400, 0, -20}))) << "loin sur le côté";
  // Given bounds win over the positions (billboards that the vertex stage unfolds).
  m.bounds = Aabb{{-5, 0, -5}, {5, 10, 5}};
  EXPECT_FLOAT_EQ(mesh_bounding_sphere(m).center.y, 5.0f);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Blended items are drawn far to near: a dome round the eye counts from its
// far side, so that it is drawn first, behind a near panel; items away from
// the eye count from their centre.
TEST(CullingTest, BlendedSortPutsADomeRoundTheEyeBehindEverything) {
  const glm::vec3 eye(10.0f, 2.0f, 0.0f);
  const BoundingSphere dome{glm::vec3(10.0f, 0.0f, 0.0f), 9000.0f};
  const BoundingSphere panel{glm::vec3(10.0f, 1.5f, -2.5f), 1.05f};
  const BoundingSphere far_flag{glm::vec3(10.0f, 0.0f, -400.0f), 1.0f};
  EXPECT_NEAR(blend_sort_distance(eye, dome), 9002.0f, 1e-2f);
  EXPECT_NEAR(blend_sort_distance(eye, panel), glm::distance(eye, panel.center), 1e-5f);
  EXPECT_GT(blend_sort_distance(eye, dome), blend_sort_distance(eye, far_flag));
  EXPECT_GT(blend_sort_distance(eye, far_flag), blend_sort_distance(eye, panel));
}

}  // namespace
}  // namespace engine
