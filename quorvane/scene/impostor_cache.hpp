// The procedural kit's impostor atlas kept on disk between runs, so that a
// start only bakes it when the tree shapes or what the bake draws with
// changed. Each key has its own file, "imposteurs/arbres-<key>.bin" in the
// user's cache folder (the atlas follows the leaf pictures, whose size the
// graphics level sets, so a player who changes level finds the other
// level's atlas still there); the newest few are kept. A file that is
// damaged or holds another key is ignored (and logged) and replaced by the
// next bake.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gfx/image.hpp"
#include "engine/log.hpp"
#include "quorvane/scene/tree_kit.hpp"

namespace quorvane::scene::trees {

// Raised whenever the bake draws differently from the same inputs, so that
// atlases baked by an older game are not shown.
inline constexpr std::uint32_t impostor_bake_version = 2;

// FNV-1a of everything the atlas is drawn from: the shapes' geometry, each
// shape's bake inputs (leaf image pixels, leaf tint, bark colour), the atlas
// layout and the bake version.
std::uint64_t impostor_bake_key(std::span<const TreeShape> shapes, const SpeciesPhotos& photos,
                                const engine::RgbaImage& broadleaf_atlas,
                                const engine::RgbaImage& conifer_atlas);

// The cache file's bytes: a header (tag, version, key, size), the RGBA
// pixels, then the FNV-1a of everything before.
std::string encode_impostor_cache(std::uint64_t key, const engine::RgbaImage& atlas);

// The atlas of a cache file baked for `key`; a French text saying what is
// wrong otherwise (never throws).
std::expected<engine::RgbaImage, std::string> decode_impostor_cache(std::string_view bytes,
                                                                    std::uint64_t key);

// Atlases kept at most: one per graphics level.
inline constexpr std::size_t impostor_cache_slots = 4;

// "imposteurs/arbres-<key, 16 hexadecimal digits>.bin" under the cache folder.
std::filesystem::path impostor_cache_file(const std::filesystem::path& cache_root, std::uint64_t key);

// The atlas files under the cache folder, newest first.
std::vector<std::filesystem::path> impostor_cache_files(const std::filesystem::path& cache_root);

// The cached atlas for `key` under `cache_root` (none when there is no
// folder, no file, or the file does not fit: the last two are logged).
std::optional<engine::RgbaImage> read_impostor_cache(const std::optional<std::filesystem::path>& cache_root,
                                                     std::uint64_t key, const engine::Log* log);

// Writes the atlas for `key` atomically, creating the folder, then removes
// the files beyond the newest impostor_cache_slots; a failure is logged as a
// warning and changes nothing else.
void write_impostor_cache(const std::optional<std::filesystem::path>& cache_root, std::uint64_t key,
                          const engine::RgbaImage& atlas, const engine::Log* log);

// The information line of a bake: "imposteurs cuits : 1536×768 px, 412 ms".
std::string impostor_bake_log_line(std::uint32_t width, std::uint32_t height, double milliseconds);

// Bakes the atlas of `pics` for `key`, logs impostor_bake_log_line and
// writes it to the cache under `cache_root`. Safe on a worker thread.
engine::RgbaImage bake_and_cache_impostors(const KitPictures& pics, const SpeciesPhotos& photos,
                                           const std::optional<std::filesystem::path>& cache_root,
                                           std::uint64_t key, const engine::Log* log);

// The impostor atlas of the painted kit `pics` (its shapes and leaf atlases)
// with `photos`: read from the cache under `cache_root` when it holds this
// key, else baked (logged with impostor_bake_log_line) and written there.
engine::RgbaImage load_or_bake_impostors(const KitPictures& pics, const SpeciesPhotos& photos,
                                         const std::optional<std::filesystem::path>& cache_root,
                                         const engine::Log* log);

}  // namespace quorvane::scene::trees
