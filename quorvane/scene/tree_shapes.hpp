// Procedural tree species and their shapes: five species, 22 fixed shapes
// grown from fixed seeds in a unit space (crown centre at the origin, y up,
// crown ellipsoid of horizontal semi-axis 1 and vertical semi-axis stretch).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "common/random.hpp"

namespace quorvane::scene::trees {

enum class TreeSpecies : std::uint8_t { Broadleaf = 0, Oak = 1, Birch = 2, Pine = 3, Fir = 4 };

inline constexpr std::size_t species_count = 5;

struct SpeciesInfo {
  std::string_view name;
  std::vector<float> stretches;
  std::string_view bark_photo;
  std::string_view foliage_photo;
  bool conifer = false;
};

const SpeciesInfo& species_info(TreeSpecies species);

struct LeafCard {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  glm::vec3 up{0.0f, 1.0f, 0.0f};
  float size = 0.0f;
  std::uint8_t cell = 0;  // 2 x 2 leaf atlas: column cell % 2, row cell / 2
  bool mirrored = false;
};

struct Branch {
  std::vector<glm::vec3> points;  // base first
  std::vector<float> radii;
};

struct TreeShape {
  TreeSpecies species = TreeSpecies::Broadleaf;
  float stretch = 1.0f;
  std::vector<LeafCard> cards;
  std::vector<Branch> branches;  // trunk first
};

// The shapes' generator: SplitMix64 with uniform numbers from the top 24 bits.
struct TreeRng {
  common::SplitMix64 mix;
  std::uint64_t next() { return mix.next_u64(); }
  float unit() { return static_cast<float>(mix.next_unit24()); }
  // y = 2u − 1 from the first draw, angle 2πu from the second.
  glm::vec3 unit_vector();
};

// Normalised v, or `fallback` when v is too short or not finite.
glm::vec3 normalize_or(glm::vec3 v, glm::vec3 fallback);

// Length from `start`, grown by 0.05 while the tip stays inside the crown
// envelope of norm `limit` (√(x² + (y/s)² + z²)), stopping at `cap`.
float grow_length(glm::vec3 from, glm::vec3 dir, float stretch, float start, float limit,
                  float cap);

Branch grow_branch(TreeRng& rng, glm::vec3 start, glm::vec3 direction, float length,
                   float base_radius, float bend, std::uint32_t segments);

LeafCard make_leaf_card(TreeRng& rng, glm::vec3 position, glm::vec3 direction, float size,
                        float jitter);

TreeShape generate_shape(TreeSpecies species, float stretch, std::uint64_t seed);

struct ShapeSpec {
  TreeSpecies species;
  float stretch;
  std::uint64_t seed;
};

// The 22 shapes in kit order: species, then variant stretch, then sub-index.
std::vector<ShapeSpec> shape_specs();

// All 22 shapes in kit order.
std::vector<TreeShape> generate_all_shapes();

}  // namespace quorvane::scene::trees
