/*
 * Checks the generated trees from their seeds to their meshes. generate_all_shapes turns the specs
 * into shapes made of branches and leaf cards, and the mesh builders turn those into card, tube,
 * flare and impostor geometry. Most expectations are counts and index positions, because the order
 * of branches and cards inside a shape is itself relied on. The tests share one cached set of
 * shapes, and one of them generates a second set to prove that the result repeats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quorvane/scene/tree_meshes.hpp"
#include "quorvane/scene/tree_shapes.hpp"

namespace quorvane::scene::trees {
namespace {

// Compares floats exactly, since equal seeds must give equal values and not merely close ones. The
// counts are compared first so that the loops can index both shapes with one index.
bool same_shape(const TreeShape& a, const TreeShape& b) {
  if (a.species != b.species || a.stretch != b.stretch || a.cards.size() != b.cards.size() ||
      a.branches.size() != b.branches.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.cards.size(); ++i) {
    const LeafCard& x = a.cards[i];
    const LeafCard& y = b.cards[i];
    if (x.position != y.position || x.normal != y.normal || x.up != y.up || x.size != y.size ||
        x.cell != y.cell || x.mirrored != y.mirrored) {
      return false;
    }
  }
  for (std::size_t i = 0; i < a.branches.size(); ++i) {
    if (a.branches[i].points != b.branches[i].points || a.branches[i].radii != b.branches[i].radii) {
      return false;
    }
  }
  return true;
}

// Builds the shapes on the first call and keeps them for the rest of the run. The set is const, so
// no test can alter what another one sees.
const std::vector<TreeShape>& shapes() {
  static const std::vector<TreeShape> all = generate_all_shapes();
  return all;
}

TEST(SceneTrees, TwentyTwoShapesFromFixedSeeds) {
  const auto specs = shape_specs();
  ASSERT_EQ(specs.size(), 22u);
  EXPECT_EQ(specs[0].seed, 1000u ^ 0x9E3779B97F4A7C15ull);
  EXPECT_EQ(specs[0].species, TreeSpecies::Broadleaf);
  EXPECT_EQ(specs[0].stretch, 1.0f);
  EXPECT_EQ(specs[21].seed, 5026u ^ 0x9E3779B97F4A7C15ull);
  EXPECT_EQ(specs[21].species, TreeSpecies::Fir);
  EXPECT_EQ(specs[21].stretch, 2.5f);
  EXPECT_EQ(specs[6].species, TreeSpecies::Oak);

  // A fresh run is compared with the cached one, which would expose state carried over from one
  // generation to the next.
  const auto again = generate_all_shapes();
  ASSERT_EQ(again.size(), 22u);
  for (std::size_t i = 0; i < 22; ++i) EXPECT_TRUE(same_shape(shapes()[i], again[i])) << i;
  // Guards against a comparison that always succeeds, and against seeds that have no effect.
  EXPECT_FALSE(same_shape(shapes()[0], shapes()[1]));
}

TEST(SceneTrees, BroadleavesHaveTheirCardTotalAndBranchLayout) {
  for (const TreeShape& s : shapes()) {
    if (species_info(s.species).conifer) continue;
    // The total is fixed per species, whatever number of main branches the seed gives.
    const std::size_t total = s.species == TreeSpecies::Birch ? 1400 : 1150;
    EXPECT_EQ(s.cards.size(), total);
    // After branch 0 come groups of seven, six twigs and then their main branch. Five main
    // branches thus make 1 + 35 = 36 entries.
    ASSERT_EQ((s.branches.size() - 1) % 7, 0u);
    const std::size_t n = (s.branches.size() - 1) / 7;
    const std::size_t base = s.species == TreeSpecies::Oak ? 6 : 5;
    EXPECT_GE(n, base);
    EXPECT_LE(n, base + 2);
    // Each main branch follows its six twigs.
    for (std::size_t k = 0; k < n; ++k) {
      for (std::size_t t = 0; t < 6; ++t) EXPECT_EQ(s.branches[1 + 7 * k + t].points.size(), 3u);
      EXPECT_EQ(s.branches[1 + 7 * k + 6].points.size(), 5u);
    }
    for (std::size_t i = 0; i < s.cards.size(); ++i) {
      EXPECT_NEAR(glm::length(s.cards[i].normal), 1.0f, 1e-4f);
      EXPECT_LT(s.cards[i].cell, 4);
    }
    if (s.species == TreeSpecies::Birch) {
      // Fill cards hang down.
      int down = 0;
      // The first 42 cards per main branch are not fill cards. With n = 5 the fill starts at card
      // 210 and runs to 1399. The cards vary, so only a majority has to point below 0.3.
      for (std::size_t i = 42 * n; i < s.cards.size(); ++i) down += s.cards[i].up.y < 0.3f;
      EXPECT_GT(down, static_cast<int>((s.cards.size() - 42 * n) / 2));
    }
  }
}

TEST(SceneTrees, GrownBranchesEndAtOneFifthOfTheirRadius) {
  for (const TreeShape& s : shapes()) {
    // Branch 0 is left out, as its radii are not held to this taper.
    for (std::size_t b = 1; b < s.branches.size(); ++b) {
      const auto& r = s.branches[b].radii;
      ASSERT_EQ(r.size(), s.branches[b].points.size());
      EXPECT_NEAR(r.back(), 0.2f * r.front(), 1e-6f);
    }
  }
}

TEST(SceneTrees, BranchLengthStopsAtTheEnvelopeOrTheCap) {
  // Already outside at the start length: kept.
  EXPECT_EQ(grow_length({2, 0, 0}, {1, 0, 0}, 1.0f, 0.3f, 0.85f, 2.5f), 0.3f);
  // Never leaving the envelope (pointing at the centre, huge envelope): the cap.
  EXPECT_NEAR(grow_length({0, 0, 0}, {0, 1, 0}, 100.0f, 0.3f, 0.85f, 2.5f), 2.5f, 1e-6f);
  // A different start length, limit and cap, to show that these come from the arguments and are
  // not fixed inside.
  EXPECT_NEAR(grow_length({0, 0, 0}, {0, 1, 0}, 100.0f, 0.15f, 0.95f, 1.2f), 1.2f, 1e-6f);
  // Leaving at 0.85 along x from the centre: first length whose tip is out.
  EXPECT_NEAR(grow_length({0, 0, 0}, {1, 0, 0}, 1.0f, 0.3f, 0.85f, 2.5f), 0.85f, 1e-5f);
  TreeRng rng{common::SplitMix64{1}};
  const Branch b = grow_branch(rng, {0, 0, 0}, {0, 0, 0}, 1.0f, 0.1f, 0.0f, 4);
  // Four segments need five points. The length is summed along the polyline, since a branch that
  // bends ends closer to its start than 1.0.
  EXPECT_EQ(b.points.size(), 5u);
  float length = 0.0f;
  for (std::size_t i = 1; i < b.points.size(); ++i) length += glm::length(b.points[i] - b.points[i - 1]);
  EXPECT_NEAR(length, 1.0f, 1e-5f);
}

TEST(SceneTrees, ConiferLayouts) {
  for (const TreeShape& s : shapes()) {
    if (s.species == TreeSpecies::Pine) {
      const std::size_t n = s.branches.size() - 1;
      EXPECT_GE(n, 5u);
      EXPECT_LE(n, 8u);
      // Each pine branch carries 70 cards, so five branches give 350.
      EXPECT_EQ(s.cards.size(), 70 * n);
      for (std::size_t b = 1; b < s.branches.size(); ++b) EXPECT_EQ(s.branches[b].points.size(), 4u);
    }
    if (s.species == TreeSpecies::Fir) {
      const std::size_t branches = s.branches.size() - 1;
      // The bounds correspond to 16 groups of 6 to 8 branches, that is 96 to 128 in all.
      EXPECT_GE(branches, 16u * 6u);
      EXPECT_LE(branches, 16u * 8u);
      EXPECT_GE(s.cards.size(), branches + 4);
      // The last four cards are separate from those of the branches: they sit at x = 0, point
      // straight up and share one size.
      for (std::size_t i = s.cards.size() - 4; i < s.cards.size(); ++i) {
        EXPECT_EQ(s.cards[i].size, 0.12f);
        EXPECT_EQ(s.cards[i].up, glm::vec3(0, 1, 0));
        EXPECT_EQ(s.cards[i].position.x, 0.0f);
      }
    }
  }
}

TEST(SceneTrees, LeafCardMeshes) {
  const TreeShape& broad = shapes()[0];
  const TreeMeshData full = leaf_card_mesh(broad, 1, 1.0f);
  EXPECT_EQ(full.positions.size(), 4 * broad.cards.size());
  EXPECT_EQ(full.indices.size(), 6 * broad.cards.size());
  const TreeMeshData lod = leaf_card_mesh(broad, 3, 1.45f);
  // Every third card is kept, starting with card 0, so the count rounds up: 1150 cards leave 384,
  // with four vertices each.
  EXPECT_EQ(lod.positions.size(), 4 * ((broad.cards.size() + 2) / 3));
  // Card 3 of the shape is the second card of the lod mesh, 1.45 times wider.
  const float w_full = glm::length(full.positions[12 + 1] - full.positions[12 + 0]);
  const float w_lod = glm::length(lod.positions[4 + 1] - lod.positions[4 + 0]);
  EXPECT_NEAR(w_lod, 1.45f * w_full, 1e-5f);
  EXPECT_NEAR(w_full, 2.0f * broad.cards[3].size, 1e-5f);
  for (std::size_t c = 0; c < full.positions.size(); c += 4) {
    for (std::size_t k = 1; k < 4; ++k) {
      // All four corners share one normal and one colour, so neither varies across a card.
      EXPECT_EQ(full.normals[c + k], full.normals[c]);
      EXPECT_EQ(full.colours[c + k], full.colours[c]);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_GT(full.uvs[c + k].x, 0.0f);
      EXPECT_LT(full.uvs[c + k].x, 1.0f);
    }
  }
  // A step of 2 rounds up as well, so an odd card count keeps its last card.
  const TreeMeshData conifer = leaf_card_mesh(shapes()[14], 2, 1.45f);
  EXPECT_EQ(conifer.positions.size(), 4 * ((shapes()[14].cards.size() + 1) / 2));
}

// Every triangle's front face points the way of its vertices' normals.
void expect_outward(const TreeMeshData& m) {
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    const auto i0 = m.indices[t], i1 = m.indices[t + 1], i2 = m.indices[t + 2];
    const glm::vec3 face = glm::cross(m.positions[i1] - m.positions[i0], m.positions[i2] - m.positions[i0]);
    // A triangle this thin has no usable direction, and its sign would be rounding noise.
    if (glm::length(face) < 1e-9f) continue;
    // Only the sign matters, so the three normals are summed without being averaged or normalised.
    EXPECT_GT(glm::dot(face, m.normals[i0] + m.normals[i1] + m.normals[i2]), 0.0f) << t;
  }
}

TEST(SceneTrees, TubesAndFlareFaceOutward) {
  const TreeShape& s = shapes()[3];
  const TreeMeshData tubes = branch_tube_mesh(s);
  std::size_t points = 0, segments = 0;
  for (const Branch& b : s.branches) {
    points += b.points.size();
    segments += b.points.size() - 1;
  }
  // Each ring has six sides and a seventh vertex that repeats the first. Each segment needs 6
  // sides x 2 triangles x 3 = 36 indices, so a twig with three points has 21 vertices and 72
  // indices.
  EXPECT_EQ(tubes.positions.size(), 7 * points);
  EXPECT_EQ(tubes.indices.size(), 36 * segments);
  for (std::size_t r = 0; r < tubes.positions.size(); r += 7) {
    // The doubled position lets the texture coordinate run on to the end of the turn instead of
    // jumping back to its start.
    EXPECT_EQ(tubes.positions[r + 6], tubes.positions[r]);  // seam vertex
    EXPECT_EQ(tubes.colours[r + 3], tubes.colours[r]);
  }
  expect_outward(tubes);

  const TreeMeshData flare = flare_mesh();
  // Five rings of 11 vertices, ten sides and a seam, are joined by four bands.
  EXPECT_EQ(flare.positions.size(), 55u);
  EXPECT_EQ(flare.indices.size(), 4u * 10u * 6u);
  EXPECT_FLOAT_EQ(flare.positions[0].x, 1.25f);
  EXPECT_FLOAT_EQ(flare.uvs[54].y, 8.0f);
  expect_outward(flare);
  const engine::Mesh mesh = build_tree_mesh(flare, true);
  EXPECT_EQ(mesh.tangents.size(), mesh.positions.size());
  // Tangents are built on request only; without them the list stays empty.
  EXPECT_TRUE(build_tree_mesh(flare, false).tangents.empty());
}

TEST(SceneTrees, ImpostorQuadsSampleTheirAtlasCells) {
  const TreeMeshData m = impostor_quads(2.0f, 13, 768.0f);
  ASSERT_EQ(m.positions.size(), 12u);
  EXPECT_EQ(m.indices.size(), 18u);
  // Shape 13: column 1, row 1 of the atlas (x0 = 128, y0 = 384).
  EXPECT_FLOAT_EQ(m.uvs[0].x, 128.5f / 1536.0f);
  // Bottom corners sample the bottom of the 256-pixel side view and top corners its first row. The
  // half pixel puts samples on texel centres, so filtering does not pull in the neighbouring cell.
  EXPECT_FLOAT_EQ(m.uvs[0].y, (384.5f + 255.0f) / 768.0f);
  EXPECT_FLOAT_EQ(m.uvs[2].y, 384.5f / 768.0f);
  // The third quad starts 256 pixels lower in the same cell, at 384 + 256, just below the side
  // view.
  EXPECT_FLOAT_EQ(m.uvs[8].y, 640.5f / 768.0f);
  EXPECT_FLOAT_EQ(m.positions[2].y, 2.2f);
  EXPECT_FLOAT_EQ(m.positions[8].y, 0.2f);
  EXPECT_NEAR(m.positions[5].z, -1.15f, 1e-6f);  // second quad turned 90°
  // Each quad's facing, for its fade when seen edge-on.
  ASSERT_EQ(m.uvs1.size(), 12u);
  EXPECT_EQ(m.uvs1[0], glm::vec2(0.0f, 1.0f));
  EXPECT_NEAR(m.uvs1[4].x, 1.0f, 1e-6f);
  EXPECT_NEAR(m.uvs1[4].y, 0.0f, 1e-6f);
  // The third quad has no facing; zero tells it apart from the two upright ones.
  EXPECT_EQ(m.uvs1[8], glm::vec2(0.0f));
  EXPECT_EQ(build_tree_mesh(m, false).uvs1, m.uvs1);
  for (const auto& c : m.colours) EXPECT_EQ(c, glm::vec4(1.0f));
}

}  // namespace
}  // namespace quorvane::scene::trees
