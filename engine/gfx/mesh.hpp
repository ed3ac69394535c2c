#pragma once
// Triangle meshes on the CPU side and the built-in primitives. Missing
// attributes get defaults at upload (normal up, UV 0, tangent +x, colour white).

#include <glm/glm.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <optional>
#include <vector>

namespace engine {

struct Aabb {
  glm::vec3 min{0.0f}, max{0.0f};
};

struct Mesh {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<glm::vec4> tangents;  // xyz tangent, w handedness
  std::vector<glm::vec4> colors;    // linear RGBA
  // Second UV set (shader location 5); (0, 0) when absent. Material
  // extensions read per-vertex data of their own from it (wind sway, tree
  // scales).
  std::vector<glm::vec2> uvs1;
  std::vector<std::uint32_t> indices;  // triangle list
  // Keep this copy after upload (terrain picking, physics); otherwise the
  // renderer frees the attribute arrays once the GPU has them.
  bool keep_cpu_copy = false;
  // The box the drawn vertices stay in, for culling, when a vertex stage
  // moves them away from the stored positions (billboards, grass); none:
  // the stored positions' box.
  std::optional<Aabb> bounds;
};

// Flat square in the xz plane, normal +y, centred on the origin, with
// `subdivisions` cuts per side.
Mesh mesh_plane(float size_x, float size_z, std::uint32_t subdivisions = 0);
// Sphere of `sectors` meridians and `stacks` parallels.
Mesh mesh_uv_sphere(float radius, std::uint32_t sectors = 32, std::uint32_t stacks = 16);
// Icosahedron subdivided `subdivisions` times, pushed onto the sphere.
Mesh mesh_icosphere(float radius, std::uint32_t subdivisions = 2);
// Box centred on the origin, flat-shaded (four vertices per face).
Mesh mesh_cuboid(glm::vec3 half_extents);
// Cylinder along y, centred on the origin, with both caps.
Mesh mesh_capped_cylinder(float radius, float height, std::uint32_t segments = 32);

// Tangents from positions, normals, UVs and indices (needed by normal maps).
void compute_tangents(Mesh& mesh);
// The same, or a French error (mesh unchanged) when the normals or UVs do
// not match the positions or an index lies past the vertices.
std::expected<void, std::string> generate_tangents(Mesh& mesh);

}  // namespace engine
