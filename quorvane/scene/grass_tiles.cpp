/*
 * Makes the meshes, height samples and parameters for a square of 4 m grass tiles, and works out
 * where the tiles and the ball's clearing go. At spawn the level settings fix blade densities and
 * the tile grid, and the height image and material parameters must be made with the same step. Per
 * frame, tile centre and translations are derived afresh from the camera. Mesh vertices carry
 * packed data for the shader, not finished shapes. The functions share no mutable state, and
 * random numbers follow from the seed, so equal inputs give equal meshes.
 */
#include "quorvane/scene/grass_tiles.hpp"

#include <algorithm>
#include <cmath>

#include "common/random.hpp"
#include "common/saturating_cast.hpp"

namespace quorvane::scene::grass {

LevelSettings level_settings(std::uint8_t level) {
  switch (level) {
    // Both ranges are 3 here, so each tile counts as inner and no outer mesh is needed.
    case 0: return {3, 3, 300.0f, std::nullopt, 12.0f, false};
    case 1: return {4, 2, 700.0f, 200.0f, 16.0f, true};
    case 3: return {6, 3, 1700.0f, 360.0f, 25.0f, true};
    default: return {5, 2, 1400.0f, 300.0f, 20.0f, true};
  }
}

// A 0.4 m cell gives 2.5, rounded to 3. The negated test also sends NaN and negative sizes to 1,
// and the cap keeps the cast in range when a tiny or zero cell gives a huge or infinite quotient.
std::uint32_t sampling_step(double cell_size) {
  const double r = std::round(1.0 / cell_size);
  if (!(r >= 1.0)) return 1;
  return r > 1e6 ? 1'000'000u : static_cast<std::uint32_t>(r);
}

GrassRng::GrassRng(std::uint64_t seed) : state(seed ^ common::golden_gamma) {}

// Draws leave the state alone, so their order doesn't matter. After advance(6), draw 1 is what
// draw 7 was before.
std::uint64_t GrassRng::draw(std::uint64_t k) const {
  return common::splitmix64_mix(state + k * common::golden_gamma);
}

float GrassRng::unit(std::uint64_t k) const {
  return static_cast<float>(common::unit_from_top24(draw(k)));
}

void GrassRng::advance(std::uint64_t draws) { state += draws * common::golden_gamma; }

engine::Mesh blade_mesh(float density, float width_scale, std::uint64_t seed, bool single_triangle) {
  engine::Mesh m;
  // The product is truncated: 300 blades per m² over the tile's 16 m² gives 4800.
  const auto blades = static_cast<std::uint32_t>(density * 16.0f);
  constexpr float five[5][2] = {{-1.0f, 0.0f}, {1.0f, 0.0f}, {-1.0f, 0.55f}, {1.0f, 0.55f}, {0.0f, 1.0f}};
  constexpr float three[3][2] = {{-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
  const std::span<const float[2]> verts = single_triangle ? std::span<const float[2]>(three) : std::span<const float[2]>(five);
  m.positions.reserve(std::size_t(blades) * verts.size());
  GrassRng rng(seed);
  for (std::uint32_t b = 0; b < blades; ++b) {
    const float x = rng.unit(1) * 4.0f;
    const float z = rng.unit(2) * 4.0f;
    const glm::vec4 colour(rng.unit(3), rng.unit(4), rng.unit(5), rng.unit(6));
    // Must cover the highest draw used above, or neighbouring blades would share random numbers.
    rng.advance(6);
    for (const auto& v : verts) {
      // A blade's vertices all sit at its root; the UV holds the side, scaled by width, and the
      // fraction of the height. The colour is four random numbers, the same at each vertex.
      m.positions.push_back({x, 0.0f, z});
      m.normals.push_back({0.0f, 1.0f, 0.0f});
      m.uvs.push_back({v[0] * width_scale, v[1]});
      m.colors.push_back(colour);
    }
    const auto o = static_cast<std::uint32_t>(verts.size() * b);
    if (single_triangle) m.indices.insert(m.indices.end(), {o, o + 1, o + 2});
    else m.indices.insert(m.indices.end(), {o, o + 1, o + 2, o + 2, o + 1, o + 3, o + 2, o + 3, o + 4});
  }
  return m;
}

engine::Mesh card_mesh(std::span<const TuftEntry> entries, float single_from) {
  engine::Mesh m;
  const std::size_t tufts = entries.size() / 2;
  std::vector<std::uint32_t> by_kind[3];
  // Two consecutive entries make one tuft, filed under the first one's kind. An odd last entry is
  // dropped, and so are tufts of kind 3 or more.
  for (std::size_t t = 0; t < tufts; ++t) {
    const std::uint8_t kind = entries[2 * t].kind;
    if (kind < 3) by_kind[kind].push_back(static_cast<std::uint32_t>(t));
  }
  const auto first_non_empty = [&](int a, int b, int c) -> const std::vector<std::uint32_t>* {
    for (const int k : {a, b, c}) {
      if (!by_kind[k].empty()) return &by_kind[k];
    }
    return nullptr;
  };
  // The cards' first quads, then their second ones: the first half of the
  // mesh draws every card once.
  struct Card {
    float x, z, f, g, b;
    std::uint32_t tuft;
  };
  std::vector<Card> cards;
  GrassRng rng(card_seed);
  for (std::uint32_t card = 0; card < card_count; ++card) {
    const float x = rng.unit(1) * 4.0f;
    const float z = rng.unit(2) * 4.0f;
    const float c = rng.unit(3);
    // About 62% of cards want kind 0, 33% kind 1 and 5% kind 2. An empty kind falls back in the
    // order given: c = 0.7 without kind 1 takes kind 2, then kind 0.
    const std::vector<std::uint32_t>* list = c < 0.62f   ? first_non_empty(0, 1, 2)
                                             : c < 0.95f ? first_non_empty(1, 2, 0)
                                                         : first_non_empty(2, 1, 0);
    // Null means no kind has a tuft, which holds for each card alike, so the mesh stays empty.
    if (!list) break;
    const std::uint32_t tuft = (*list)[rng.draw(4) % list->size()];
    cards.push_back({x, z, rng.unit(5), rng.unit(6), rng.unit(7), tuft});
    rng.advance(7);
  }
  for (std::uint32_t q = 0; q < 2; ++q) {
    for (const Card& k : cards) {
      const TuftEntry& e = entries[2 * k.tuft + q];
      // Whole centimetres from 1 to 400, with NaN as 1, so that the size can be packed with the
      // corner number below.
      const double cm = std::round(static_cast<double>(e.size) * 100.0);
      const float S = static_cast<float>(std::clamp(std::isnan(cm) ? 1.0 : cm, 1.0, 400.0));
      // The second quad's value is shifted by a quarter and wrapped into 0 to 1: 0.9 becomes 0.15.
      const float hue = k.f + 0.25f * static_cast<float>(q);
      const glm::vec4 colour(hue - std::floor(hue), k.g, k.b, static_cast<float>(e.kind) * 0.5f);
      // Corners 0 and 2 are diagonal opposites; card_points relies on this order to keep a quad's
      // whole atlas rectangle in one point.
      const glm::vec2 uvs[4] = {{e.u0, e.v1}, {e.u1, e.v1}, {e.u1, e.v0}, {e.u0, e.v0}};
      const auto base = static_cast<std::uint32_t>(m.positions.size());
      for (std::uint32_t corner = 0; corner < 4; ++corner) {
        // The y is no height but corner + 4 × centimetres: 0.85 m at corner 2 gives 342, which
        // splits back into 85 and remainder 2. The largest value, 1603, is exact in a float.
        m.positions.push_back({k.x, static_cast<float>(corner) + 4.0f * S, k.z});
        m.normals.push_back({0.0f, 1.0f, 0.0f});
        m.uvs.push_back(uvs[corner]);
        m.colors.push_back(colour);
        if (single_from > 0.0f) m.uvs1.push_back({static_cast<float>(q), single_from});
      }
      m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
  }
  return m;
}

void pad_to_triples(std::vector<std::uint32_t>& points) {
  while (!points.empty() && points.size() % 3 != 0) points.push_back(points.back());
}

// Expects card_mesh's layout of four vertices a quad and ignores its indices. An empty mesh leaves
// `half` at 0.
CardPoints card_points(const engine::Mesh& cards) {
  CardPoints out;
  engine::Mesh& m = out.mesh;
  m.bounds = cards.bounds;
  const std::size_t quads = cards.positions.size() / 4;
  for (std::size_t q = 0; q < quads; ++q) {
    const std::size_t v = q * 4;
    m.positions.push_back(cards.positions[v]);
    m.normals.push_back({cards.uvs[v + 2].x, cards.uvs[v + 2].y, 0.0f});
    m.uvs.push_back(cards.uvs[v]);
    m.colors.push_back(cards.colors[v]);
    if (!cards.uvs1.empty()) m.uvs1.push_back(cards.uvs1[v]);
    m.indices.push_back(static_cast<std::uint32_t>(q));
    // The padding must go in before the second quads start, so that `half` ends on a whole triple.
    // With 320 cards, 320 indices become 321, and the full list 642.
    if (q + 1 == quads / 2) {
      pad_to_triples(m.indices);
      out.half = static_cast<std::uint32_t>(m.indices.size());
    }
  }
  pad_to_triples(m.indices);
  return out;
}

float single_quad_from(float zone_radius) {
  // A tuft's look up close does not change with the preset: the finer ones
  // only reach farther, so past 5 m their cards are one quad too.
  return std::min(0.3f * std::max(zone_radius, 0.0f), 5.0f);
}

// With single_from 5 m, the switch comes at d = 5 × 1.25 + 1.3 = 7.55 m. A zero or NaN single_from
// keeps the whole mesh.
std::uint32_t card_draw_count(float d, float single_from, std::uint32_t half) {
  if (!(single_from > 0.0f)) return 0;
  return d - card_reach >= single_from * single_quad_band ? half : 0;
}

// Zero-sized grids or too few heights give an empty 0 × 0 image.
HeightImage height_image(std::span<const float> heights, std::uint32_t grid_width,
                         std::uint32_t grid_height, std::uint32_t step, double origin_z) {
  HeightImage img;
  if (grid_width == 0 || grid_height == 0 || heights.size() < std::size_t(grid_width) * grid_height) {
    return img;
  }
  const std::uint32_t s = std::max<std::uint32_t>(1, step);
  // Samples start at index 0 and stop at the last multiple of the step inside the grid: 10 columns
  // at step 4 give 3 samples, from columns 0, 4 and 8.
  img.width = (grid_width - 1) / s + 1;
  img.height = (grid_height - 1) / s + 1;
  img.texels.reserve(std::size_t(img.width) * img.height);
  for (std::uint32_t j = 0; j < img.height; ++j) {
    const std::size_t row = std::min<std::uint64_t>(std::uint64_t(s) * j, grid_height - 1);
    for (std::uint32_t i = 0; i < img.width; ++i) {
      const std::size_t col = std::min<std::uint64_t>(std::uint64_t(s) * i, grid_width - 1);
      // The subtraction runs in double and is narrowed afterwards, which keeps precision when the
      // origin is high.
      img.texels.push_back(static_cast<float>(heights[row * grid_width + col] - origin_z));
    }
  }
  return img;
}

// `step` must be the one the image was sampled with, and at least 1, since it sets the texel
// spacing. `ball` keeps its far-away default until ball_clearing writes it.
GrassParams initial_params(const GridFrame& grid, const Origin& origin, const HeightImage& image,
                           std::uint32_t step, float zone_radius, bool cards) {
  const double c = grid.cell;
  GrassParams p;
  p.grid = {static_cast<float>(image.width), static_cast<float>(image.height),
            static_cast<float>(step * c), 0.085f};
  // The first sample lies at the centre of the north-west cell, half a cell in from the corner
  // held in `extent`. Northings are negated because scene z grows southwards.
  p.origin = {static_cast<float>(grid.west + c / 2.0 - origin.x),
              static_cast<float>(-(grid.north - c / 2.0 - origin.y)), zone_radius, 0.18f};
  p.extent = {static_cast<float>(grid.west - origin.x), static_cast<float>(-(grid.north - origin.y)),
              static_cast<float>(grid.width * c), static_cast<float>(grid.height * c)};
  p.surf = {static_cast<float>(grid.width), static_cast<float>(grid.height), 7.0f, cards ? 1.0f : 0.0f};
  return p;
}

// A range of 5 gives 11 × 11 = 121 places, 25 of them inner at inner_range 2. `has_outer` must
// match the meshes really built, as spawn picks the outer mesh for each blade tile that isn't
// inner.
std::vector<TilePlan> tile_plan(const LevelSettings& s, bool has_outer, bool with_cards) {
  std::vector<TilePlan> out;
  for (std::int32_t j = -s.range; j <= s.range; ++j) {
    for (std::int32_t i = -s.range; i <= s.range; ++i) {
      const bool inner = std::max(std::abs(i), std::abs(j)) <= s.inner_range;
      if (inner || has_outer) out.push_back({{i, j}, inner, false});
      if (with_cards) out.push_back({{i, j}, inner, true});
    }
  }
  return out;
}

glm::ivec2 grass_centre(glm::vec3 position, glm::vec3 back) {
  // Used when the view has no horizontal direction, such as straight down, where the inverse
  // length below is infinite.
  glm::vec2 lead(7.0f, 0.0f);
  const float bl = glm::length(back);
  if (bl > 0.0f && std::isfinite(bl)) {
    const glm::vec3 b = back / bl;
    const float len2 = b.x * b.x + b.z * b.z;
    const float inv = 1.0f / std::sqrt(len2);
    if (std::isfinite(inv) && inv > 0.0f) lead = -glm::vec2(b.x, b.z) * inv * 7.0f;
  }
  // From (10, 10) looking towards −z, the point ahead is (10, 3), cell (2, 0). Floor rather than
  // truncation keeps the cells around zero as wide as the others.
  return {common::saturating_cast<std::int32_t>(std::floor((position.x + lead.x) / tile_size)),
          common::saturating_cast<std::int32_t>(std::floor((position.z + lead.y) / tile_size))};
}

// Gives the tile's lowest x and z corner, from which mesh positions run 0 to 4 m; i goes with x
// and j with z.
glm::vec3 tile_translation(glm::ivec2 centre, GrassTile tile) {
  return {tile_size * static_cast<float>(centre.x + tile.i), 0.0f,
          tile_size * static_cast<float>(centre.y + tile.j)};
}

glm::vec4 ball_clearing_value(glm::vec3 position, float scale) {
  // A scale of 1 gives 0.28; ball_clearing passes a negative scale for a mirrored ball, so −1
  // gives 0.16.
  return {position.x, position.z, 0.22f + 0.06f * scale, 0.0f};
}

bool ball_needs_write(glm::vec4 current, glm::vec4 next) {
  // Compares with the value last written, not last frame's, so slow drift adds up until it
  // triggers a write. A scale change counts too, once it exceeds about 0.083.
  return glm::length(next - current) > 0.005f;
}

}  // namespace quorvane::scene::grass
