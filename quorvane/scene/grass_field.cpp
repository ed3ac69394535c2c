/*
 * Reduces the surface codes to one blade class and one card flag per tile-grid cell, then answers
 * for a tile and a view whether drawing it could show anything. grass_field builds the arrays, and
 * tile_shows reads them through bounds-checked lookups in which a cell outside the field counts as
 * bare. The tests lean towards drawing: reaches and radii carry a little slack, and a view without
 * a focus skips the zone test.
 */
#include "quorvane/scene/grass_field.hpp"

#include <algorithm>
#include <cmath>

#include "common/saturating_cast.hpp"
#include "quorvane/scene/grass_tiles.hpp"

namespace quorvane::scene::grass {

namespace {

// How the grass shader grows on a surface code: rough, woods and the land
// outside the holes grow tall; fairway, tee, fringe and the range are mown.
Growth growth_of(std::uint8_t code) {
  // Codes not listed grow nothing, so a new surface stays bare until it is added here.
  switch (code) {
    case 0: case 1: case 9: return Growth::Tall;
    case 2: case 4: case 8: case 11: return Growth::Short;
    default: return Growth::None;
  }
}

// Feet read the surface up to (0.45 + 0.2) · √2 / 2 of a surface cell away.
constexpr float jitter_cells = 0.47f;
// Card feet move up to 0.9 m along each axis.
constexpr float card_shift = 0.9f;
// Float rounding between this and the shader.
constexpr float slack = 0.05f;

// Each axis gives how far p lies outside the square, 0 when within it. For p (-3, 2) and a square
// of side 4 at the origin that is (3, 0), so 3.
float distance_to_square(glm::vec2 p, glm::vec2 lo, float side) {
  const glm::vec2 d = glm::max(glm::max(lo - p, p - (lo + side)), glm::vec2(0.0f));
  return glm::length(d);
}

}  // namespace

Growth GrassField::blades_at(glm::ivec2 cell) const {
  const glm::ivec2 i = cell - first;
  if (i.x < 0 || i.y < 0 || i.x >= size.x || i.y >= size.y) return Growth::None;
  return blades[std::size_t(i.y) * std::size_t(size.x) + std::size_t(i.x)];
}

bool GrassField::cards_at(glm::ivec2 cell) const {
  const glm::ivec2 i = cell - first;
  if (i.x < 0 || i.y < 0 || i.x >= size.x || i.y >= size.y) return false;
  return cards[std::size_t(i.y) * std::size_t(size.x) + std::size_t(i.x)] != 0;
}

GrassField grass_field(const SurfaceGrid& g) {
  GrassField f;
  // The negated test also refuses a NaN cell size, and the product is taken in size_t. The field
  // returned has size 0, so every lookup finds nothing.
  if (g.width == 0 || g.height == 0 || !(g.cell > 0.0f) || g.codes.size() < std::size_t(g.width) * g.height) return f;
  const float reach = card_shift + jitter_cells * g.cell + slack;
  const glm::vec2 lo = g.corner - reach;
  const glm::vec2 hi = g.corner + glm::vec2(float(g.width), float(g.height)) * g.cell + reach;
  // Floor, not truncation: with 1 m cells the reach is 1.42 m, so a grid starting at x = 0 needs
  // tile floor(-1.42 / 4) = -1, where truncation would give 0 and lose that column.
  f.first = {common::saturating_cast<std::int32_t>(std::floor(lo.x / tile_size)),
             common::saturating_cast<std::int32_t>(std::floor(lo.y / tile_size))};
  const glm::ivec2 last{common::saturating_cast<std::int32_t>(std::floor(hi.x / tile_size)),
                        common::saturating_cast<std::int32_t>(std::floor(hi.y / tile_size))};
  f.size = glm::max(last - f.first + 1, glm::ivec2(0));
  const std::size_t n = std::size_t(f.size.x) * std::size_t(f.size.y);
  f.blades.assign(n, Growth::None);
  f.cards.assign(n, 0);
  // The surface cells a rectangle of scene metres touches, clamped to the grid.
  auto cells = [&](glm::vec2 a, glm::vec2 b, auto&& visit) {
    // A rectangle wholly off the grid ends with its last index below its first, so nothing is
    // visited and the tile stays bare.
    const glm::vec2 ca = (a - g.corner) / g.cell, cb = (b - g.corner) / g.cell;
    const int x0 = std::max(0, int(std::floor(ca.x))), z0 = std::max(0, int(std::floor(ca.y)));
    const int x1 = std::min(int(g.width) - 1, int(std::floor(cb.x))), z1 = std::min(int(g.height) - 1, int(std::floor(cb.y)));
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) visit(g.codes[std::size_t(z) * g.width + std::size_t(x)]);
  };
  const float blade_reach = jitter_cells * g.cell + slack;
  for (int j = 0; j < f.size.y; ++j) {
    for (int i = 0; i < f.size.x; ++i) {
      const glm::vec2 corner = glm::vec2(f.first + glm::ivec2(i, j)) * tile_size;
      Growth best = Growth::None;
      // Taking the maximum relies on the enum order None, Short, Tall: one tall cell outweighs any
      // number of mown ones.
      cells(corner - blade_reach, corner + tile_size + blade_reach,
            [&](std::uint8_t code) { best = std::max(best, growth_of(code)); });
      bool card = false;
      // Cards look farther than blades (1.42 m against 0.52 m with 1 m cells), so a tile can show
      // a card while having no blade.
      cells(corner - reach, corner + tile_size + reach,
            [&](std::uint8_t code) { card = card || growth_of(code) == Growth::Tall; });
      const std::size_t k = std::size_t(j) * std::size_t(f.size.x) + std::size_t(i);
      f.blades[k] = best;
      f.cards[k] = card ? 1 : 0;
    }
  }
  return f;
}

std::optional<glm::vec2> zone_focus(glm::vec3 position, glm::vec3 back) {
  const float bl = glm::length(back);
  if (!(bl > 0.0f) || !std::isfinite(bl)) return std::nullopt;
  const glm::vec2 h(back.x / bl, back.z / bl);
  const float len = glm::length(h);
  // A NaN or infinity in either coordinate makes the sum non-finite, so one test covers both.
  if (!(len > 0.01f) || !std::isfinite(position.x + position.z)) return std::nullopt;
  return glm::vec2(position.x, position.z) - h / len * 7.0f;
}

bool tile_shows(const GrassField& field, const GrassView& view, glm::vec2 corner, bool card) {
  // Rounds to the nearest cell, since a corner computed as 7.9999 must find cell 2, not 1.
  const glm::ivec2 cell{common::saturating_cast<std::int32_t>(std::floor(corner.x / tile_size + 0.5f)),
                        common::saturating_cast<std::int32_t>(std::floor(corner.y / tile_size + 0.5f))};
  // Beyond the zone radius every foot fades to nothing.
  const float spread = card ? card_shift : 0.0f;
  // For cards the square grows by 0.9 m on every side, to 5.8 m across, because their feet may
  // stand outside the tile.
  if (view.focus &&
      distance_to_square(*view.focus, corner - spread, tile_size + 2.0f * spread) >= view.zone_radius + slack)
    return false;
  if (card) return field.cards_at(cell);
  switch (field.blades_at(cell)) {
    case Growth::None: return false;
    // Measured from the camera, not from the focus as the zone test is.
    case Growth::Short: return distance_to_square(view.camera, corner, tile_size) < 8.0f + slack;
    case Growth::Tall: return true;
  }
  return true;
}

}  // namespace quorvane::scene::grass
