// Loading the scene's photo textures at start-up: the asset root, one
// worker thread per texture file, the GPU forms (mip chains, alpha-tested
// mips that keep their coverage, two-channel normal maps, layer arrays),
// the grass-tuft atlas and its cell table, and the `GfxAssets` resource.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs.hpp"
#include "engine/gfx/material.hpp"
#include "engine/log.hpp"
#include "engine/tasks.hpp"
#include "quorvane/course/image.hpp"
#include "quorvane/scene/gfx_assets.hpp"
#include "quorvane/scene/texture.hpp"

namespace quorvane::scene::gfx {

using Rgba = course::RgbaImage;

// The first candidate asset folder holding a folder "textures".
std::optional<std::filesystem::path> asset_root();

// The image at `path` as RGBA8, resampled to size × size when it is not
// already; nothing (and the warning "texture illisible <path> : <error>")
// when it cannot be read or decoded.
std::optional<Rgba> load_image(const std::filesystem::path& path, std::uint32_t size, const engine::Log* log);

// One worker thread per file, all started before any is joined; results in
// list order. A worker that fails costs only its own image.
std::vector<std::optional<Rgba>> load_images(const std::filesystem::path& folder,
                                             std::span<const std::string> relative, std::uint32_t size,
                                             const engine::Log* log);

// A texture file made ready on its worker thread: the decoded image and
// what `make` built from it there (mip chains, mean colour), so that the
// start-up system only gathers and uploads.
struct Prepared {
  Rgba image;
  Texture texture;
  std::array<float, 3> mean{};
};
// Called with the file's index in the list.
using Make = std::function<void(std::size_t index, Prepared&)>;
// `load_images` with `make` run on each worker after its image is loaded.
std::vector<std::optional<Prepared>> prepare_images(const std::filesystem::path& folder,
                                                    std::span<const std::string> relative, std::uint32_t size,
                                                    const engine::Log* log, const Make& make);

// The mean linear colour of the image, over a 16 × 16 resampling.
std::array<float, 3> mean_linear_colour(const Rgba& image);

// Red and green of every RGBA pixel: (r0, g0, r1, g1, …).
std::vector<std::uint8_t> rg_of_rgba(std::span<const std::uint8_t> rgba);

// GPU forms. Every sampler filters linearly.
Texture gpu_image(const Rgba& image, bool srgb, engine::AddressMode address);  // mip chain, anisotropy 8
Texture gpu_image_rg(const Rgba& image);     // mip chain of the red and green bytes, repeat
Texture gpu_image_alpha(const Rgba& image);  // coverage-keeping mips, sRGB, clamped
// Equal-sized images as the layers of one 2-D array with mip chains;
// anisotropy 16, repeat.
Texture layer_array(std::span<const Rgba> images, bool srgb);
// The same array built a layer at a time: size × size layers with every
// level allocated, then each layer's mip chain put in its place (layers
// may be put from different threads at once).
Texture empty_layer_array(std::uint32_t size, std::uint32_t layers, bool srgb);
void put_layer(Texture& array, std::uint32_t layer, const MipChain& chain);

// `grass/tufts_photo.json`: the cells of the photographed tuft atlas, or an
// error when any value is wrong or the list is empty or odd.
std::expected<std::vector<GrassCell>, std::string> parse_tuft_cells(std::string_view text);
// The fallback atlas' eight cells (a 2 × 2 grid, each cell twice).
std::vector<GrassCell> fallback_tuft_cells();

// Everything below the asset root made ready for the GPU but not yet on it:
// the part of the loading that may run on a worker thread.
struct PhotoSet {
  struct Terrain {
    std::array<std::array<float, 4>, 8> layers{};  // mean linear colour, tile size
    Texture color, nh;                             // 2-D arrays
  };
  std::filesystem::path root;
  std::optional<Terrain> terrain;
  std::array<std::optional<std::pair<Texture, Texture>>, species_slots> bark{};  // colour, normal
  std::array<std::array<float, 3>, species_slots> bark_tint{};
  std::array<std::optional<Texture>, species_slots> leaves{};
  std::array<std::shared_ptr<const engine::RgbaImage>, species_slots> leaf_images{};
  std::optional<Texture> grass_atlas;
  std::vector<GrassCell> grass_cells;
  double milliseconds = 0.0;  // spent preparing
};
PhotoSet prepare_photos(const std::filesystem::path& root, std::uint8_t level, const engine::Log* log);

// The set's images sent to the GPU through `upload`, as the resource; logs
// "textures photo chargées depuis <root> en <ms> ms (terrain oui|non,
// écorces N/5, feuillages N/5)".
using Upload = std::function<engine::ImageHandle(const Texture&)>;
GfxAssets upload_photos(PhotoSet&& set, const engine::Log* log, const Upload& upload);

// Both steps at once, at the graphics level `level`.
GfxAssets load_from_root(const std::filesystem::path& root, std::uint8_t level, const engine::Log* log,
                         const Upload& upload);

// Resource: how the start-up loads the photo textures. On the task pool
// (`on_worker`, the game): the scene starts with the procedural look and
// switches when they arrive. On the task pool but awaited (`awaited`,
// pictures that must show them at once): the start and the first frame go
// on meanwhile, and a course (or a kit drawn with them) is never built before
// they are in `GfxAssets`. Neither: loaded before the first frame.
struct PhotoLoadMode {
  bool on_worker = false;
  bool awaited = false;
};

// The photo textures being prepared on a worker (resource until they
// arrive); `GfxAssets` holds the procedural form meanwhile. `awaited`: they
// are waited for before their first use, never switched in.
struct PendingPhotos {
  engine::Task<PhotoSet> task;
  bool awaited = false;
};

// The start-up system.
void load_assets(engine::World& world);

// Update: uploads the photo textures once their worker is done and puts
// them in the `GfxAssets` resource; true when they arrived this call.
bool receive_photo_set(engine::World& world);

// Before the photos' first use (a system of entering a round, or called):
// waits for awaited photo textures still being prepared and puts them in
// `GfxAssets`; nothing when none are pending, or when they are to be
// switched in. The one wait of the start that blocks: the pictures must not
// be drawn without them.
void await_photos(engine::World& world);

}  // namespace quorvane::scene::gfx
