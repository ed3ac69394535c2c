/*
 * Builds the CPU vertex and index buffers of the leaf cards, branch tubes, impostor quads and
 * trunk lathe, and copies them into engine meshes. The builders append to a fresh TreeMeshData and
 * use the vertex count reached so far as the base of the next indices, so the arrays they fill
 * must grow together. The first branch's tube and the lathe share one ring table and one bark
 * mapping, so a change to either belongs in both. Shading is baked in through grey vertex colours
 * and bent normals.
 */
#include "quorvane/scene/tree_meshes.hpp"

#include <algorithm>
#include <cmath>

namespace quorvane::scene::trees {

namespace {

constexpr float two_pi = 6.28318530717958647692f;
const glm::vec3 y_axis(0.0f, 1.0f, 0.0f);

// Gradient of x² + (y/s)² + z², so the normal suits a crown of radius 1 and half-height s. With s
// = 2, (0.6, 1.6, 0) gives (0.6, 0.4, 0) before normalising; the centre has no direction and takes
// up.
glm::vec3 crown_normal(glm::vec3 p, float s) {
  return normalize_or(glm::vec3(p.x, p.y / (s * s), p.z), y_axis);
}

// Darkens the inside and underside of the crown: on the axis at y = −s it gives 0.7 · 0.45 =
// 0.315, at distance 1 and y = s it gives 1. The clamp keeps pow from a negative base.
float crown_grey(glm::vec3 p, float s) {
  const float c = std::clamp(p.y / (2.0f * s) + 0.5f, 0.0f, 1.0f);
  return (0.7f + 0.3f * std::min(1.0f, std::sqrt(p.x * p.x + p.z * p.z))) *
         (0.45f + 0.55f * std::pow(c, 0.8f));
}

// The trunk lathe's rings from the foot up: height, radius, grey.
constexpr float lathe_rings[5][3] = {
    {-0.15f, 1.25f, 0.35f}, {0.0f, 1.25f, 0.45f}, {0.08f, 1.0f, 0.6f}, {0.5f, 0.75f, 0.8f}, {1.0f, 0.45f, 0.95f}};

// Shortest distance from p to the polyline.
float distance_to(const std::vector<glm::vec3>& line, glm::vec3 p) {
  float best = line.empty() ? 1e9f : glm::length(p - line.front());
  for (std::size_t i = 1; i < line.size(); ++i) {
    const glm::vec3 a = line[i - 1], d = line[i] - a;
    // The clamp keeps the nearest point inside the segment; the floor of 1e-12 stops two equal
    // points from dividing by zero.
    const float t = std::clamp(glm::dot(p - a, d) / std::max(glm::dot(d, d), 1e-12f), 0.0f, 1.0f);
    best = std::min(best, glm::length(p - (a + t * d)));
  }
  return best;
}

void push_quad_indices(TreeMeshData& m, std::uint32_t base) {
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Joins rings of `per_ring` vertices: (A_k, B_k, A_k+1), (A_k+1, B_k, B_k+1).
void join_rings(TreeMeshData& m, std::uint32_t lower, std::uint32_t upper, std::uint32_t quads) {
  // Vertex k + 1 of both rings is read, so each ring needs quads + 1 vertices, the last repeating
  // the first position with its own u.
  for (std::uint32_t k = 0; k < quads; ++k) {
    m.indices.insert(m.indices.end(), {lower + k, upper + k, lower + k + 1, lower + k + 1,
                                       upper + k, upper + k + 1});
  }
}

}  // namespace

// For a broadleaf, y = 0 gives 0.62 / 0.66 ≈ 0.94 and y = stretch gives 1 / 0.66 ≈ 1.52, above the
// lathe's top. stretch must not be zero.
float lathe_height(float y, float stretch, bool conifer) {
  return (crown_centre_share + crown_half_share * y / stretch) / trunk_share(conifer);
}

// Linear between rings, constant below the lowest: y = 0.29 lies halfway from 0.08 to 0.5 and
// gives 0.7.
float lathe_grey(float y) {
  if (y <= lathe_rings[0][0]) return lathe_rings[0][2];
  for (std::size_t r = 1; r < 5; ++r) {
    const float y0 = lathe_rings[r - 1][0], g0 = lathe_rings[r - 1][2];
    const float y1 = lathe_rings[r][0], g1 = lathe_rings[r][2];
    if (y <= y1) return g0 + (g1 - g0) * (y - y0) / (y1 - y0);
  }
  // The slope is 0.15 / 0.5 = 0.3, so the grey meets its cap of 1 near y = 1.17.
  const float slope = (lathe_rings[4][2] - lathe_rings[3][2]) / (lathe_rings[4][0] - lathe_rings[3][0]);
  return std::min(1.0f, lathe_rings[4][2] + slope * (y - lathe_rings[4][0]));
}

TreeMeshData leaf_card_mesh(const TreeShape& shape, std::uint32_t step, float scale) {
  TreeMeshData m;
  const float s = shape.stretch;
  // A step of 0 would never advance the loop, so it counts as 1.
  const std::uint32_t st = std::max<std::uint32_t>(1, step);
  constexpr float corners[4][2] = {{-1.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 2.0f}, {-1.0f, 2.0f}};
  for (std::size_t i = 0; i < shape.cards.size(); i += st) {
    const LeafCard& card = shape.cards[i];
    const glm::vec3 right = normalize_or(glm::cross(card.up, card.normal), glm::vec3(1, 0, 0));
    const float U = card.size * scale;
    // One normal serves all four corners, mostly the crown's, so the card is lit as part of a
    // round crown instead of as a flat plate.
    const glm::vec3 normal =
        normalize_or(0.35f * card.normal + 0.65f * crown_normal(card.position, s), y_axis);
    const float g = crown_grey(card.position, s);
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    for (const auto& [K, L] : corners) {
      // L runs from 0 to 2, so the card reaches 0.6 U below its position and 1.4 U above it.
      m.positions.push_back(card.position + right * K * U + card.up * (L - 0.6f) * U);
      m.normals.push_back(normal);
      float h = (K + 1.0f) / 2.0f;
      if (card.mirrored) h = 1.0f - h;
      // Column is cell % 2, row is cell / 2. The 0.004 margin keeps samples off the neighbouring
      // cell: cell 3 covers 0.504 to 0.996 both ways.
      const float u = 0.5f * static_cast<float>(card.cell % 2) + 0.004f + 0.492f * h;
      const float v = 0.5f * static_cast<float>(card.cell / 2) + 0.004f + 0.492f * (1.0f - L / 2.0f);
      m.uvs.push_back({u, v});
      m.colours.push_back({g, g, g, 1.0f});
    }
    push_quad_indices(m, base);
  }
  return m;
}

TreeMeshData branch_tube_mesh(const TreeShape& shape) {
  TreeMeshData m;
  const float s = shape.stretch;
  const bool conifer = species_info(shape.species).conifer;
  // The trunk comes out of the lathe the planting sets round its foot: it
  // takes the lathe's grey and texture mapping at the same height (two
  // turns of the bark around, eight up the lathe's height, in phase with the
  // lathe's ring), so no seam shows where one leaves the other. A branch
  // growing from the trunk starts with the trunk's grey.
  const std::vector<glm::vec3>* trunk = shape.branches.empty() ? nullptr : &shape.branches.front().points;
  for (const Branch& branch : shape.branches) {
    // The trunk is recognised by the address of its points, so the loop must go by reference; a
    // copied branch would never match.
    const bool is_trunk = &branch.points == trunk;
    const bool on_trunk = !is_trunk && trunk && !branch.points.empty() && distance_to(*trunk, branch.points.front()) < 1e-3f;
    const std::size_t count = branch.points.size();
    float along = 0.0f;
    std::uint32_t previous_ring = 0;
    for (std::size_t j = 0; j < count; ++j) {
      const glm::vec3 p = branch.points[j];
      if (j > 0) along += glm::length(p - branch.points[j - 1]);
      glm::vec3 t = y_axis;
      if (j + 1 < count) t = normalize_or(branch.points[j + 1] - p, y_axis);
      else if (j > 0) t = normalize_or(p - branch.points[j - 1], y_axis);
      // Orthonormal basis around t (Duff et al. 2017): b1 × b2 = t.
      const float sign = t.z >= 0.0f ? 1.0f : -1.0f;
      // sign follows t.z, so the divisor is at least 1 in size, even for a branch pointing
      // straight along −z.
      const float a = -1.0f / (sign + t.z);
      const float b = t.x * t.y * a;
      const glm::vec3 b1(1.0f + sign * t.x * t.x * a, sign * b, -sign * t.x);
      const glm::vec3 b2(b, sign + t.y * t.y * a, -t.y);
      const glm::vec3 A = b2;  // A × B = −t
      const glm::vec3 B = b1;
      const float radius = j < branch.radii.size() ? branch.radii[j] : 0.0f;
      const float lathe = lathe_height(p.y, s, conifer);
      const float g = is_trunk || (on_trunk && j == 0) ? lathe_grey(lathe) : crown_grey(p, s) * 0.8f;
      const auto ring = static_cast<std::uint32_t>(m.positions.size());
      for (int k = 0; k <= 6; ++k) {
        // k % 6 puts the seventh vertex exactly on the first, leaving no crack, while u goes on
        // with k to the end of the wrap.
        const float angle = two_pi * static_cast<float>(k % 6) / 6.0f;
        const glm::vec3 o = std::cos(angle) * A + std::sin(angle) * B;
        m.positions.push_back(p + radius * o);
        m.normals.push_back(normalize_or(o, y_axis));
        // The ring's angle 0 lies a quarter turn before the lathe's.
        m.uvs.push_back(is_trunk ? glm::vec2(2.0f * static_cast<float>(k) / 6.0f - 0.5f, 8.0f * lathe)
                                 : glm::vec2(static_cast<float>(k) / 6.0f, 2.0f * along));
        m.colours.push_back({g, g, g, 1.0f});
      }
      if (j > 0) join_rings(m, previous_ring, ring, 6);
      previous_ring = ring;
    }
  }
  return m;
}

TreeMeshData impostor_quads(float stretch, std::uint32_t index, float atlas_height) {
  TreeMeshData m;
  const float s = stretch;
  const float x0 = 128.0f * static_cast<float>(index % 12);
  const float y0 = 384.0f * static_cast<float>(index / 12);
  // Texture coordinates run from the centre of the first texel to that of the last, 127 texels on,
  // so filtering at full size stays in the cell. Index 13 has its block at x0 = 128, y0 = 384.
  const float u0 = (x0 + 0.5f) / impostor_atlas_width;
  const float du = 127.0f / impostor_atlas_width;
  const float side_v0 = (y0 + 0.5f) / atlas_height;
  const float side_dv = 255.0f / atlas_height;
  const float top_v0 = (y0 + 256.5f) / atlas_height;
  const float top_dv = 127.0f / atlas_height;
  constexpr float corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
  for (const float angle : {0.0f, two_pi / 4.0f}) {
    const float ca = std::cos(angle), sa = std::sin(angle);
    const glm::vec3 right(ca, 0.0f, -sa);
    const glm::vec3 facing(sa, 0.0f, ca);
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    for (const auto& [cx, cy] : corners) {
      m.positions.push_back({ca * 1.15f * cx, 1.1f * s * cy, -sa * 1.15f * cx});
      // Normals lean outwards at the sides and upwards with height (y from −0.05 at the bottom to
      // 0.75 at the top before normalising), so a flat quad shades like a rounded crown.
      m.normals.push_back(normalize_or(0.55f * cx * right + glm::vec3(0.0f, 0.35f + 0.4f * cy, 0.0f) +
                                           0.35f * facing,
                                       y_axis));
      m.uvs.push_back({u0 + (0.5f * cx + 0.5f) * du, side_v0 + (0.5f - 0.5f * cy) * side_dv});
      m.colours.push_back({1.0f, 1.0f, 1.0f, 1.0f});
      m.uvs1.push_back({facing.x, facing.z});
    }
    push_quad_indices(m, base);
  }
  const auto base = static_cast<std::uint32_t>(m.positions.size());
  for (const auto& [cx, cz] : corners) {
    m.positions.push_back({1.15f * cx, 0.1f * s, 1.15f * cz});
    m.normals.push_back(normalize_or(glm::vec3(0.4f * cx, 1.0f, 0.4f * cz), y_axis));
    m.uvs.push_back({u0 + (0.5f * cx + 0.5f) * du, top_v0 + (0.5f * cz + 0.5f) * top_dv});
    m.colours.push_back({1.0f, 1.0f, 1.0f, 1.0f});
    m.uvs1.push_back({0.0f, 0.0f});
  }
  push_quad_indices(m, base);
  return m;
}

TreeMeshData flare_mesh() {
  TreeMeshData m;
  for (int r = 0; r < 5; ++r) {
    const auto [y, rho, g] = lathe_rings[r];
    const auto ring = static_cast<std::uint32_t>(m.positions.size());
    for (int k = 0; k <= 10; ++k) {
      const float angle = two_pi * static_cast<float>(k % 10) / 10.0f;
      const float c = std::cos(angle), s = std::sin(angle);
      m.positions.push_back({rho * c, y, rho * s});
      m.normals.push_back(normalize_or(glm::vec3(c, 0.15f, s), y_axis));
      m.uvs.push_back({2.0f * static_cast<float>(k) / 10.0f, 8.0f * y});
      m.colours.push_back({g, g, g, 1.0f});
    }
    // A ring has 11 vertices, so ring − 11 is where the one below begins; the foot ring has
    // nothing to join.
    if (r > 0) join_rings(m, ring - 11, ring, 10);
  }
  return m;
}

engine::Mesh build_tree_mesh(const TreeMeshData& data, bool with_tangents, const engine::Log* log) {
  engine::Mesh mesh;
  mesh.positions = data.positions;
  mesh.normals = data.normals;
  mesh.uvs = data.uvs;
  mesh.colors = data.colours;
  mesh.uvs1 = data.uvs1;
  mesh.indices = data.indices;
  if (with_tangents)
    if (auto done = engine::generate_tangents(mesh); !done && log) log->warn("tangentes des branches : " + done.error());
  return mesh;
}

}  // namespace quorvane::scene::trees
