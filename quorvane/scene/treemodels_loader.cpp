/*
 * Builds drawable tree models from a manifest, mesh files and images. load_models derives the
 * image options from the graphics level, lets load_all_images do the reading on a temporary pool,
 * then uploads model by model through the renderer on its own thread. A mesh file is decoded and
 * checked before anything of its model is uploaded, so a bad one is skipped with a warning. Wood
 * materials are made before the parts are sorted, because parts refer to them by index. Bark
 * handles are shared between models through a cache that lasts for one load.
 */
#include "quorvane/scene/treemodels_loader.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/format.hpp"
#include "common/utf8.hpp"
#include "engine/check.hpp"
#include "engine/gfx/color.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/gfx/vk_context.hpp"
#include "engine/tasks.hpp"
#include "quorvane/files/plain_file.hpp"
#include "quorvane/scene/forest.hpp"
#include "quorvane/scene/gfx_assets.hpp"
#include "quorvane/scene/gfx_load.hpp"

namespace quorvane::scene::treemodels {

namespace {

// Part header: the lod, leaves and wood bytes, one byte that is not read, then the vertex count at
// 4 and the index count at 8, both 32-bit.
constexpr std::size_t header_bytes = 12;
// Vertex layout: position at 0, normal at 12, tangent at 16 with its sign at 19, first uv at 20,
// and the second uv as two 16-bit values at 28 and 30. Byte 15 is not read.
constexpr std::size_t vertex_bytes = 32;

// memcpy allows reads at unaligned offsets, which a pointer cast would not. No bytes are swapped,
// so the host must be little-endian.
template <class T>
T read_le(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

// Normalising undoes the rounding of the stored bytes: (0, 64, 0) and (0, 127, 0) both give (0, 1,
// 0). A zero vector has no direction and takes the fallback, which avoids dividing by zero.
glm::vec3 snorm3(const char* p, glm::vec3 fallback) {
  glm::vec3 v(read_le<std::int8_t>(p) / 127.0f, read_le<std::int8_t>(p + 1) / 127.0f,
              read_le<std::int8_t>(p + 2) / 127.0f);
  const float len = glm::length(v);
  if (!(len > 0.0f)) return fallback;
  v /= len;
  return std::isfinite(v.x + v.y + v.z) ? v : fallback;
}

// A refused image goes to engine::check instead of the skip-and-warn path used for bad files. The
// dereference below relies on that check not returning on failure.
engine::Texture uploaded(engine::Renderer& r, const Texture& t) {
  auto h = r.add_image(t.image);
  engine::check(h.has_value(), "image d'un arbre photographié refusée");
  return {*h, t.sampler};
}

engine::MaterialHandle add(engine::Renderer& r, const engine::Material& m) {
  auto h = r.add_material(m);
  engine::check(h.has_value(), "matériau d'un arbre photographié refusé");
  return *h;
}

glm::vec4 srgb(float r, float g, float b) {
  return {engine::srgb_to_linear(r), engine::srgb_to_linear(g), engine::srgb_to_linear(b), 1.0f};
}

}  // namespace

std::string_view mesh_file_error_text(MeshFileError e) {
  switch (e) {
    case MeshFileError::UnknownFormat: return "format inconnu";
    case MeshFileError::Truncated: return "fichier tronqué";
    case MeshFileError::BadIndex: return "indice de sommet hors du maillage";
  }
  // Reached only by a value outside the three enumerators.
  return "format inconnu";
}

// The file is a four-byte tag, a 32-bit part count, then the parts back to back. One bad part
// refuses the whole file. A count of 0 gives an empty list rather than an error, and bytes after
// the last part are ignored.
std::expected<std::vector<ModelPart>, MeshFileError> decode_mesh_file(std::string_view bytes) {
  if (bytes.size() < 8 || bytes.substr(0, 4) != "QRB2") return std::unexpected(MeshFileError::UnknownFormat);
  const std::uint32_t count = read_le<std::uint32_t>(bytes.data() + 4);
  std::vector<ModelPart> parts;
  // The count comes from the file: reserve no more than its length can hold.
  parts.reserve(std::min<std::size_t>(count, (bytes.size() - 8) / header_bytes));
  std::size_t at = 8;
  for (std::uint32_t p = 0; p < count; ++p) {
    // This subtraction cannot wrap: at starts at 8 in a file of at least 8 bytes, and grows only
    // by sizes already checked to fit.
    if (bytes.size() - at < header_bytes) return std::unexpected(MeshFileError::Truncated);
    const char* h = bytes.data() + at;
    const std::uint64_t v = read_le<std::uint32_t>(h + 4);
    const std::uint64_t n = read_le<std::uint32_t>(h + 8);
    const std::uint64_t size = header_bytes + vertex_bytes * v + 4 * n;  // fits: at most 12 + 32·2³² + 4·2³²
    // Checked before the resizes, so counts that the file cannot back never lead to an allocation.
    // A part with 3 vertices and 3 indices takes 12 + 96 + 12 = 120 bytes.
    if (bytes.size() - at < size) return std::unexpected(MeshFileError::Truncated);
    ModelPart part;
    part.lod = static_cast<std::uint8_t>(h[0]);
    part.leaves = static_cast<std::uint8_t>(h[1]);
    part.wood = static_cast<std::uint8_t>(h[2]);
    engine::Mesh& m = part.mesh;
    m.positions.resize(v);
    m.normals.resize(v);
    m.tangents.resize(v);
    m.uvs.resize(v);
    m.uvs1.resize(v);
    const char* vp = h + header_bytes;
    for (std::uint64_t i = 0; i < v; ++i, vp += vertex_bytes) {
      m.positions[i] = {read_le<float>(vp), read_le<float>(vp + 4), read_le<float>(vp + 8)};
      m.normals[i] = snorm3(vp + 12, {0.0f, 1.0f, 0.0f});
      // Only the top bit of the byte matters: 0 to 127 give +1, and 128 to 255, negative as signed
      // bytes, give −1.
      const float sign = static_cast<std::uint8_t>(vp[19]) < 128 ? 1.0f : -1.0f;
      m.tangents[i] = glm::vec4(snorm3(vp + 16, {1.0f, 0.0f, 0.0f}), sign);
      m.uvs[i] = {read_le<float>(vp + 20), read_le<float>(vp + 24)};
      // The two halves use different scales: the first reaches 65.535 in steps of 0.001, so 2500
      // reads as 2.5, while the second spans 0 to 1.
      m.uvs1[i] = {read_le<std::uint16_t>(vp + 28) / 1000.0f, read_le<std::uint16_t>(vp + 30) / 65535.0f};
    }
    m.indices.resize(n);
    const char* ip = h + header_bytes + vertex_bytes * v;
    for (std::uint64_t i = 0; i < n; ++i) {
      m.indices[i] = read_le<std::uint32_t>(ip + 4 * i);
      // An index past the vertices would make the renderer read outside
      // the part: the whole model is refused.
      if (m.indices[i] >= v) return std::unexpected(MeshFileError::BadIndex);
    }
    parts.push_back(std::move(part));
    at += size;
  }
  return parts;
}

// The two maxima are taken separately and may come from different vertices. With c at (0, 5, 0), a
// vertex at (3, 9, 4) gives 5 horizontally and 4 vertically. Only parts whose lod is exactly 1
// count.
std::optional<glm::vec2> impostor_extent(const std::vector<ModelPart>& parts, glm::vec3 c) {
  float rh = 0.0f, rv = 0.0f;
  for (const ModelPart& p : parts) {
    if (p.lod != 1) continue;
    for (const glm::vec3& q : p.mesh.positions) {
      const float h = std::sqrt((q.x - c.x) * (q.x - c.x) + (q.z - c.z) * (q.z - c.z));
      const float vv = std::abs(q.y - c.y);
      // NaN distances are skipped, so one broken position does not spoil the extent.
      if (!std::isnan(h)) rh = std::max(rh, h);
      if (!std::isnan(vv)) rv = std::max(rv, vv);
    }
  }
  // Also empty when each counted vertex lies on the vertical line through c, since a zero width is
  // no usable extent.
  if (!(rh > 0.0f)) return std::nullopt;
  return glm::vec2(rh, rv);
}

ImpostorParams impostor_params(const ModelDesc& desc, std::uint32_t atlas_width, std::optional<glm::vec2> extent,
                               std::uint8_t level) {
  ImpostorParams p;
  const ImpDesc& imp = desc.impostor;
  const float n = static_cast<float>(imp.frames);
  p.center_radius = {imp.center[0], imp.center[1], imp.center[2], imp.radius};
  // The third value is a whole number of pixels, because the division is done on integers: 2048
  // over 12 frames gives 170. The max only protects that division; 1 / n still needs nonzero
  // frames, which load_models ensures by requiring at least 2.
  p.frames = {n, 1.0f / n, static_cast<float>(atlas_width / std::max<std::uint32_t>(imp.frames, 1)), desc.height};
  p.wind = {1.0f, 0.0f, 0.0f, 0.0f};
  // Measured extents get an 8 % margin, so 5 becomes 5.4. Without them, the impostor radius serves
  // in both directions.
  p.extent = extent ? glm::vec4(1.08f * extent->x, 1.08f * extent->y, 0.0f, 0.0f)
                    : glm::vec4(imp.radius, imp.radius, 0.0f, 0.0f);
  const LodDistances d = lod_distances(level);
  p.lod = {d.lod0_shadows ? d.lod0_end : 0.0f, d.lod1_end, 0.0f, 0.0f};
  return p;
}

// A missing asset root or an unreadable manifest file returns nothing silently, while a manifest
// that does not parse is reported. Later failures cost single models, and the result is empty only
// if none is left.
std::optional<ModelKit> load_models(engine::World& world) {
  if (gfx::debug_word("noassets") || gfx::debug_word("proctrees")) return std::nullopt;
  const auto start = std::chrono::steady_clock::now();
  const auto root = gfx::asset_root();
  if (!root) return std::nullopt;
  const auto* log = world.try_resource<engine::Log>();
  const std::filesystem::path trees_dir = *root / "trees";
  auto text = files::read_file_whole(trees_dir / manifest_file_name);
  if (!text) return std::nullopt;
  auto manifest = parse_manifest(*text);
  if (!manifest) {
    if (log) log->warn("trees.json : " + manifest.error());
    return std::nullopt;
  }
  std::uint8_t level = 2;
  // Level 2 stands in both for a missing quality setting and for values above 3.
  if (const auto* q = world.try_resource<gfx::Quality>()) level = q->level > 3 ? 2 : q->level;
  auto& dev = world.resource_mut<engine::RenderDevice>();
  engine::check(dev.renderer.has_value(), "pas de rendu pour les arbres photographiés");
  engine::Renderer& r = *dev.renderer;
  ImageOptions options;
  // Levels 0 and 1 halve cards and bark. Level 2 keeps those whole but still halves wide
  // impostors, and level 3 keeps everything at full size.
  options.downscale = level <= 1 ? 2 : 1;
  options.keep_large_atlases = level == 3;
  options.compress = r.context().bc_textures && !gfx::debug_word("nobc");

  // A model whose `frames` is below 2 cannot be drawn by the impostor
  // shader: it is left out like an unreadable one.
  std::vector<ModelDesc> usable;
  for (const ModelDesc& m : manifest->models) {
    if (m.impostor.frames >= 2) usable.push_back(m);
    else if (log) log->warn(common::format("{} : impostor.frames inférieur à 2", m.id));
  }
  LoadedImages loaded;
  {
    // The lower bound gives the pool a thread even when no model is usable. The block ends the
    // pool before uploading starts; load_all_images has waited for its jobs by then.
    engine::TaskPool pool(static_cast<unsigned>(std::clamp<std::size_t>(usable.size(), 1, 16)));
    loaded = load_all_images(pool, trees_dir, usable, options, log);
  }
  ModelKit kit;
  BarkCache cache;
  // Only the image handle is kept, since the cache stores handles; the repeating sampler is
  // attached again wherever a bark is used.
  auto add_bark = [&](Texture t) { return uploaded(r, t).image; };
  for (std::optional<LoadedModel>& lm : loaded.models) {
    if (!lm) continue;
    const std::filesystem::path mesh_path = trees_dir / lm->desc.mesh;
    auto parts = decode_mesh_file(lm->mesh_bytes);
    if (!parts) {
      if (log) log->warn(common::format("{} : {}", mesh_path.string(), mesh_file_error_text(parts.error())));
      continue;
    }
    const ModelDesc& d = lm->desc;
    TreeModel model;
    const glm::vec3 center(d.impostor.center[0], d.impostor.center[1], d.impostor.center[2]);
    // Must run before the part loop below, which moves the meshes and their positions out of
    // parts.
    const auto extent = impostor_extent(*parts, center);
    const engine::Texture cards_colour = uploaded(r, lm->cards_colour);
    const engine::Texture cards_normal = uploaded(r, lm->cards_normal);
    const engine::Texture imp_colour = uploaded(r, lm->impostor_colour);
    const engine::Texture imp_nd = uploaded(r, lm->impostor_normal_depth);
    model.model_class = class_of_species_word(d.species);
    const bool conifer = model.model_class == 1 || model.model_class == 2;
    // A material is added for each wood entry even when its bark image is missing, so the wood
    // indices stored in the mesh parts still point at the right entry.
    for (const WoodDesc& w : d.wood) {
      engine::StandardMaterial s;
      s.base_color = srgb(0.92f, 0.90f, 0.88f);
      if (auto c = bark_image(cache, loaded.barks, w.color, false, add_bark))
        s.base_color_texture = engine::Texture{*c, tree_sampler(true)};
      if (w.normal)
        if (auto nm = bark_image(cache, loaded.barks, *w.normal, true, add_bark))
          s.normal_map_texture = engine::Texture{*nm, tree_sampler(true)};
      s.perceptual_roughness = 0.9f;
      s.reflectance = 0.25f;
      model.wood_materials.push_back(add(r, foliage_material(s, 0.0f, 1.0f)));
    }
    const std::array<glm::vec3, 3> tints{glm::vec3(1.0f, 1.0f, 1.0f), glm::vec3(0.93f, 0.97f, 0.88f),
                                         glm::vec3(1.06f, 1.03f, 0.92f)};
    // The three card materials share their textures and differ only in base colour.
    for (std::size_t t = 0; t < 3; ++t) {
      engine::StandardMaterial s;
      s.base_color = srgb(tints[t].r, tints[t].g, tints[t].b);
      s.base_color_texture = cards_colour;
      s.normal_map_texture = cards_normal;
      s.alpha_mode = engine::AlphaMode::Mask;
      // Same threshold as the 0.5 in coverage(), against which the mip levels' alpha was scaled;
      // changing one calls for changing the other.
      s.alpha_cutoff = 0.5f;
      s.double_sided = true;
      s.perceptual_roughness = conifer ? 0.80f : 0.62f;
      s.reflectance = 0.35f;
      model.card_materials[t] = add(r, foliage_material(s, 1.0f, 1.0f));
    }
    engine::StandardMaterial imp;
    imp.alpha_mode = engine::AlphaMode::Mask;
    imp.alpha_cutoff = 0.5f;
    imp.double_sided = true;
    imp.perceptual_roughness = 0.8f;
    imp.reflectance = 0.3f;
    model.impostor_material =
        add(r, impostor_material(imp, impostor_params(d, lm->impostor_width, extent, level), imp_colour, imp_nd));
    for (ModelPart& p : *parts) {
      const engine::MeshHandle h = r.add_mesh(std::move(p.mesh));
      // Each LOD has a single leaf slot, so a later leaf part replaces an earlier one, while wood
      // parts accumulate. A wood part whose index has no material is left out of the model.
      if (p.leaves == 1) {
        (p.lod == 0 ? model.lod0_leaves : model.lod1_leaves) = h;
      } else if (p.wood < model.wood_materials.size()) {
        (p.lod == 0 ? model.lod0_parts : model.lod1_parts).emplace_back(h, p.wood);
      }
    }
    model.id = d.id;
    model.height = d.height;
    model.crown_radius = d.crown_radius;
    model.center = center;
    model.radius = d.impostor.radius;
    kit.models.push_back(std::move(model));
  }
  // Also reached when the manifest lists no usable model. Nothing has been uploaded in this case,
  // as a model that gets as far as its first upload is also added to the kit.
  if (kit.models.empty()) {
    if (log) log->warn(common::format("arbres photographiés illisibles dans {} : arbres procéduraux", trees_dir.string()));
    return std::nullopt;
  }
  std::string ids;
  for (const TreeModel& m : kit.models) ids += (ids.empty() ? "" : ", ") + m.id;
  // Covers the whole load, from the asset root lookup through decoding to the last upload.
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (log)
    log->info(common::format("arbres photographiés : {} modèles ({}) en {:.0} ms", kit.models.size(), ids, ms));
  return kit;
}

}  // namespace quorvane::scene::treemodels
