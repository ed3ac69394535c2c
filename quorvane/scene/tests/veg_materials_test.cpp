// The vegetation's swaying materials hand the engine the stages that make
// their shadows and their screen motion sway with them; the impostors,
// drawn far off, do not.
#include <gtest/gtest.h>

#include "quorvane/scene/veg_materials.hpp"

namespace quorvane::scene {
namespace {

struct StagesCase {
  const char* name;
  engine::Material material;
  bool shadow, motion;
};

TEST(SceneVegMaterials, SwayingMaterialsGiveTheirShadowAndMotionStages) {
  engine::StandardMaterial leaf;
  leaf.alpha_mode = engine::AlphaMode::Mask;
  const engine::Texture tuft{engine::ImageHandle{1}, {}};
  const StagesCase cases[] = {
      {"feuilles d'un arbre procédural", foliage_material(leaf, 1.0f), true, true},
      {"écorce d'un modèle photographié", foliage_material({}, 0.0f, 1.0f), true, true},
      {"cartes d'imposteur d'un arbre procédural", impostor_card_material(leaf), true, true},
      {"brins d'herbe", grass_material({}, {}, nullptr), false, true},
      {"touffes d'herbe", grass_material({}, {}, &tuft), false, true},
      {"brins d'herbe en points", grass_material({}, {}, nullptr, true), false, false},
      {"imposteurs", impostor_material(leaf, {}, tuft, tuft), false, false},
  };
  for (const StagesCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.material.extension.has_value());
    const engine::MaterialExtension& e = *c.material.extension;
    EXPECT_EQ(!e.shadow_vertex_spirv.empty(), c.shadow);
    EXPECT_EQ(!e.motion_vertex_spirv.empty(), c.motion);
    // A stage given is a SPIR-V module (its magic number first).
    for (auto stage : {e.shadow_vertex_spirv, e.motion_vertex_spirv})
      if (!stage.empty()) EXPECT_EQ(stage.front(), 0x07230203u);
  }
}

}  // namespace
}  // namespace quorvane::scene
