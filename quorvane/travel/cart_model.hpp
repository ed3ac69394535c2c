// The golf cart that players ride between shots: its meshes, materials and
// mounts (`CartAssets`), read from `models/golf_cart.glb` in the asset folder
// or built from primitives, and the components of the cart's entities.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ecs.hpp"
#include "quorvane/travel/model_store.hpp"

namespace quorvane::travel {

// Cart frame: metres, +y up, ground at y = 0, front toward −z, driver on the left.
struct WheelMount {
  glm::vec3 position{0.0f};  // hub centre
  bool flipped = false;      // parts shown turned half round about +y
  bool front = false;        // steers
};

// Resource, made once at start-up.
struct CartAssets {
  engine::Transform steering_pose;
  std::vector<MeshPart> body_parts;
  std::vector<MeshPart> steering_parts;
  std::vector<MeshPart> wheel_parts;
  std::vector<WheelMount> wheels;  // front left, front right, rear left, rear right
  glm::vec3 eye{0.0f};
};

// Components of the cart's entities.
struct CartBody {};
struct SteeringWheel {};
struct CartWheel {
  bool front = false;
};

inline constexpr const char* cart_model_relative = "models/golf_cart.glb";

// The first root's (roots in the order of `asset_candidates`) `models/golf_cart.glb` that is a regular file.
std::optional<std::filesystem::path> cart_model_path(std::span<const std::filesystem::path> roots);

// Reads a cart from GLB bytes into the store; on error the store is left as it was.
std::expected<CartAssets, std::string> read_cart_model(std::span<const std::uint8_t> bytes, ModelStore& store);

// The cart of `path` (or the procedural cart when none or unreadable) and the
// warning to log when a file was found but did not read.
struct CartLoad {
  CartAssets assets;
  std::optional<std::string> warning;
};
CartLoad load_cart(const std::optional<std::filesystem::path>& path, ModelStore& store);

// Start-up system: builds the cart into the renderer's stores when there is
// a renderer (into CPU stores otherwise) and inserts `CartAssets`.
void setup_cart(engine::World& world);

}  // namespace quorvane::travel
