// Drawable pieces of a model and the stores they are added to. The stores
// keep the CPU data; `upload` hands it to the renderer when there is one and
// rewrites the handles.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/gfx/material.hpp"
#include "engine/gfx/mesh.hpp"
#include "engine/transform.hpp"

namespace quorvane::travel {

// One drawable piece of a model: mesh, material and local transform.
struct MeshPart {
  engine::MeshHandle mesh;
  engine::MaterialHandle material;
  engine::Transform transform;
};

// The mesh and standard-material stores (handles are index + 1).
struct ModelStore {
  std::vector<engine::Mesh> meshes;
  std::vector<engine::StandardMaterial> materials;

  engine::MeshHandle add_mesh(engine::Mesh mesh);
  engine::MaterialHandle add_material(const engine::StandardMaterial& material);
  const engine::Mesh* mesh(engine::MeshHandle h) const;
  const engine::StandardMaterial* material(engine::MaterialHandle h) const;

  // How full the stores are, to release what a failed reading added.
  struct Mark {
    std::size_t meshes = 0;
    std::size_t materials = 0;
  };
  Mark mark() const { return {meshes.size(), materials.size()}; }
  void release_after(Mark m);
};

}  // namespace quorvane::travel
