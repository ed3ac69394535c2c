// The tree kit's manifest `trees.json` (in the `trees` folder of the
// graphics asset root): the photographed tree models, each with its mesh
// file, leaf-card textures, octahedral impostor atlas and bark textures.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/read.hpp"

namespace quorvane::scene::treemodels {

struct CardsDesc {
  std::string color;
  std::string normal;
  std::string alpha;
  friend bool operator==(const CardsDesc&, const CardsDesc&) = default;
};

struct ImpDesc {
  std::string color;
  std::string normal_depth;
  std::string alpha;
  std::uint32_t frames = 0;
  std::array<float, 3> center{};
  float radius = 0.0f;
  friend bool operator==(const ImpDesc&, const ImpDesc&) = default;
};

struct WoodDesc {
  std::string color;
  std::optional<std::string> normal;
  friend bool operator==(const WoodDesc&, const WoodDesc&) = default;
};

struct ModelDesc {
  std::string id;
  std::string species;
  float height = 0.0f;
  float crown_radius = 0.0f;
  std::string mesh;
  CardsDesc cards;
  ImpDesc impostor;
  std::vector<WoodDesc> wood;
  friend bool operator==(const ModelDesc&, const ModelDesc&) = default;
};

struct Manifest {
  std::vector<ModelDesc> models;
  friend bool operator==(const Manifest&, const Manifest&) = default;
};

inline constexpr std::string_view manifest_file_name = "trees.json";

json::Result<CardsDesc> from_json(const json::Value& v, std::type_identity<CardsDesc>);
json::Result<ImpDesc> from_json(const json::Value& v, std::type_identity<ImpDesc>);
json::Result<WoodDesc> from_json(const json::Value& v, std::type_identity<WoodDesc>);
json::Result<ModelDesc> from_json(const json::Value& v, std::type_identity<ModelDesc>);
json::Result<Manifest> from_json(const json::Value& v, std::type_identity<Manifest>);

// The whole text read in one call: the manifest, or the reader's error text
// with " at line L column C".
std::expected<Manifest, std::string> parse_manifest(std::string_view text);

// Reads `trees_dir`/trees.json; an unreadable file gives a French error.
std::expected<Manifest, std::string> read_manifest(const std::filesystem::path& trees_dir);

}  // namespace quorvane::scene::treemodels
