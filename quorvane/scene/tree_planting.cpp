/*
 * Plants trees into the world and keeps the photographed ones up to date afterwards. Planted trees
 * become specs, a queued command carries them to plant_trees, and that uses the model kit if
 * present, else the procedural kit, else logs a warning. Procedural trees get all the entities of
 * their plan at once. Model trees are recorded in the Forest resource and drawn as impostor
 * blocks; stream then spawns and removes their near meshes around the camera, while update_wind
 * writes wind and switching distances into the impostor materials.
 */
#include "quorvane/scene/tree_planting.hpp"

#include <cmath>
#include <cstdlib>

#include "common/utf8.hpp"
#include "engine/check.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/gfx/visibility_range.hpp"
#include "engine/log.hpp"
#include "engine/transform.hpp"
#include "quorvane/rules/wind.hpp"
#include "quorvane/scene/course_entity.hpp"
#include "quorvane/scene/gfx_assets.hpp"
#include "quorvane/scene/surroundings.hpp"
#include "quorvane/scene/tree_kits.hpp"
#include "quorvane/scene/veg_materials.hpp"

namespace quorvane::scene {

namespace {

// Without a quality setting, or with a level above 3, level 2 applies.
std::uint8_t current_level(const engine::World& world) {
  const auto* q = world.try_resource<gfx::Quality>();
  const std::uint8_t level = q ? q->level : 2;
  return level > 3 ? 2 : level;
}

engine::VisibilityRange visibility(float start, float start_end, float end, float end_end) {
  return {start, start_end, end, end_end};
}

void plant_procedural(engine::World& world, const trees::TreeKit& kit, std::span<const trees::TreeSpec> specs,
                      bool high_latitude) {
  const std::uint8_t level = current_level(world);
  std::vector<std::uint32_t> leaf_counts;
  // The plan picks a leaf material by index, so it is told the length of each species' list, in
  // species order.
  for (const auto& list : kit.leaf_materials) leaf_counts.push_back(static_cast<std::uint32_t>(list.size()));
  for (const trees::TreeSpec& spec : specs) {
    auto plan = trees::plan_procedural_tree(spec, kit.plan_shapes, leaf_counts, level, high_latitude);
    if (!plan) continue;
    // The index was chosen from plan_shapes, so kit.shapes must hold the same shapes in the same
    // order.
    const trees::TreeShapeMeshes& shape = kit.shapes[plan->shape];
    const auto sp = static_cast<std::size_t>(plan->species);
    const engine::MaterialHandle leaf = kit.leaf_materials[sp][plan->leaf_material];
    for (const trees::ProcEntity& e : plan->entities) {
      engine::MeshHandle mesh;
      engine::MaterialHandle mat;
      switch (e.part) {
        case trees::ProcPart::Leaves: mesh = shape.leaves; mat = leaf; break;
        case trees::ProcPart::Branches: mesh = shape.branches; mat = kit.bark_materials[sp]; break;
        case trees::ProcPart::LeavesLod: mesh = shape.leaves_lod; mat = leaf; break;
        case trees::ProcPart::Impostor: mesh = shape.impostor; mat = kit.impostor_material; break;
        case trees::ProcPart::Trunk: mesh = kit.flare_mesh; mat = kit.bark_plain_materials[sp]; break;
      }
      const engine::Entity id = world.spawn(engine::Mesh3d{mesh}, engine::MeshMaterial3d{mat}, e.transform, CourseEntity{});
      if (e.range)
        world.insert(id, visibility(e.range->start, e.range->start_end, e.range->end, e.range->end_end));
      if (!plan->shadows || e.shadow == trees::ProcShadow::None) {
        world.insert(id, engine::NotShadowCaster{});
      } else if (e.shadow == trees::ProcShadow::Impostor) {
        world.insert(id, engine::ShadowProxy{shape.impostor, kit.impostor_material});
      }
    }
  }
}

// Entry i describes model i. The order must stay, because a block's model index is later used on
// kit.models.
std::vector<treemodels::ModelFit> fits_of(const treemodels::ModelKit& kit) {
  std::vector<treemodels::ModelFit> out;
  for (const treemodels::TreeModel& m : kit.models)
    out.push_back({m.height, m.crown_radius, m.center, m.radius, m.model_class});
  return out;
}

void plant_models(engine::World& world, const treemodels::ModelKit& kit, std::span<const trees::TreeSpec> specs,
                  bool high_latitude, bool replace) {
  auto& dev = world.resource_mut<engine::RenderDevice>();
  engine::check(dev.renderer.has_value(), "pas de rendu pour la forêt");
  const std::vector<treemodels::ModelFit> fits = fits_of(kit);
  auto& forest = world.init_resource<treemodels::Forest>();
  treemodels::PlantResult result =
      treemodels::plant_forest(forest, fits, specs, high_latitude, replace || forest.trees.empty(), gfx::debug_word("noimp"));
  const std::size_t total = forest.trees.size();
  for (treemodels::ImpostorBlock& b : result.blocks) {
    engine::Mesh mesh;
    // The block gives up its arrays here, but its box, centre, model index and shadow flag are
    // still read below.
    mesh.positions = std::move(b.positions);
    mesh.uvs = std::move(b.uv0);
    mesh.uvs1 = std::move(b.uv1);
    mesh.colors = std::move(b.colours);
    mesh.indices = std::move(b.indices);
    // The vertices are only the trees' feet: the box is given.
    mesh.bounds = engine::Aabb{b.aabb_centre - b.aabb_half, b.aabb_centre + b.aabb_half};
    const engine::MeshHandle h = dev.renderer->add_mesh(std::move(mesh));
    // The block's mesh is its own and goes with it (the kit's material stays).
    const engine::Entity id = world.spawn(engine::Mesh3d{h}, engine::MeshMaterial3d{kit.models[b.model].impostor_material},
                                          engine::Transform::from_xyz(b.centre.x, 0.0f, b.centre.z), CourseEntity{},
                                          engine::OwnedRenderAssets{{{h}, {}, {}}});
    if (!b.shadows) world.insert(id, engine::NotShadowCaster{});
  }
  if (const auto* log = world.try_resource<engine::Log>()) log->info(treemodels::plant_log_line(result, total));
}

}  // namespace

namespace trees {

std::vector<TreeSpec> tree_specs(std::span<const PlantedTree> trees, bool from_course) {
  std::vector<TreeSpec> out;
  out.reserve(trees.size());
  for (const PlantedTree& t : trees) {
    TreeSpec s;
    s.seed = t.seed;
    s.position = {t.x, t.y, t.z};
    s.height = t.height;
    s.crown_radius = t.crown_radius;
    // Course trees get 2 and shadows whatever their class. For the others, class 0 gives 0 without
    // shadows, and class 1 or higher gives 1 with shadows.
    s.lods = from_course ? 2 : std::min<std::uint8_t>(t.tree_class, 1);
    s.shadows = from_course || t.tree_class >= 1;
    out.push_back(s);
  }
  return out;
}

void plant_trees(engine::World& world, std::span<const TreeSpec> specs, bool high_latitude, bool replace) {
  if (const auto* models = world.try_resource<treemodels::ModelKit>()) {
    // Planting spawns entities and may add the Forest resource, so it works from a copy of the kit
    // and not from a pointer into the world it is changing.
    const treemodels::ModelKit copy = *models;
    plant_models(world, copy, specs, high_latitude, replace);
  } else if (const auto* kit = world.try_resource<TreeKit>()) {
    const TreeKit copy = *kit;
    plant_procedural(world, copy, specs, high_latitude);
  } else if (const auto* log = world.try_resource<engine::Log>()) {
    log->warn(std::string(treemodels::no_kit_warning));
  }
}

void queue_trees(engine::Commands& commands, const Course& course, const Origin& origin) {
  // The specs are made now and moved into the command, so course and origin need not live until it
  // runs.
  std::vector<TreeSpec> specs = tree_specs(placement_instances(course.trees, origin), true);
  const bool high = surroundings::high_latitude(course.package.frame.origin_lat);
  commands.queue([specs = std::move(specs), high](engine::World& w) { plant_trees(w, specs, high, true); });
}

void queue_surrounding_trees(engine::Commands& commands, std::vector<PlantedTree> trees, bool high_latitude) {
  std::vector<TreeSpec> specs = tree_specs(trees, false);
  // Passes false for replace, so with the model kit these trees join those already in the forest;
  // queue_trees passes true.
  commands.queue([specs = std::move(specs), high_latitude](engine::World& w) {
    plant_trees(w, specs, high_latitude, false);
  });
}

}  // namespace trees

namespace treemodels {

void stream(engine::World& world) {
  const auto* kit = world.try_resource<ModelKit>();
  auto* forest = world.try_resource_mut<Forest>();
  if (!kit || !forest) return;
  std::optional<glm::vec3> eye;
  // Only the first camera found counts; column 3 of its global matrix is its world position.
  for (auto [cam, gt] : world.query<const engine::Camera3d, const engine::GlobalTransform>()) {
    (void)cam;
    eye = glm::vec3(gt.matrix[3]);
    break;
  }
  if (!eye || !begin_pass(*forest, *eye)) return;
  const std::uint8_t level = current_level(world);
  const LodDistances d = lod_distances(level);
  // Trees beyond the drop radius go first. Entities and their entry in shown are removed together,
  // so no entry keeps handles to despawned entities.
  for (std::uint32_t index : far_shown_trees(forest->shown, forest->trees, *eye, d.drop_radius())) {
    for (engine::Entity e : forest->shown[index]) world.despawn(e);
    forest->shown.erase(index);
  }
  const bool no_lod0 = gfx::debug_word("nolod0");
  for (std::uint32_t index : gather_trees(*forest, *eye, d.reach())) {
    const ForestTree& tree = forest->trees[index];
    const TreeModel& model = kit->models[tree.model];
    StreamModel sm;
    for (const auto& p : model.lod0_parts) sm.lod0_materials.push_back(p.second);
    for (const auto& p : model.lod1_parts) sm.lod1_materials.push_back(p.second);
    sm.lod0_leaves = model.lod0_leaves.has_value();
    sm.lod1_leaves = model.lod1_leaves.has_value();
    std::vector<engine::Entity> spawned;
    // A stream entity names its material but not its part, so the k-th wood entity of a level
    // takes the k-th part of that level. Leaves do not advance the counters: wood, leaves, wood
    // uses parts 0 and 1.
    std::size_t part0 = 0, part1 = 0;
    for (const StreamEntity& s : stream_entities(tree, sm, level, no_lod0)) {
      engine::MeshHandle mesh;
      engine::MaterialHandle mat;
      const auto& parts = s.level == StreamLevel::Lod0 ? model.lod0_parts : model.lod1_parts;
      if (s.leaves) {
        // Dereferencing relies on stream_entities giving leaves only for a level whose leaves flag
        // was set above.
        mesh = *(s.level == StreamLevel::Lod0 ? model.lod0_leaves : model.lod1_leaves);
        mat = model.card_materials[std::min<std::uint32_t>(s.material, 2)];
      } else {
        std::size_t& k = s.level == StreamLevel::Lod0 ? part0 : part1;
        mesh = parts[k++].first;
        mat = model.wood_materials[s.material];
      }
      const engine::Entity id = world.spawn(engine::Mesh3d{mesh}, engine::MeshMaterial3d{mat}, tree.transform,
                                            visibility(s.start, s.start_end, s.end, s.end_end), CourseEntity{});
      if (s.no_shadow) world.insert(id, engine::NotShadowCaster{});
      spawned.push_back(id);
    }
    // Stored under the tree's index even when nothing was spawned, so the tree has an entry either
    // way.
    forest->shown[index] = std::move(spawned);
  }
}

void update_wind(engine::World& world) {
  // What the last update was made for. The kit pointer is only compared, never followed; the empty
  // optionals make the first call with a kit count as a change.
  struct Seen {
    std::optional<Wind> wind;
    const void* kit = nullptr;
    std::optional<std::uint8_t> level;
  };
  auto& seen = world.init_resource<Seen>();
  const Wind* wind = world.try_resource<Wind>();
  const auto* kit = world.try_resource<ModelKit>();
  const std::uint8_t level = current_level(world);
  if (!kit) return;
  // The impostors start where the streamed meshes end: the distances of the
  // quality level in force, which the settings page changes live.
  const bool new_level = seen.level != level || seen.kit != kit;
  // A missing wind is no change. A different kit counts as one even in the same wind, since its
  // materials have not received it yet.
  const bool new_wind = wind && (seen.wind != *wind || seen.kit != kit);
  if (!new_level && !new_wind) return;
  if (wind) seen.wind = *wind;
  seen.kit = kit;
  seen.level = level;
  auto* dev = world.try_resource_mut<engine::RenderDevice>();
  if (!dev || !dev->renderer) return;
  const glm::vec3 w = wind ? wind_vector(wind->from_deg, wind->speed) : glm::vec3(0.0f);
  const LodDistances d = lod_distances(level);
  // x is the end of the first level only when that level casts shadows, else 0; y is the end of
  // the second.
  const glm::vec4 lod{d.lod0_shadows ? d.lod0_end : 0.0f, d.lod1_end, 0.0f, 0.0f};
  for (const TreeModel& m : kit->models) {
    const engine::Material* current = dev->renderer->material(m.impostor_material);
    if (!current || !current->extension) continue;
    ImpostorParams p = extension_record<ImpostorParams>(*current);
    // With no wind, or no update needed, next is empty and the record keeps the wind it has.
    auto next = wind ? impostor_wind_update(p.wind, w) : std::nullopt;
    // Skips the material when neither wind nor distances differ, which spares a needless write to
    // the renderer.
    if (!next && p.lod == lod) continue;
    if (next) p.wind = *next;
    p.lod = lod;
    // The renderer's material is read-only here, so a copy is changed and set under the same
    // handle; blocks already planted keep their handle and need no respawn.
    engine::Material mat = *current;
    mat.extension->set_uniform(p);
    (void)dev->renderer->set_material(m.impostor_material, mat);
  }
}

}  // namespace treemodels

}  // namespace quorvane::scene
