/*
 * Decodes the photo textures on the CPU, builds their mip chains and hands them to the renderer as
 * the GfxAssets resource. prepare_photos does the work that needs no renderer and gives a
 * PhotoSet; upload_photos consumes it and turns its textures into handles, so the first half can
 * run on a worker. load_assets runs both in one go, or spawns the first and leaves a PendingPhotos
 * resource, which receive_photo_set polls and await_photos blocks on. An image that cannot be
 * loaded leaves its part empty, down to a GfxAssets with no texture.
 */
#include "quorvane/scene/gfx_load.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <thread>

#include "common/format.hpp"
#include "common/utf8.hpp"
#include "engine/check.hpp"
#include "engine/gfx/color.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "json/parse.hpp"
#include "quorvane/files/assets_root.hpp"
#include "quorvane/files/plain_file.hpp"
#include "quorvane/scene/treemodels_images.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::scene::gfx {

namespace fs = std::filesystem;

namespace {

// The order is the layer index: word i names the files of layer i and is paired with
// layer_tile_sizes[i], so the two tables must change together.
constexpr std::array<std::string_view, 7> layer_words{"green", "fairway", "rough", "sand", "dirt", "forest", "path"};
// Indexed by species slot. Slots 0 and 1 name the same oak files, which are decoded and uploaded
// once for each slot.
constexpr std::array<std::string_view, species_slots> bark_words{"oak", "oak", "birch", "pine", "fir"};
constexpr std::array<std::string_view, species_slots> leaf_words{"broad", "oak", "birch", "conifer", "conifer"};

engine::SamplerDesc linear_sampler(engine::AddressMode address, float anisotropy) {
  engine::SamplerDesc s;
  s.mag = s.min = s.mip = engine::FilterMode::Linear;
  s.address_u = s.address_v = address;
  s.anisotropy = anisotropy;
  return s;
}

// An engine image of one or more mip chains of `bytes_per_pixel` bytes.
Texture chain_texture(engine::ImageFormat format, std::uint32_t w, std::uint32_t h, const MipChain& chain) {
  Texture t;
  t.image = image_from_mip_chain(format, w, h, chain);
  return t;
}

// Accepts only a value the parser typed as an unsigned integer, so an absent key (null pointer), a
// negative number or a string gives nothing.
std::optional<std::uint64_t> non_negative(const json::Value* v) {
  if (!v || v->kind() != json::Kind::unsigned_integer) return std::nullopt;
  return v->as_u64();
}

// The returned function holds a reference to the renderer and must not outlive it.
Upload uploader(engine::Renderer& r) {
  return [&r](const Texture& t) {
    auto h = r.add_image(t.image);
    engine::check(h.has_value(), "image des textures photo refusée");
    return *h;
  };
}

}  // namespace

std::optional<fs::path> asset_root() {
  // Returns the folder that holds textures, not textures itself, since prepare_photos appends that
  // part.
  return files::first_passing(files::texture_candidates(), [](const fs::path& c) -> std::optional<fs::path> {
    if (files::is_folder(c / "textures")) return c;
    return std::nullopt;
  });
}

// Gives exactly size × size pixels whatever the file holds; an image of another shape is stretched
// to the square. The layer arrays rely on this, as put_layer needs a chain with the array's level
// count.
std::optional<Rgba> load_image(const fs::path& path, std::uint32_t size, const engine::Log* log) {
  auto decoded = treemodels::decode_file(path);
  if (!decoded) {
    if (log) log->warn(common::format("texture illisible {} : {}", path.string(), decoded.error()));
    return std::nullopt;
  }
  Rgba rgba = course::to_rgba8(*decoded);
  if (rgba.width == size && rgba.height == size) return rgba;
  return course::resize_triangle(rgba, size, size);
}

// Starts one thread per file. Element i of the result belongs to file i and stays empty when that
// file fails. make runs on those threads, several at once, so it may write only to data belonging
// to its own index.
std::vector<std::optional<Prepared>> prepare_images(const fs::path& folder, std::span<const std::string> relative,
                                                    std::uint32_t size, const engine::Log* log, const Make& make) {
  // Sized before the threads start and not resized afterwards, so each worker writes to its own
  // element without a lock.
  std::vector<std::optional<Prepared>> out(relative.size());
  {
    // Declared in an inner block so that the joins come before out is returned; otherwise workers
    // could still be writing to it.
    std::vector<std::jthread> workers;
    workers.reserve(relative.size());
    for (std::size_t i = 0; i < relative.size(); ++i) {
      workers.emplace_back([&, i] {
        // A broken file costs only its own texture, whatever goes wrong.
        try {
          if (auto image = load_image(folder / relative[i], size, log)) {
            Prepared p;
            p.image = std::move(*image);
            if (make) make(i, p);
            out[i] = std::move(p);
          }
        } catch (...) {
          // An exception leaving a thread's function would end the program, so it becomes an empty
          // element instead.
          out[i].reset();
        }
      });
    }
  }  // joined here, in start order
  return out;
}

std::vector<std::optional<Rgba>> load_images(const fs::path& folder, std::span<const std::string> relative,
                                             std::uint32_t size, const engine::Log* log) {
  // With a null make the decoded pixels stay in each Prepared, ready to be moved out.
  auto prepared = prepare_images(folder, relative, size, log, nullptr);
  std::vector<std::optional<Rgba>> out(prepared.size());
  for (std::size_t i = 0; i < prepared.size(); ++i)
    if (prepared[i]) out[i] = std::move(prepared[i]->image);
  return out;
}

// Shrinks to 16 × 16 first, so the average covers 256 samples whatever the image size. Each byte
// is decoded to linear before summing: for half black and half white samples this gives 0.5, where
// decoding the mean byte 128 would give about 0.22. Alpha is ignored.
std::array<float, 3> mean_linear_colour(const Rgba& image) {
  const Rgba small = course::resize_triangle(image, 16, 16);
  std::array<float, 3> sum{};
  for (std::size_t p = 0; p < 256; ++p)
    for (std::size_t c = 0; c < 3; ++c) sum[c] += engine::srgb_to_linear(small.pixels[p * 4 + c] / 255.0f);
  for (float& s : sum) s /= 256.0f;
  return sum;
}

// Keeps bytes 0 and 1 of each group of four: 1 2 3 4 5 6 7 8 becomes 1 2 5 6.
std::vector<std::uint8_t> rg_of_rgba(std::span<const std::uint8_t> rgba) {
  std::vector<std::uint8_t> out(rgba.size() / 4 * 2);
  for (std::size_t i = 0; i < rgba.size() / 4; ++i) {
    out[i * 2] = rgba[i * 4];
    out[i * 2 + 1] = rgba[i * 4 + 1];
  }
  return out;
}

Texture gpu_image(const Rgba& image, bool srgb, engine::AddressMode address) {
  Texture t = chain_texture(srgb ? engine::ImageFormat::Rgba8Srgb : engine::ImageFormat::Rgba8Unorm, image.width,
                            image.height, build_mip_chain(image.pixels, image.width, image.height));
  t.sampler = linear_sampler(address, 8.0f);
  return t;
}

Texture gpu_image_rg(const Rgba& image) {
  // The mips are built as RGBA and narrowed afterwards. All levels sit in one run of bytes, so a
  // single pass narrows the whole chain: the level count stays valid while each level takes half
  // the bytes.
  MipChain chain = build_mip_chain(image.pixels, image.width, image.height);
  chain.bytes = rg_of_rgba(chain.bytes);
  Texture t = chain_texture(engine::ImageFormat::Rg8Unorm, image.width, image.height, chain);
  t.sampler = linear_sampler(engine::AddressMode::Repeat, 8.0f);
  return t;
}

Texture gpu_image_alpha(const Rgba& image) { return treemodels::colour_atlas_texture(image); }

// Allocates the full mip pyramid for put_layer to fill. Size 512 gives 10 levels (512, 256, down
// to 1); with 7 layers the first level holds 512 × 512 × 4 × 7 = 7,340,032 bytes.
Texture empty_layer_array(std::uint32_t size, std::uint32_t layers, bool srgb) {
  Texture t;
  t.image.format = srgb ? engine::ImageFormat::Rgba8Srgb : engine::ImageFormat::Rgba8Unorm;
  t.image.width = t.image.height = size;
  t.image.layers = layers;
  t.image.array = true;
  // The exit test comes after the append, so the 1 × 1 level is included, even when size is
  // already 1.
  for (std::uint32_t s = size;; s = std::max<std::uint32_t>(s / 2, 1)) {
    t.image.levels.emplace_back(std::size_t{s} * s * 4 * layers);
    if (s == 1) break;
  }
  t.sampler = linear_sampler(engine::AddressMode::Repeat, 16.0f);
  return t;
}

// Copies one image's chain into its layer at each level. The chain stores its levels one after
// another, whereas the array keeps all layers of a level together; so from advances by one layer's
// bytes, while the target offset is that amount times layer. At 512 × 512, layer 2 starts at byte
// 2 × 1,048,576 = 2,097,152 of level 0. Calls for different layers write to separate bytes and may
// run at once.
void put_layer(Texture& array, std::uint32_t layer, const MipChain& chain) {
  engine::check(chain.levels == array.image.levels.size(), "chaîne de mips d'une autre taille que le tableau");
  std::size_t from = 0;
  for (auto& level : array.image.levels) {
    const std::size_t bytes = level.size() / array.image.layers;
    engine::check(from + bytes <= chain.bytes.size(), "chaîne de mips trop courte");
    std::copy_n(chain.bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes,
                level.begin() + static_cast<std::ptrdiff_t>(bytes * layer));
    from += bytes;
  }
}

// Needs at least one image, and all of them square and of the same size, because the first one's
// width fixes the array.
Texture layer_array(std::span<const Rgba> images, bool srgb) {
  Texture t = empty_layer_array(images.front().width, static_cast<std::uint32_t>(images.size()), srgb);
  for (std::size_t i = 0; i < images.size(); ++i)
    put_layer(t, static_cast<std::uint32_t>(i), build_mip_chain(images[i].pixels, images[i].width, images[i].height));
  return t;
}

// Returns the cells in file order, or an error at the first entry without a usable cell, kind or
// size; a partial table is not returned.
std::expected<std::vector<GrassCell>, std::string> parse_tuft_cells(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return std::unexpected(std::string("JSON invalide"));
  const json::Value& root = *parsed;
  const auto cols = non_negative(root.find("cols"));
  const auto rows = non_negative(root.find("rows"));
  const json::Value* cells = root.find("cells");
  if (!cols || !rows || !cells || !cells->is_array()) return std::unexpected(std::string("cols, rows ou cells invalides"));
  std::vector<GrassCell> out;
  for (const json::Value& c : cells->as_array()) {
    const auto cell = non_negative(c.find("cell"));
    const auto kind = non_negative(c.find("kind"));
    const json::Value* size = c.find("size");
    if (!cell || !kind || !size || !size->is_number()) return std::unexpected(std::string("cellule invalide"));
    // Cells are numbered row by row. With 4 columns and 2 rows, cell 5 has column 5 % 4 = 1 and
    // row floor(5 / 4) = 1, hence the rectangle (0.25, 0.5, 0.5, 1).
    const double col = static_cast<double>(*cell % std::max<std::uint64_t>(*cols, 1));
    const double row = std::floor(static_cast<double>(*cell) / static_cast<double>(*cols));
    GrassCell g;
    const double c_n = static_cast<double>(*cols), r_n = static_cast<double>(*rows);
    g.uv = {float(col / c_n), float(row / r_n), float((col + 1) / c_n), float((row + 1) / r_n)};
    g.size = static_cast<float>(size->as_double());
    g.kind = static_cast<std::uint8_t>(*kind & 0xff);
    out.push_back(g);
  }
  // The count must be even and above zero; fallback_tuft_cells keeps the same rule by listing each
  // cell twice.
  if (out.empty() || out.size() % 2 != 0) return std::unexpected(std::string("nombre de cellules vide ou impair"));
  return out;
}

std::vector<GrassCell> fallback_tuft_cells() {
  std::vector<GrassCell> out;
  // Walks the 2 × 2 atlas row by row: i = 2 gives u = 0, v = 0.5. Cell 0 is the larger tall grass,
  // the other three are flowers, and the double push makes eight entries.
  for (int i = 0; i < 4; ++i) {
    GrassCell g;
    const float u = float(i % 2) * 0.5f, v = float(i / 2) * 0.5f;
    g.uv = {u, v, u + 0.5f, v + 0.5f};
    g.size = i == 0 ? 0.30f : 0.18f;
    g.kind = i == 0 ? 1 : 2;
    out.push_back(g);
    out.push_back(g);
  }
  return out;
}

// Touches neither the world nor the renderer, which is what lets load_assets run it on a worker.
// Terrain, bark, leaves and grass fall back separately, so a missing leaf card does not cost the
// terrain.
PhotoSet prepare_photos(const fs::path& root, std::uint8_t level, const engine::Log* log) {
  const auto start = std::chrono::steady_clock::now();
  PhotoSet a;
  a.root = root;
  const std::uint32_t size = level == 0 ? 512 : 1024;
  const fs::path textures = root / "textures";

  // Terrain layers: all fourteen files or none.
  std::vector<std::string> terrain_files;
  // Colour and nh files alternate, so file i belongs to layer i / 2 and an even i is colour: i = 5
  // is the nh file of layer 2, rough.
  for (std::string_view w : layer_words) {
    terrain_files.push_back(common::format("terrain/{}_color.jpg", w));
    terrain_files.push_back(common::format("terrain/{}_nh.jpg", w));
  }
  // Each worker builds its layer's mip chain (and the colour's mean) and
  // puts it in its place in the layer arrays, so that here the arrays are
  // only gathered.
  Texture colour_array = empty_layer_array(size, layer_words.size(), true);
  Texture nh_array = empty_layer_array(size, layer_words.size(), false);
  // The parity of i picks the array and i / 2 the layer, so no two workers write the same bytes
  // and the shared arrays need no lock.
  auto terrain = prepare_images(textures, terrain_files, size, log, [&](std::size_t i, Prepared& p) {
    const bool colour = i % 2 == 0;
    put_layer(colour ? colour_array : nh_array, static_cast<std::uint32_t>(i / 2),
              build_mip_chain(p.image.pixels, p.image.width, p.image.height));
    if (colour) p.mean = mean_linear_colour(p.image);
    // The pixels now live in the array; dropping them here frees each decoded image as soon as its
    // worker is done.
    p.image = Rgba{};
  });
  // A failed file has no finished layer in its array, so a single gap discards both arrays.
  if (std::any_of(terrain.begin(), terrain.end(), [](const auto& i) { return !i; })) {
    if (log) log->warn(common::format("textures du terrain incomplètes dans {} : terrain procédural", textures.string()));
  } else {
    PhotoSet::Terrain photo;
    for (std::size_t i = 0; i < layer_words.size(); ++i) {
      const auto& mean = terrain[i * 2]->mean;
      photo.layers[i] = {mean[0], mean[1], mean[2], layer_tile_sizes[i]};
    }
    photo.color = std::move(colour_array);
    photo.nh = std::move(nh_array);
    a.terrain = std::move(photo);
  }

  // Bark per species slot: colour and normal-height, both or neither.
  std::vector<std::string> bark_files;
  for (std::string_view w : bark_words) {
    bark_files.push_back(common::format("trees/bark_{}_color.jpg", w));
    bark_files.push_back(common::format("trees/bark_{}_nh.jpg", w));
  }
  // Bark gets half the terrain's edge length: 256 on Low, 512 above.
  auto bark = prepare_images(textures, bark_files, std::max<std::uint32_t>(256, size / 2), log,
                              [](std::size_t i, Prepared& p) {
                                if (i % 2 == 0) {
                                  p.texture = gpu_image(p.image, true, engine::AddressMode::Repeat);
                                  p.mean = mean_linear_colour(p.image);
                                } else {
                                  p.texture = gpu_image_rg(p.image);
                                }
                                p.image = Rgba{};
                              });
  for (std::size_t s = 0; s < species_slots; ++s) {
    // The tint is taken only together with both textures, so a slot with one of its two files
    // keeps its default.
    if (!bark[s * 2] || !bark[s * 2 + 1]) continue;
    a.bark_tint[s] = bark[s * 2]->mean;
    a.bark[s] = std::pair{std::move(bark[s * 2]->texture), std::move(bark[s * 2 + 1]->texture)};
  }

  // Leaf cards.
  std::vector<std::string> leaf_files;
  for (std::string_view w : leaf_words) leaf_files.push_back(common::format("trees/leaves_{}.png", w));
  // Unlike the bark step, this one keeps p.image, because the pixels are moved into leaf_images
  // below.
  auto leaves = prepare_images(textures, leaf_files, size, log, [](std::size_t, Prepared& p) { p.texture = gpu_image_alpha(p.image); });
  for (std::size_t s = 0; s < species_slots; ++s) {
    if (!leaves[s]) continue;
    a.leaves[s] = std::move(leaves[s]->texture);
    a.leaf_images[s] = std::make_shared<const engine::RgbaImage>(
        engine::RgbaImage{leaves[s]->image.width, leaves[s]->image.height, std::move(leaves[s]->image.pixels)});
  }

  // The grass-tuft atlas: the photographed one with its cell table, else
  // the 2 × 2 fallback.
  if (auto text = files::read_file_whole(textures / "grass/tufts_photo.json")) {
    // An invalid table falls through to the fallback with no message here; an unreadable picture
    // is reported.
    if (auto cells = parse_tuft_cells(*text)) {
      auto decoded = treemodels::decode_file(textures / "grass/tufts_photo.png");
      if (!decoded) {
        if (log) log->warn(common::format("tufts_photo.png : {}", decoded.error()));
      } else {
        Rgba atlas = course::to_rgba8(*decoded);
        // The cell rectangles are fractions of the atlas, so halving the picture on Low leaves
        // them valid. The max keeps a one-pixel edge from becoming 0.
        if (level == 0) atlas = course::resize_triangle(atlas, std::max(atlas.width / 2, 1u), std::max(atlas.height / 2, 1u));
        a.grass_atlas = gpu_image_alpha(atlas);
        a.grass_cells = std::move(*cells);
      }
    }
  }
  // Both branches set the atlas and its cells together, so the table matches the picture in use.
  // If this one fails as well, both stay empty.
  if (!a.grass_atlas) {
    const std::vector<std::string> fallback{"grass/tufts.png"};
    auto atlas = prepare_images(textures, fallback, size, log,
                                [](std::size_t, Prepared& p) { p.texture = gpu_image_alpha(p.image); });
    if (atlas.front()) {
      a.grass_atlas = std::move(atlas.front()->texture);
      a.grass_cells = fallback_tuft_cells();
    }
  }
  a.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return a;
}

// Consumes the set: leaf images and grass cells are moved into the result rather than copied. The
// upload calls run on the caller's thread, one texture after another.
GfxAssets upload_photos(PhotoSet&& set, const engine::Log* log, const Upload& upload) {
  const auto start = std::chrono::steady_clock::now();
  auto handle = [&](const Texture& t) { return engine::Texture{upload(t), t.sampler}; };
  GfxAssets a;
  a.root = set.root;
  if (set.terrain) {
    TerrainPhoto photo;
    photo.layers = set.terrain->layers;
    // TerrainPhoto holds bare image handles, so the samplers set on the two arrays are not carried
    // along, unlike those of the other textures.
    photo.color = upload(set.terrain->color);
    photo.nh = upload(set.terrain->nh);
    a.terrain = photo;
  }
  std::size_t bark_slots = 0, leaf_slots = 0;
  for (std::size_t s = 0; s < species_slots; ++s) {
    if (!set.bark[s]) continue;
    // Slots without bark keep the default tint that GfxAssets starts with.
    a.bark_tint[s] = set.bark_tint[s];
    a.bark[s] = std::pair{handle(set.bark[s]->first), handle(set.bark[s]->second)};
    ++bark_slots;
  }
  for (std::size_t s = 0; s < species_slots; ++s) {
    if (!set.leaves[s]) continue;
    a.leaves[s] = handle(*set.leaves[s]);
    a.leaf_images[s] = std::move(set.leaf_images[s]);
    ++leaf_slots;
  }
  if (set.grass_atlas) {
    a.grass_atlas = handle(*set.grass_atlas);
    a.grass_cells = std::move(set.grass_cells);
  }
  // Adds preparation and upload time, so the delay between a finished worker and its upload is not
  // counted.
  const double ms =
      set.milliseconds + std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (log)
    log->info(common::format("textures photo chargées depuis {} en {:.0} ms (terrain {}, écorces {}/5, feuillages {}/5)",
                             set.root.string(), ms, a.terrain ? "oui" : "non", bark_slots, leaf_slots));
  return a;
}

GfxAssets load_from_root(const fs::path& root, std::uint8_t level, const engine::Log* log, const Upload& upload) {
  return upload_photos(prepare_photos(root, level, log), log, upload);
}

// Each path leaves both a Quality and a GfxAssets resource in the world, the latter possibly
// empty, so readers find them whether or not photos were loaded.
void load_assets(engine::World& world) {
  auto& quality = world.init_resource<Quality>();
  if (const auto* settings = world.try_resource<Settings>()) quality.level = level_of(settings->graphics);
  const auto* log = world.try_resource<engine::Log>();
  if (debug_word("noassets")) {
    if (log) log->info("textures photo désactivées (QUORVANE_DEBUG=noassets)");
    world.insert_resource(GfxAssets{});
    return;
  }
  const std::optional<fs::path> root = asset_root();
  if (!root) {
    if (log) log->warn("dossier assets/ introuvable : rendu procédural seul");
    world.insert_resource(GfxAssets{});
    return;
  }
  auto* dev = world.try_resource_mut<engine::RenderDevice>();
  if (!dev || !dev->renderer) {
    // Nothing to upload to: the procedural look, with the root known.
    GfxAssets a;
    a.root = root;
    world.insert_resource(std::move(a));
    return;
  }
  engine::Renderer& r = *dev->renderer;
  const auto* mode = world.try_resource<PhotoLoadMode>();
  const auto* pool = world.try_resource<engine::TaskPool>();
  // Without a task pool, or with neither flag set, the photos are prepared and uploaded before
  // this function returns.
  if (mode && (mode->on_worker || mode->awaited) && pool) {
    // The procedural look until the worker is done; receive_photo_set
    // swaps it, or await_photos puts it in place before its first use.
    std::optional<engine::Log> job_log;
    // The job captures copies of the log, level and path, because it can still be running after
    // this call has returned.
    if (log) job_log = *log;
    const std::uint8_t level = quality.level;
    const fs::path from = *root;
    GfxAssets a;
    a.root = root;
    world.insert_resource(std::move(a));
    // The second field is the pending set's awaited flag. When the mode has both flags set,
    // on_worker wins: await_photos returns at once and receive_photo_set delivers the photos.
    world.insert_resource(PendingPhotos{pool->spawn([from, level, job_log] {
      return prepare_photos(from, level, job_log ? &*job_log : nullptr);
    }), !mode->on_worker});
    return;
  }
  world.insert_resource(upload_photos(prepare_photos(*root, quality.level, log), log, uploader(r)));
}

namespace {

// The worker's photo set (or its failure) uploaded as the `GfxAssets`
// resource; the pending resource is gone.
bool take_photo_set(engine::World& world, engine::TaskResult<PhotoSet>&& result) {
  (void)world.remove_resource<PendingPhotos>();
  const auto* log = world.try_resource<engine::Log>();
  if (!result) {
    if (log) log->error("textures photo non chargées : " + result.error());
    // The GfxAssets that load_assets inserted, holding only the root, stays in force.
    return false;
  }
  auto* dev = world.try_resource_mut<engine::RenderDevice>();
  if (!dev || !dev->renderer) return false;
  world.insert_resource(upload_photos(std::move(*result), log, uploader(*dev->renderer)));
  return true;
}

}  // namespace

// Gives true only on the call that swaps the photos in. Nothing pending, a job still running and a
// failed job all give false, so the result does not tell waiting from failure.
bool receive_photo_set(engine::World& world) {
  auto* pending = world.try_resource_mut<PendingPhotos>();
  if (!pending) return false;
  // Held in a local because take_photo_set removes the resource that pending points to; the
  // pointer must not be used after that call.
  std::optional<engine::TaskResult<PhotoSet>> result = pending->task.poll();
  if (!result) return false;
  return take_photo_set(world, std::move(*result));
}

// Blocks until the job ends, but only when it is marked awaited; a job left to receive_photo_set
// is not waited for.
void await_photos(engine::World& world) {
  auto* pending = world.try_resource_mut<PendingPhotos>();
  if (!pending || !pending->awaited) return;
  (void)take_photo_set(world, pending->task.wait());
}

}  // namespace quorvane::scene::gfx
