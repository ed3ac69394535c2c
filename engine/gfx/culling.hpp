#pragma once
// View-frustum culling of draw items: each mesh keeps a bounding sphere,
// each camera gives six planes, and an item whose transformed sphere lies
// wholly outside one plane is not drawn by that camera.

#include <glm/glm.hpp>

#include <array>

#include "engine/gfx/mesh.hpp"

namespace engine {

struct BoundingSphere {
  glm::vec3 center{0.0f};
  float radius = 0.0f;
};

// The sphere round the mesh's `bounds` when given, else round the box of
// its positions. An empty mesh gives radius 0 at the origin.
BoundingSphere mesh_bounding_sphere(const Mesh& mesh);

// The sphere moved by a model matrix (radius scaled by its largest axis).
BoundingSphere transform_sphere(const BoundingSphere& s, const glm::mat4& model);

// How far a blended item is from the eye, for drawing blended items far to
// near: the distance to its sphere's centre, or, for a sphere that holds the
// eye (a sky dome round the camera), to its far side, so that it is drawn
// before, and so behind, every blended item it surrounds.
float blend_sort_distance(glm::vec3 eye, const BoundingSphere& s);

// Planes (xyz normal pointing inside, w offset) of a Vulkan clip transform
// (depth 0…1).
struct Frustum {
  std::array<glm::vec4, 6> planes{};
};
Frustum frustum_of(const glm::mat4& view_proj);

bool sphere_in_frustum(const Frustum& f, const BoundingSphere& s);

// The box `lo`…`hi` moved by a model matrix: false when it lies wholly
// outside one plane. Tighter than the sphere for long boxes (grass tiles
// as tall as the course's relief, a trunk).
bool box_in_frustum(const Frustum& f, glm::vec3 lo, glm::vec3 hi, const glm::mat4& model);

}  // namespace engine
