#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/gfx/render.hpp"
#include "engine/transform.hpp"

namespace engine {
namespace {

const std::uint32_t k_depth_probe_frag[] = {
#include "shaders/depth_probe.frag.inc"
};

// A blended quad facing the camera, with an opaque sphere behind its left
// part and one in front of its right part: the quad's material sees the
// depth of what lies behind it only.
TEST(DepthPrepassTest, BlendedMaterialReadsOpaqueDepthBehindIt) {
  for (std::uint32_t msaa : {1u, 4u}) {
    RendererConfig c;
    c.width = 128;
    c.height = 96;
    c.quality.msaa = msaa;
    c.gui = false;
    auto r = Renderer::create(c);
    if (!r) GTEST_SKIP() << "pas de Vulkan : " << r.error();

    Material probe;
    probe.standard.alpha_mode = AlphaMode::Blend;
    probe.standard.double_sided = true;
    MaterialExtension ext;
    ext.fragment_spirv = k_depth_probe_frag;
    probe.extension = ext;
    Material grey;
    grey.standard.unlit = true;
    grey.standard.base_color = {0.5f, 0.5f, 0.5f, 1.0f};
    auto mp = r->add_material(probe);
    auto mg = r->add_material(grey);
    ASSERT_TRUE(mp && mg);

    FrameInput frame;
    frame.sky.enabled = false;
    frame.clear.color = {0, 0, 0, 1};
    frame.capture = true;
    glm::mat4 facing = glm::rotate(glm::mat4(1.0f), glm::half_pi<float>(), glm::vec3(1, 0, 0));
    frame.items.push_back({r->add_mesh(mesh_plane(6.0f, 6.0f)), *mp, facing});
    MeshHandle sphere = r->add_mesh(mesh_uv_sphere(0.5f, 24, 12));
    glm::vec3 behind{-1.2f, 0.0f, -2.0f}, in_front{1.2f, 0.0f, 1.0f};
    frame.items.push_back({sphere, *mg, Transform::from_translation(behind).matrix()});
    frame.items.push_back({sphere, *mg, Transform::from_translation(in_front).matrix()});
    CameraView cam;
    cam.world = Transform::looking_at({0, 0, 5}, {0, 0, 0}).matrix();
    frame.cameras.push_back(cam);
    ASSERT_TRUE(r->render(frame));
    RgbaImage img = r->read_pixels();

    auto pixel_at = [&](glm::vec3 p) {
      auto v = world_to_viewport(cam.camera, cam.world, {128, 96}, p);
      EXPECT_TRUE(v);
      return img.at(std::uint32_t(v->x), std::uint32_t(v->y));
    };
    const std::uint8_t* b = pixel_at(behind);
    EXPECT_TRUE(b[1] > 200 && b[0] < 30 && b[2] < 30) << "msaa " << msaa;  // green: depth behind
    const std::uint8_t* open = pixel_at({1.8f, -1.5f, 0.0f});
    EXPECT_TRUE(open[2] > 200 && open[0] < 30 && open[1] < 30) << "msaa " << msaa;  // blue: nothing
    const std::uint8_t* f = pixel_at(in_front);
    EXPECT_TRUE(f[0] == f[1] && f[1] == f[2] && f[0] > 60) << "msaa " << msaa;  // the grey sphere hides the quad
  }
}

}  // namespace
}  // namespace engine
