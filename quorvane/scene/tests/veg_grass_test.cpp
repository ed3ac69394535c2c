/*
 * Checks the grass: which tiles exist at each level, the blade and card meshes, their thinning
 * with distance and the values handed to the shader. A tile's blades are built once, sorted by
 * rank and cut into prefixes, so drawing fewer blades means drawing fewer indices of one mesh.
 * keep_share says how many blades survive at a distance, and tile_lod must pick a prefix that
 * holds at least those. Cards follow the same idea with two halves, the second being dropped far
 * away.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "quorvane/scene/grass_field.hpp"
#include "quorvane/scene/grass_lod.hpp"
#include "quorvane/scene/grass_tiles.hpp"

namespace quorvane::scene::grass {
namespace {

TEST(SceneVegGrass, LevelsAndTiles) {
  struct Case {
    std::uint8_t level;
    std::size_t blades, cards, inner;
  };
  // The counts are square blocks of tiles: 7 × 7 = 49, 13 × 13 = 169, 11 × 11 = 121 and 5 × 5 =
  // 25. Level 0 has no outer density, so all its blade tiles are inner ones. Level 4 gives the
  // same counts as level 2.
  const Case cases[] = {{0, 49, 0, 49}, {3, 169, 169, 49}, {2, 121, 121, 25}, {4, 121, 121, 25}};
  for (const Case& c : cases) {
    const LevelSettings s = level_settings(c.level);
    const auto plan = tile_plan(s, s.outer_density.has_value(), s.cards);
    std::size_t blades = 0, cards = 0, inner = 0;
    for (const TilePlan& t : plan) {
      (t.card ? cards : blades)++;
      // Card tiles are left out of the inner count, which concerns blades only.
      if (!t.card && t.inner) ++inner;
    }
    EXPECT_EQ(blades, c.blades) << int(c.level);
    EXPECT_EQ(cards, c.cards) << int(c.level);
    EXPECT_EQ(inner, c.inner) << int(c.level);
  }
  EXPECT_EQ(level_settings(0).zone_radius, 12.0f);
  EXPECT_FALSE(level_settings(0).outer_density.has_value());
}

TEST(SceneVegGrass, BladeMesh) {
  const engine::Mesh m = blade_mesh(300.0f, 1.7f, outer_seed);
  // 300 blades per square metre on a 4 × 4 m tile make 4800, each with five vertices and three
  // triangles.
  ASSERT_EQ(m.positions.size(), 4800u * 5);
  ASSERT_EQ(m.indices.size(), 4800u * 9);
  // The fourth index of the second blade: its triangles start at vertex 5, and this one begins at
  // that blade's own vertex 2.
  EXPECT_EQ(m.indices[9 + 3], 5u + 2);
  EXPECT_EQ(m.uvs[1], glm::vec2(1.7f, 0.0f));
  EXPECT_EQ(m.uvs[4], glm::vec2(0.0f, 1.0f));
  // Draws of the first blade.
  GrassRng rng(outer_seed);
  // Each blade uses six numbered draws, the first two for its place in the tile and the sixth for
  // the colour's w. Advancing by six therefore reaches the second blade; an added draw would move
  // every blade after the first.
  EXPECT_EQ(m.positions[0].x, rng.unit(1) * 4.0f);
  EXPECT_EQ(m.colors[0].w, rng.unit(6));
  rng.advance(6);
  EXPECT_EQ(m.positions[5].z, rng.unit(2) * 4.0f);
  // Every vertex lies on the ground inside the tile. The blade's shape is carried by the UVs,
  // where x holds the width and y runs from 0 at the foot to 1 at the tip.
  for (const glm::vec3& p : m.positions) {
    ASSERT_GE(p.x, 0.0f);
    ASSERT_LT(p.x, 4.0f);
    ASSERT_EQ(p.y, 0.0f);
  }
}

TEST(SceneVegGrass, SingleTriangleBladesKeepTheFeet) {
  const engine::Mesh full = blade_mesh(300.0f, 1.7f, outer_seed);
  const engine::Mesh thin = blade_mesh(300.0f, 1.7f, outer_seed, true);
  ASSERT_EQ(thin.positions.size(), 4800u * 3);
  ASSERT_EQ(thin.indices.size(), 4800u * 3);
  EXPECT_EQ(thin.indices[3], 3u);
  EXPECT_EQ(thin.uvs[1], glm::vec2(1.7f, 0.0f));
  EXPECT_EQ(thin.uvs[2], glm::vec2(0.0f, 1.0f));
  // Steps of 997 sample five blades across the mesh. Equal feet and colours show that the simpler
  // blade takes the same draws, so switching between the two forms does not move the grass.
  for (std::size_t b = 0; b < 4800; b += 997) {
    EXPECT_EQ(thin.positions[3 * b], full.positions[5 * b]);
    EXPECT_EQ(thin.colors[3 * b], full.colors[5 * b]);
  }
}

// A 40 × 40 m course of 1 m cells at scene (0, 0): green on the west half
// of the first 8 m rows, fairway below them on the west half, rough on the
// whole east half.
TEST(SceneVegGrass, TilesThatCanDrawNothingAreLeftOut) {
  std::vector<std::uint8_t> codes(40 * 40);
  // Code 1 is rough, 2 fairway and 3 green, stored row by row from the north.
  for (int z = 0; z < 40; ++z)
    for (int x = 0; x < 40; ++x) codes[z * 40 + x] = x >= 20 ? 1 : (z < 8 ? 3 : 2);
  const GrassField field = grass_field({codes, 40, 40, 1.0f, {0.0f, 0.0f}});
  // Arguments are tile numbers, 4 m each. Tile (0, 0) ends at z = 4, well inside the green,
  // whereas (1, 1) ends at z = 8, right where the fairway begins, and so counts as short grass.
  EXPECT_EQ(field.blades_at({0, 0}), Growth::None) << "green";
  EXPECT_EQ(field.blades_at({1, 1}), Growth::Short) << "its feet jitter onto the fairway below";
  EXPECT_EQ(field.blades_at({0, 5}), Growth::Short) << "fairway";
  EXPECT_EQ(field.blades_at({4, 5}), Growth::Tall) << "fairway next to rough";
  EXPECT_EQ(field.blades_at({-2, 0}), Growth::None) << "outside the grid";
  EXPECT_FALSE(field.cards_at({0, 5}));
  EXPECT_TRUE(field.cards_at({4, 5})) << "card feet reach the rough";

  // A camera at (10, 20) looking east: the zone (radius 20) centres at (17, 20).
  GrassView view;
  view.camera = {10.0f, 20.0f};
  // The second argument points backwards from the view, so −x means looking east, and the zone's
  // centre lies 7 m ahead of the camera.
  view.focus = zone_focus({10.0f, 2.0f, 20.0f}, {-1.0f, 0.0f, 0.0f});
  ASSERT_TRUE(view.focus);
  EXPECT_NEAR(view.focus->x, 17.0f, 1e-5f);
  struct Case {
    glm::vec2 corner;
    bool card, shows;
    const char* what;
  };
  // The last two rough tiles show the zone at work: the corner (28, 28) is 13.6 m from its centre
  // at (17, 20), while (36, 36) is 24.8 m away, outside the radius of 20.
  const Case cases[] = {
      {{0, 0}, false, false, "green"},
      {{8, 20}, false, true, "fairway under the camera"},
      {{0, 32}, false, false, "fairway 10 m away"},
      {{28, 28}, false, true, "rough inside the zone"},
      {{36, 36}, false, false, "rough 20 m beyond the zone centre, at the zone's edge"},
      {{28, 28}, true, true, "cards in the rough"},
      {{8, 20}, true, false, "no cards on the fairway"},
  };
  for (const Case& c : cases) EXPECT_EQ(tile_shows(field, view, c.corner, c.card), c.shows) << c.what;
  view.focus.reset();  // looking straight down: the zone is not judged
  // The same tile was hidden a moment ago. Without a focus the zone cannot rule it out, so it is
  // drawn rather than risk a hole in the grass.
  EXPECT_TRUE(tile_shows(field, view, {36, 36}, false));
  EXPECT_FALSE(zone_focus({0.0f, 5.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
}

TEST(SceneVegGrass, DensityFallsWithDistance) {
  // Zone radius 25 (Ultra): whole up to 5 m, then (5 / d)², never under the
  // least share.
  struct Case {
    float d, share;
  };
  // At 10 m the share is (5 / 10)² = 0.25. At 60 m the formula would give about 0.007, so the
  // floor applies, and a negative distance counts as near.
  const Case cases[] = {{0.0f, 1.0f}, {5.0f, 1.0f}, {10.0f, 0.25f}, {15.0f, 1.0f / 9.0f}, {20.0f, 0.0625f},
                        {60.0f, least_share}, {-3.0f, 1.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(keep_share(c.d, 25.0f), c.share) << c.d;
  // The whole share reaches to a fifth of the zone radius: 12 / 5 = 2.4, and (2.4 / 4.8)² = 0.25.
  EXPECT_FLOAT_EQ(keep_share(4.8f, 12.0f), 0.25f) << "Low thins from 2.4 m";
  // The steepest step lies just past 5 m, where 0.1 m costs about 0.04 of the share, under the
  // 0.05 allowed.
  float last = 1.0f;
  for (float d = 0.0f; d < 40.0f; d += 0.1f) {
    const float s = keep_share(d, 25.0f);
    EXPECT_LE(s, last) << d;
    EXPECT_LT(last - s, 0.05f) << "no jump at " << d;
    last = s;
  }
  // The blades kept are widened so that they stay about as wide on screen.
  EXPECT_FLOAT_EQ(widen_factor(1.0f), 1.0f);
  // The width grows with one over the root of the share. At 10 m a quarter of the blades remain,
  // each twice as wide, which makes up for being twice as far away as at 5 m.
  EXPECT_FLOAT_EQ(widen_factor(0.25f), 2.0f);
  // A share of 0 is raised to the least share first, which keeps the division finite.
  EXPECT_FLOAT_EQ(widen_factor(0.0f), widen_factor(least_share));
}

TEST(SceneVegGrass, BladesOrderedByRank) {
  for (const bool single : {false, true}) {
    const engine::Mesh full = blade_mesh(300.0f, 1.7f, outer_seed, single);
    const std::size_t per = single ? 3 : 5, per_idx = single ? 3 : 9;
    const RankedBlades r = ranked_blades(full);
    ASSERT_EQ(r.mesh.positions.size(), full.positions.size());
    ASSERT_EQ(r.mesh.indices.size(), full.indices.size());
    EXPECT_EQ(r.index_counts[0], full.indices.size());
    // The same blades, each whole, ranks rising; each share's first part
    // holds the blades below it, about that share of them.
    std::multiset<std::tuple<float, float, float>> before, after;
    // Sorting changes the order, so blades are compared as a multiset of foot and first colour
    // value, read once per blade.
    for (std::size_t v = 0; v < full.positions.size(); v += per) {
      before.insert({full.positions[v].x, full.positions[v].z, full.colors[v].r});
      after.insert({r.mesh.positions[v].x, r.mesh.positions[v].z, r.mesh.colors[v].r});
    }
    EXPECT_EQ(before, after);
    float last = -1.0f;
    for (std::size_t b = 0; b * per < r.mesh.positions.size(); ++b) {
      const glm::vec3 foot = r.mesh.positions[b * per];
      for (std::size_t v = 1; v < per; ++v) ASSERT_EQ(r.mesh.positions[b * per + v], foot);
      for (std::size_t k = 0; k < per_idx; ++k) {
        const std::uint32_t i = r.mesh.indices[b * per_idx + k];
        ASSERT_TRUE(i >= b * per && i < (b + 1) * per) << "a blade's triangles use its own vertices";
        // Blades share one pattern of corners, so the first blade of the unsorted mesh serves as
        // the model for all of them.
        ASSERT_EQ(r.mesh.uvs[i], full.uvs[full.indices[k] ]) << "the triangles keep their corners";
      }
      const float rank = blade_rank({foot.x, foot.z});
      ASSERT_GE(rank, last);
      last = rank;
      // A prefix must end exactly where the ranks reach its share. A blade on the wrong side would
      // be missing from tiles that need it or drawn in tiles that do not.
      for (std::size_t k = 0; k < lod_count; ++k)
        ASSERT_EQ(b * per_idx < r.index_counts[k], rank < lod_shares[k]) << "blade " << b << " share " << k;
    }
    for (std::size_t k = 1; k < lod_count; ++k) {
      const double got = double(r.index_counts[k]) / double(full.indices.size());
      // Ranks are spread about evenly, so a share of the ranks is nearly the same share of the
      // blades; 0.02 allows 96 of the 4800.
      EXPECT_NEAR(got, lod_shares[k], 0.02) << k;
    }
  }
}

TEST(SceneVegGrass, QuartersShareOutATilesBladesEachRankedOnItsOwn) {
  for (const bool single : {false, true}) {
    const engine::Mesh full = blade_mesh(300.0f, 1.7f, outer_seed, single);
    const std::size_t per = single ? 3 : 5, per_idx = single ? 3 : 9;
    const std::array<RankedBlades, 4> quarters = ranked_quarters(full);
    std::multiset<std::tuple<float, float, float>> before, after;
    for (std::size_t v = 0; v < full.positions.size(); v += per)
      before.insert({full.positions[v].x, full.positions[v].z, full.colors[v].r});
    for (std::uint8_t q = 0; q < 4; ++q) {
      const RankedBlades& r = quarters[q];
      // Multiplying crosswise compares the number of blades by indices with the number by
      // vertices, without a division that could hide a remainder.
      ASSERT_EQ(r.mesh.indices.size() * per, r.mesh.positions.size() * per_idx);
      EXPECT_GT(r.mesh.positions.size(), full.positions.size() / 6) << "a quarter holds about a quarter";
      const glm::vec2 lo = quarter_offset(q);
      float last = -1.0f;
      for (std::size_t b = 0; b * per < r.mesh.positions.size(); ++b) {
        const glm::vec3 foot = r.mesh.positions[b * per];
        after.insert({foot.x, foot.z, r.mesh.colors[b * per].r});
        // The square is open on its far sides, so a foot on a shared edge belongs to one quarter
        // only.
        ASSERT_TRUE(foot.x >= lo.x && foot.x < lo.x + quarter_size && foot.z >= lo.y && foot.z < lo.y + quarter_size)
            << "quarter " << int(q) << " holds only the blades of its square";
        for (std::size_t k = 0; k < per_idx; ++k) {
          const std::uint32_t i = r.mesh.indices[b * per_idx + k];
          ASSERT_TRUE(i >= b * per && i < (b + 1) * per) << "a blade's triangles use its own vertices";
        }
        // The rank comes from the foot's place in the whole tile, not in the quarter, so a blade
        // has the same rank in both meshes.
        const float rank = blade_rank({foot.x, foot.z});
        ASSERT_GE(rank, last);
        last = rank;
        for (std::size_t k = 0; k < lod_count; ++k) ASSERT_EQ(b * per_idx < r.index_counts[k], rank < lod_shares[k]);
      }
    }
    EXPECT_EQ(before, after) << "every blade in exactly one quarter";
  }
}

TEST(SceneVegGrass, PointsKeepTheRankedBladesAndTheirShares) {
  // Points are made from the three-vertex blades already in rank order, which is why the counts
  // below divide by 3.
  const RankedBlades r = ranked_blades(blade_mesh(300.0f, 1.7f, outer_seed, true));
  const RankedBlades p = blade_points(r);
  const std::size_t blades = r.mesh.positions.size() / 3;
  ASSERT_EQ(p.mesh.positions.size(), blades);
  ASSERT_EQ(p.mesh.indices.size() % 3, 0u);
  ASSERT_GE(p.mesh.indices.size(), blades);
  ASSERT_LT(p.mesh.indices.size(), blades + 3);
  for (std::size_t b = 0; b < blades; ++b) {
    // The blade's first corner: its foot, its numbers, its width scale.
    ASSERT_EQ(p.mesh.positions[b], r.mesh.positions[b * 3]);
    ASSERT_EQ(p.mesh.colors[b], r.mesh.colors[b * 3]);
    ASSERT_EQ(p.mesh.uvs[b], r.mesh.uvs[b * 3]);
    ASSERT_EQ(p.mesh.indices[b], b);
  }
  for (std::size_t i = blades; i < p.mesh.indices.size(); ++i) EXPECT_EQ(p.mesh.indices[i], blades - 1) << "padding";
  for (std::size_t k = 0; k < lod_count; ++k) {
    // Whole triples holding every blade below the share, and at most two more.
    const std::uint32_t below = r.index_counts[k] / 3;
    EXPECT_EQ(p.index_counts[k] % 3, 0u) << k;
    EXPECT_GE(p.index_counts[k], below) << k;
    EXPECT_LT(p.index_counts[k], below + 3) << k;
  }
}

TEST(SceneVegGrass, TileDrawsEveryBladeTheShaderKeeps) {
  // A tile whose nearest point lies d away draws a share no smaller than
  // the widest share (with its narrowing band) at any point of it.
  for (const float radius : {12.0f, 16.0f, 20.0f, 25.0f}) {
    std::size_t last = 0;
    for (float d = 0.0f; d < 45.0f; d += 0.1f) {
      const std::size_t k = tile_lod(d, radius);
      // The shader narrows blades over a band above the share it keeps, so the tile must cover
      // share times fade_band. The product is capped at 1 because no prefix holds more than the
      // whole mesh.
      EXPECT_GE(lod_shares[k], std::min(1.0f, keep_share(d, radius) * fade_band)) << radius << " " << d;
      // A higher index means a sparser prefix, so it may only rise with distance.
      EXPECT_GE(k, last) << "never denser farther away";
      last = k;
    }
    EXPECT_EQ(tile_lod(0.0f, radius), 0u);
    EXPECT_EQ(tile_lod(radius * 2.0f, radius), lod_count - 1) << "far tiles draw the sparsest share";
  }
  // The distance runs to the nearest point of the tile: 0 inside it, and for (7, 8) the offsets 3
  // and 4 past the 4 m square give 5. With a quarter's 2 m side, x = 5 lies 3 m out.
  EXPECT_FLOAT_EQ(tile_distance({2.0f, 2.0f}, {0.0f, 0.0f}), 0.0f);
  EXPECT_FLOAT_EQ(tile_distance({-3.0f, 2.0f}, {0.0f, 0.0f}), 3.0f);
  EXPECT_FLOAT_EQ(tile_distance({7.0f, 8.0f}, {0.0f, 0.0f}), 5.0f);
  EXPECT_FLOAT_EQ(tile_distance({5.0f, 1.0f}, {0.0f, 0.0f}, quarter_size), 3.0f);
}

TEST(SceneVegGrass, CardMesh) {
  std::vector<TuftEntry> entries{{0.0f, 0.0f, 0.5f, 0.5f, 0.3f, 0}, {0.5f, 0.0f, 1.0f, 0.5f, 0.305f, 0},
                                 {0.0f, 0.5f, 0.5f, 1.0f, 9.0f, 2}, {0.5f, 0.5f, 1.0f, 1.0f, 0.0f, 2},
                                 {0.0f, 0.0f, 0.1f, 0.1f, 1.0f, 1}};  // odd last entry ignored
  const engine::Mesh m = card_mesh(entries);
  // 320 cards, each made of two quads, give eight vertices and twelve indices per card.
  ASSERT_EQ(m.positions.size(), 320u * 8);
  ASSERT_EQ(m.indices.size(), 320u * 12);
  bool saw_flower = false;
  for (std::size_t v = 0; v < m.positions.size(); v += 4) {
    const float kind = m.colors[v].w;
    const float y0 = m.positions[v].y;
    // The height slot packs two numbers, four times the size in centimetres plus the corner from 0
    // to 3. A 30 cm tuft has 120 to 123.
    EXPECT_EQ(m.positions[v + 3].y, y0 + 3.0f);
    // Entries of kind 2 arrive with w = 1. Their sizes of 9 m and 0 m are held to 400 cm and 1 cm.
    if (kind == 1.0f) {
      saw_flower = true;
      EXPECT_TRUE(y0 == 4.0f * 400.0f || y0 == 4.0f * 1.0f);  // clamped sizes
    } else {
      EXPECT_TRUE(y0 == 4.0f * 30.0f || y0 == 4.0f * 31.0f);  // 30.5 cm rounds away from zero
    }
  }
  EXPECT_TRUE(saw_flower);
  // Corner UVs: bottom-left (u0, v1) first.
  EXPECT_EQ(m.uvs[0].x, m.uvs[3].x);
  EXPECT_EQ(m.uvs[0].y, m.uvs[1].y);
  EXPECT_EQ(m.uvs[2].y, m.uvs[3].y);
  // Image v grows downwards, so the bottom corner has the larger value.
  EXPECT_GT(m.uvs[0].y, m.uvs[3].y);
  // No usable kind: no cards at all.
  std::vector<TuftEntry> odd{{0, 0, 1, 1, 1.0f, 7}, {0, 0, 1, 1, 1.0f, 7}};
  EXPECT_TRUE(card_mesh(odd).positions.empty());
  // A lone entry has no partner, so it yields no cards either.
  EXPECT_TRUE(card_mesh(std::vector<TuftEntry>(1)).positions.empty());
}

TEST(SceneVegGrass, CardMeshHoldsEveryCardOnceInItsFirstHalf) {
  const std::vector<TuftEntry> entries{{0.0f, 0.0f, 0.5f, 0.5f, 0.3f, 0}, {0.5f, 0.0f, 1.0f, 0.5f, 0.2f, 0},
                                       {0.0f, 0.5f, 0.5f, 1.0f, 0.4f, 1}, {0.5f, 0.5f, 1.0f, 1.0f, 0.1f, 1}};
  const engine::Mesh crossed = card_mesh(entries);
  EXPECT_TRUE(crossed.uvs1.empty()) << "without a distance the cards stay crossed";
  const engine::Mesh m = card_mesh(entries, 6.0f);
  ASSERT_EQ(m.positions.size(), 320u * 8);
  ASSERT_EQ(m.uvs1.size(), m.positions.size());
  EXPECT_EQ(m.positions, crossed.positions);
  EXPECT_EQ(m.indices, crossed.indices);
  const std::size_t half = m.positions.size() / 2;
  std::set<std::pair<float, float>> feet;
  for (std::size_t v = 0; v < half; v += 4) {
    // Second quads are stored in the same order, half a mesh later, so this offset finds the
    // partner of any vertex.
    const std::size_t w = v + half;  // the same card's second quad
    feet.insert({m.positions[v].x, m.positions[v].z});
    EXPECT_EQ(m.positions[w].x, m.positions[v].x);
    EXPECT_EQ(m.positions[w].z, m.positions[v].z);
    // The first colour value is the facing in whole turns: 0.9 plus a quarter wraps round to 0.15.
    EXPECT_NEAR(std::fmod(m.colors[v].x + 0.25f, 1.0f), m.colors[w].x, 1e-6f) << "turned a quarter";
    EXPECT_EQ(m.colors[w].w, m.colors[v].w) << "one tuft, one kind";
    for (std::size_t c = 0; c < 4; ++c) {
      // The second UV set tells the shader which of the two quads it has and the distance given to
      // card_mesh.
      EXPECT_EQ(m.uvs1[v + c], glm::vec2(0.0f, 6.0f));
      EXPECT_EQ(m.uvs1[w + c], glm::vec2(1.0f, 6.0f));
    }
  }
  EXPECT_EQ(feet.size(), 320u) << "the first half draws each card once";
  // Half of the indices touch only first quads, so a far tile can be drawn by halving its index
  // count.
  for (std::size_t k = 0; k < m.indices.size() / 2; ++k) EXPECT_LT(m.indices[k], half);
}

TEST(SceneVegGrass, CardPointsKeepEachQuadAndTheFirstHalf) {
  const std::vector<TuftEntry> entries{{0.0f, 0.0f, 0.5f, 0.5f, 0.3f, 0}, {0.5f, 0.0f, 1.0f, 0.5f, 0.2f, 0},
                                       {0.0f, 0.5f, 0.5f, 1.0f, 0.4f, 1}, {0.5f, 0.5f, 1.0f, 1.0f, 0.1f, 1}};
  const engine::Mesh m = card_mesh(entries, 6.0f);
  const CardPoints p = card_points(m);
  const std::size_t quads = m.positions.size() / 4;
  ASSERT_EQ(p.mesh.positions.size(), quads);
  ASSERT_EQ(p.half % 3, 0u);
  ASSERT_EQ(p.mesh.indices.size() % 3, 0u);
  for (std::size_t q = 0; q < quads; ++q) {
    // The quad's first corner, and the atlas corner across from it.
    EXPECT_EQ(p.mesh.positions[q], m.positions[q * 4]);
    EXPECT_EQ(p.mesh.colors[q], m.colors[q * 4]);
    EXPECT_EQ(p.mesh.uvs[q], m.uvs[q * 4]);
    // The normal's place holds the opposite atlas corner. Together with the UV it gives the tuft's
    // whole rectangle, which a single point could not otherwise carry.
    EXPECT_EQ(glm::vec2(p.mesh.normals[q]), m.uvs[q * 4 + 2]);
    EXPECT_EQ(p.mesh.uvs1[q], m.uvs1[q * 4]);
  }
  // The first half draws every first quad and no second one.
  std::set<std::uint32_t> first(p.mesh.indices.begin(), p.mesh.indices.begin() + p.half);
  // 320 points need padding to 321 indices, and that padding must repeat a first quad. Running on
  // to index 320 would draw a second quad, so the largest index has to stay 319.
  EXPECT_EQ(first.size(), quads / 2);
  EXPECT_EQ(*first.rbegin(), quads / 2 - 1);
  std::set<std::uint32_t> all(p.mesh.indices.begin(), p.mesh.indices.end());
  EXPECT_EQ(all.size(), quads);
}

TEST(SceneVegGrass, FarCardTilesDrawOneQuadACard) {
  const float from = single_quad_from(16.0f);
  // The distance is taken to the tile, but a card's foot may stand up to card_reach nearer, so
  // that much is added before the second quads can go.
  const float whole = from * single_quad_band + card_reach;  // every foot of the tile past the band
  struct Case {
    float distance, from;
    std::uint32_t count;
    const char* what;
  } cases[] = {
      {0.0f, from, 0, "the camera's tile: crossed cards"},
      {whole - 0.01f, from, 0, "a foot may still be in the band"},
      {whole, from, 1920, "all feet past the band: first quads alone"},
      {100.0f, from, 1920, "far"},
      {100.0f, 0.0f, 0, "no distance (a GPU): always whole"},
  };
  // 1920 is half of a card mesh's 3840 indices. A result of 0 tells the caller to draw them all.
  for (const Case& c : cases) EXPECT_EQ(card_draw_count(c.distance, c.from, 1920), c.count) << c.what;
  EXPECT_LT(single_quad_from(12.0f), single_quad_from(16.0f)) << "finer presets keep cards crossed farther";
  EXPECT_EQ(single_quad_from(25.0f), 5.0f) << "but never past 5 m";
}

TEST(SceneVegGrass, HeightImageAndParams) {
  // The step aims at about one metre between samples: cells of 0.5 m give 2, and cells of 2 m
  // still give 1, since a step of 0 would not advance.
  EXPECT_EQ(sampling_step(0.5), 2u);
  EXPECT_EQ(sampling_step(2.0), 1u);
  EXPECT_EQ(sampling_step(1.0 / 2.5), 3u);  // 2.5 rounds away from zero
  // 5 × 3 grid, step 2: 3 × 2 texels, last row clamped.
  std::vector<float> h(15);
  for (std::size_t i = 0; i < h.size(); ++i) h[i] = static_cast<float>(i);
  const HeightImage img = height_image(h, 5, 3, 2, 1.0);
  ASSERT_EQ(img.width, 3u);
  ASSERT_EQ(img.height, 2u);
  // Heights equal their index, and the origin's height of 1 is taken off. Row 0 gives 0, 2, 4 and
  // row 2 gives 10, 12, 14, each less 1.
  EXPECT_EQ(img.texels, (std::vector<float>{-1, 1, 3, 9, 11, 13}));
  GridFrame grid{5, 3, 0.5, 100.0, 200.0};
  const Origin o{10.0, 20.0, 1.0};
  const GrassParams p = initial_params(grid, o, img, 2, 20.0f, true);
  EXPECT_EQ(p.grid, glm::vec4(3, 2, 1.0f, 0.085f));
  // The first sample lies at the middle of its 0.5 m cell: 100 − 10 + 0.25 = 90.25, and −(200 −
  // 20) + 0.25 = −179.75 because scene z runs south. The extent below starts at the bare corner
  // instead.
  EXPECT_EQ(p.origin, glm::vec4(90.25f, -179.75f, 20.0f, 0.18f));
  EXPECT_EQ(p.extent, glm::vec4(90.0f, -180.0f, 2.5f, 1.5f));
  EXPECT_EQ(p.surf, glm::vec4(5, 3, 7, 1));
  // Until a ball is placed its clearing lies a million metres off with radius 0, so it flattens no
  // grass.
  EXPECT_EQ(p.ball, glm::vec4(1e6f, 1e6f, 0, 0));
}

// The centre is a tile number, rounded down after adding the 7 m lead. Looking down from x = 1
// gives 8 / 4 = 2; looking north from z = 1 gives −6 / 4 = −1.5, hence −2.
TEST(SceneVegGrass, FollowCameraAndBall) {
  // Looking straight down: the centre lies 7 m east.
  EXPECT_EQ(grass_centre({1.0f, 50.0f, 1.0f}, {0.0f, 1.0f, 0.0f}), glm::ivec2(2, 0));
  // Looking north (−z): back axis +z, lead 7 m north.
  EXPECT_EQ(grass_centre({1.0f, 2.0f, 1.0f}, {0.0f, 0.0f, 1.0f}), glm::ivec2(0, -2));
  // The tile's offset is added to the centre before scaling by 4 m: (2 + 1) × 4 = 12 and (−3 + 1)
  // × 4 = −8.
  EXPECT_EQ(tile_translation({2, -3}, {1, 1}), glm::vec3(12.0f, 0.0f, -8.0f));
  const glm::vec4 b = ball_clearing_value({3.0f, 1.0f, 4.0f}, 1.0f);
  EXPECT_NEAR(b.z, 0.28f, 1e-6f);
  EXPECT_EQ(b.x, 3.0f);
  EXPECT_EQ(b.y, 4.0f);
  // A move of 4 mm is ignored and one of 6 mm is written, so a ball at rest causes no needless
  // updates.
  EXPECT_FALSE(ball_needs_write(b, b + glm::vec4(0.004f, 0, 0, 0)));
  EXPECT_TRUE(ball_needs_write(b, b + glm::vec4(0.006f, 0, 0, 0)));
}

}  // namespace
}  // namespace quorvane::scene::grass
