// The golf cart built from primitive shapes when no model file reads.
#pragma once

#include <utility>

#include <glm/glm.hpp>

#include "quorvane/travel/cart_model.hpp"

namespace quorvane::travel {

// A rod of radius 0.022 m from a to b: its mesh and its transform.
std::pair<engine::MeshHandle, engine::Transform> cart_strut(ModelStore& store, glm::vec3 a, glm::vec3 b);

// The complete procedural cart: 11 materials, 36 body parts, 5 steering
// parts, 2 wheel parts, 4 mounts.
CartAssets build_cart(ModelStore& store);

// A closed torus in the xz plane around +y.
engine::Mesh mesh_torus(float minor_radius, float major_radius, std::uint32_t tube_segments,
                        std::uint32_t ring_segments);
// An axis-aligned box of full extents (x, y, z), centred.
engine::Mesh mesh_box(float x, float y, float z);

}  // namespace quorvane::travel
