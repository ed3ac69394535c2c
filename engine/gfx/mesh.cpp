/*
 * Builds indexed triangle meshes in memory and derives tangents for them. The builders append
 * positions, normals and UVs in step, so one index addresses the same vertex in each array, and
 * wind their triangles counter-clockwise seen from outside. The icosphere leaves its tangents to
 * compute_tangents, which sums triangle tangents at shared vertices; the other builders write them
 * from the surface's own axes or angle. generate_tangents puts checks in front of that same pass,
 * for meshes whose arrays may not agree.
 */
#include "engine/gfx/mesh.hpp"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace engine {

Mesh mesh_plane(float size_x, float size_z, std::uint32_t subdivisions) {
  Mesh m;
  // Cuts come on top of the two borders: 0 subdivisions gives 4 vertices and 2 triangles, 1 gives
  // 9 vertices and 8 triangles.
  std::uint32_t n = subdivisions + 2;  // vertices per side
  for (std::uint32_t j = 0; j < n; ++j)
    for (std::uint32_t i = 0; i < n; ++i) {
      float u = float(i) / float(n - 1), v = float(j) / float(n - 1);
      m.positions.push_back({(u - 0.5f) * size_x, 0.0f, (v - 0.5f) * size_z});
      m.normals.push_back({0, 1, 0});
      m.uvs.push_back({u, v});
      m.tangents.push_back({1, 0, 0, 1});
    }
  for (std::uint32_t j = 0; j + 1 < n; ++j)
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
      // b follows a along x; c and d are the same pair one row further along z. Going a, c, b
      // turns from +z to +x, whose cross product is +y, so the face looks along its normals.
      std::uint32_t a = j * n + i, b = a + 1, c = a + n, d = c + 1;
      m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
    }
  return m;
}

Mesh mesh_cuboid(glm::vec3 h) {
  Mesh m;
  // Each face: its normal and two axes along it, counter-clockwise seen
  // from outside.
  const glm::vec3 faces[6][3] = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                 {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                 {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}};
  for (const auto& f : faces) {
    auto base = static_cast<std::uint32_t>(m.positions.size());
    for (auto [su, sv] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
      // Works on a unit cube, then scales per axis: with h = (1, 2, 3), the +x face at su = sv =
      // -1 gives (1, -1, 1), hence the corner (1, -2, 3).
      m.positions.push_back((f[0] + f[1] * su + f[2] * sv) * h);
      m.normals.push_back(f[0]);
      m.uvs.push_back({(su + 1.0f) * 0.5f, (1.0f - sv) * 0.5f});
      m.tangents.push_back(glm::vec4(f[1], 1.0f));
    }
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  return m;
}

Mesh mesh_uv_sphere(float radius, std::uint32_t sectors, std::uint32_t stacks) {
  Mesh m;
  // Fewer than 3 sectors or 2 stacks would enclose no volume.
  sectors = std::max(sectors, 3u);
  stacks = std::max(stacks, 2u);
  const float pi = glm::pi<float>();
  for (std::uint32_t j = 0; j <= stacks; ++j) {
    float v = float(j) / float(stacks);
    float phi = v * pi;  // from the north pole
    // The extra column repeats the first position with u = 1; sharing vertices there would run the
    // texture backwards across the last sector.
    for (std::uint32_t i = 0; i <= sectors; ++i) {
      float u = float(i) / float(sectors);
      float theta = u * 2.0f * pi;
      glm::vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), -std::sin(phi) * std::sin(theta)};
      m.positions.push_back(n * radius);
      m.normals.push_back(n);
      m.uvs.push_back({u, v});
      // Direction of growing theta, without the sin(phi) factor, so it keeps unit length at the
      // poles.
      m.tangents.push_back({-std::sin(theta), 0.0f, -std::cos(theta), 1.0f});
    }
  }
  std::uint32_t row = sectors + 1;
  for (std::uint32_t j = 0; j < stacks; ++j)
    for (std::uint32_t i = 0; i < sectors; ++i) {
      std::uint32_t a = j * row + i, b = a + 1, c = a + row, d = c + 1;
      // At the north pole a and b coincide, at the south pole c and d do, so the triangle using
      // both is dropped. 32 sectors and 16 stacks leave 960 triangles.
      if (j != 0) m.indices.insert(m.indices.end(), {a, c, b});
      if (j + 1 != stacks) m.indices.insert(m.indices.end(), {b, c, d});
    }
  return m;
}

Mesh mesh_icosphere(float radius, std::uint32_t subdivisions) {
  // The golden ratio: with it the twelve corners below form a regular icosahedron.
  const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
  std::vector<glm::vec3> p = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                              {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  for (auto& v : p) v = glm::normalize(v);
  std::vector<std::uint32_t> idx = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4,
                                    11, 10, 2, 10, 7, 6, 7, 1, 8, 3, 9, 4, 3, 4, 2, 3, 2, 6, 3, 6, 8,
                                    3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1};
  for (std::uint32_t s = 0; s < subdivisions; ++s) {
    // Maps an edge, smaller index first, to its midpoint. The two triangles sharing an edge name
    // it in opposite directions and still get one vertex, which keeps the surface closed.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> mid;
    auto middle = [&](std::uint32_t a, std::uint32_t b) {
      auto key = std::minmax(a, b);
      auto it = mid.find(key);
      if (it != mid.end()) return it->second;
      p.push_back(glm::normalize(p[a] + p[b]));
      auto i = static_cast<std::uint32_t>(p.size() - 1);
      mid.emplace(key, i);
      return i;
    };
    std::vector<std::uint32_t> next;
    for (std::size_t k = 0; k < idx.size(); k += 3) {
      std::uint32_t a = idx[k], b = idx[k + 1], c = idx[k + 2];
      std::uint32_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
      // Three corner triangles and the middle one, in the parent's winding. Faces grow fourfold a
      // pass: 20, 80, 320.
      next.insert(next.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
    }
    idx = std::move(next);
  }
  Mesh m;
  const float pi = glm::pi<float>();
  for (const auto& n : p) {
    m.positions.push_back(n * radius);
    m.normals.push_back(n);
    // Longitude and latitude brought to 0..1: n = (1, 0, 0) gives (0.5, 0.5), and the top has v =
    // 0.
    m.uvs.push_back({0.5f + std::atan2(n.z, n.x) / (2 * pi), 0.5f - std::asin(n.y) / pi});
  }
  m.indices = std::move(idx);
  compute_tangents(m);
  return m;
}

Mesh mesh_capped_cylinder(float radius, float height, std::uint32_t segments) {
  Mesh m;
  segments = std::max(segments, 3u);
  const float pi = glm::pi<float>();
  float h = height / 2;
  // Side: two rings with outward normals.
  for (std::uint32_t i = 0; i <= segments; ++i) {
    float u = float(i) / float(segments), a = u * 2 * pi;
    glm::vec3 n{std::cos(a), 0, -std::sin(a)};
    for (float y : {-h, h}) {
      m.positions.push_back({n.x * radius, y, n.z * radius});
      m.normals.push_back(n);
      m.uvs.push_back({u, y > 0 ? 0.0f : 1.0f});
      m.tangents.push_back({-std::sin(a), 0, -std::cos(a), 1});
    }
  }
  for (std::uint32_t i = 0; i < segments; ++i) {
    // Vertices alternate bottom and top, so a and b are one vertical edge, c and d the next.
    std::uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
    m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
  }
  // Caps: a centre and a ring each.
  for (float sign : {1.0f, -1.0f}) {
    // Caps get vertices of their own because their normals differ from the side's at the rim.
    auto centre = static_cast<std::uint32_t>(m.positions.size());
    m.positions.push_back({0, sign * h, 0});
    m.normals.push_back({0, sign, 0});
    m.uvs.push_back({0.5f, 0.5f});
    m.tangents.push_back({1, 0, 0, 1});
    for (std::uint32_t i = 0; i <= segments; ++i) {
      float a = float(i) / float(segments) * 2 * pi;
      m.positions.push_back({std::cos(a) * radius, sign * h, -std::sin(a) * radius});
      m.normals.push_back({0, sign, 0});
      m.uvs.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
      m.tangents.push_back({1, 0, 0, 1});
    }
    for (std::uint32_t i = 0; i < segments; ++i) {
      std::uint32_t a = centre + 1 + i, b = a + 1;
      // The ring turns counter-clockwise seen from above, so the bottom cap swaps two corners to
      // face down.
      if (sign > 0) m.indices.insert(m.indices.end(), {centre, a, b});
      else m.indices.insert(m.indices.end(), {centre, b, a});
    }
  }
  return m;
}

// Runs its checks before touching the mesh, so an error leaves it as it was. The index check
// matters most: compute_tangents indexes its arrays without one.
std::expected<void, std::string> generate_tangents(Mesh& m) {
  if (m.normals.size() != m.positions.size()) return std::unexpected(std::string("normales absentes ou incomplètes"));
  if (m.uvs.size() != m.positions.size()) return std::unexpected(std::string("coordonnées de texture absentes ou incomplètes"));
  for (std::uint32_t i : m.indices)
    if (i >= m.positions.size()) return std::unexpected(std::string("indice hors des sommets"));
  compute_tangents(m);
  return {};
}

// Needs indices within the positions. Mismatched UVs or normals make it return with the tangents
// untouched.
void compute_tangents(Mesh& m) {
  std::vector<glm::vec3> tan(m.positions.size(), glm::vec3(0)), bit(m.positions.size(), glm::vec3(0));
  if (m.uvs.size() != m.positions.size() || m.normals.size() != m.positions.size()) return;
  for (std::size_t k = 0; k + 2 < m.indices.size(); k += 3) {
    std::uint32_t i0 = m.indices[k], i1 = m.indices[k + 1], i2 = m.indices[k + 2];
    glm::vec3 e1 = m.positions[i1] - m.positions[i0], e2 = m.positions[i2] - m.positions[i0];
    glm::vec2 d1 = m.uvs[i1] - m.uvs[i0], d2 = m.uvs[i2] - m.uvs[i0];
    // Solves e = du * t + dv * b for the two edges. A determinant near zero means the UVs span no
    // area, so the triangle has no say.
    float det = d1.x * d2.y - d2.x * d1.y;
    if (std::abs(det) < 1e-12f) continue;
    float r = 1.0f / det;
    glm::vec3 t = (e1 * d2.y - e2 * d1.y) * r, b = (e2 * d1.x - e1 * d2.x) * r;
    for (auto i : {i0, i1, i2}) { tan[i] += t; bit[i] += b; }
  }
  m.tangents.resize(m.positions.size());
  for (std::size_t i = 0; i < m.positions.size(); ++i) {
    glm::vec3 n = m.normals[i];
    glm::vec3 t = tan[i] - n * glm::dot(n, tan[i]);
    // No usable tangent was gathered: take one perpendicular to the normal, from whichever axis is
    // not nearly parallel to it.
    if (glm::dot(t, t) < 1e-12f) t = std::abs(n.x) < 0.9f ? glm::cross(n, glm::vec3(1, 0, 0)) : glm::cross(n, glm::vec3(0, 1, 0));
    t = glm::normalize(t);
    // w records whether cross(n, t) must be flipped to follow growing v.
    float w = glm::dot(glm::cross(n, t), bit[i]) < 0.0f ? -1.0f : 1.0f;
    m.tangents[i] = glm::vec4(t, w);
  }
}

}  // namespace engine
