// Materials with a geometry stage: the mesh's indices are points, each made
// into the shape the stage gives; without a vertex stage of its own such a
// material is refused.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/gfx/render.hpp"
#include "engine/gfx/render_test_scene.hpp"

namespace engine {
namespace {

const std::uint32_t k_square_probe_vert[] = {
#include "shaders/square_probe.vert.inc"
};
const std::uint32_t k_square_probe_geom[] = {
#include "shaders/square_probe.geom.inc"
};

TEST(GeometryStageTest, EachPointBecomesTheSquareItsStageMakes) {
  auto r = make_test_scene_renderer(160, 100);
  if (!r) GTEST_SKIP() << "pas de Vulkan";
  if (!r->renderer.geometry_stages()) GTEST_SKIP() << "pas d'étape de géométrie sur ce périphérique";
  MaterialExtension ext;
  ext.vertex_spirv = k_square_probe_vert;
  ext.geometry_spirv = k_square_probe_geom;
  Material m;
  m.standard.unlit = true;
  m.standard.base_color = {1.0f, 0.0f, 0.0f, 1.0f};
  m.standard.double_sided = true;
  m.extension = ext;
  auto material = r->renderer.add_material(m);
  ASSERT_TRUE(material.has_value()) << material.error();

  // Two points left and right of the view's centre, in front of the spheres;
  // the index list is padded to a whole triple with its last point.
  Mesh points;
  points.positions = {{-2.5f, 1.5f, 3.0f}, {2.5f, 1.5f, 3.0f}};
  points.normals = {{0, 0, 1}, {0, 0, 1}};
  points.uvs = {{0, 0}, {0, 0}};
  points.indices = {0, 1, 1};
  points.bounds = Aabb{{-3.0f, 1.0f, 3.0f}, {3.0f, 2.0f, 3.0f}};
  FrameInput f = r->scene.frame;
  const RgbaImage bare = capture_frame(r->renderer, f);
  f.items.push_back({r->renderer.add_mesh(points), *material, glm::mat4(1.0f)});
  const RgbaImage with = capture_frame(r->renderer, f);
  // A square on each side, nothing drawn between them.
  EXPECT_GT(changed_pixels(bare, with, 2, 0, 70), 40);
  EXPECT_GT(changed_pixels(bare, with, 2, 90, 160), 40);
  EXPECT_EQ(changed_pixels(bare, with, 2, 72, 88), 0);
  // The squares are the material's red.
  int red = 0;
  for (std::uint32_t y = 0; y < with.height; ++y)
    for (std::uint32_t x = 0; x < with.width; ++x)
      if (with.at(x, y)[0] > 150 && with.at(x, y)[1] < 60 && with.at(x, y)[2] < 60) ++red;
  EXPECT_GT(red, 80);

  Material no_vertex = m;
  no_vertex.extension->vertex_spirv = {};
  auto refused = r->renderer.add_material(no_vertex);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "étape de géométrie sans étape de sommets");
}

}  // namespace
}  // namespace engine
