/*
 * Checks the procedural tree kit step by step: the painted leaf atlases, the layout and projection
 * of the impostor atlas, the bake of one view into a block, the dilation of drawn colours and the
 * meshes. One test then builds the full kit and looks for drawn pixels in every block. Most
 * expected values are exact bytes, compared through a small helper, so a change of rounding, alpha
 * threshold or block size shows up here.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/color.hpp"
#include "quorvane/scene/tests/veg_fixture.hpp"
#include "quorvane/scene/tree_kit.hpp"

namespace quorvane::scene::trees {
namespace {

// Exact match of the four bytes, with no tolerance.
bool is(const engine::RgbaImage& img, std::uint32_t x, std::uint32_t y, std::array<std::uint8_t, 4> v) {
  const std::uint8_t* p = img.at(x, y);
  return p[0] == v[0] && p[1] == v[1] && p[2] == v[2] && p[3] == v[3];
}

TEST(SceneVegKit, LeafAtlases) {
  for (const bool conifer : {false, true}) {
    const engine::RgbaImage img = leaf_atlas(conifer);
    ASSERT_EQ(img.width, 1024u);
    std::size_t written = 0;
    for (std::uint32_t y = 0; y < 1024; ++y) {
      for (std::uint32_t x = 0; x < 1024; ++x) {
        const std::uint8_t a = img.at(x, y)[3];
        if (a == 255) {
          ++written;
        } else {
          // Alpha is all or nothing: a texel is either fully opaque or exactly the background,
          // with no half-covered edge.
          ASSERT_TRUE(is(img, x, y, leaf_background)) << x << "," << y;
        }
        // The last column and row of each cell are never painted.
        if (x % 512 == 511 || y % 512 == 511) {
          ASSERT_EQ(a, 0) << x << "," << y;
        }
      }
    }
    EXPECT_GT(written, 10000u) << conifer;
  }
}

TEST(SceneVegKit, AtlasLayoutAndProjection) {
  // The atlas is 1536 pixels wide and a block 128, so a row holds 12 blocks of height 384. 22
  // shapes need two rows (768) and 12 exactly one. Block 13 is column 1 of row 1, hence (128,
  // 384).
  EXPECT_EQ(impostor_atlas_height(22), 768u);
  EXPECT_EQ(impostor_atlas_height(12), 384u);
  EXPECT_EQ(impostor_block_origin(13), glm::uvec2(128, 384));
  for (const float s : {0.9f, 1.4f, 2.5f}) {
    // The point grows with the scale, so it must land on the same pixel row for every s: 128 + 128
    // × 1.05 / 1.1 = 250.18.
    EXPECT_NEAR(bake_project(BakeView::Side, {0.0f, -1.05f * s, 0.0f}, s).y, 250.18f, 0.01f);
  }
  // Seen from above, x = 1.15 falls on the right edge and z = −1.15 on the upper one, while the
  // height 3 becomes the depth.
  const glm::vec3 top = bake_project(BakeView::Top, {1.15f, 3.0f, -1.15f}, 1.0f);
  EXPECT_EQ(top, glm::vec3(128.0f, 0.0f, 3.0f));
}

TEST(SceneVegKit, BakeRulesAndDepth) {
  // One leaf quad across the side cell, textured by a 2 × 1 image whose left
  // texel has alpha 127 and right texel alpha 128.
  engine::RgbaImage leaf = filled_image(2, 1, {255, 255, 255, 127});
  leaf.pixels[4 + 3] = 128;
  BakeInputs in{&leaf, glm::vec3(1.0f), glm::vec3(0.5f)};
  TreeMeshData cards;
  cards.positions = {{-1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {-1.0f, -1.0f, 0.0f}};
  cards.normals.assign(4, glm::vec3(0, 1, 0));
  cards.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  cards.colours.assign(4, glm::vec4(1.0f));
  cards.indices = {0, 1, 2, 0, 2, 3};
  TreeMeshData none;
  engine::RgbaImage atlas = filled_image(impostor_atlas_px_width, 384, impostor_background);
  bake_view(atlas, 1, BakeView::Side, 1.0f, none, cards, in);
  // Left half skipped (alpha 127), right half drawn white (alpha 128).
  EXPECT_TRUE(is(atlas, 128 + 40, 128, impostor_background));
  EXPECT_TRUE(is(atlas, 128 + 90, 128, {255, 255, 255, 255}));
  // Larger depth is nearer: bark at z = −1 fills only where no leaf was drawn
  // in that pass; bark at z = +1 hides the leaves drawn after it.
  TreeMeshData bark = cards;
  for (auto& p : bark.positions) p.z = -1.0f;
  engine::RgbaImage fresh = filled_image(impostor_atlas_px_width, 384, impostor_background);
  bake_view(fresh, 1, BakeView::Side, 1.0f, bark, cards, in);
  // The leaf texel with alpha 127 is dropped here, so the bark behind shows through; linear 0.5 is
  // 188 in sRGB bytes.
  EXPECT_TRUE(is(fresh, 128 + 40, 128, {188, 188, 188, 255}));  // bark 0.5 linear
  EXPECT_TRUE(is(fresh, 128 + 90, 128, {255, 255, 255, 255}));
  for (auto& p : bark.positions) p.z = 1.0f;
  bake_view(fresh, 1, BakeView::Side, 1.0f, bark, cards, in);
  EXPECT_TRUE(is(fresh, 128 + 90, 128, {188, 188, 188, 255}));
  // Colours of the bake inputs.
  const engine::RgbaImage broad = filled_image(1, 1, leaf_background);
  const engine::RgbaImage conif = filled_image(1, 1, leaf_background);
  const BakeInputs oak = bake_inputs(TreeSpecies::Oak, nullptr, broad, conif, std::nullopt);
  // The inputs keep a pointer to the atlas, which must outlive them. Without a photo, the species
  // picks the broadleaf or the conifer one.
  EXPECT_EQ(oak.leaf_image, &broad);
  EXPECT_NEAR(oak.bark_colour.x, engine::srgb_to_linear(0.85f) * 0.12f, 1e-6f);
  const BakeInputs fir = bake_inputs(TreeSpecies::Fir, nullptr, broad, conif, glm::vec3(0.5f));
  EXPECT_EQ(fir.leaf_image, &conif);
  // A given bark mean takes the place of the built-in factor: 0.5 here, against 0.12 for the oak
  // without one.
  EXPECT_NEAR(fir.bark_colour.y, engine::srgb_to_linear(0.82f) * 0.5f, 1e-6f);
  EXPECT_NEAR(fir.leaf_tint.x, engine::srgb_to_linear(0.66f), 1e-6f);
}

TEST(SceneVegKit, Dilation) {
  engine::RgbaImage img = filled_image(20, 3, {0, 0, 0, 0});
  std::uint8_t* p = img.pixels.data() + (1 * 20 + 0) * 4;
  p[0] = 100, p[1] = 50, p[2] = 7, p[3] = 255;
  dilate(img, 6);
  // Filled pixels get the colour of their neighbour but alpha 1, which keeps them apart from drawn
  // pixels at 255.
  EXPECT_TRUE(is(img, 1, 1, {100, 50, 7, 1}));
  EXPECT_TRUE(is(img, 6, 1, {100, 50, 7, 1}));
  EXPECT_TRUE(is(img, 7, 1, {0, 0, 0, 0}));
  EXPECT_TRUE(is(img, 5, 0, {100, 50, 7, 1}));  // within six steps diagonally
  // Six across and one up make seven steps. Colour spreads through the four direct neighbours;
  // with corners counted, this pixel would be reached in six.
  EXPECT_TRUE(is(img, 6, 0, {0, 0, 0, 0}));
  // Mean of two differing neighbours, truncated.
  engine::RgbaImage two = filled_image(3, 1, {0, 0, 0, 0});
  two.pixels[0] = 10, two.pixels[3] = 255;
  two.pixels[8] = 21, two.pixels[11] = 255;
  dilate(two, 1);
  // Red is (10 + 21) / 2 = 15.5, cut to 15.
  EXPECT_TRUE(is(two, 1, 0, {15, 0, 0, 1}));
}

TEST(SceneVegKit, FullKitPictures) {
  const KitPictures kit = build_kit_pictures(SpeciesPhotos{});
  ASSERT_EQ(kit.shapes.size(), 22u);
  EXPECT_EQ(kit.impostor_atlas.width, 1536u);
  EXPECT_EQ(kit.impostor_atlas.height, 768u);
  // The time is rounded to the nearest millisecond: 412.6 gives 413.
  EXPECT_EQ(kit_log_line(22, 1536, 768, 412.6), "arbres : 22 modèles, imposteurs 1536×768 px, 413 ms");
  // Every block has drawn pixels in both views; the far corner of an unused
  // block (22, 23) keeps the background.
  for (std::uint32_t i = 0; i < 22; ++i) {
    const glm::uvec2 o = impostor_block_origin(i);
    std::size_t side = 0, top = 0;
    for (std::uint32_t y = 0; y < 384; ++y) {
      for (std::uint32_t x = 0; x < 128; ++x) {
        // Rows 0 to 255 of a block are the side view, the other 128 the top view. Counting alpha
        // 255 alone leaves out pixels that dilation has filled.
        if (kit.impostor_atlas.at(o.x + x, o.y + y)[3] == 255) (y < 256 ? side : top)++;
      }
    }
    EXPECT_GT(side, 500u) << i;
    EXPECT_GT(top, 500u) << i;
  }
  // Block 23 is column 11 of row 1, so its last pixel is also the last of the atlas. Block 22,
  // unused as well, keeps it away from the drawing in block 21.
  EXPECT_TRUE(is(kit.impostor_atlas, 1535, 767, impostor_background));
  const ShapeMeshes m = build_shape_meshes(kit.shapes[0], 0, 768.0f);
  EXPECT_FALSE(m.branches.tangents.empty());
  EXPECT_LT(m.leaves_lod.positions.size(), m.leaves.positions.size());
  EXPECT_EQ(m.impostor.positions.size(), 12u);
}

}  // namespace
}  // namespace quorvane::scene::trees

namespace quorvane::scene::trees {
namespace {

TEST(SceneVegKit, TangentFailureIsLoggedAndTheMeshStaysUsable) {
  TreeMeshData broken;
  broken.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  broken.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  broken.uvs = {{0, 0}, {1, 0}};  // one short
  broken.indices = {0, 1, 2};
  vegtest::Collect c;
  const engine::Mesh m = build_tree_mesh(broken, true, &c.log);
  // Three positions with two texture coordinates cannot give tangents. The failure costs the
  // tangents and one log line, while the triangle itself is kept.
  EXPECT_TRUE(m.tangents.empty());
  EXPECT_EQ(m.indices.size(), 3u);
  EXPECT_TRUE(c.saw("tangentes des branches : "));
  TreeMeshData flare = flare_mesh();
  const engine::Mesh good = build_tree_mesh(flare, true, &c.log);
  EXPECT_EQ(good.tangents.size(), good.positions.size());
  // Still the one line from the broken mesh: a mesh whose tangents succeed logs nothing.
  EXPECT_EQ(c.lines->size(), 1u);
}

}  // namespace
}  // namespace quorvane::scene::trees
