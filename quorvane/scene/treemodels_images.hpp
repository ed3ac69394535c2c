// The images of the photographed tree models: reading and decoding the
// files, colour with a separate alpha image, quality downscale and impostor
// halving, the alpha-coverage mip chain, block compression, and the bark
// textures shared between models. Everything but `bark_image` runs on
// worker threads and touches only its own inputs.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/gfx/material.hpp"
#include "engine/log.hpp"
#include "engine/tasks.hpp"
#include "quorvane/course/image.hpp"
#include "quorvane/scene/texture.hpp"
#include "quorvane/scene/treemodels_manifest.hpp"

namespace quorvane::scene::treemodels {

// A decoded 8-bit image with its own channel count (1 to 4).
using Decoded = course::DecodedImage;
using Rgba = course::RgbaImage;

// Decodes the file; the format follows the extension (PNG, JPEG, TGA, BMP).
// On failure logs the warning "<path> : <error>" (when a log is given) and
// gives nothing.
std::optional<Decoded> read_image(const std::filesystem::path& path, const engine::Log* log);
// The same without logging: the decoded image or the decoder's French error.
std::expected<Decoded, std::string> decode_file(const std::filesystem::path& path);

// The colour image as RGBA8 with the grey of the alpha image as alpha;
// nothing when either fails to read or their sizes differ.
std::optional<Rgba> combine_alpha(const std::filesystem::path& colour,
                                  const std::filesystem::path& alpha, const engine::Log* log);

// (max(w ÷ f, 1), max(h ÷ f, 1)) with the triangle filter; f ≤ 1 keeps it.
Rgba downscale(const Rgba& image, std::uint32_t factor);

// Levels of the alpha-coverage mip chain, level 0 first, down to 1 × 1.
std::vector<Rgba> coverage_mip_levels(const Rgba& image);

// The sampler of the tree textures: linear, anisotropy 8.
engine::SamplerDesc tree_sampler(bool repeat);

// sRGB RGBA8 with its coverage-keeping mip chain, clamped.
Texture colour_atlas_texture(const Rgba& image);
// Linear RGBA8, one level, clamped.
Texture normal_atlas_texture(const Rgba& image);
// Bark colour: sRGB RGBA8, one level, repeat. Bark normal: two channels
// from red and green, one level, repeat.
Texture bark_texture(const Rgba& image, bool normal);

// Block compression of every level: BC3 with alpha, BC1 without, keeping
// the colour space; only when both sides are multiples of 4 (else the
// texture is left as it is). Returns whether it compressed.
bool compress_bc(Texture& texture, bool with_alpha);

// The per-model job's result.
struct LoadedModel {
  ModelDesc desc;
  // The mesh file's bytes, decoded into parts by the model loader.
  std::string mesh_bytes;
  Texture cards_colour;
  Texture cards_normal;
  Texture impostor_colour;
  Texture impostor_normal_depth;
  std::uint32_t impostor_width = 0;  // after any halving
};

struct ImageOptions {
  std::uint32_t downscale = 1;  // 1, or 2 below High
  bool keep_large_atlases = false;  // Ultra
  bool compress = false;
};

std::optional<LoadedModel> load_model_images(const std::filesystem::path& trees_dir,
                                             const ModelDesc& desc, const ImageOptions& options,
                                             const engine::Log* log);

// The bark job: the image of trees_dir / name, downscaled.
std::optional<Rgba> read_bark(const std::filesystem::path& trees_dir, const std::string& name,
                              std::uint32_t downscale, const engine::Log* log);

// Every model's job, then one job per distinct bark name, on the pool; the
// results in model order (nothing for a model that failed) and the bark map.
struct LoadedImages {
  std::vector<std::optional<LoadedModel>> models;
  std::map<std::string, std::optional<Rgba>> barks;
};
LoadedImages load_all_images(const engine::TaskPool& pool, const std::filesystem::path& trees_dir,
                             const std::vector<ModelDesc>& models, const ImageOptions& options,
                             const engine::Log* log);

// Bark lookup on the loader's thread: the cached handle under `name` (made
// by whichever use came first), else a new texture from the bark map added
// through `add`, else nothing.
using BarkCache = std::map<std::string, engine::ImageHandle>;
std::optional<engine::ImageHandle> bark_image(
    BarkCache& cache, const std::map<std::string, std::optional<Rgba>>& barks,
    const std::string& name, bool normal, const std::function<engine::ImageHandle(Texture)>& add);

}  // namespace quorvane::scene::treemodels
