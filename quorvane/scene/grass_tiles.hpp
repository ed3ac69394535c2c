// The grass around the camera: the level table, the shared blade and tuft
// card meshes, the height image the grass shader reads, the material's
// initial parameters, and the pure parts of the per-frame systems (where
// the tiles go for a camera, where the ball clears the grass).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/gfx/mesh.hpp"
#include "quorvane/course/scene_data.hpp"

namespace quorvane::scene::grass {

inline constexpr float tile_size = 4.0f;

// A tile's offset (in tiles) from the snapped grass centre.
struct GrassTile {
  std::int32_t i = 0;
  std::int32_t j = 0;
  friend bool operator==(const GrassTile&, const GrassTile&) = default;
};

// Marks the tiles of tuft cards (beside the blade tiles of the same offset).
struct CardTile {};

// The quarter of its tile (grass_lod.hpp) that a blade entity draws: a tile
// of blades is four entities.
struct BladeQuarter {
  std::uint8_t q = 0;
};

struct LevelSettings {
  std::int32_t range = 5;        // tiles −n … n per axis
  std::int32_t inner_range = 2;  // max(|i|, |j|) ≤ r: inner mesh
  float inner_density = 1400.0f;  // blades per m²
  std::optional<float> outer_density = 300.0f;
  float zone_radius = 20.0f;
  bool cards = true;
};

// Levels above 3 count as 2.
LevelSettings level_settings(std::uint8_t level);

// 1 / cell size rounded half away from zero, at least 1.
std::uint32_t sampling_step(double cell_size);

// The SplitMix64 stream of the grass meshes: item n's draw k (from 1).
struct GrassRng {
  std::uint64_t state = 0;
  explicit GrassRng(std::uint64_t seed);
  std::uint64_t draw(std::uint64_t k) const;
  float unit(std::uint64_t k) const;
  void advance(std::uint64_t draws);
};

// density × 16 blades of five vertices and three triangles each; with
// `single_triangle`, of three vertices (base corners and tip) and one
// triangle: a software rasteriser's time goes with the vertices it shades,
// and the bend of a blade a few millimetres wide shows little.
engine::Mesh blade_mesh(float density, float width_scale, std::uint64_t seed, bool single_triangle = false);

// One cell of the tuft atlas.
struct TuftEntry {
  float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
  float size = 0.0f;  // metres
  std::uint8_t kind = 0;  // 0 rough tuft, 1 tall grass, 2 flower
};

inline constexpr std::uint32_t card_count = 320;
inline constexpr std::uint64_t card_seed = 31479;
inline constexpr std::uint64_t inner_seed = 27221;
inline constexpr std::uint64_t outer_seed = 27222;

// 320 crossed-quad cards drawn from the tuft entries (taken in pairs): the
// 320 first quads, then the 320 second ones. With `single_from` > 0 (metres)
// each vertex's second UV set holds its quad (0, 1) and that distance, from
// which the shader turns a card into its first quad alone, facing the camera
// (`single_quad_band`): a software rasteriser shades vertices on one thread,
// and a far tuft reads as well flat. Tiles whose cards are all that far draw
// the first half of the mesh.
inline constexpr float single_quad_band = 1.25f;  // wholly one quad at single_from × this
engine::Mesh card_mesh(std::span<const TuftEntry> entries, float single_from = 0.0f);
// The same quads as one point each (a quad's first corner, with the atlas
// corner across from it as its normal's x and y) for a geometry stage to
// make the quads of: the first quads, then the second ones, each half padded
// with its last point to whole triples of indices; `half` is the first's
// count.
// Pads a point list with its last point to whole triples: draws count
// their indices in threes.
void pad_to_triples(std::vector<std::uint32_t>& points);
struct CardPoints {
  engine::Mesh mesh;
  std::uint32_t half = 0;
};
CardPoints card_points(const engine::Mesh& cards);
// The distance from which cards turn into one quad, for a zone radius:
// 0.3 × the radius, at most 5 m.
float single_quad_from(float zone_radius);
// How far a card's foot moves from its place in the mesh (up to 0.9 m along
// each axis, hashed from the world position), and a little more.
inline constexpr float card_reach = 1.3f;
// The indices a card tile draws whose nearest point lies `d` metres from the
// camera (horizontally): the first `half` (one quad a card) when every card
// foot in it lies wholly past the crossed ones, else 0 (all).
std::uint32_t card_draw_count(float d, float single_from, std::uint32_t half);

// The height image: nx × ny samples of the terrain every `step` samples,
// minus the scene origin's height, rows north to south.
struct HeightImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<float> texels;
};
HeightImage height_image(std::span<const float> heights, std::uint32_t grid_width,
                         std::uint32_t grid_height, std::uint32_t step, double origin_z);

// The grass material's uniform block.
struct GrassParams {
  glm::vec4 grid{0.0f};
  glm::vec4 origin{0.0f};
  glm::vec4 extent{0.0f};
  glm::vec4 surf{0.0f};
  glm::vec4 ball{1'000'000.0f, 1'000'000.0f, 0.0f, 0.0f};
};

struct GridFrame {
  std::uint32_t width = 0;   // W, cells
  std::uint32_t height = 0;  // H, cells
  double cell = 1.0;         // c, metres
  double west = 0.0;
  double north = 0.0;
};

GrassParams initial_params(const GridFrame& grid, const Origin& origin, const HeightImage& image,
                           std::uint32_t step, float zone_radius, bool cards);

// One tile to spawn: which mesh it uses.
struct TilePlan {
  GrassTile tile;
  bool inner = true;
  bool card = false;
};
// Blade tiles (and card tiles after each when `with_cards`), j outer, i inner.
std::vector<TilePlan> tile_plan(const LevelSettings& s, bool has_outer, bool with_cards);

// The snapped grass centre for a camera at `position` whose local +z axis
// is `back`: the 4 m cell of the point 7 m ahead of it.
glm::ivec2 grass_centre(glm::vec3 position, glm::vec3 back);
glm::vec3 tile_translation(glm::ivec2 centre, GrassTile tile);

// The clearing of a ball at `position` with x-axis scale `scale`.
glm::vec4 ball_clearing_value(glm::vec3 position, float scale);
// Whether the material's value must be rewritten (moved more than 5 mm).
bool ball_needs_write(glm::vec4 current, glm::vec4 next);

}  // namespace quorvane::scene::grass
