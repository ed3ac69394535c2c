#include "quorvane/scene/grass_spawn.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "engine/check.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/gfx/visibility_range.hpp"
#include "engine/transform.hpp"
#include "engine/visibility.hpp"
#include "quorvane/play/playback.hpp"
#include "quorvane/scene/course_entity.hpp"
#include "quorvane/scene/gfx_assets.hpp"
#include "quorvane/scene/gfx_load.hpp"
#include "quorvane/scene/grass_field.hpp"
#include "quorvane/scene/grass_lod.hpp"
#include "quorvane/scene/spawn.hpp"
#include "quorvane/scene/veg_materials.hpp"

namespace quorvane::scene::grass {

namespace {

// Indices drawn at each share of `lod_shares`, for each quarter's mesh.
using QuarterCounts = std::array<std::array<std::uint32_t, lod_count>, 4>;

// Resource: what can grow where on the course of the grass, and the zone
// radius of its level.
struct GrassCulling {
  GrassField field;
  float zone_radius = 20.0f;
  // How many indices of each quarter's inner and outer blade meshes each
  // share of `lod_shares` draws.
  std::int32_t inner_range = 2;
  QuarterCounts inner_counts{};
  QuarterCounts outer_counts{};
  // Card tiles wholly past `single_from` × single_quad_band (metres) draw
  // the cards' first quads alone, the first `card_half` indices; 0: whole.
  float single_from = 0.0f;
  std::uint32_t card_half = 0;
};

engine::MaterialHandle add(engine::Renderer& r, const engine::Material& m) {
  auto h = r.add_material(m);
  engine::check(h.has_value(), "matériau de l'herbe refusé");
  return *h;
}

}  // namespace

void spawn(engine::Commands& commands, engine::Renderer& r, const Course& course, const Origin& origin,
           std::span<const float> heights, std::uint32_t step, const GroundImages& ground, std::uint8_t level) {
  const auto w = static_cast<std::uint32_t>(course.width), h = static_cast<std::uint32_t>(course.height);
  engine::check(heights.size() >= std::size_t(w) * h && w > 0 && h > 0, "hauteurs du terrain incomplètes");
  const HeightImage hi = height_image(heights, w, h, std::max<std::uint32_t>(step, 1), origin.z);
  engine::Image img;
  img.format = engine::ImageFormat::R32Sfloat;
  img.width = hi.width;
  img.height = hi.height;
  img.levels.emplace_back(hi.texels.size() * sizeof(float));
  std::memcpy(img.levels[0].data(), hi.texels.data(), img.levels[0].size());
  auto height_handle = r.add_image(img);
  engine::check(height_handle.has_value(), "image des hauteurs de l'herbe refusée");

  // The shader stands every blade on the terrain within its 4 m tile (tuft
  // cards jitter up to 0.9 m out): that box lets the views skip tiles they
  // cannot see, so tiles behind the camera cost nothing.
  const auto [lo, hi_h] = std::minmax_element(hi.texels.begin(), hi.texels.end());
  const engine::Aabb tile_box{{-1.0f, *lo - 1.0f, -1.0f}, {5.0f, *hi_h + 2.0f, 5.0f}};
  const LevelSettings s = level_settings(level);
  const bool thin = r.software_device();
  // A software device with geometry stages gets one point a blade, whose
  // shape is then worked out once rather than at each corner.
  const bool points = thin && r.geometry_stages();
  // Each quarter's blades in the order far tiles thin them out, boxed by
  // the quarter (blades lean and sway up to a metre out).
  QuarterCounts inner_counts{}, outer_counts{};
  auto add_quarters = [&](const engine::Mesh& full, QuarterCounts& counts) {
    std::array<engine::MeshHandle, 4> out{};
    std::array<RankedBlades, 4> quarters = ranked_quarters(full);
    if (points)
      for (RankedBlades& q : quarters) q = blade_points(q);
    for (std::uint8_t q = 0; q < 4; ++q) {
      counts[q] = quarters[q].index_counts;
      const glm::vec2 at = quarter_offset(q);
      engine::Mesh m = std::move(quarters[q].mesh);
      m.bounds = {{at.x - 1.0f, tile_box.min.y, at.y - 1.0f},
                  {at.x + quarter_size + 1.0f, tile_box.max.y, at.y + quarter_size + 1.0f}};
      out[q] = r.add_mesh(std::move(m));
    }
    return out;
  };
  const auto inner = add_quarters(blade_mesh(s.inner_density, 1.0f, inner_seed, thin), inner_counts);
  std::optional<std::array<engine::MeshHandle, 4>> outer;
  if (s.outer_density) outer = add_quarters(blade_mesh(*s.outer_density, 1.7f, outer_seed, thin), outer_counts);
  GridFrame frame{w, h, course.cell_size, course.west, course.north};
  const GrassParams params = initial_params(frame, origin, hi, std::max<std::uint32_t>(step, 1), s.zone_radius, false);
  GrassImages images{*height_handle, ground.surface.image, ground.colour.image, ground.colour.sampler};
  GrassCulling culling{grass_field({course.surface, w, h, static_cast<float>(course.cell_size),
                                    {params.extent.x, params.extent.y}}),
                       s.zone_radius, s.inner_range, inner_counts, outer_counts};

  CardSetup cards{params, images, s, tile_box, outer.has_value(), points};
  commands.queue([params, images, inner, outer, s, tile_box, cards, points, culling = std::move(culling)](engine::World& world) mutable {
    world.insert_resource(std::move(culling));
    auto& dev = world.resource_mut<engine::RenderDevice>();
    engine::check(dev.renderer.has_value(), "pas de rendu pour l'herbe");
    engine::Renderer& rr = *dev.renderer;
    const engine::MaterialHandle blade_mat = add(rr, grass_material(params, images, nullptr, points));
    for (const TilePlan& t : tile_plan(s, outer.has_value(), false))
      for (std::uint8_t q = 0; q < 4; ++q)
        world.spawn(engine::Mesh3d{(t.inner ? inner : *outer)[q]}, engine::MeshMaterial3d{blade_mat},
                    engine::Transform{}, t.tile, BladeQuarter{q}, engine::MeshDrawCount{},
                    engine::Visibility::Inherited, engine::NotShadowCaster{}, CourseEntity{});
    if (!s.cards) return;
    if (!spawn_cards(world, cards) && world.try_resource<gfx::PendingPhotos>()) world.insert_resource(PendingCards{cards});
  });
}

bool spawn_cards(engine::World& world, const CardSetup& setup) {
  const gfx::GfxAssets* assets = world.try_resource<gfx::GfxAssets>();
  auto* dev = world.try_resource_mut<engine::RenderDevice>();
  if (!assets || !assets->grass_atlas || assets->grass_cells.empty() || !dev || !dev->renderer) return false;
  engine::Renderer& rr = *dev->renderer;
  std::vector<TuftEntry> entries;
  for (const gfx::GrassCell& c : assets->grass_cells) entries.push_back({c.uv[0], c.uv[1], c.uv[2], c.uv[3], c.size, c.kind});
  // On a software device far cards are drawn as one quad (card_mesh).
  const float single_from = rr.software_device() ? single_quad_from(setup.level.zone_radius) : 0.0f;
  engine::Mesh m = card_mesh(entries, single_from);
  m.bounds = setup.tile_box;
  auto half = static_cast<std::uint32_t>(m.indices.size() / 2);
  if (setup.points) {
    CardPoints p = card_points(m);
    m = std::move(p.mesh);
    half = p.half;
  }
  if (auto* culling = world.try_resource_mut<GrassCulling>(); culling && half > 0) {
    culling->single_from = single_from;
    culling->card_half = half;
  }
  const engine::MeshHandle cards = rr.add_mesh(std::move(m));
  GrassParams p = setup.params;
  p.surf.w = 1.0f;
  const engine::MaterialHandle card_mat = add(rr, grass_material(p, setup.images, &*assets->grass_atlas, setup.points));
  for (const TilePlan& t : tile_plan(setup.level, setup.has_outer, true)) {
    if (!t.card) continue;
    world.spawn(engine::Mesh3d{cards}, engine::MeshMaterial3d{card_mat}, engine::Transform{}, t.tile, CardTile{},
                engine::MeshDrawCount{}, engine::Visibility::Inherited, engine::NotShadowCaster{}, CourseEntity{});
  }
  return true;
}

void spawn_pending_cards(engine::World& world) {
  const auto* pending = world.try_resource<PendingCards>();
  if (!pending) return;
  const CardSetup setup = pending->setup;
  (void)world.remove_resource<PendingCards>();
  auto* dev = world.try_resource_mut<engine::RenderDevice>();
  const std::uint64_t mark = dev && dev->renderer ? dev->renderer->asset_mark() : 0;
  if (spawn_cards(world, setup)) own_assets_since(world, mark);  // the cards go with their course
}

void follow_camera(engine::World& world) {
  std::optional<engine::GlobalTransform> cam;
  for (auto [c, gt] : world.query<const engine::Camera3d, const engine::GlobalTransform>()) {
    (void)c;
    cam = gt;
    break;
  }
  if (!cam) return;
  const glm::vec3 eye(cam->matrix[3]);
  const glm::ivec2 centre = grass_centre(eye, glm::vec3(cam->matrix[2]));
  const auto* culling = world.try_resource<GrassCulling>();
  GrassView view;
  view.camera = {eye.x, eye.z};
  view.focus = zone_focus(eye, glm::vec3(cam->matrix[2]));
  if (culling) view.zone_radius = culling->zone_radius;
  for (auto [tile, tf, vis, card, quarter, count] :
       world.query<const GrassTile, engine::Transform, engine::Opt<engine::Visibility>, engine::Opt<const CardTile>,
                   engine::Opt<const BladeQuarter>, engine::Opt<engine::MeshDrawCount>>()) {
    const glm::vec3 target = tile_translation(centre, tile);
    if (tf->translation != target) tf->translation = target;
    // Blade quarters draw the share of their blades their distance keeps.
    if (culling && count && !card && quarter) {
      const bool inner = std::max(std::abs(tile.i), std::abs(tile.j)) <= culling->inner_range;
      const auto& counts = (inner ? culling->inner_counts : culling->outer_counts)[quarter->q];
      const glm::vec2 corner = glm::vec2(target.x, target.z) + quarter_offset(quarter->q);
      const std::size_t lod = tile_lod(tile_distance(view.camera, corner, quarter_size), culling->zone_radius);
      count.set_if_neq({lod == 0 ? 0u : std::max<std::uint32_t>(counts[lod], 3)});
    }
    // Card tiles whose every card is past the crossed ones draw one quad a card.
    if (culling && count && card && culling->single_from > 0.0f) {
      const float d = tile_distance(view.camera, {target.x, target.z});
      count.set_if_neq({card_draw_count(d, culling->single_from, culling->card_half)});
    }
    // Tiles that would only draw blades shrunk to nothing are left out.
    if (!vis || !culling) continue;
    const auto wanted = tile_shows(culling->field, view, {target.x, target.z}, card != nullptr)
                            ? engine::Visibility::Inherited
                            : engine::Visibility::Hidden;
    vis.set_if_neq(wanted);
  }
}

void ball_clearing(engine::World& world) {
  std::optional<engine::GlobalTransform> ball;
  int balls = 0;
  for (auto [b, gt] : world.query<const Ball, const engine::GlobalTransform>()) {
    (void)b;
    ball = gt;
    ++balls;
  }
  if (balls != 1) return;
  auto* dev = world.try_resource_mut<engine::RenderDevice>();
  if (!dev || !dev->renderer) return;
  const float scale = glm::length(glm::vec3(ball->matrix[0])) * (glm::determinant(glm::mat3(ball->matrix)) < 0 ? -1.0f : 1.0f);
  const glm::vec4 next = ball_clearing_value(glm::vec3(ball->matrix[3]), scale);
  std::vector<engine::MaterialHandle> done;
  for (auto [tile, mat] : world.query<const GrassTile, const engine::MeshMaterial3d>()) {
    (void)tile;
    if (std::find(done.begin(), done.end(), mat.handle) != done.end()) continue;
    done.push_back(mat.handle);
    const engine::Material* current = dev->renderer->material(mat.handle);
    if (!current || !current->extension) continue;
    GrassParams p = extension_record<GrassParams>(*current);
    if (!ball_needs_write(p.ball, next)) continue;
    p.ball = next;
    engine::Material m = *current;
    m.extension->set_uniform(p);
    (void)dev->renderer->set_material(mat.handle, m);
  }
}

}  // namespace quorvane::scene::grass
