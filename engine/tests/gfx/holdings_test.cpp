// What a renderer holds over a long session: the live Vulkan objects it
// counts, assets removed and their handles given again, and the owners'
// assets freed with them.
#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/gfx/render.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/gfx/render_test_scene.hpp"
#include "engine/headless.hpp"
#include "engine/transform.hpp"

namespace engine {
namespace {

class HoldingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = make_test_scene_renderer(160, 90);
    if (!made) GTEST_SKIP() << "pas de Vulkan : " << made.error();
    renderer.emplace(std::move(made->renderer));
    scene.emplace(std::move(made->scene));
  }
  // A course-like batch: two textures, a material using them, a mesh.
  RenderAssets add_batch() {
    RenderAssets a;
    for (std::uint8_t v : {40, 200}) {
      auto im = renderer->add_image(image_solid(v, v, v, 255));
      EXPECT_TRUE(im);
      a.images.push_back(*im);
    }
    Material m;
    m.standard.base_color_texture = Texture{a.images[0], {}};
    m.standard.occlusion_texture = Texture{a.images[1], {}};
    auto mat = renderer->add_material(m);
    EXPECT_TRUE(mat);
    a.materials.push_back(*mat);
    a.meshes.push_back(renderer->add_mesh(mesh_uv_sphere(0.5f, 12, 6)));
    return a;
  }
  std::optional<Renderer> renderer;
  std::optional<TestScene> scene;
};

TEST_F(HoldingsTest, FramesAndSceneChangesLeaveTheSameObjectsAndTables) {
  // Scenes made, drawn and removed in turn, as rounds and the menus'
  // backdrop do: after the first (its pipeline is kept), the handles come
  // back and nothing piles up.
  RendererHoldings before;
  for (int i = 0; i < 21; ++i) {
    if (i == 1) {
      before = renderer->holdings();
      EXPECT_GT(before.vulkan.total(), 0);
      EXPECT_GT(before.vulkan.device_local_bytes, 0);
      EXPECT_GT(before.vulkan.host_visible_bytes, 0);
    }
    const std::uint64_t mark = renderer->asset_mark();
    add_batch();
    const RenderAssets made = renderer->assets_since(mark);
    ASSERT_EQ(made.meshes.size(), 1u);
    ASSERT_EQ(made.materials.size(), 1u);
    ASSERT_EQ(made.images.size(), 2u);
    FrameInput f = scene->frame;
    f.items.push_back({made.meshes[0], made.materials[0], glm::mat4(1.0f)});
    ASSERT_TRUE(renderer->render(f));
    renderer->remove_assets(made);
    ASSERT_TRUE(renderer->render(scene->frame));
  }
  const RendererHoldings after = renderer->holdings();
  EXPECT_EQ(after.vulkan.live, before.vulkan.live);
  EXPECT_EQ(after.vulkan.device_local_bytes, before.vulkan.device_local_bytes);
  EXPECT_EQ(after.meshes, before.meshes);
  EXPECT_EQ(after.materials, before.materials);
  EXPECT_EQ(after.images, before.images);
  EXPECT_EQ(after.pipelines, before.pipelines);
  EXPECT_NE(renderer_holdings_lines(after).find("objets Vulkan vivants : "), std::string::npos);
}

TEST_F(HoldingsTest, RemovedAssetsAreLeftOutAndImagesInUseAreKept) {
  const RenderAssets a = add_batch();
  // A live material still samples the image: it stays.
  EXPECT_FALSE(renderer->remove_image(a.images[0]));
  renderer->remove_material(a.materials[0]);
  EXPECT_EQ(renderer->material(a.materials[0]), nullptr);
  EXPECT_FALSE(renderer->set_material(a.materials[0], Material{}));
  EXPECT_TRUE(renderer->remove_image(a.images[0]));
  EXPECT_FALSE(renderer->remove_image(a.images[0]));  // twice: ignored
  renderer->remove_mesh(a.meshes[0]);
  EXPECT_EQ(renderer->mesh(a.meshes[0]), nullptr);
  // An item still naming them (its entity goes this frame) is left out.
  FrameInput f = scene->frame;
  f.items.push_back({a.meshes[0], a.materials[0], glm::mat4(1.0f)});
  EXPECT_TRUE(renderer->render(f));
  // A material naming a removed image is refused.
  Material m;
  m.standard.base_color_texture = Texture{a.images[0], {}};
  EXPECT_FALSE(renderer->add_material(m));
  // The next ones get the freed handles.
  const RenderAssets b = add_batch();
  EXPECT_EQ(b.meshes[0].id, a.meshes[0].id);
  EXPECT_EQ(b.materials[0].id, a.materials[0].id);
}

TEST(OwnedRenderAssetsTest, AnOwnersAssetsGoWhenItIsDespawned) {
  App app;
  RenderPlugin plugin;
  plugin.window.headless = true;
  plugin.gui = false;
  app.add_plugins(HeadlessPlugins{}, std::move(plugin));
  auto& dev = app.world().resource_mut<RenderDevice>();
  if (!dev.renderer) GTEST_SKIP() << "pas de Vulkan : " << dev.error;
  Renderer& r = *dev.renderer;
  const MeshHandle mesh = r.add_mesh(mesh_cuboid(glm::vec3(0.5f)));
  auto mat = r.add_material(Material{});
  ASSERT_TRUE(mat);
  const Entity owner = app.world().spawn(Mesh3d{mesh}, MeshMaterial3d{*mat}, Transform{}, GlobalTransform{},
                                         OwnedRenderAssets{{{mesh}, {*mat}, {}}});
  app.update();
  EXPECT_NE(r.mesh(mesh), nullptr);
  app.world().despawn(owner);
  app.update();
  EXPECT_EQ(r.mesh(mesh), nullptr);
  EXPECT_EQ(r.material(*mat), nullptr);
}

}  // namespace
}  // namespace engine
