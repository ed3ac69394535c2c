// What can show on each 4 m cell of the grass tile grid, worked out once per
// course scene from the surface grid, so that the tiles that would draw
// nothing are not drawn: a tile on the green, sand, water or paths grows no
// blade; mown grass (fairway, tee, fringe) shrinks to nothing beyond 8 m
// from the camera; nothing grows beyond the zone radius round the point
// ahead of the camera; tuft cards grow only in rough and woods.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/glm.hpp>

namespace quorvane::scene::grass {

enum class Growth : std::uint8_t {
  None,   // no blade on any foot of the cell
  Short,  // mown grass only: gone beyond 8 m from the camera
  Tall,   // rough or woods somewhere: blades at every distance
};

// The course's surface grid in scene coordinates.
struct SurfaceGrid {
  std::span<const std::uint8_t> codes;  // width × height, row 0 north
  std::uint32_t width = 0, height = 0;
  float cell = 1.0f;    // metres
  glm::vec2 corner{0};  // scene x, z of the north-west corner
};

struct GrassField {
  glm::ivec2 first{0};  // tile-grid index (floor(x / 4), floor(z / 4)) of the first cell
  glm::ivec2 size{0};   // cells along x and z
  std::vector<Growth> blades;
  std::vector<std::uint8_t> cards;  // 1: a tuft card may show
  Growth blades_at(glm::ivec2 cell) const;
  bool cards_at(glm::ivec2 cell) const;
};

// The field of a surface grid. Blade feet read the surface through a
// jitter of up to half a surface cell, card feet also move up to 0.9 m:
// each 4 m cell looks that far beyond its edges.
GrassField grass_field(const SurfaceGrid& grid);

// Where the grass draws for a camera: its horizontal position, the zone
// centre ahead of it and the zone radius.
struct GrassView {
  glm::vec2 camera{0};
  std::optional<glm::vec2> focus;  // none: not told apart from the shader's (looking nearly straight down)
  float zone_radius = 20.0f;
};

// The zone centre of a camera at `position` whose local +z axis is `back`:
// 7 m ahead of it. None when it looks so nearly straight down that the
// shader's choice of direction cannot be told on this side.
std::optional<glm::vec2> zone_focus(glm::vec3 position, glm::vec3 back);

// Whether the tile whose corner is at scene (x, z) `corner` can draw
// anything for `view`.
bool tile_shows(const GrassField& field, const GrassView& view, glm::vec2 corner, bool card);

}  // namespace quorvane::scene::grass
