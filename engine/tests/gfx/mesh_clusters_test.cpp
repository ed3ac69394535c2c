#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "engine/gfx/mesh_clusters.hpp"
#include "engine/gfx/render_batch.hpp"
#include "engine/gfx/render.hpp"
#include "engine/tests/gfx/culling_pair.hpp"
#include "engine/tasks.hpp"
#include "engine/transform.hpp"

namespace engine {
namespace {

// Two upright walls of small squares facing +z, centred at x = ∓`apart`/2:
// one mesh, each wall far more triangles than one cluster holds.
Mesh two_walls(float apart) {
  Mesh out;
  for (float x : {-apart / 2.0f, apart / 2.0f}) {
    const Mesh p = mesh_plane(8.0f, 8.0f, 32);
    const auto base = std::uint32_t(out.positions.size());
    for (const glm::vec3& v : p.positions) out.positions.push_back({v.x + x, 4.0f - v.z, v.y});
    for (std::size_t i = 0; i < p.positions.size(); ++i) {
      out.normals.push_back({0.0f, 0.0f, 1.0f});
      out.uvs.push_back(i < p.uvs.size() ? p.uvs[i] : glm::vec2(0.0f));
    }
    for (std::uint32_t i : p.indices) out.indices.push_back(base + i);
  }
  return out;
}

TEST(MeshClustersTest, ClustersCoverEveryTriangleOnceInBoxesThatHoldThem) {
  const Mesh m = two_walls(20.0f);
  std::vector<std::uint32_t> indices = m.indices;
  const std::vector<MeshCluster> clusters = build_mesh_clusters(indices, m.positions, 256);
  ASSERT_GT(clusters.size(), 2u);
  // The same triangles, each once, reordered.
  auto triangles = [](const std::vector<std::uint32_t>& v) {
    std::vector<std::array<std::uint32_t, 3>> t;
    for (std::size_t i = 0; i < v.size(); i += 3) t.push_back({v[i], v[i + 1], v[i + 2]});
    std::sort(t.begin(), t.end());
    return t;
  };
  EXPECT_EQ(triangles(indices), triangles(m.indices));
  std::uint32_t next = 0;
  for (const MeshCluster& c : clusters) {
    EXPECT_EQ(c.first_index, next) << "clusters follow each other";
    EXPECT_LE(c.index_count, 256u * 3u);
    EXPECT_EQ(c.index_count % 3, 0u);
    next += c.index_count;
    bool left = false, right = false;
    for (std::uint32_t k = c.first_index; k < c.first_index + c.index_count; ++k) {
      const glm::vec3 p = m.positions[indices[k]];
      EXPECT_TRUE(glm::all(glm::greaterThanEqual(p, c.lo)) && glm::all(glm::lessThanEqual(p, c.hi)));
      (p.x < 0.0f ? left : right) = true;
    }
    EXPECT_FALSE(left && right) << "a cluster keeps to one wall";
  }
  EXPECT_EQ(next, indices.size());
}

TEST(MeshClustersTest, ParallelChunksCoverEveryIndexOnce) {
  TaskPool pool(4);
  const TaskPool* pools[] = {nullptr, &pool};
  for (const TaskPool* p : pools) {
    std::vector<int> seen(1000, 0);
    parallel_chunks(p, seen.size(), 7, [&](std::size_t a, std::size_t b) {
      for (std::size_t i = a; i < b; ++i) ++seen[i];
    });
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
  }
}

// Three instances of a mesh of four clusters (24 indices after the mesh's
// own 96): each draws the runs of clusters it keeps, instances keeping the
// same run share its draw, and an item asking for fewer indices than the
// mesh has is drawn as it asks.
TEST(MeshClustersTest, BatchesDrawTheRunsOfClustersEachInstanceKeeps) {
  std::vector<MeshCluster> clusters;
  for (std::uint32_t c = 0; c < 4; ++c) clusters.push_back({96 + 24 * c, 24, glm::vec3(0.0f), glm::vec3(1.0f)});
  const std::vector<MeshCluster>* per_mesh[] = {&clusters};
  const std::uint32_t counts[] = {96};
  std::vector<DrawItem> items(4);
  for (DrawItem& d : items) {
    d.mesh.id = 1;
    d.material.id = 1;
  }
  items[3].index_count = 48;
  ClusterPicks picks;
  picks.offset = {0, 4, 8, ClusterPicks::k_whole};
  picks.keep = {1, 1, 0, 1,   // two runs
                1, 1, 1, 1,   // all of it
                1, 1, 0, 1};  // the same runs as the first
  const std::uint32_t order[] = {0, 1, 2, 3};
  std::vector<InstanceRecord> records;
  const std::vector<Batch> b = make_batches(items, order, counts, true, records, &picks, per_mesh);
  struct Want {
    std::uint32_t first_index, index_count, instances;
  };
  const Want want[] = {{96, 48, 2}, {168, 24, 2}, {96, 96, 1}, {0, 48, 1}};
  ASSERT_EQ(b.size(), std::size(want));
  for (std::size_t i = 0; i < b.size(); ++i) {
    SCOPED_TRACE("batch " + std::to_string(i));
    EXPECT_EQ(b[i].first_index, want[i].first_index);
    EXPECT_EQ(b[i].index_count, want[i].index_count);
    EXPECT_EQ(b[i].instances, want[i].instances);
  }
  EXPECT_EQ(records.size(), 6u) << "one record per instance of each draw";
}

// Two meshes, near to far: A at 5 m, B at 6 m, A again at 60 m. Without
// bands the far A joins the near one's draw, drawn before B; kept to their
// distance bands the draws follow the items' order.
TEST(MeshClustersTest, DistanceBandsKeepDrawsNearToFar) {
  const float at[] = {5.0f, 6.0f, 60.0f};
  std::vector<DrawItem> items(3);
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i].mesh.id = i == 1 ? 2 : 1;
    items[i].material.id = 1;
    items[i].model = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -at[i]));
  }
  const std::uint32_t counts[] = {6, 6};
  const std::uint32_t order[] = {0, 1, 2};
  std::vector<std::uint8_t> bands(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) bands[i] = distance_band(at[i]);
  std::vector<InstanceRecord> records;
  const std::vector<Batch> mixed = make_batches(items, order, counts, true, records);
  ASSERT_EQ(mixed.size(), 2u);
  EXPECT_EQ(mixed[0].instances, 2u) << "both A in the first draw";
  const std::vector<Batch> banded = make_batches(items, order, counts, true, records, nullptr, {}, bands);
  ASSERT_EQ(banded.size(), 3u);
  for (std::uint32_t b = 0; b < 3; ++b) {
    EXPECT_EQ(banded[b].item, b);
    EXPECT_EQ(banded[b].instances, 1u);
  }
  // Half an octave a band from 4 m; nearer (or not a number) the first.
  const std::pair<float, int> cases[] = {{0.0f, 0},  {4.0f, 0},  {5.0f, 0},   {5.7f, 1},
                                         {8.0f, 2},  {60.0f, 7}, {INFINITY, 255}, {std::nanf(""), 0}};
  for (const auto& [d, want] : cases) EXPECT_EQ(distance_band(d), want) << d;
}

// One mesh of two walls seen from the front, the left one behind a screen.
// With occlusion culling the left wall's clusters are left out once the
// screen is known to hide them, the right wall's are drawn, and the picture
// is that of a renderer that culls nothing, also while the camera walks.
// Turned to the right, the left wall's clusters are out of view and left
// out even without occlusion culling.
TEST(MeshClustersTest, AHiddenClusterIsCulledAndASeenOneIsNot) {
  const RendererConfig c = small_config();
  auto culling = Renderer::create(c);
  if (!culling) GTEST_SKIP() << "pas de Vulkan : " << culling.error();
  auto plain = Renderer::create(c);
  ASSERT_TRUE(plain);
  switch_occlusion_off(*plain);
  TaskPool pool(2);
  const Mesh walls = two_walls(20.0f);
  const std::uint64_t wall_indices = walls.indices.size() / 2;
  const Mesh screen = mesh_cuboid({8.0f, 6.0f, 0.5f});
  FrameInput frames[2];
  for (int k = 0; k < 2; ++k) {
    Renderer& r = k ? *plain : *culling;
    Material grey;
    grey.standard.base_color = {0.6f, 0.6f, 0.6f, 1.0f};
    Material red;
    red.standard.base_color = {0.9f, 0.1f, 0.1f, 1.0f};
    auto g = r.add_material(grey);
    auto m = r.add_material(red);
    ASSERT_TRUE(g && m);
    frames[k].capture = true;
    frames[k].tasks = &pool;
    frames[k].items.push_back({r.add_mesh(walls), *m, Transform::from_xyz(0, 0, -40).matrix()});
    frames[k].items.push_back({r.add_mesh(screen), *g, Transform::from_xyz(-8, 4, -12).matrix()});
    CameraView cam;
    cam.world = Transform::looking_at({0, 4, 0}, {0, 4, -40}).matrix();
    frames[k].cameras.push_back(cam);
  }
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame ? "camera still" : "first frame");
    ASSERT_TRUE(culling->render(frames[0]));
    ASSERT_TRUE(plain->render(frames[1]));
    const RenderStats& s = culling->stats();
    EXPECT_GT(s.culled_clusters, 0u) << "the wall behind the screen";
    const std::uint64_t screen_indices = screen.indices.size();
    EXPECT_GE(s.camera_indices, wall_indices + screen_indices) << "the wall in view is drawn whole";
    EXPECT_LT(s.camera_indices, 2 * wall_indices) << "the hidden wall is mostly left out";
    const auto a = culling->read_pixels(), b = plain->read_pixels();
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    EXPECT_TRUE(a.pixels == b.pixels) << "the same picture as without culling";
    // The wall in view, drawn cluster by cluster, shows red where it stands.
    const std::uint8_t* p = a.at(116, 60);
    EXPECT_GT(int(p[0]), 2 * int(p[1]) + 20) << "red wall at the right: " << int(p[0]) << " " << int(p[1]);
  }
  // Walking sideways, too far a frame for the last one to tell: each frame
  // is still the picture of a renderer that culls nothing hidden.
  for (float x = -6.0f; x <= 6.0f; x += 1.5f) {
    SCOPED_TRACE("caméra en x = " + std::to_string(x));
    for (FrameInput& f : frames) f.cameras[0].world = Transform::looking_at({x, 4, 0}, {x, 4, -40}).matrix();
    ASSERT_TRUE(culling->render(frames[0]));
    ASSERT_TRUE(plain->render(frames[1]));
    const auto a = culling->read_pixels(), b = plain->read_pixels();
    EXPECT_TRUE(a.pixels == b.pixels) << "the same picture as without culling";
  }
  // Turned right: the left wall is out of view.
  frames[1].cameras[0].world = Transform::looking_at({0, 4, 0}, {23, 4, -40}).matrix();
  ASSERT_TRUE(plain->render(frames[1]));
  EXPECT_GT(plain->stats().culled_clusters, 0u);
  EXPECT_LT(plain->stats().camera_indices, 2 * wall_indices);
  EXPECT_GE(plain->stats().camera_indices, wall_indices) << "the right wall is in view";
}

}  // namespace
}  // namespace engine
