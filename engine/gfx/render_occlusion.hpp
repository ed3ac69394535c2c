#pragma once
// Culling that knows what is hidden. Items are gathered into 64 m cells of
// the ground plane; a camera first culls whole cells by their bounds, then
// the items of the cells it keeps. Occlusion: the farthest depth of each
// square block of pixels (`k_depth_block_pixels` a side) of a camera's last frame, and the pyramid of ever
// coarser maxima built on it; a box whose nearest point lies behind the
// farthest depth of every block it covers was hidden then, and is not drawn
// while the camera stays where it was (a moved camera draws everything in
// view and gives the next frame its pyramid).

#include <glm/glm.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

// A world-space box.
struct WorldBox {
  glm::vec3 lo{0.0f}, hi{0.0f};
};

// The box `lo`..`hi` moved by `model`.
WorldBox world_box(glm::vec3 lo, glm::vec3 hi, const glm::mat4& model);

// Side of the pixel blocks of the pyramid's base: smaller blocks let the
// gaps of sparse occluders (crowns) hide less of what lies behind them.
inline constexpr std::uint32_t k_depth_block_pixels = 4;

struct DepthPyramid {
  glm::mat4 view_proj{1.0f};  // of the frame it was drawn in
  glm::vec3 eye{0.0f}, forward{0.0f, 0.0f, -1.0f};
  glm::mat4 projection{1.0f};
  glm::vec2 area_origin{0.0f}, area_size{0.0f};  // the viewport, target pixels
  std::vector<glm::uvec2> sizes;                 // per level; level 0: blocks of the base
  std::vector<std::vector<float>> levels;
  bool valid() const { return !levels.empty(); }
};

// Builds the levels above `base` (width × height farthest depths of
// blocks), each the maximum of 2 × 2 texels of the one below.
void build_depth_pyramid(DepthPyramid& p, std::vector<float> base, std::uint32_t width, std::uint32_t height);

// Whether the pyramid still speaks for a camera at `eye` looking along
// `forward` with `projection`: moved less than half a metre, turned less
// than 3°, the same lens.
bool pyramid_usable(const DepthPyramid& p, glm::vec3 eye, glm::vec3 forward, const glm::mat4& projection);

// Whether the box was wholly hidden in the pyramid's frame. Boxes crossing
// the near plane or reaching outside the viewport count as seen.
bool box_occluded(const DepthPyramid& p, const WorldBox& box);

// Items gathered by the cell of their box's centre on the ground (x, z).
struct CellGroup {
  WorldBox box;                       // union of its items' boxes
  std::vector<std::uint32_t> items;  // indices of the caller's list
};
inline constexpr float k_cull_cell_size = 64.0f;
std::vector<CellGroup> group_into_cells(std::span<const WorldBox> boxes, std::span<const std::uint32_t> items);

}  // namespace engine
