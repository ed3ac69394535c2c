/*
 * Builds the procedural tree kit, or takes the photographed models, at start-up and afterwards
 * keeps the kit's materials current. setup_trees picks the kit; start_tree_kit uploads meshes,
 * textures and materials and gets the impostor atlas from the cache, a bake on the spot or a
 * worker task. The PendingImpostors resource holds a running task until receive_impostors polls a
 * result and puts the atlas into the existing impostor material. apply_photos edits the same
 * materials when photos come later and queues another atlas, and update_wind rewrites their wind.
 * These updates go through the material handles already in the kit, so holders of a handle need no
 * change.
 */
#include "quorvane/scene/tree_setup.hpp"

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>

#include "engine/check.hpp"
#include "engine/gfx/color.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "quorvane/rules/wind.hpp"
#include "quorvane/files/cache_dir.hpp"
#include "quorvane/scene/forest.hpp"
#include "quorvane/scene/impostor_cache.hpp"
#include "quorvane/scene/gfx_load.hpp"
#include "quorvane/scene/tree_kit.hpp"
#include "quorvane/scene/treemodels_loader.hpp"
#include "quorvane/scene/veg_materials.hpp"

namespace quorvane::scene::trees {

namespace {

// Species tints are stored in sRGB while the material takes linear values. Alpha is fixed at 1, so
// the cut-out shape of a leaf depends on the texture's alpha alone.
glm::vec4 srgb_colour(glm::vec3 c) {
  return {engine::srgb_to_linear(c.r), engine::srgb_to_linear(c.g), engine::srgb_to_linear(c.b), 1.0f};
}

// A refusal fails the check here, so kit building has no error path to handle. receive_impostors
// calls add_image itself instead, because there a refusal is logged and the old texture stays.
engine::ImageHandle upload(engine::Renderer& r, const Texture& t) {
  auto h = r.add_image(t.image);
  engine::check(h.has_value(), "image du kit d'arbres refusée");
  return *h;
}

engine::MaterialHandle add(engine::Renderer& r, const engine::Material& m) {
  auto h = r.add_material(m);
  engine::check(h.has_value(), "matériau du kit d'arbres refusé");
  return *h;
}

// The alpha-tested, double-sided surface of leaf cards and impostor quads.
engine::StandardMaterial masked(glm::vec4 base, const engine::Texture& texture, float roughness, float reflectance,
                                float transmission) {
  engine::StandardMaterial m;
  m.diffuse_transmission = transmission;
  m.base_color = base;
  m.base_color_texture = texture;
  m.alpha_mode = engine::AlphaMode::Mask;
  // With a base alpha of 1, a texel of alpha 0.4 is cut away and one of 0.6 is drawn fully opaque,
  // so cards need no sorting by depth.
  m.alpha_cutoff = 0.5f;
  m.perceptual_roughness = roughness;
  m.reflectance = reflectance;
  m.double_sided = true;
  return m;
}

course::RgbaImage as_course_image(const engine::RgbaImage& im) { return {im.width, im.height, im.pixels}; }

// What a worker's bake owns: the painted pictures and the species photos,
// kept alive by their shared pointers.
struct BakeJob {
  KitPictures pics;
  std::array<std::shared_ptr<const engine::RgbaImage>, species_count> foliage{};
  // Its foliage entries are raw pointers to the images owned by `foliage` above. Both must be
  // filled from the same leaf_images, or the bake could read an image already released.
  SpeciesPhotos photos;
  std::optional<std::filesystem::path> cache_root;
  std::uint64_t key = 0;
  // A copy of the log, so that the task does not depend on the caller's pointer staying valid
  // while it runs.
  std::optional<engine::Log> log;
};

}  // namespace

KitStart start_tree_kit(engine::Renderer& r, const gfx::GfxAssets& assets, const engine::Log* log,
                        const engine::TaskPool* worker, bool photos_pending) {
  const auto start = std::chrono::steady_clock::now();
  SpeciesPhotos photos;
  for (std::size_t s = 0; s < species_count; ++s) {
    photos.foliage[s] = assets.leaf_images[s].get();
    // A species without a bark photo keeps the bark_mean that SpeciesPhotos starts with.
    if (assets.bark[s]) photos.bark_mean[s] = glm::vec3(assets.bark_tint[s][0], assets.bark_tint[s][1], assets.bark_tint[s][2]);
  }
  KitPictures pics = paint_kit_pictures();
  const std::optional<std::filesystem::path> cache_root = files::cache_dir();
  KitStart out;
  Texture impostor_tex;
  // Taken from the number of shapes, not from the bound image: the quads get texture coordinates
  // for the full atlas even while a single texel is bound, so no mesh is rebuilt when the atlas
  // arrives.
  const std::uint32_t atlas_height = impostor_atlas_height(pics.shapes.size());
  // Without a worker this call blocks through any bake, and photos_pending has no effect: the
  // atlas is drawn with whatever photos `assets` holds now.
  if (!worker) {
    impostor_tex = gfx::gpu_image_alpha(as_course_image(load_or_bake_impostors(pics, photos, cache_root, log)));
  } else if (photos_pending) {
    // The atlas is drawn with the photos: it comes with them (apply_photos).
    impostor_tex = gfx::gpu_image_alpha(as_course_image(filled_image(1, 1, impostor_background)));
  } else {
    // The key is computed once and carried into the job, so the worker's bake goes by the same key
    // that this lookup missed.
    const std::uint64_t key = impostor_bake_key(pics.shapes, photos, pics.broadleaf_atlas, pics.conifer_atlas);
    if (auto cached = read_impostor_cache(cache_root, key, log)) {
      if (log) log->debug("imposteurs lus en cache");
      impostor_tex = gfx::gpu_image_alpha(as_course_image(*cached));
    } else {
      // One transparent texel: the impostor quads draw nothing until the
      // atlas arrives, and trees beyond the model distance wait with them.
      impostor_tex = gfx::gpu_image_alpha(as_course_image(filled_image(1, 1, impostor_background)));
      auto job = std::make_shared<BakeJob>();
      // Copied rather than moved, because the mesh loop and the leaf atlas uploads below still
      // read `pics`.
      job->pics.shapes = pics.shapes;
      job->pics.broadleaf_atlas = pics.broadleaf_atlas;
      job->pics.conifer_atlas = pics.conifer_atlas;
      for (std::size_t s = 0; s < species_count; ++s) job->foliage[s] = assets.leaf_images[s];
      job->photos = photos;
      job->cache_root = cache_root;
      job->key = key;
      if (log) job->log = *log;
      // The captured shared pointer keeps the job alive for as long as the task needs it. The task
      // gets no renderer: it returns a Texture, and receive_impostors uploads it from the update.
      out.impostors = worker->spawn([job] {
        const engine::Log* job_log = job->log ? &*job->log : nullptr;
        const engine::RgbaImage atlas =
            bake_and_cache_impostors(job->pics, job->photos, job->cache_root, job->key, job_log);
        return gfx::gpu_image_alpha(as_course_image(atlas));
      });
    }
  }
  TreeKit& kit = out.kit;
  const float atlas_h = static_cast<float>(atlas_height);
  for (std::size_t i = 0; i < pics.shapes.size(); ++i) {
    // The index i is passed on with the shape, so the order of pics.shapes must be the order in
    // which the atlas is laid out.
    ShapeMeshes m = build_shape_meshes(pics.shapes[i], static_cast<std::uint32_t>(i), atlas_h, log);
    TreeShapeMeshes s;
    s.branches = r.add_mesh(std::move(m.branches));
    s.leaves = r.add_mesh(std::move(m.leaves));
    s.leaves_lod = r.add_mesh(std::move(m.leaves_lod));
    s.impostor = r.add_mesh(std::move(m.impostor));
    s.stretch = m.stretch;
    s.species = m.species;
    kit.shapes.push_back(s);
    // The plan entry carries only species and stretch; its branches and cards stay empty. It is
    // pushed in the same pass as kit.shapes, so one index names the same shape in both lists.
    TreeShape plan;
    plan.species = m.species;
    plan.stretch = m.stretch;
    kit.plan_shapes.push_back(std::move(plan));
  }
  kit.flare_mesh = r.add_mesh(build_tree_mesh(flare_mesh(), true, log));
  const engine::Texture impostor_atlas{upload(r, impostor_tex), impostor_tex.sampler};
  const Texture broad = gfx::gpu_image_alpha(as_course_image(pics.broadleaf_atlas));
  const Texture conifer = gfx::gpu_image_alpha(as_course_image(pics.conifer_atlas));
  const engine::Texture broad_tex{upload(r, broad), broad.sampler};
  const engine::Texture conifer_tex{upload(r, conifer), conifer.sampler};

  std::vector<engine::Material> plain;
  for (std::size_t s = 0; s < species_count; ++s) {
    const auto species = static_cast<TreeSpecies>(s);
    const SpeciesColours& colours = species_colours(species);
    // The choice is made for each species separately: a pine without a leaf photo takes the
    // painted conifer atlas even when the oak has its photo.
    const engine::Texture leaf_tex =
        assets.leaves[s] ? *assets.leaves[s] : (species_info(species).conifer ? conifer_tex : broad_tex);
    for (const glm::vec3& c : colours.leaves) {
      const engine::StandardMaterial leaf = masked(srgb_colour(c), leaf_tex, 0.75f, 0.3f, 0.45f);
      kit.leaf_materials[s].push_back(add(r, leaf_card_material(leaf)));
    }
    engine::StandardMaterial bark;
    bark.base_color = srgb_colour(colours.bark);
    if (assets.bark[s]) {
      bark.base_color_texture = assets.bark[s]->first;
      bark.normal_map_texture = assets.bark[s]->second;
    } else {
      // The tint is made to multiply a bark photo; without one it stands on
      // the photo's default mean, as in the impostor bake, or the trunks
      // would show nearly white.
      bark.base_color *= glm::vec4(default_bark_mean, 1.0f);
    }
    bark.perceptual_roughness = 0.92f;
    bark.reflectance = 0.2f;
    kit.bark_materials[s] = add(r, foliage_material(bark, 0.6f));
    // The same bark without a material extension, so it has no foliage record; update_wind leaves
    // this set out of its list.
    plain.push_back(engine::Material{bark, std::nullopt});
  }
  // The white base leaves the atlas colours as they were baked, since the base colour multiplies
  // the texture.
  kit.impostor_material = add(r, impostor_card_material(masked(glm::vec4(1.0f), impostor_atlas, 0.85f, 0.25f, 0.3f)));
  for (std::size_t s = 0; s < species_count; ++s) kit.bark_plain_materials[s] = add(r, plain[s]);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (log) log->info(kit_log_line(kit.shapes.size(), impostor_atlas_px_width, atlas_height, ms));
  return out;
}

// With a null worker the atlas is loaded or baked before the call returns, so KitStart::impostors
// is empty and taking only the kit loses no task.
TreeKit build_tree_kit(engine::Renderer& r, const gfx::GfxAssets& assets, const engine::Log* log) {
  return start_tree_kit(r, assets, log, nullptr).kit;
}

void setup_trees(engine::World& world) {
  auto* dev = world.try_resource_mut<engine::RenderDevice>();
  if (!dev || !dev->renderer) return;  // nothing to draw with: no kit
  if (gfx::debug_word("noveg")) return;  // the course without its vegetation: no kit either
  const auto* log = world.try_resource<engine::Log>();
  // When the models load, no TreeKit is inserted, and apply_photos and receive_impostors then
  // return early for want of a kit or a pending task.
  if (auto models = treemodels::load_models(world)) {
    world.insert_resource(std::move(*models));
    return;
  }
  const gfx::GfxAssets* assets = world.try_resource<gfx::GfxAssets>();
  const auto* mode = world.try_resource<ImpostorBakeMode>();
  const auto* pool = world.try_resource<engine::TaskPool>();
  // A worker bake needs both the mode switched on and a task pool. If either is missing the
  // pointer is null and start-up waits for the atlas.
  const engine::TaskPool* worker = mode && mode->on_worker ? pool : nullptr;
  const bool photos_pending = world.try_resource<gfx::PendingPhotos>() != nullptr;
  // The assets argument is a temporary that ends with this statement. A worker's job outlives it
  // because it holds its own shared pointers to the leaf images.
  KitStart start = start_tree_kit(*dev->renderer, assets ? *assets : gfx::GfxAssets{}, log, worker, photos_pending);
  world.insert_resource(std::move(start.kit));
  if (start.impostors) world.insert_resource(PendingImpostors{std::move(*start.impostors)});
}

void receive_impostors(engine::World& world) {
  auto* pending = world.try_resource_mut<PendingImpostors>();
  if (!pending) return;
  std::optional<engine::TaskResult<Texture>> result = pending->task.poll();
  // No result means the bake is still running, and the resource stays for the next call. Once
  // there is one, the resource is removed on success and failure alike, so a result is handled
  // once. `pending` must not be used after that, which is why the result sits in a local.
  if (!result) return;
  (void)world.remove_resource<PendingImpostors>();
  const auto* log = world.try_resource<engine::Log>();
  if (!*result) {
    if (log) log->error("imposteurs des arbres non cuits : " + result->error());
    return;
  }
  auto* dev = world.try_resource_mut<engine::RenderDevice>();
  const auto* kit = world.try_resource<TreeKit>();
  if (!dev || !dev->renderer || !kit) return;
  const engine::Material* current = dev->renderer->material(kit->impostor_material);
  if (!current) return;
  auto image = dev->renderer->add_image((*result)->image);
  if (!image) {
    if (log) log->error("imposteurs des arbres refusés : " + image.error());
    return;
  }
  // Editing a full copy keeps the extension, with the wind already written there, and the surface
  // settings; only the texture and its sampler change.
  engine::Material m = *current;
  m.standard.base_color_texture = engine::Texture{*image, (*result)->sampler};
  if (auto set = dev->renderer->set_material(kit->impostor_material, m); !set) {
    if (log) log->error("imposteurs des arbres refusés : " + set.error());
  }
}

void apply_photos(engine::World& world) {
  const auto* assets = world.try_resource<gfx::GfxAssets>();
  const auto* kit = world.try_resource<TreeKit>();
  auto* dev = world.try_resource_mut<engine::RenderDevice>();
  if (!assets || !kit || !dev || !dev->renderer) return;
  engine::Renderer& r = *dev->renderer;
  const auto* log = world.try_resource<engine::Log>();
  // Reads the material, edits a copy and writes it back under the same handle. A handle the
  // renderer does not know is skipped, and a refused write is logged without stopping the others.
  auto change = [&](engine::MaterialHandle h, auto&& edit) {
    const engine::Material* current = r.material(h);
    if (!current) return;
    engine::Material m = *current;
    edit(m.standard);
    if (auto set = r.set_material(h, m); !set && log) log->error("matériau photo des arbres refusé : " + set.error());
  };
  for (std::size_t s = 0; s < species_count; ++s) {
    // Species whose photo is absent keep the painted atlas they were built with.
    if (assets->leaves[s])
      for (engine::MaterialHandle h : kit->leaf_materials[s])
        change(h, [&](engine::StandardMaterial& m) { m.base_color_texture = *assets->leaves[s]; });
    if (assets->bark[s]) {
      // The plain tint replaces the whole base colour, which drops the default_bark_mean factor
      // that start_tree_kit applied for lack of a photo. Keeping that factor would darken the
      // photo a second time.
      const glm::vec4 tint = srgb_colour(species_colours(static_cast<TreeSpecies>(s)).bark);
      auto bark = [&](engine::StandardMaterial& m) {
        m.base_color = tint;
        m.base_color_texture = assets->bark[s]->first;
        m.normal_map_texture = assets->bark[s]->second;
      };
      change(kit->bark_materials[s], bark);
      change(kit->bark_plain_materials[s], bark);
    }
  }
  // The impostors are drawn from the leaf photos and bark means too: the
  // atlas for them comes from the cache or a worker's bake, as at start-up.
  const auto* pool = world.try_resource<engine::TaskPool>();
  // Without a pool the materials above have their photos already, but the impostors keep the atlas
  // they have.
  if (!pool) return;
  auto job = std::make_shared<BakeJob>();
  for (std::size_t s = 0; s < species_count; ++s) {
    job->foliage[s] = assets->leaf_images[s];
    job->photos.foliage[s] = assets->leaf_images[s].get();
    if (assets->bark[s])
      job->photos.bark_mean[s] = glm::vec3(assets->bark_tint[s][0], assets->bark_tint[s][1], assets->bark_tint[s][2]);
  }
  job->cache_root = files::cache_dir();
  if (log) job->log = *log;
  world.insert_resource(PendingImpostors{pool->spawn([job] {
    const engine::Log* job_log = job->log ? &*job->log : nullptr;
    // Painted inside the task so that the update does not wait for it. job->key stays 0 on this
    // path, as load_or_bake_impostors takes the pictures and photos rather than a key.
    job->pics = paint_kit_pictures();
    return gfx::gpu_image_alpha(as_course_image(load_or_bake_impostors(job->pics, job->photos, job->cache_root, job_log)));
  })});
}

void update_wind(engine::World& world) {
  // What the last pass wrote, kept as a resource so that each world has its own. The empty
  // optional equals no wind, so the first pass that finds one gets past the comparison below.
  struct Seen {
    std::optional<Wind> wind;
    const void* tree_kit = nullptr;
    const void* model_kit = nullptr;
  };
  auto& seen = world.init_resource<Seen>();
  const Wind* wind = world.try_resource<Wind>();
  if (!wind) return;
  const auto* kit = world.try_resource<TreeKit>();
  const auto* models = world.try_resource<treemodels::ModelKit>();
  // A kit is rebuilt only at start-up: its address tells a new one.
  if (seen.wind == *wind && seen.tree_kit == kit && seen.model_kit == models) return;
  seen.wind = *wind;
  seen.tree_kit = kit;
  seen.model_kit = models;
  auto* dev = world.try_resource_mut<engine::RenderDevice>();
  if (!dev || !dev->renderer) return;
  const glm::vec3 w = treemodels::wind_vector(wind->from_deg, wind->speed);
  std::vector<engine::MaterialHandle> handles;
  if (kit) {
    for (const auto& list : kit->leaf_materials) handles.insert(handles.end(), list.begin(), list.end());
    handles.insert(handles.end(), kit->bark_materials.begin(), kit->bark_materials.end());
    handles.push_back(kit->impostor_material);
  }
  if (models)
    for (const auto& m : models->models) {
      handles.insert(handles.end(), m.wood_materials.begin(), m.wood_materials.end());
      handles.insert(handles.end(), m.card_materials.begin(), m.card_materials.end());
    }
  for (engine::MaterialHandle h : handles) {
    const engine::Material* current = dev->renderer->material(h);
    // Only materials with an extension hold a FoliageParams record; reading one from a plain
    // material would have nothing to read.
    if (!current || !current->extension) continue;
    FoliageParams p = extension_record<FoliageParams>(*current);
    // An empty result means this material needs no write, which spares a set_material call.
    // Otherwise only the wind field changes and the other foliage parameters go back as they were
    // read.
    auto next = treemodels::foliage_wind_update(p.wind, w);
    if (!next) continue;
    p.wind = *next;
    engine::Material m = *current;
    m.extension->set_uniform(p);
    (void)dev->renderer->set_material(h, m);
  }
}

}  // namespace quorvane::scene::trees
