// The shadow of a material whose vertex stage sways it: with the material's
// shadow stage the shadow in the first cascade moves with the clock, as the
// mesh does; a still one, or one without that stage, casts the same shadow at
// any time.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/gfx/render.hpp"
#include "engine/gfx/render_test_scene.hpp"
#include "engine/transform.hpp"

namespace engine {
namespace {

const std::uint32_t k_sway_probe_vert[] = {
#include "shaders/sway_probe.vert.inc"
};
const std::uint32_t k_sway_probe_shadow_vert[] = {
#include "shaders/sway_probe_shadow.vert.inc"
};

// A masked card (a checker of kept and dropped texels), 3 m square, high
// above the ground out of the camera's view: only its shadow is seen, on the
// ground beside the spheres.
struct SwayCase {
  const char* name;
  float metres_per_second;
  bool shadow_stage;
  bool shadow_moves;
};

TEST(SwayingShadowTest, ShadowFollowsTheMaterialsSway) {
  const SwayCase cases[] = {
      {"balancée, étage d'ombre", 1.0f, true, true},
      {"balancée, sans étage d'ombre", 1.0f, false, false},
      {"immobile, étage d'ombre", 0.0f, true, false},
  };
  for (const SwayCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = make_test_scene_renderer(160, 100);
    if (!r) GTEST_SKIP() << "pas de Vulkan";
    Image mask;
    mask.width = mask.height = 2;
    mask.levels = {{255, 255, 255, 255, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 255}};
    auto image = r->renderer.add_image(mask);
    ASSERT_TRUE(image.has_value());
    SamplerDesc nearest;
    nearest.mag = nearest.min = nearest.mip = FilterMode::Nearest;
    MaterialExtension ext;
    ext.vertex_spirv = k_sway_probe_vert;
    if (c.shadow_stage) ext.shadow_vertex_spirv = k_sway_probe_shadow_vert;
    ext.set_uniform(glm::vec4(c.metres_per_second, 0.0f, 0.0f, 0.0f));
    Material m;
    m.standard.base_color_texture = Texture{*image, nearest};
    m.standard.alpha_mode = AlphaMode::Mask;
    m.standard.double_sided = true;
    m.extension = std::move(ext);
    auto material = r->renderer.add_material(m);
    ASSERT_TRUE(material.has_value());
    // The first cascade, the one that follows the sway, holds the card's shadow.
    r->scene.frame.sun->light.cascades.first_far_bound = 20.0f;
    const FrameInput bare = r->scene.frame;
    FrameInput f = bare;
    f.items.push_back({r->renderer.add_mesh(mesh_plane(3.0f, 3.0f)), *material,
                       Transform::from_translation({-9.0f, 8.0f, -4.0f}).matrix()});
    const RgbaImage without_card = capture_frame(r->renderer, bare);
    const RgbaImage first = capture_frame(r->renderer, f);
    EXPECT_GT(changed_pixels(without_card, first), 50) << "l'ombre de la carte n'est pas dans la vue";
    f.time = 1.0f;
    f.delta = 1.0f;
    const RgbaImage later = capture_frame(r->renderer, f);
    if (c.shadow_moves)
      EXPECT_GT(changed_pixels(first, later), 50);
    else
      EXPECT_EQ(changed_pixels(first, later), 0);
  }
}

}  // namespace
}  // namespace engine
