/*
 * Checks how trees are chosen, placed, stored and streamed, by calling functions and comparing the
 * values they return. Tree specs go through plant_forest into a Forest, whose cells feed the
 * streaming pass, while the impostor blocks returned beside it hold one card per tree. The Forest
 * is the state shared between calls: the last pass's position, the trees, their cells and the
 * trees now shown, so a pass has nothing to gather before planting. Further tests cover wind
 * values and procedural trees, down to the join between a trunk's tube and its lathe.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quorvane/scene/forest.hpp"
#include "quorvane/scene/tree_meshes.hpp"

namespace quorvane::scene::treemodels {
namespace {

using trees::TreeSpecies;

// The first three trees share one shape, 12 m high with a 4 m crown, and differ only in seed, yet
// must come out as birch, oak and broadleaf. A change to the hash or to the numbering of the draws
// shows up here as another species.
TEST(SceneVegForest, SpeciesDecisionExamples) {
  const auto c = trees::decide_species(0, 12.0f, 4.0f, false);
  EXPECT_NEAR(c.slenderness, 1.14f, 1e-5f);
  // Seed 0 leaves the base equal to golden_gamma. Draws are addressed by number from that base, so
  // reading draw 2 does not depend on having read draw 1.
  const std::uint64_t b = 0 ^ common::golden_gamma;
  EXPECT_NEAR(trees::draw_unit(b, 1), 0.4315f, 1e-4f);
  EXPECT_NEAR(trees::draw_unit(b, 2), 0.0264f, 1e-4f);
  EXPECT_EQ(c.species, TreeSpecies::Birch);
  EXPECT_EQ(trees::decide_species(1, 12.0f, 4.0f, false).species, TreeSpecies::Oak);
  EXPECT_EQ(trees::decide_species(2, 12.0f, 4.0f, false).species, TreeSpecies::Broadleaf);
  EXPECT_EQ(trees::decide_species(0, 20.0f, 3.0f, true).species, TreeSpecies::Pine);
}

// Two identical fits of class 0, so their scores tie and only the draw can tell them apart. The
// bounding sphere has radius 7 around a centre 6 m up, which the box checks of the planting test
// rely on.
std::vector<ModelFit> two_models() {
  return {{12.0f, 4.0f, {0.0f, 6.0f, 0.0f}, 7.0f, 0}, {12.0f, 4.0f, {0.0f, 6.0f, 0.0f}, 7.0f, 0}};
}

TEST(SceneVegForest, PickModelOrderAndDraws) {
  const auto models = two_models();
  // Equal scores keep list order; with two candidates the second is taken from u >= 0.55.
  for (std::uint64_t seed = 0; seed < 40; ++seed) {
    std::uint64_t s = seed;
    auto m = pick_model(models, 0, 12.0f, 4.0f, s);
    ASSERT_TRUE(m.has_value());
    // One pick moves the caller's state by exactly one generator step. A second draw in pick_model
    // would change whatever is drawn after it from the same seed.
    EXPECT_EQ(s, seed + common::golden_gamma);
    const double u = common::unit_from_top24(common::splitmix64_mix(s));
    EXPECT_EQ(*m, u < 0.55 ? 0u : 1u);
  }
  // The list holds class 0 only. pick_model reports that class 3 has nothing to offer; falling
  // back to class 0 is left to place_tree.
  std::uint64_t s = 5;
  EXPECT_FALSE(pick_model(models, 3, 2.5f, 1.0f, s).has_value());
  EXPECT_EQ(s, 5u);  // no draw without a candidate
  // Better fitting model first.
  std::vector<ModelFit> mixed{{30.0f, 3.0f, {}, 1.0f, 0}, {12.0f, 4.0f, {}, 1.0f, 0}};
  // The wanted tree has a crown to height ratio of 4/12 and is 12 m high, which the second model
  // matches exactly; the first is 30 m high with a ratio of 0.1. The higher score comes first, and
  // the last one is 0.
  auto cands = model_candidates(mixed, 0, 4.0f / 12.0f, 12.0f);
  ASSERT_EQ(cands.size(), 2u);
  EXPECT_GT(cands[0].score, cands[1].score);
  EXPECT_FLOAT_EQ(cands[1].score, 0.0f);
}

TEST(SceneVegForest, BushFallsBackToClassZero) {
  std::vector<ModelFit> models{{12.0f, 4.0f, {}, 7.0f, 0}};
  // A 2.5 m bush asks for class 3. With only the class 0 tree in the list it must still be placed,
  // using that model.
  TreeSpec small{7, {0, 0, 0}, 2.5f, 1.0f, 2, true};
  auto t = place_tree(small, models, false);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->model, 0);
  // Once a class 3 model exists at index 1 it wins over the fallback, though the class 0 model
  // still comes first in the list.
  models.push_back({2.5f, 1.0f, {}, 2.0f, 3});
  t = place_tree(small, models, false);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->model, 1);
  // The spec's foot is at y 0, so the model is sunk 5 cm into the ground.
  EXPECT_NEAR(t->transform.translation.y, -0.05f, 1e-6f);
  EXPECT_LE(t->tint, 2);
  // Width is scaled alike along x and z, so a crown stays round when the tree is turned.
  EXPECT_EQ(t->transform.scale.x, t->transform.scale.z);
  // Vertical scale within (0.96 … 1.04) · h / H.
  EXPECT_GE(t->transform.scale.y, 0.96f - 1e-6f);
  EXPECT_LE(t->transform.scale.y, 1.04f + 1e-6f);
}

TEST(SceneVegForest, PlantingCellsBlocksAndAppend) {
  const auto models = two_models();
  Forest forest;
  forest.last = glm::vec3(1.0f);
  auto empty = plant_forest(forest, models, {}, false, true, false);
  EXPECT_EQ(empty.planted, 0u);
  EXPECT_TRUE(empty.blocks.empty());
  EXPECT_EQ(plant_log_line(empty, 0), "arbres : 0 plantés (0 au total), 0 blocs d'imposteurs");
  EXPECT_TRUE(forest.trees.empty());

  // The three specs differ in what they test: the first lies just west of x = 0, the second has no
  // mesh levels, and the third is far east with one level and no shadow.
  std::vector<TreeSpec> course{{1, {-0.5f, 2.0f, 10.0f}, 12.0f, 4.0f, 2, true},
                               {2, {30.0f, 0.0f, 20.0f}, 12.0f, 4.0f, 0, true},
                               {3, {300.0f, 0.0f, 20.0f}, 12.0f, 4.0f, 1, false}};
  // Set again so that the check below proves that planting clears it. If it stayed, a camera that
  // had not moved would start no new pass and the new trees would wait for their meshes.
  forest.last = glm::vec3(1.0f);
  auto r = plant_forest(forest, models, course, false, true, false);
  EXPECT_EQ(r.planted, 3u);
  EXPECT_FALSE(forest.last.has_value());
  ASSERT_EQ(forest.trees.size(), 3u);
  // x = −0.5 lies in cell −1; the lods-0 tree is in no cell.
  EXPECT_EQ(cell_index(-0.5f, 64.0f), -1);
  // Cells are found by rounding down, not towards zero: −0.5 / 256 is about −0.002 and gives −1.
  // Truncation would give 0 and merge the cells on both sides of the axis.
  EXPECT_EQ(cell_index(-0.5f, 256.0f), -1);
  // A NaN has no cell, and converting it to an integer is undefined in C++, so it has to be caught
  // and sent to cell 0.
  EXPECT_EQ(cell_index(std::nanf(""), 64.0f), 0);
  ASSERT_TRUE(forest.cells.contains({-1, 0}));
  // Cells hold indices into forest.trees, not copies of the trees.
  EXPECT_EQ(forest.cells.at({-1, 0}), std::vector<std::uint32_t>{0});
  std::size_t in_cells = 0;
  for (const auto& [k, v] : forest.cells) in_cells += v.size();
  EXPECT_EQ(in_cells, 2u);
  // Blocks: tree 0 in block −1, tree 1 in block 0, tree 2 in block 1 without shadows.
  std::size_t quads = 0;
  for (const ImpostorBlock& b : r.blocks) {
    quads += b.positions.size() / 4;
    // Each card is one quad of four vertices and two triangles. The tree without mesh levels has a
    // card too, which is why three quads are expected although only two trees are in cells.
    ASSERT_EQ(b.indices.size(), b.positions.size() / 4 * 6);
    EXPECT_EQ(b.centre.x, (static_cast<float>(b.bx) + 0.5f) * 256.0f);
  }
  EXPECT_EQ(quads, 3u);
  const ImpostorBlock& first = r.blocks[0];
  EXPECT_EQ(first.bx, -1);
  // Vertices are stored relative to the block's centre. Block −1 spans −256 to 0 with its centre
  // at −128, so x = −0.5 becomes 127.5.
  EXPECT_NEAR(first.positions[0].x, -0.5f + 128.0f, 1e-4f);
  EXPECT_EQ(first.uv0[2], glm::vec2(1.0f, 1.0f));
  EXPECT_EQ(first.colours[0].w, 2.0f);
  const ForestTree& t0 = forest.trees[0];
  EXPECT_NEAR(first.colours[0].x, std::sin(t0.yaw), 1e-6f);
  // A tint of 0, 1 or 2 is stored as 0, 0.5 or 1.
  EXPECT_EQ(first.colours[0].z, t0.tint * 0.5f);
  // Bounding box: the sphere centre scaled, the radius scaled per axis.
  const glm::vec3 sc = t0.transform.scale;
  // This block holds a single tree, so its box is that tree's box. At scale 1 it would reach from
  // 1 m below the tree's origin to 13 m above it.
  EXPECT_NEAR(first.aabb_half.y, 7.0f * sc.y, 1e-3f);
  EXPECT_NEAR(first.aabb_centre.y, t0.transform.translation.y + 6.0f * sc.y, 1e-3f);

  // The surroundings' command appends.
  std::vector<TreeSpec> more{{9, {5.0f, 0.0f, 5.0f}, 12.0f, 4.0f, 2, true}};
  // The last flag keeps the trees already planted. The new one takes index 3 and the older indices
  // stay put, which matters because both the cells and the shown map refer to trees by index.
  auto r2 = plant_forest(forest, models, more, false, false, true);
  EXPECT_TRUE(r2.blocks.empty());  // impostors switched off
  ASSERT_EQ(forest.trees.size(), 4u);
  EXPECT_EQ(forest.cells.at({0, 0}).back(), 3u);
}

TEST(SceneVegForest, StreamingPasses) {
  const auto models = two_models();
  Forest forest;
  std::vector<TreeSpec> specs{{1, {0.0f, 0.0f, 0.0f}, 12.0f, 4.0f, 2, true},
                              {2, {280.0f, 0.0f, 0.0f}, 12.0f, 4.0f, 2, true},
                              {3, {100.0f, 0.0f, 0.0f}, 12.0f, 4.0f, 0, true}};
  plant_forest(forest, models, specs, false, true, false);
  const LodDistances high = lod_distances(2);
  // The reach ends 25 m past 237.6 m, where the coarse meshes have faded out, and the drop radius
  // lies 40 m farther still. That gap keeps a tree near the edge from being built and removed
  // again as the camera moves back and forth.
  EXPECT_NEAR(high.reach(), 262.6f, 1e-3f);
  EXPECT_NEAR(high.drop_radius(), 302.6f, 1e-3f);
  EXPECT_EQ(lod_distances(7).lod1_end, 220.0f);

  const glm::vec3 cam(0.0f, 0.05f, 0.0f);
  ASSERT_TRUE(begin_pass(forest, cam));
  EXPECT_FALSE(begin_pass(forest, cam + glm::vec3(3.9f, 0, 0)));
  // The step is measured from the last pass that began. Had the refused call at 3.9 m stored its
  // position, this one would be only 0.1 m away and be refused as well.
  EXPECT_TRUE(begin_pass(forest, cam + glm::vec3(4.0f, 0, 0)));
  // The tree at 280 m is beyond reach, the lods-0 tree is never gathered.
  auto gathered = gather_trees(forest, cam, high.reach());
  EXPECT_EQ(gathered, std::vector<std::uint32_t>{0});
  // Made-up entities are enough, since a tree with an entry in the shown map is passed over and
  // its meshes are not built twice.
  forest.shown[0] = {engine::Entity{1, 0}};
  forest.shown[1] = {engine::Entity{2, 0}};
  EXPECT_TRUE(gather_trees(forest, cam, high.reach()).empty());
  // A shown tree at 280 m keeps its meshes; beyond the drop radius it goes.
  EXPECT_TRUE(far_shown_trees(forest.shown, forest.trees, cam, high.drop_radius()).empty());
  // From x = −30 the second tree is 310 m away, past 302.6 m, while the first is 30 m away and
  // stays.
  EXPECT_EQ(far_shown_trees(forest.shown, forest.trees, glm::vec3(-30.0f, 0, 0), high.drop_radius()),
            std::vector<std::uint32_t>{1});
}

TEST(SceneVegForest, StreamedEntities) {
  ForestTree tree;
  tree.lods = 2;
  tree.tint = 2;
  tree.shadows = true;
  // Two near parts and one far part, with leaves at both levels, give 2 + 1 near and 1 + 1 far
  // entities, five in all.
  StreamModel model{{0, 1}, {1}, true, true};
  auto high = stream_entities(tree, model, 2, false);
  ASSERT_EQ(high.size(), 5u);
  EXPECT_EQ(high[0].level, StreamLevel::Lod0);
  EXPECT_FLOAT_EQ(high[0].end, 60.0f);
  // The fade ends 8 % past the switch: 60 × 1.08 = 64.8. The coarse level starts at 60, so both
  // are drawn in between and no gap opens.
  EXPECT_FLOAT_EQ(high[0].end_end, 64.8f);
  EXPECT_TRUE(high[0].no_shadow);
  EXPECT_TRUE(high[2].leaves);
  // The tint picks the leaves' material.
  EXPECT_EQ(high[2].material, 2u);
  EXPECT_FLOAT_EQ(high[3].start, 60.0f);
  EXPECT_FLOAT_EQ(high[3].end_end, 237.6f);
  auto ultra = stream_entities(tree, model, 3, false);
  // The tree itself casts shadows, so these flags come from the level: at 3 the near meshes cast
  // and the coarse ones do not.
  EXPECT_FALSE(ultra[0].no_shadow);
  EXPECT_TRUE(ultra[3].no_shadow);
  // One mesh level, or the near level switched off, both leave the coarse meshes alone. They must
  // then start at 0 without fading in, or the tree would be missing close to the camera.
  for (const auto& [lods, nolod0] : {std::pair{1, false}, std::pair{2, true}}) {
    tree.lods = static_cast<std::uint8_t>(lods);
    auto only1 = stream_entities(tree, model, 2, nolod0);
    ASSERT_EQ(only1.size(), 2u);
    EXPECT_EQ(only1[0].level, StreamLevel::Lod1);
    EXPECT_EQ(only1[0].start, 0.0f);
    EXPECT_EQ(only1[0].start_end, 0.0f);
  }
}

TEST(SceneVegForest, WindVector) {
  // The bearing tells where the wind comes from: 270° blows towards +x. The second component is
  // scene z, which grows southwards, so a north wind gives +1 there. A speed of 5 gives strength
  // 0.5, and 12 is held at 1.
  const glm::vec3 west = wind_vector(270.0, 5.0);
  EXPECT_NEAR(west.x, 1.0f, 1e-6f);
  EXPECT_NEAR(west.y, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(west.z, 0.5f);
  const glm::vec3 north = wind_vector(0.0, 12.0);
  EXPECT_NEAR(north.x, 0.0f, 1e-6f);
  EXPECT_NEAR(north.y, 1.0f, 1e-6f);
  EXPECT_EQ(north.z, 1.0f);
  EXPECT_EQ(wind_vector(0.0, 0.0).z, 0.0f);
  // Materials already holding the value are left alone; softness is kept.
  EXPECT_FALSE(impostor_wind_update(glm::vec4(west, 0.0f), west).has_value());
  EXPECT_EQ(impostor_wind_update(glm::vec4(1, 0, 0, 0), west), glm::vec4(west, 0.0f));
  EXPECT_FALSE(foliage_wind_update(glm::vec4(west, 0.6f), west).has_value());
  EXPECT_EQ(foliage_wind_update(glm::vec4(1, 0, 0, 0.6f), north), glm::vec4(north, 0.6f));
}

TEST(SceneVegForest, ProceduralTrees) {
  const std::vector<trees::TreeShape> shapes = trees::generate_all_shapes();
  const std::vector<std::uint32_t> leaves(5, 3);
  // Seed, height and crown match the first species example, hence the birch expected below.
  TreeSpec spec{0, {10.0f, 1.0f, -4.0f}, 12.0f, 4.0f, 2, true};
  auto low = trees::plan_procedural_tree(spec, shapes, leaves, 0, false);
  ASSERT_TRUE(low.has_value());
  ASSERT_EQ(low->entities.size(), 3u);
  EXPECT_EQ(low->entities[0].part, trees::ProcPart::LeavesLod);
  EXPECT_EQ(low->entities[0].range->start_end, 0.0f);
  EXPECT_EQ(low->entities[1].range->start, 170.0f);
  ASSERT_TRUE(low->entities[2].range.has_value()) << "le tronc s'efface où l'imposteur le montre";
  EXPECT_FLOAT_EQ(low->entities[2].range->end, 170.0f);
  // A level above those tested elsewhere must still give a full plan, here all five parts.
  auto high = trees::plan_procedural_tree(spec, shapes, leaves, 9, false);
  ASSERT_EQ(high->entities.size(), 5u);
  // Whose shadow each part casts: below Ultra the crowns cast their impostor
  // cards' (the picture holds the branches), at Ultra every part its own.
  using S = trees::ProcShadow;
  auto shadows = [&](std::uint8_t level) {
    std::vector<std::pair<trees::ProcPart, S>> out;
    const auto plan = trees::plan_procedural_tree(spec, shapes, leaves, level, false);
    for (const auto& e : plan->entities) out.emplace_back(e.part, e.shadow);
    return out;
  };
  using P = trees::ProcPart;
  const std::vector<std::pair<P, S>> low_shadows{
      {P::LeavesLod, S::Impostor}, {P::Impostor, S::Own}, {P::Trunk, S::Own}};
  EXPECT_EQ(shadows(0), low_shadows);
  const std::vector<std::pair<P, S>> medium_shadows{{P::Leaves, S::Impostor}, {P::Branches, S::None},
                                                    {P::LeavesLod, S::Impostor}, {P::Impostor, S::Own},
                                                    {P::Trunk, S::Own}};
  EXPECT_EQ(shadows(1), medium_shadows);
  for (const auto& [part, shadow] : shadows(3)) EXPECT_EQ(shadow, S::Own);
  EXPECT_FLOAT_EQ(high->entities[0].range->end_end, 110.0f * 1.06f);
  EXPECT_EQ(high->species, TreeSpecies::Birch);
  EXPECT_EQ(shapes[high->shape].species, TreeSpecies::Birch);
  EXPECT_LT(high->leaf_material, 3u);
  // The crown's origin sits at 0.62 of the height above the foot: 1 + 7.44 = 8.44.
  EXPECT_NEAR(high->entities[0].transform.translation.y, 1.0f + 0.62f * 12.0f, 1e-4f);
  const glm::vec3 trunk = high->entities[4].transform.scale;
  EXPECT_NEAR(trunk.y, 12.0f * 0.66f, 1e-4f);
  EXPECT_LE(trunk.x, 0.22f * 1.15f * 0.75f + 1e-6f);  // birch trunks are thinner
  // A species without shapes is skipped.
  std::vector<trees::TreeShape> none;
  // With no shapes there is nothing to index, so the plan is empty and the caller has to check it
  // before use.
  EXPECT_FALSE(trees::plan_procedural_tree(spec, none, leaves, 2, false).has_value());
  EXPECT_EQ(trees::nearest_same_kind(none, TreeSpecies::Oak, 1.0f, 2.0f), 1.0f);
}

// The trunk of a procedural tree is its shape's first branch tube coming out
// of the flared lathe planted round its foot. Wherever both stand at one
// height, they show the same grey and the same place of the bark texture
// along the height, so no seam of tint or texture shows where the tube
// leaves the lathe; this holds for every shape and for thin and wide crowns.
TEST(SceneVegForest, TheTrunkComesOutOfItsLatheWithoutASeam) {
  const std::vector<trees::TreeShape> shapes = trees::generate_all_shapes();
  const std::vector<std::uint32_t> leaves(5, 3);
  const trees::TreeMeshData lathe = trees::flare_mesh();
  // The lathe's profile along its height (one vertex per ring, 11 per ring).
  auto lathe_at = [&](float y, float& grey, float& v) {
    // The five rings bound four spans. The first vertex of each ring stands for the whole ring,
    // since height, grey and v are read there alone.
    for (std::size_t r = 1; r < 5; ++r) {
      const std::size_t a = (r - 1) * 11, b = r * 11;
      const float y0 = lathe.positions[a].y, y1 = lathe.positions[b].y;
      if (y < y0 || y > y1) continue;
      const float t = (y - y0) / (y1 - y0);
      grey = lathe.colours[a].r + t * (lathe.colours[b].r - lathe.colours[a].r);
      v = lathe.uvs[a].y + t * (lathe.uvs[b].y - lathe.uvs[a].y);
      return true;
    }
    return false;
  };
  struct Case {
    float height, crown_radius;
  };
  const Case cases[] = {{6.0f, 1.2f}, {12.0f, 3.0f}, {18.0f, 5.0f}, {25.0f, 4.0f}};
  std::size_t compared = 0;
  for (std::uint64_t seed = 1; seed <= 40; ++seed)
    for (const Case& c : cases) {
      // The foot lies at height 0, so world heights are also heights above the foot.
      const TreeSpec spec{seed * 7919, {0.0f, 0.0f, 0.0f}, c.height, c.crown_radius, 2, true};
      const auto tree = trees::plan_procedural_tree(spec, shapes, leaves, 2, false);
      ASSERT_TRUE(tree.has_value());
      const trees::TreeShape& shape = shapes[tree->shape];
      const trees::TreeMeshData tube = trees::branch_tube_mesh(shape);
      engine::Transform crown, trunk;
      for (const trees::ProcEntity& e : tree->entities) {
        // The tube is drawn with the branches' transform and the lathe with the trunk's. Their
        // heights can only be compared once the tube's are in world metres and then divided by the
        // trunk's scale.
        if (e.part == trees::ProcPart::Branches) crown = e.transform;
        if (e.part == trees::ProcPart::Trunk) trunk = e.transform;
      }
      const trees::Branch& axis = shape.branches.front();
      for (std::size_t j = 0; j + 1 < axis.points.size(); ++j)
        for (int k = 0; k <= 8; ++k) {
          const float t = static_cast<float>(k) / 8.0f;
          const float local_y = axis.points[j].y + t * (axis.points[j + 1].y - axis.points[j].y);
          const float world_y = crown.translation.y + crown.scale.y * local_y;
          // The first branch comes first in the tube mesh with seven vertices per axis point, so
          // vertex 7 × j opens the ring at point j.
          const float grey = tube.colours[7 * j].r + t * (tube.colours[7 * (j + 1)].r - tube.colours[7 * j].r);
          const float v = tube.uvs[7 * j].y + t * (tube.uvs[7 * (j + 1)].y - tube.uvs[7 * j].y);
          float lathe_grey = 0.0f, lathe_v = 0.0f;
          if (!lathe_at(world_y / trunk.scale.y, lathe_grey, lathe_v)) continue;
          ++compared;
          EXPECT_NEAR(grey, lathe_grey, 0.04f) << "forme " << tree->shape << " à " << world_y << " m";
          EXPECT_NEAR(v, lathe_v, 0.35f) << "forme " << tree->shape << " à " << world_y << " m";
        }
      // The tube's angle 0 lies where the lathe's angle 0 does, and both go
      // twice round the texture.
      const glm::vec3 first = tube.positions[7] - axis.points[1];
      EXPECT_NEAR(std::atan2(first.z, first.x) / 6.2831853f * 2.0f - tube.uvs[7].x, 0.0f, 0.08f);
      EXPECT_NEAR(tube.uvs[7 + 6].x - tube.uvs[7].x, 2.0f, 1e-5f);
    }
  // Heights off the lathe are skipped, so this makes sure that enough were compared: over six for
  // each of the 160 trees.
  EXPECT_GT(compared, 1000u);
}

}  // namespace
}  // namespace quorvane::scene::treemodels
