// A small reader of binary glTF (GLB) for the golf-cart model: one JSON
// chunk and one binary chunk; materials reduced to their factors; meshes and
// nodes looked up by name. Every failure is a short French message.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/transform.hpp"
#include "json/value.hpp"
#include "quorvane/travel/model_store.hpp"

namespace quorvane::travel {

struct GlbDoc {
  json::Value root;
  std::vector<std::uint8_t> bin;
};

inline constexpr std::uint64_t gltf_float = 5126;
inline constexpr std::uint64_t gltf_unsigned_int = 5125;

// The file's bytes -> the parsed JSON chunk and a copy of the binary chunk.
std::expected<GlbDoc, std::string> glb_open(std::span<const std::uint8_t> bytes);

// One standard material per entry of `materials` (an array), in order.
std::vector<engine::MaterialHandle> glb_materials(const json::Value& materials, ModelStore& store);

// The elements of accessor `index` (component type `component_type`,
// `components` 4-byte components per element), packed one after another:
// read `byteStride` bytes apart when the view is interleaved, bounded by the
// binary chunk. A stride shorter than one element is refused.
std::expected<std::vector<std::uint8_t>, std::string> glb_accessor(const GlbDoc& doc, std::uint64_t index,
                                                                  std::uint64_t component_type,
                                                                  std::uint64_t components);
std::expected<std::vector<std::array<float, 3>>, std::string> glb_accessor_f32x3(const GlbDoc& doc,
                                                                                 std::uint64_t index);

// The parts of the first mesh named `name`, one per primitive.
std::expected<std::vector<MeshPart>, std::string> glb_meshes(const GlbDoc& doc,
                                                             const std::vector<engine::MaterialHandle>& materials,
                                                             ModelStore& store, std::string_view name);

// The pose (translation, normalised rotation, scale 1) of the first node named `name`.
std::expected<engine::Transform, std::string> glb_nodes(const json::Value& root, std::string_view name);

}  // namespace quorvane::travel
