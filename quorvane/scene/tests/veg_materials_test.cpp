// The vegetation's swaying materials hand the engine the stages that make
// their shadows and their screen motion sway with them; the impostors,
// drawn far off, do not. Leaf cards, whose own colour stage keeps their
// picture's mask, have their shadows cut by it.
#include <gtest/gtest.h>

#include "quorvane/scene/veg_materials.hpp"

namespace quorvane::scene {
namespace {

struct StagesCase {
  const char* name;
  engine::Material material;
  bool shadow, motion;
  bool masked_shadow = false;  // an own fragment stage whose shadow the texture's mask cuts
};

TEST(SceneVegMaterials, SwayingMaterialsGiveTheirShadowAndMotionStages) {
  engine::StandardMaterial leaf;
  leaf.alpha_mode = engine::AlphaMode::Mask;
  const engine::Texture tuft{engine::ImageHandle{1}, {}};
  const StagesCase cases[] = {
      {"feuilles d'un arbre procédural", foliage_material(leaf, 1.0f), true, true},
      {"cartes de feuilles d'un arbre procédural", leaf_card_material(leaf), true, true, true},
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
    EXPECT_EQ(!e.fragment_spirv.empty() && e.keeps_texture_mask, c.masked_shadow);
    // A stage given is a SPIR-V module (its magic number first).
    for (auto stage : {e.shadow_vertex_spirv, e.motion_vertex_spirv})
      if (!stage.empty()) EXPECT_EQ(stage.front(), 0x07230203u);
  }
}

}  // namespace
}  // namespace quorvane::scene
