/*
 * Turns the image files of tree models into textures held in memory. Files are decoded to 8-bit
 * samples, colour and alpha images are merged and sizes reduced; colour atlases then get their mip
 * levels, and block compression comes last because it replaces the raw levels in place.
 * load_all_images waits for one job per model, then for one job per distinct bark name. A failed
 * read travels up as an empty optional, so it costs that model or that bark and nothing else.
 * bark_image is a separate later step that turns decoded bark into image handles.
 */
#include "quorvane/scene/treemodels_images.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "common/format.hpp"
#include "common/image_decode.hpp"
#include "quorvane/files/plain_file.hpp"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace quorvane::scene::treemodels {

namespace {

// Gives the empty result itself, so a caller can report and fail in one return statement. A null
// log drops the message, not the failure.
std::optional<Decoded> fail_read(const std::filesystem::path& path, std::string_view why,
                                 const engine::Log* log) {
  if (log) log->warn(common::format("{} : {}", path.string(), why));
  return std::nullopt;
}

bool known_extension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  // The cast to unsigned char matters: std::tolower is undefined for negative values other than
  // EOF, which a non-ASCII extension could produce where char is signed.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".tga" || ext == ".bmp";
}

}  // namespace

// The extension only decides whether the file is read at all; the decoder receives the bytes
// without the path. Each error is returned as text and nothing is logged here, which leaves that
// to read_image.
std::expected<Decoded, std::string> decode_file(const std::filesystem::path& path) {
  if (!known_extension(path)) return std::unexpected(std::string("format d'image non pris en charge"));
  auto bytes = files::read_file_whole(path);
  if (!bytes) return std::unexpected(bytes.error());
  if (bytes->size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::unexpected(std::string("fichier trop grand"));
  }
  auto image = common::decode_image_bytes(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), 0, 16384);
  if (!image) return std::unexpected(image.error());
  Decoded d;
  d.width = image->width;
  d.height = image->height;
  d.channels = image->channels;
  d.bit_depth = 8;
  d.samples8 = std::move(image->pixels);
  return d;
}

std::optional<Decoded> read_image(const std::filesystem::path& path, const engine::Log* log) {
  auto d = decode_file(path);
  if (!d) return fail_read(path, d.error(), log);
  return std::move(*d);
}

// The colour file is read first, so when both are unreadable only the colour one is reported. A
// size mismatch gives nothing and logs nothing. Any alpha the colour image already had is
// overwritten.
std::optional<Rgba> combine_alpha(const std::filesystem::path& colour,
                                  const std::filesystem::path& alpha, const engine::Log* log) {
  auto c = read_image(colour, log);
  if (!c) return std::nullopt;
  Rgba out = course::to_rgba8(*c);
  auto a = read_image(alpha, log);
  if (!a) return std::nullopt;
  const course::GreyImage8 grey = course::to_grey8(*a);
  if (grey.width != out.width || grey.height != out.height) return std::nullopt;
  // Grey pixel i lands in byte 4i + 3, so pixel 2 writes byte 11. The size check above keeps these
  // writes inside the colour image.
  for (std::size_t i = 0; i < grey.pixels.size(); ++i) out.pixels[i * 4 + 3] = grey.pixels[i];
  return out;
}

// The division rounds down and each side stops at 1: 5 × 1 with factor 2 becomes 2 × 1. Factor 0
// returns a copy like factor 1, so it never reaches the division.
Rgba downscale(const Rgba& image, std::uint32_t factor) {
  if (factor <= 1) return image;
  return course::resize_triangle(image, std::max<std::uint32_t>(image.width / factor, 1),
                                 std::max<std::uint32_t>(image.height / factor, 1));
}

namespace {

// Share of pixels whose scaled alpha passes a strict 0.5 test. At scale 1 an alpha of 128 counts
// (0.502) and 127 does not (0.498); at scale 2 an alpha of 64 already counts.
double coverage(const Rgba& img, double scale) {
  if (img.width == 0 || img.height == 0) return 0.0;
  std::size_t n = 0;
  for (std::size_t i = 3; i < img.pixels.size(); i += 4) {
    if (img.pixels[i] / 255.0 * scale > 0.5) ++n;
  }
  return static_cast<double>(n) / (static_cast<double>(img.width) * img.height);
}

}  // namespace

// Filtering averages alpha, which changes how much of a level survives an alpha test. Level 0
// therefore sets a target coverage, and a scale for the alpha of later levels is searched against
// it. Each level is filtered from the previous one after that one's alpha was rescaled.
std::vector<Rgba> coverage_mip_levels(const Rgba& image) {
  std::vector<Rgba> levels{image};
  const double target = coverage(image, 1.0);
  while (levels.back().width > 1 || levels.back().height > 1) {
    // prev points into levels, so it must not be used after the push_back that ends the pass,
    // since that may reallocate.
    const Rgba& prev = levels.back();
    Rgba next = course::resize_triangle(prev, std::max<std::uint32_t>(prev.width / 2, 1),
                                        std::max<std::uint32_t>(prev.height / 2, 1));
    // Only the width decides: a level made from one at least 8 wide is adjusted, and narrower ones
    // keep their filtered alpha.
    if (prev.width >= 8) {
      // Bisection works because coverage cannot fall as the scale grows: too little coverage
      // raises the lower bound, otherwise the upper one drops. Fourteen halvings shrink the 5.5
      // wide interval to about 0.0003, starting with a try at 3.25.
      double lo = 0.5, hi = 6.0;
      for (int step = 0; step < 14; ++step) {
        const double mid = 0.5 * (lo + hi);
        if (coverage(next, mid) < target) lo = mid;
        else hi = mid;
      }
      const double s = 0.5 * (lo + hi);
      for (std::size_t i = 3; i < next.pixels.size(); i += 4) {
        // A scale above 1 can take alpha past 255, so it is clamped before the narrowing cast: 100
        // × 3 is stored as 255.
        next.pixels[i] = static_cast<std::uint8_t>(std::clamp(next.pixels[i] * s, 0.0, 255.0));
      }
    }
    levels.push_back(std::move(next));
  }
  return levels;
}

engine::SamplerDesc tree_sampler(bool repeat) {
  engine::SamplerDesc s;
  s.mag = s.min = s.mip = engine::FilterMode::Linear;
  // Clamping keeps filtering at an atlas border from fetching the opposite edge; repeating lets
  // bark coordinates run past 1.
  const auto mode = repeat ? engine::AddressMode::Repeat : engine::AddressMode::ClampToEdge;
  s.address_u = s.address_v = mode;
  s.anisotropy = 8.0f;
  return s;
}

Texture colour_atlas_texture(const Rgba& image) {
  Texture t;
  t.image.format = engine::ImageFormat::Rgba8Srgb;
  t.image.width = image.width;
  t.image.height = image.height;
  // The chain is a temporary that lives until the loop ends, so its pixel buffers can be moved
  // out. Only level 0's size is stored; later sizes follow from halving.
  for (Rgba& level : coverage_mip_levels(image)) t.image.levels.push_back(std::move(level.pixels));
  t.sampler = tree_sampler(false);
  return t;
}

Texture normal_atlas_texture(const Rgba& image) {
  Texture t;
  // Unorm rather than sRGB, because the samples are data and must reach the shader without a
  // colour curve applied.
  t.image.format = engine::ImageFormat::Rgba8Unorm;
  t.image.width = image.width;
  t.image.height = image.height;
  t.image.levels.push_back(image.pixels);
  t.sampler = tree_sampler(false);
  return t;
}

Texture bark_texture(const Rgba& image, bool normal) {
  Texture t;
  t.image.width = image.width;
  t.image.height = image.height;
  if (normal) {
    t.image.format = engine::ImageFormat::Rg8Unorm;
    std::vector<std::uint8_t> rg(std::size_t(image.width) * image.height * 2);
    // Pixel i takes bytes 4i and 4i + 1 into 2i and 2i + 1; blue and alpha are dropped.
    for (std::size_t i = 0; i * 2 < rg.size(); ++i) {
      rg[i * 2] = image.pixels[i * 4];
      rg[i * 2 + 1] = image.pixels[i * 4 + 1];
    }
    t.image.levels.push_back(std::move(rg));
  } else {
    t.image.format = engine::ImageFormat::Rgba8Srgb;
    t.image.levels.push_back(image.pixels);
  }
  t.sampler = tree_sampler(true);
  return t;
}

// All refusals come before the first write, so a false result leaves the texture untouched. Levels
// must hold tightly packed RGBA8 pixels on entry.
bool compress_bc(Texture& texture, bool with_alpha) {
  engine::Image& img = texture.image;
  const bool srgb = img.format == engine::ImageFormat::Rgba8Srgb;
  if (!srgb && img.format != engine::ImageFormat::Rgba8Unorm) return false;
  if (img.width == 0 || img.height == 0 || img.width % 4 != 0 || img.height % 4 != 0) return false;
  // A 4 × 4 block takes 16 bytes in BC3 and 8 in BC1, against 64 bytes raw.
  const std::size_t block_bytes = with_alpha ? 16 : 8;
  std::uint32_t w = img.width, h = img.height;
  for (auto& level : img.levels) {
    // Rounded up so that small levels still get a block: a width of 6 needs 2 blocks, a width of 1
    // needs 1.
    const std::uint32_t bw = (w + 3) / 4, bh = (h + 3) / 4;
    std::vector<std::uint8_t> out(std::size_t(bw) * bh * block_bytes);
    unsigned char block[64];
    for (std::uint32_t by = 0; by < bh; ++by) {
      for (std::uint32_t bx = 0; bx < bw; ++bx) {
        for (std::uint32_t y = 0; y < 4; ++y) {
          for (std::uint32_t x = 0; x < 4; ++x) {
            // Pixels past a small level's edge repeat its last row / column.
            const std::uint32_t sx = std::min(bx * 4 + x, w - 1);
            // With a height of 2, rows 0 to 3 of the block read image rows 0, 1, 1, 1.
            const std::uint32_t sy = std::min(by * 4 + y, h - 1);
            std::memcpy(&block[(y * 4 + x) * 4], &level[(std::size_t(sy) * w + sx) * 4], 4);
          }
        }
        stb_compress_dxt_block(&out[(std::size_t(by) * bw + bx) * block_bytes], block,
                               with_alpha ? 1 : 0, STB_DXT_HIGHQUAL);
      }
    }
    level = std::move(out);
    // Level sizes are not stored, so this halving must match the one in coverage_mip_levels, or
    // the reads above would use the wrong row length.
    w = std::max<std::uint32_t>(1, w / 2);
    h = std::max<std::uint32_t>(1, h / 2);
  }
  if (with_alpha) img.format = srgb ? engine::ImageFormat::Bc3Srgb : engine::ImageFormat::Bc3Unorm;
  else img.format = srgb ? engine::ImageFormat::Bc1Srgb : engine::ImageFormat::Bc1Unorm;
  return true;
}

// Any file that cannot be read drops the whole model. The mesh is only loaded as bytes here, and
// textures are built once all the images have been read.
std::optional<LoadedModel> load_model_images(const std::filesystem::path& trees_dir,
                                             const ModelDesc& desc, const ImageOptions& options,
                                             const engine::Log* log) {
  LoadedModel m;
  m.desc = desc;
  auto mesh = files::read_file_whole(trees_dir / desc.mesh);
  if (!mesh) {
    if (log) log->warn(common::format("{} : {}", (trees_dir / desc.mesh).string(), mesh.error()));
    return std::nullopt;
  }
  m.mesh_bytes = std::move(*mesh);
  auto cards = combine_alpha(trees_dir / desc.cards.color, trees_dir / desc.cards.alpha, log);
  if (!cards) return std::nullopt;
  Rgba cards_colour = downscale(*cards, options.downscale);
  auto cards_normal_raw = read_image(trees_dir / desc.cards.normal, log);
  if (!cards_normal_raw) return std::nullopt;
  Rgba cards_normal = downscale(course::to_rgba8(*cards_normal_raw), options.downscale);
  auto imp = combine_alpha(trees_dir / desc.impostor.color, trees_dir / desc.impostor.alpha, log);
  if (!imp) return std::nullopt;
  Rgba imp_colour = std::move(*imp);
  // Impostors ignore options.downscale and follow this rule instead: 2048 becomes 1024, 4096
  // becomes 2048, and 1024 stays.
  const bool halve = imp_colour.width > 1024 && !options.keep_large_atlases;
  if (halve) {
    imp_colour = course::resize_triangle(imp_colour, imp_colour.width / 2,
                                         std::max<std::uint32_t>(imp_colour.height / 2, 1));
  }
  auto nd_raw = read_image(trees_dir / desc.impostor.normal_depth, log);
  if (!nd_raw) return std::nullopt;
  Rgba imp_nd = course::to_rgba8(*nd_raw);
  // The colour atlas's decision is reused, without testing this image's own width, so that both
  // impostor images are reduced together.
  if (halve) {
    imp_nd = course::resize_triangle(imp_nd, std::max<std::uint32_t>(imp_nd.width / 2, 1),
                                     std::max<std::uint32_t>(imp_nd.height / 2, 1));
  }
  m.cards_colour = colour_atlas_texture(cards_colour);
  m.cards_normal = normal_atlas_texture(cards_normal);
  m.impostor_colour = colour_atlas_texture(imp_colour);
  m.impostor_normal_depth = normal_atlas_texture(imp_nd);
  // Results are ignored on purpose of fallback: an atlas whose sides are not multiples of 4 simply
  // stays RGBA8.
  if (options.compress) {
    compress_bc(m.cards_colour, true);
    compress_bc(m.cards_normal, false);
    compress_bc(m.impostor_colour, true);
    compress_bc(m.impostor_normal_depth, false);
  }
  // Taken after halving, because impostor_params divides it by the frame count to get the pixels
  // per frame.
  m.impostor_width = imp_colour.width;
  return m;
}

std::optional<Rgba> read_bark(const std::filesystem::path& trees_dir, const std::string& name,
                              std::uint32_t factor, const engine::Log* log) {
  auto d = read_image(trees_dir / name, log);
  if (!d) return std::nullopt;
  return downscale(course::to_rgba8(*d), factor);
}

LoadedImages load_all_images(const engine::TaskPool& pool, const std::filesystem::path& trees_dir,
                             const std::vector<ModelDesc>& models, const ImageOptions& options,
                             const engine::Log* log) {
  LoadedImages out;
  std::vector<engine::Task<std::optional<LoadedModel>>> jobs;
  jobs.reserve(models.size());
  for (const ModelDesc& desc : models) {
    // Jobs hold their own copies of the path, description and options, but only borrow the log,
    // which must outlive them.
    jobs.push_back(pool.spawn([trees_dir, desc, options, log] {
      return load_model_images(trees_dir, desc, options, log);
    }));
  }
  // Waiting in spawn order keeps out.models[i] matched to models[i], whichever job finishes first.
  // A job without a result and a model that failed both leave an empty slot.
  for (auto& job : jobs) {
    auto r = job.wait();
    out.models.push_back(r ? std::move(*r) : std::nullopt);
  }
  // The set makes a bark shared by several models decode once. Colour and normal names go into the
  // same set.
  std::set<std::string> names;
  for (const ModelDesc& desc : models) {
    for (const WoodDesc& wood : desc.wood) {
      names.insert(wood.color);
      if (wood.normal) names.insert(*wood.normal);
    }
  }
  std::vector<std::pair<std::string, engine::Task<std::optional<Rgba>>>> bark_jobs;
  for (const std::string& name : names) {
    bark_jobs.emplace_back(name, pool.spawn([trees_dir, name, factor = options.downscale, log] {
                             return read_bark(trees_dir, name, factor, log);
                           }));
  }
  for (auto& [name, job] : bark_jobs) {
    auto r = job.wait();
    // A failed bark keeps its key with an empty value, which bark_image treats like a missing one.
    out.barks[name] = r ? std::move(*r) : std::nullopt;
  }
  return out;
}

std::optional<engine::ImageHandle> bark_image(
    BarkCache& cache, const std::map<std::string, std::optional<Rgba>>& barks,
    const std::string& name, bool normal, const std::function<engine::ImageHandle(Texture)>& add) {
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  auto it = barks.find(name);
  if (it == barks.end() || !it->second) return std::nullopt;
  // The handle is cached right after the upload, so later uses of the name add no second image.
  // Failures are not cached.
  const engine::ImageHandle h = add(bark_texture(*it->second, normal));
  cache.emplace(name, h);
  return h;
}

}  // namespace quorvane::scene::treemodels
