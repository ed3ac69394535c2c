/*
 * Appends meshes and materials to two vectors and looks them up by handle; id 0 is never issued
 * and gives null.
 */
#include "quorvane/travel/model_store.hpp"


namespace quorvane::travel {

engine::MeshHandle ModelStore::add_mesh(engine::Mesh mesh) {
  meshes.push_back(std::move(mesh));
  return engine::MeshHandle{static_cast<std::uint32_t>(meshes.size())};
}

engine::MaterialHandle ModelStore::add_material(const engine::StandardMaterial& material) {
  materials.push_back(material);
  return engine::MaterialHandle{static_cast<std::uint32_t>(materials.size())};
}

const engine::Mesh* ModelStore::mesh(engine::MeshHandle h) const {
  if (h.id == 0 || h.id > meshes.size()) return nullptr;
  // Adding a mesh can reallocate the vector, so this pointer must not be kept across add_mesh.
  return &meshes[h.id - 1];
}

const engine::StandardMaterial* ModelStore::material(engine::MaterialHandle h) const {
  if (h.id == 0 || h.id > materials.size()) return nullptr;
  return &materials[h.id - 1];
}

// Only shrinks: handles issued after the mark stop resolving, earlier ones stay valid.
void ModelStore::release_after(Mark m) {
  if (meshes.size() > m.meshes) meshes.resize(m.meshes);
  if (materials.size() > m.materials) materials.resize(m.materials);
}

}  // namespace quorvane::travel
