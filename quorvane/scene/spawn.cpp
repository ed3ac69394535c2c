/*
 * Turns a course into the meshes, materials and entities of the 3-D scene. The ball, flag and tee
 * peg are made apart from any course and parked far below ground, while a course's own objects are
 * tagged with CourseEntity. The terrain build comes first, because its images, bed heights, water
 * beds and colour map feed the material, grass, water and surroundings after it. Meshes and
 * materials are mostly added to the renderer at once but entities go through the command queue, so
 * ownership of the assets is settled by a command queued at the very end.
 */
#include "quorvane/scene/spawn.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "common/saturating_cast.hpp"
#include "common/utf8.hpp"
#include "engine/check.hpp"
#include "engine/gfx/color.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/transform.hpp"
#include "engine/visibility.hpp"
#include "quorvane/play/playback.hpp"
#include "quorvane/scene/lighting.hpp"
#include "quorvane/scene/materials.hpp"
#include "quorvane/scene/props.hpp"
#include "quorvane/scene/gfx_assets.hpp"
#include "quorvane/scene/photo_switch.hpp"
#include "quorvane/scene/grass_spawn.hpp"
#include "quorvane/scene/surroundings.hpp"
#include "quorvane/scene/tree_planting.hpp"
#include "quorvane/scene/terrain_build.hpp"
#include "quorvane/scene/water.hpp"
#include "quorvane/scene/water_ground.hpp"

namespace quorvane::scene {

namespace {

// Takes colours as picked on screen (sRGB) and gives the linear values the material works with;
// alpha is fixed at 1. The emissive values in this code are written as linear numbers and do not
// pass through here.
glm::vec4 srgb(float r, float g, float b) { return {engine::srgb_to_linear(r), engine::srgb_to_linear(g), engine::srgb_to_linear(b), 1.0f}; }

engine::MaterialHandle add_material(engine::Renderer& r, const engine::Material& m) {
  auto h = r.add_material(m);
  engine::check(h.has_value(), "matériau de la scène refusé");
  return *h;
}

engine::ImageHandle add_image(engine::Renderer& r, const engine::Image& image) {
  auto h = r.add_image(image);
  engine::check(h.has_value(), "image de la scène refusée");
  return *h;
}

// Unset and invalid UTF-8 both give nullopt, while a variable set to nothing gives an empty view.
// The view points into the environment's own storage, so it must be used before anything changes
// the environment.
std::optional<std::string_view> debug_value() {
  const char* v = std::getenv("QUORVANE_DEBUG");
  if (!v || !common::is_valid_utf8(v)) return std::nullopt;
  return std::string_view(v);
}

}  // namespace

// Does nothing in a world without a render device or renderer, and spawns no owner entity when
// nothing was made since the mark.
void own_assets_since(engine::World& world, std::uint64_t mark) {
  auto* dev = world.try_resource_mut<engine::RenderDevice>();
  if (!dev || !dev->renderer) return;
  engine::RenderAssets made = dev->renderer->assets_since(mark);
  if (!made.empty()) world.spawn(engine::OwnedRenderAssets{std::move(made)}, CourseEntity{});
}

void setup_scene_assets(engine::Commands& commands, engine::Renderer& r) {
  using engine::Transform;
  const engine::MeshHandle ball_mesh = r.add_mesh(engine::mesh_icosphere(0.021335f, 3));
  engine::Material ball;
  ball.standard.base_color = {1, 1, 1, 1};
  ball.standard.emissive = {0.6f, 0.6f, 0.6f};
  const engine::MaterialHandle ball_mat = add_material(r, ball);
  commands.spawn(engine::Mesh3d{ball_mesh}, engine::MeshMaterial3d{ball_mat}, Transform::from_xyz(0, -100, 0), Ball{});

  const engine::Material stick = props::flagstick_material();
  engine::Material cloth;
  cloth.standard.base_color = srgb(0.95f, 0.85f, 0.1f);
  cloth.standard.emissive = {0.4f, 0.3f, 0.0f};
  cloth.standard.double_sided = true;
  engine::Material cup;
  cup.standard.unlit = true;
  const engine::MaterialHandle stick_mat = add_material(r, stick);
  const engine::MaterialHandle cloth_mat = add_material(r, cloth);
  const engine::MaterialHandle cup_mat = add_material(r, cup);
  // The flag entity has no mesh: stick, cloth and cup are its children, placed relative to it, so
  // moving this one transform to the hole moves all three.
  const engine::Entity flag =
      commands.spawn(Flag{}, Transform::from_xyz(0, -100, 0), engine::Visibility::Inherited).id();
  const engine::MeshHandle stick_mesh = r.add_mesh(engine::mesh_capped_cylinder(0.012f, 2.13f, 32));
  // The height 1.065 is half of the 2.13 length, which puts the foot of a cylinder centred on its
  // own origin at the flag's origin.
  commands.spawn(engine::Mesh3d{stick_mesh}, engine::MeshMaterial3d{stick_mat}, Transform::from_xyz(0, 1.065f, 0))
      .set_parent(flag);
  const engine::MeshHandle cloth_mesh = r.add_mesh(props::flag_cloth_mesh());
  commands
      .spawn(engine::Mesh3d{cloth_mesh}, engine::MeshMaterial3d{cloth_mat}, Transform::from_xyz(0, 1.95f, 0),
             props::FlagCloth{})
      .set_parent(flag);
  const engine::MeshHandle cup_mesh = r.add_mesh(props::cup_mesh());
  commands.spawn(engine::Mesh3d{cup_mesh}, engine::MeshMaterial3d{cup_mat}, Transform::from_xyz(0, 0.012f, 0))
      .set_parent(flag);

  // The holder keeps the peg's -0.056 offset out of the way: whoever places the marker sets the
  // holder's position and need not know how deep the peg sits.
  const engine::Entity peg_holder =
      commands.spawn(TeeMarker{}, Transform::from_xyz(0, -100, 0), engine::Visibility::Inherited).id();
  const engine::MeshHandle peg_mesh = r.add_mesh(engine::mesh_capped_cylinder(0.009f, 0.014f, 32));
  engine::Material peg;
  peg.standard.base_color = srgb(0.85f, 0.72f, 0.52f);
  peg.standard.perceptual_roughness = 0.7f;
  peg.standard.casts_shadows = false;
  const engine::MaterialHandle peg_mat = add_material(r, peg);
  commands.spawn(engine::Mesh3d{peg_mesh}, engine::MeshMaterial3d{peg_mat}, Transform::from_xyz(0, -0.056f, 0))
      .set_parent(peg_holder);
}

// Scene coordinates are course coordinates minus this origin, with north turned to -z. A grid from
// west 1000 to east 1400 has its origin at x = 1200, so a point at 1250 lands at scene x = 50.
// Staying near zero keeps the float vertex positions precise.
Origin course_origin(const Course& course) {
  return {(course.west + course.east()) / 2.0, (course.north + course.south()) / 2.0,
          course.package.terrain.min_z};
}

CourseSpawn spawn_course(engine::Commands& commands, engine::Renderer& r, const Course& course,
                         const Origin& origin, std::uint8_t quality, const gfx::GfxAssets* assets,
                         float max_anisotropy) {
  CourseSpawn out;
  // Everything the renderer makes from here to the end of the commands
  // queued below is this course's, and goes with it: a session spawns a
  // course for every round and every course the menus show behind them.
  const std::uint64_t mark = r.asset_mark();
  const water::WaterBodies bodies = water::find_bodies(course);
  // Grid cells per metre, at least 1: cells of 0.5 m give 2, and cells of 4 m round to 0 and are
  // raised to 1. Water surfaces and surroundings use this step, and for ordinary cell sizes it
  // equals the terrain's vertex_step, so their vertices fall on the same lattice.
  const std::uint64_t rounded = common::saturating_cast<std::uint64_t>(std::round(1.0 / course.cell_size));
  const std::uint64_t step = std::max<std::uint64_t>(rounded, 1);

  // Terrain.
  const std::optional<std::string_view> debug = debug_value();
  terrain::TerrainBuild build = terrain::build_terrain(course, origin, bodies, quality, debug);
  const gfx::TerrainPhoto* photo = assets && assets->terrain ? &*assets->terrain : nullptr;
  TerrainImages images;
  images.base = add_image(r, build.base.image);
  images.surface = add_image(r, build.surface.image);
  images.mow = add_image(r, build.mow.image);
  images.detail = add_image(r, build.detail.image);
  images.underlay = add_image(r, build.underlay.image);
  images.edges = add_image(r, build.edges.image);
  images.water_mask = add_image(r, build.water_mask.image);
  images.fields = add_image(r, build.fields.image);
  // Photo layers are existing handles, so they are not made after the mark and do not go with the
  // course. The flat arrays are made here and do.
  if (photo) {
    images.layer_color = photo->color;
    images.layer_nh = photo->nh;
  } else {
    images.layer_color = add_image(r, gfx::flat_layer_array(true).image);
    images.layer_nh = add_image(r, gfx::flat_layer_array(false).image);
  }
  // The grass layer is set after the uniform is built, and is also kept in the photo slot below so
  // that it is at hand when the photo layers are switched in.
  TerrainUniform params = terrain_uniform(build.params, photo, build.hex_tiling);
  params.grass = grass_ground_layer(quality);
  engine::Material tm = terrain_material(params, images, build, sky::look_preset_from_env().refl);
  // The cap only ever lowers a sampler: with a cap of 4, one at 16 drops to 4 and one at 2 stays
  // at 2. It has to be applied before add_material, which receives the finished material.
  if (max_anisotropy < tm.standard.base_color_texture->sampler.anisotropy)
    tm.standard.base_color_texture->sampler.anisotropy = max_anisotropy;
  for (engine::Texture& t : tm.extension->textures) t.sampler.anisotropy = std::min(t.sampler.anisotropy, max_anisotropy);
  const engine::MaterialHandle terrain_mat = add_material(r, tm);
  // Without photo layers yet: kept so that they can be switched in when
  // they arrive.
  if (!photo) commands.insert_resource(TerrainPhotoSlot{terrain_mat, build.params, build.hex_tiling, params.grass});
  // Chunk positions are already relative to the origin, hence the identity transform. The meshes
  // are moved out, so build.chunks must not be read after this loop; the other parts of build are
  // still needed below.
  for (engine::Mesh& chunk : build.chunks) {
    const engine::MeshHandle mesh = r.add_mesh(std::move(chunk));
    commands.spawn(engine::Mesh3d{mesh}, engine::MeshMaterial3d{terrain_mat}, engine::Transform{}, CourseEntity{});
    ++out.terrain_chunks;
  }

  // QUORVANE_DEBUG=noveg: the course bare (no grass, no trees), to weigh
  // what the vegetation costs in the whole game.
  const bool vegetation = !gfx::debug_word("noveg");
  // Grass on the terrain's own heights and images.
  if (vegetation)
    grass::spawn(commands, r, course, origin, build.bed_heights, static_cast<std::uint32_t>(std::min<std::uint64_t>(step, 1u << 16)),
               {{images.surface, build.surface.sampler}, {images.base, build.base.sampler}}, quality);

  // Water.
  std::vector<engine::Mesh> water_meshes = water::surface_meshes(course, origin, bodies, step);
  // A course without water surfaces makes neither the ground image nor the water material.
  if (!water_meshes.empty()) {
    // The image and the mapping in WaterGround must be given the same vertex step, or the water
    // would look up the ground at the wrong place.
    const Texture ground = water::ground_image(course, origin, build.water_beds, terrain::vertex_step(course.cell_size));
    const WaterGround wg{add_image(r, ground.image),
                         ground.sampler,
                         water::ground_mapping(course, origin, terrain::vertex_step(course.cell_size)),
                         images.water_mask,
                         build.water_mask.sampler,
                         static_cast<float>(1.0 / course.cell_size)};
    const engine::MaterialHandle water_mat = add_material(r, water_material(water::high_quality(quality), wg));
    for (engine::Mesh& mesh : water_meshes) {
      const engine::MeshHandle h = r.add_mesh(std::move(mesh));
      commands.spawn(engine::Mesh3d{h}, engine::MeshMaterial3d{water_mat}, engine::Transform{}, CourseEntity{},
                     WaterSurface{});
      ++out.water_meshes;
    }
  }

  // Far ground plane.
  engine::Material ground;
  ground.standard.base_color = srgb(0.27f, 0.36f, 0.19f);
  ground.standard.perceptual_roughness = 1.0f;
  const engine::MeshHandle plane = r.add_mesh(engine::mesh_plane(40000.0f, 40000.0f));
  // With the origin at the lowest terrain height, surroundings_height never goes below -0.4 in
  // scene height, so a plane at -0.6 stays 0.2 under the ring instead of flickering through it.
  commands.spawn(engine::Mesh3d{plane}, engine::MeshMaterial3d{add_material(r, ground)},
                 engine::Transform::from_xyz(0, -0.6f, 0), CourseEntity{});

  // The course's trees.
  if (vegetation) trees::queue_trees(commands, course, origin);

  // Surroundings beyond the grid: the ring mesh coloured by its vertices.
  surroundings::Surroundings around = surroundings::build_surroundings(course, origin, build.colour_map, step);
  if (!around.mesh.indices.empty()) {
    engine::Material ring;
    ring.standard.perceptual_roughness = 0.95f;
    ring.standard.reflectance = sky::look_preset_from_env().refl;
    // Only the mesh member is moved from; the trees and the latitude flag of `around` are still
    // used further down.
    const engine::MeshHandle h = r.add_mesh(std::move(around.mesh));
    commands.spawn(engine::Mesh3d{h}, engine::MeshMaterial3d{add_material(r, ring)}, engine::Transform{},
                   CourseEntity{});
  }

  if (vegetation) trees::queue_surrounding_trees(commands, std::move(around.trees), around.high_latitude);

  // Tee markers.
  for (const auto& hole : course.package.holes) out.tee_markers += 2 * hole.tees.size();
  // The count above comes from the course data, two for each tee, and not from this call: a hole
  // with 3 tees adds 6.
  props::spawn_tee_markers(commands, r, course, origin);

  // Sun latitude.
  const double lat = course.package.frame.origin_lat;
  // A latitude of exactly 0 or one that is not finite counts as not given, and leaves the lighting
  // as it is.
  if (std::isfinite(lat) && lat != 0.0) {
    commands.queue([lat](engine::World& w) {
      // The stored latitude is a float, so comparing for equality with the double would nearly
      // always differ. For 48.8567 the rounding error is a few millionths, well under 0.001, and
      // the resource is not written again.
      if (auto* l = w.try_resource_mut<sky::Lighting>(); l && std::abs(l->latitude_deg - lat) > 0.001)
        l->latitude_deg = static_cast<float>(lat);
    });
  }
  // Must stay the last command queued: assets made by a command running after it would be missed,
  // and would not be freed with this course's entities.
  commands.queue([mark](engine::World& w) { own_assets_since(w, mark); });
  return out;
}

}  // namespace quorvane::scene
