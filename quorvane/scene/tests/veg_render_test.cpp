// Headless renders (lavapipe) of the demo course with its vegetation: a
// tree that stops the ball is a tree the player sees, and every quality
// preset draws the demo course and a course of several thousand trees.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "engine/ecs.hpp"
#include "engine/gfx/camera.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/gfx/screenshot.hpp"
#include "engine/gfx/visibility_range.hpp"
#include "engine/headless.hpp"
#include "engine/transform.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/scene/forest.hpp"
#include "quorvane/scene/tests/veg_fixture.hpp"
#include "quorvane/scene/grass_lod.hpp"
#include "quorvane/scene/grass_tiles.hpp"
#include "quorvane/scene/materials.hpp"
#include "quorvane/scene/veg_materials.hpp"
#include "quorvane/scene/plugin.hpp"
#include "quorvane/scene/sky.hpp"
#include "quorvane/scene/surroundings.hpp"
#include "quorvane/scene/tree_planting.hpp"
#include "quorvane/scene/spawn.hpp"
#include "quorvane/scene/tree_kits.hpp"
#include "quorvane/scene/tree_setup.hpp"
#include "quorvane/scene/veg_materials.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/scene/tests/headless_render.hpp"
#include "quorvane/vr/tests/scoped_env.hpp"

namespace quorvane::scene {
namespace {

constexpr std::uint32_t k_width = 320, k_height = 180;

using vegtest::demo_course;
using vegtest::forest_course;
using vegtest::to_scene;

struct Shot {
  engine::RgbaImage image;
  std::size_t tree_entities = 0;
  std::size_t grass_tiles = 0;
  bool ok = false;
};

// A course scene at `level`, drawn headless from `eye` towards `target`.
// Several shots are taken of one scene, so that the tree kit, the terrain
// and the pipelines are made once.
class Scene {
 public:
  Scene(const Course& course, std::uint8_t level, glm::vec3 eye, glm::vec3 target) : level_(level) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ::setenv("QUORVANE_ASSETS", "/nonexistent-quorvane-assets", 1);
    Settings settings;
    settings.graphics = static_cast<GraphicsQuality>(level);
    app_.insert_resource(settings);
    app_.add_plugins(engine::HeadlessPlugins{}, headless_render(k_width, k_height), ScenePlugin{});
    ready_ = app_.world().resource<engine::RenderDevice>().renderer.has_value();
    if (!ready_) return;
    auto c = std::make_shared<Course>(course);
    app_.add_systems(engine::Startup,
                     engine::SystemConfig([c, level](engine::Commands cmd, engine::ResMut<engine::RenderDevice> dev) {
                       sky::spawn(cmd);
                       setup_scene_assets(cmd, *dev->renderer);
                       spawn_course(cmd, *dev->renderer, *c, course_origin(*c), level, nullptr, 1.0f);
                     }).after(trees::setup_trees));
    app_.add_systems(engine::Update, [eye, target](engine::Query<engine::Transform, engine::With<engine::Camera3d>> cams) {
      for (auto tf : cams) *tf = engine::Transform::looking_at(eye, target);
    });
  }

  // Frames without a picture (the grass follows the camera of the frame
  // before).
  bool run(std::uint32_t frames) { return ready_ && !app_.run_frames(frames); }

  // The next frame, as a picture.
  Shot shot() {
    Shot out;
    if (!ready_) return out;
    static int taken = 0;
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("quorvane_veg_" + std::to_string(level_) + "_" + std::to_string(::getpid()) +
                                        "_" + std::to_string(taken++) + ".png");
    app_.world().resource_mut<engine::Screenshots>().save_to_disk(path);
    if (app_.run_frames(1)) return out;
    const auto& shots = app_.world().resource<engine::Screenshots>();
    if (shots.results.empty() || !shots.results.back().outcome) return out;
    auto im = engine::read_png(path);
    std::filesystem::remove(path);
    if (!im) return out;
    out.image = std::move(*im);
    for (const engine::VisibilityRange& r : app_.world().query<const engine::VisibilityRange>()) {
      (void)r;
      ++out.tree_entities;
    }
    for (const grass::GrassTile& t : app_.world().query<const grass::GrassTile>()) {
      (void)t;
      ++out.grass_tiles;
    }
    out.ok = true;
    return out;
  }

  engine::World& world() { return app_.world(); }

 private:
  // The procedural look, whatever asset folder the build made.
  quorvane::testing::ScopedEnv procedural_{"QUORVANE_DEBUG", "noassets"};
  engine::App app_;
  std::uint8_t level_;
  bool ready_ = false;
};

// Every entity drawn with a material of the tree kit.
void remove_trees(engine::World& w) {
  const auto& kit = w.resource<trees::TreeKit>();
  std::vector<engine::MaterialHandle> mats{kit.impostor_material};
  for (const auto& l : kit.leaf_materials) mats.insert(mats.end(), l.begin(), l.end());
  mats.insert(mats.end(), kit.bark_materials.begin(), kit.bark_materials.end());
  mats.insert(mats.end(), kit.bark_plain_materials.begin(), kit.bark_plain_materials.end());
  std::vector<engine::Entity> gone;
  for (auto [e, mat] : w.query<engine::Entity, const engine::MeshMaterial3d>())
    if (std::find(mats.begin(), mats.end(), mat.handle) != mats.end()) gone.push_back(e);
  for (engine::Entity e : gone) w.despawn(e);
}

bool has_vulkan() {
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{}, headless_render(16, 16));
  return app.world().resource<engine::RenderDevice>().renderer.has_value();
}

TEST(VegRenderTest, ATreeThatStopsTheBallIsATreeThePlayerSees) {
  if (!has_vulkan()) GTEST_SKIP() << "pas de Vulkan";
  Course course = demo_course();
  ASSERT_EQ(course.trees.size(), 29u);
  const Origin o = course_origin(course);
  // The first tree of the vegetation file, seen from 30 m, a little below
  // its crown so that the sky lies behind it, from a side where no other
  // tree stands in the way.
  const vask::TreeInstance& tree = course.trees.front();
  const glm::vec3 foot = to_scene(o, tree.position.x, tree.position.y, tree.position.z);
  const glm::vec3 crown = foot + glm::vec3(0.0f, 0.62f * static_cast<float>(tree.height), 0.0f);
  auto clear_from = [&](glm::vec2 dir) {
    const glm::vec2 a(foot.x, foot.z), b = a + dir * 45.0f;
    for (std::size_t i = 1; i < course.trees.size(); ++i) {
      const vask::TreeInstance& t = course.trees[i];
      const glm::vec3 p = to_scene(o, t.position.x, t.position.y, t.position.z);
      const glm::vec2 q(p.x, p.z);
      const float u = glm::clamp(glm::dot(q - a, b - a) / glm::dot(b - a, b - a), 0.0f, 1.0f);
      if (glm::distance(q, a + u * (b - a)) < static_cast<float>(t.crown_radius) + 3.0f) return false;
    }
    return true;
  };
  std::optional<glm::vec2> side;
  for (int k = 0; k < 16 && !side; ++k) {
    const glm::vec2 dir(std::cos(k * 0.3926991f), std::sin(k * 0.3926991f));
    if (clear_from(dir)) side = dir;
  }
  ASSERT_TRUE(side) << "un côté dégagé";
  const glm::vec3 eye = foot + glm::vec3(side->x * 30.0f, 1.6f, side->y * 30.0f);
  // The same view with the trees and with every tree taken out again.
  Scene scene(course, 1, eye, crown);
  ASSERT_TRUE(scene.run(1));
  const Shot with = scene.shot();
  ASSERT_TRUE(with.ok);
  EXPECT_GE(with.tree_entities, 29u * 4) << "feuilles, branches, feuilles réduites et imposteur par arbre";
  EXPECT_EQ(with.grass_tiles, 4u * 81u) << "9 × 9 tuiles d'herbe en Moyen, en quarts";
  remove_trees(scene.world());
  const Shot bare = scene.shot();
  ASSERT_TRUE(bare.ok);
  ASSERT_EQ(bare.tree_entities, 0u);

  engine::Camera3d cam;
  const glm::mat4 world = engine::Transform::looking_at(eye, crown).matrix();
  auto p = engine::world_to_viewport(cam, world, {float(k_width), float(k_height)}, crown);
  ASSERT_TRUE(p);
  const auto cx = static_cast<std::uint32_t>(p->x), cy = static_cast<std::uint32_t>(p->y);
  int leafy = 0, changed = 0, total = 0;
  for (std::uint32_t y = cy - 6; y <= cy + 6; ++y)
    for (std::uint32_t x = cx - 6; x <= cx + 6; ++x) {
      const std::uint8_t* a = with.image.at(x, y);
      const std::uint8_t* b = bare.image.at(x, y);
      ++total;
      if (a[1] >= a[2] && a[1] + 4 >= a[0]) ++leafy;  // green over blue: leaves, not sky
      if (std::abs(int(a[0]) - int(b[0])) + std::abs(int(a[1]) - int(b[1])) + std::abs(int(a[2]) - int(b[2])) > 30)
        ++changed;
    }
  EXPECT_GT(leafy, total * 2 / 3) << "feuillage vert à la place de l'arbre";
  EXPECT_GT(changed, total * 2 / 3) << "l'arbre change l'image";
}

// The grass thins out with distance: the tiles near the camera draw every
// blade of their mesh, the far ones only the first part of it (the blades
// kept there), never more than a nearer tile of the same ring; and the
// terrain has the grass-coloured ground layer where the blades thin out,
// which changes the picture there and nowhere else.
TEST(VegRenderTest, FarGrassIsSparserAndTheGroundTakesItsColour) {
  if (!has_vulkan()) GTEST_SKIP() << "pas de Vulkan";
  const Course demo = demo_course();
  const Origin o = course_origin(demo);
  const auto& hole = demo.package.holes.at(0);
  const glm::vec3 tee = to_scene(o, hole.tees.at(0).position.x, hole.tees.at(0).position.y, hole.tees.at(0).position.z);
  const glm::vec3 green = to_scene(o, hole.green.centroid.x, hole.green.centroid.y, hole.green.centroid.z);
  const glm::vec3 eye = tee + glm::vec3(0.0f, 2.0f, 0.0f) + glm::normalize(tee - green) * 12.0f;
  const std::uint8_t level = 2;
  const float radius = grass::level_settings(level).zone_radius;
  Scene scene(demo, level, eye, green + glm::vec3(0.0f, 2.0f, 0.0f));
  ASSERT_TRUE(scene.run(2));
  const Shot with = scene.shot();
  ASSERT_TRUE(with.ok);

  struct Drawn {
    float d;
    std::uint32_t indices;  // 0: all
    bool inner;
    std::uint8_t quarter;  // quarters of one kind share a mesh
  };
  std::vector<Drawn> tiles;
  const glm::vec2 cam(eye.x, eye.z);
  const std::int32_t inner_range = grass::level_settings(level).inner_range;
  for (auto [tile, tf, quarter, count] :
       scene.world().query<const grass::GrassTile, const engine::Transform, const grass::BladeQuarter,
                           const engine::MeshDrawCount>()) {
    const glm::vec2 corner = glm::vec2(tf.translation.x, tf.translation.z) + grass::quarter_offset(quarter.q);
    tiles.push_back({grass::tile_distance(cam, corner, grass::quarter_size), count.indices,
                     std::max(std::abs(tile.i), std::abs(tile.j)) <= inner_range, quarter.q});
  }
  ASSERT_EQ(tiles.size(), 4u * 121u) << "11 × 11 tuiles d'herbe en Élevé, en quarts";
  const auto drawn = [](const Drawn& t) { return t.indices == 0 ? UINT32_MAX : t.indices; };
  std::size_t near = 0, thinned = 0;
  for (const Drawn& t : tiles) {
    if (t.d < grass::full_density_distance(radius)) {
      EXPECT_EQ(t.indices, 0u) << "tuile à " << t.d << " m : toute l'herbe";
      ++near;
    }
    if (t.d > 2.0f * grass::full_density_distance(radius)) {
      EXPECT_GT(t.indices, 0u) << "tuile à " << t.d << " m : herbe éclaircie";
      ++thinned;
    }
    for (const Drawn& u : tiles)
      if (u.inner == t.inner && u.quarter == t.quarter && u.d > t.d + 0.01f) EXPECT_LE(drawn(u), drawn(t)) << u.d << " m après " << t.d << " m";
  }
  EXPECT_GT(near, 0u);
  EXPECT_GT(thinned, 10u);

  // The ground layer: on in the terrain's material, with the grass's zone.
  std::optional<engine::MaterialHandle> terrain;
  auto& renderer = *scene.world().resource_mut<engine::RenderDevice>().renderer;
  for (const engine::MeshMaterial3d& m : scene.world().query<const engine::MeshMaterial3d>()) {
    const engine::Material* mat = renderer.material(m.handle);
    if (mat && mat->extension && mat->extension->fragment_spirv.data() == terrain_fragment_spirv().data())
      terrain = m.handle;
  }
  ASSERT_TRUE(terrain);
  engine::Material tm = *renderer.material(*terrain);
  TerrainUniform u = extension_record<TerrainUniform>(tm);
  EXPECT_EQ(u.grass[0], radius);
  EXPECT_EQ(u.grass[2], 1.0f);
  EXPECT_EQ(u.grass[3], grass::full_density_distance(radius));
  u.grass[2] = 0.0f;
  tm.extension->set_uniform(u);
  ASSERT_TRUE(renderer.set_material(*terrain, tm).has_value());
  const Shot without = scene.shot();
  ASSERT_TRUE(without.ok);
  // Rows of the sky stay (but for the odd pixel the clouds' drift or the
  // temporal blend move); rows of ground where the grass thins change.
  const auto row_change = [&](std::uint32_t y) {
    int changed = 0;
    for (std::uint32_t x = 0; x < k_width; ++x) {
      const std::uint8_t* a = with.image.at(x, y);
      const std::uint8_t* b = without.image.at(x, y);
      if (std::abs(int(a[0]) - int(b[0])) + std::abs(int(a[1]) - int(b[1])) + std::abs(int(a[2]) - int(b[2])) > 6)
        ++changed;
    }
    return changed;
  };
  int sky = 0, ground = 0;
  for (std::uint32_t y = 0; y < k_height / 4; ++y) sky += row_change(y);
  for (std::uint32_t y = k_height / 2 + 8; y < k_height * 3 / 4; ++y) ground += row_change(y);
  EXPECT_LT(sky, int(k_width) / 8) << "le ciel ne change pas";
  EXPECT_GT(ground, int(k_width) * 2) << "le sol prend la couleur de l'herbe éclaircie (ciel : " << sky << ")";
}

// Luminance (Rec. 709 weights on the 8-bit values) and the warm-cool balance
// (red over green, of the green part) of the crown's leafy pixels.
struct CrownTones {
  std::vector<float> light, warmth;
};

CrownTones crown_tones(const engine::RgbaImage& im, std::uint32_t cx, std::uint32_t cy, std::uint32_t half) {
  CrownTones t;
  for (std::uint32_t y = cy - half; y <= cy + half; ++y)
    for (std::uint32_t x = cx - half; x <= cx + half; ++x) {
      const std::uint8_t* a = im.at(x, y);
      if (!(a[1] >= a[2] && a[1] + 4 >= a[0]) || a[1] < 8) continue;  // sky or nothing
      t.light.push_back(0.2126f * a[0] + 0.7152f * a[1] + 0.0722f * a[2]);
      t.warmth.push_back(float(a[0]) / float(a[1]));
    }
  return t;
}

float spread(std::vector<float> v) {  // 90th minus 10th percentile
  if (v.size() < 10) return 0.0f;
  std::sort(v.begin(), v.end());
  return v[v.size() * 9 / 10] - v[v.size() / 10];
}

float mean(const std::vector<float>& v) {
  float sum = 0.0f;
  for (float x : v) sum += x;
  return v.empty() ? 0.0f : sum / float(v.size());
}

// A crown seen up close, from the side away from the sun: its leaf cards let
// the light through and each has its own tint, so the crown is brighter and
// of more tones than the same cards lit as opaque paper of one colour.
TEST(VegRenderTest, LeafCardsUpCloseAreLitThroughAndTintedCardByCard) {
  if (!has_vulkan()) GTEST_SKIP() << "pas de Vulkan";
  Course course = demo_course();
  const Origin o = course_origin(course);
  const vask::TreeInstance& tree = course.trees.front();
  const glm::vec3 foot = to_scene(o, tree.position.x, tree.position.y, tree.position.z);
  const glm::vec3 crown = foot + glm::vec3(0.0f, 0.62f * static_cast<float>(tree.height), 0.0f);
  // The sun's direction once the sky has placed it; the eye stands on the
  // far side of the crown, looking towards the sun, close enough that the
  // crown fills the middle of the picture.
  glm::vec3 eye = foot + glm::vec3(8.0f, 1.6f, 0.0f);
  Scene scene(course, 3, eye, crown);
  ASSERT_TRUE(scene.run(1));
  std::optional<glm::vec3> towards_sun;
  for (auto [tf, sun] : scene.world().query<const engine::Transform, const sky::Sun>()) {
    (void)sun;
    towards_sun = -tf.forward();
  }
  ASSERT_TRUE(towards_sun);
  const glm::vec2 away = -glm::normalize(glm::vec2(towards_sun->x, towards_sun->z));
  const float reach = static_cast<float>(tree.crown_radius) + 5.0f;
  eye = foot + glm::vec3(away.x * reach, 1.6f, away.y * reach);
  Scene close(course, 3, eye, crown);
  ASSERT_TRUE(close.run(2));
  const Shot lit = close.shot();
  ASSERT_TRUE(lit.ok);

  // The same view with the leaves as opaque cards of one tint.
  auto& renderer = *close.world().resource_mut<engine::RenderDevice>().renderer;
  const auto& kit = close.world().resource<trees::TreeKit>();
  for (const auto& species : kit.leaf_materials)
    for (engine::MaterialHandle h : species) {
      engine::Material m = *renderer.material(h);
      m.standard.diffuse_transmission = 0.0f;
      FoliageParams p = extension_record<FoliageParams>(m);
      p.mode.y = 0.0f;
      m.extension->set_uniform(p);
      ASSERT_TRUE(renderer.set_material(h, m));
    }
  const Shot paper = close.shot();
  ASSERT_TRUE(paper.ok);

  const CrownTones a = crown_tones(lit.image, k_width / 2, k_height / 2, 40);
  const CrownTones b = crown_tones(paper.image, k_width / 2, k_height / 2, 40);
  ASSERT_GT(a.light.size(), 81u * 81u / 2) << "la couronne remplit le milieu de l'image";
  EXPECT_GT(mean(a.light), mean(b.light) * 1.05f) << "la lumière traverse les feuilles";
  EXPECT_GT(spread(a.warmth), spread(b.warmth) * 1.2f) << "chaque carte a sa teinte";
  EXPECT_GT(spread(a.light), 10.0f) << "pas un seul ton";
}

// A crown seen up close: its cards are lit as parts of a rounded mass
// (normals bent corner by corner towards the crown's surface, each card
// bulging from its middle, its leaves in relief, the inner cards shaded), not
// as flat sheets. Flat cards give themselves away by the grey sheen of the
// sky on the ones seen edge-on; the rounded crown keeps its leaves green and
// draws them differently from the same cards lit flat.
TEST(VegRenderTest, ACrownUpCloseIsLitAsARoundedMassOfLeaves) {
  if (!has_vulkan()) GTEST_SKIP() << "pas de Vulkan";
  Course course = demo_course();
  const Origin o = course_origin(course);
  const vask::TreeInstance& tree = course.trees.front();
  const glm::vec3 foot = to_scene(o, tree.position.x, tree.position.y, tree.position.z);
  const glm::vec3 crown = foot + glm::vec3(0.0f, 0.62f * static_cast<float>(tree.height), 0.0f);
  const float reach = static_cast<float>(tree.crown_radius) + 6.0f;
  const glm::vec3 eye = foot + glm::vec3(0.0f, 1.6f, reach);
  Scene close(course, 3, eye, crown);
  ASSERT_TRUE(close.run(2));
  const Shot round = close.shot();
  ASSERT_TRUE(round.ok);

  // The same view with the leaf cards lit flat, card by card.
  auto& renderer = *close.world().resource_mut<engine::RenderDevice>().renderer;
  const auto& kit = close.world().resource<trees::TreeKit>();
  for (const auto& species : kit.leaf_materials)
    for (engine::MaterialHandle h : species) {
      engine::Material m = *renderer.material(h);
      ASSERT_TRUE(m.extension);
      ASSERT_FALSE(m.extension->fragment_spirv.empty()) << "les feuilles ont leur propre éclairage";
      m.extension->fragment_spirv = {};
      FoliageParams p = extension_record<FoliageParams>(m);
      p.mode.y = 0.0f;  // no card tint, no rounded normals
      m.extension->set_uniform(p);
      ASSERT_TRUE(renderer.set_material(h, m));
    }
  const Shot flat = close.shot();
  ASSERT_TRUE(flat.ok);

  struct Look {
    std::size_t leafy = 0, grey = 0, changed = 0;
  };
  const auto look = [&](const engine::RgbaImage& im, const engine::RgbaImage& other) {
    Look l;
    for (std::uint32_t y = k_height / 2 - 30; y <= k_height / 2 + 30; ++y)
      for (std::uint32_t x = k_width / 2 - 60; x <= k_width / 2 + 60; ++x) {
        const std::uint8_t* a = im.at(x, y);
        if (!(a[1] >= a[2] && a[1] + 4 >= a[0] && a[1] >= 8)) continue;  // sky or nothing
        ++l.leafy;
        if (float(a[1] - std::max(a[0], a[2])) < 0.3f * float(a[1])) ++l.grey;  // washed out towards grey
        const std::uint8_t* b = other.at(x, y);
        if (std::abs(int(a[0]) - int(b[0])) + std::abs(int(a[1]) - int(b[1])) + std::abs(int(a[2]) - int(b[2])) > 12)
          ++l.changed;
      }
    return l;
  };
  const Look r = look(round.image, flat.image), f = look(flat.image, round.image);
  ASSERT_GT(r.leafy, 121u * 61u / 2) << "la couronne remplit le milieu de l'image";
  EXPECT_LT(double(r.grey) / double(r.leafy), 0.5 * double(f.grey) / double(f.leafy))
      << "pas de reflet gris de carte vue par la tranche (" << r.grey << " contre " << f.grey << ")";
  EXPECT_GT(r.changed, r.leafy / 3) << "les cartes ne sont plus éclairées à plat";
}

// One test per preset, so that they run side by side.
class VegPresetTest : public ::testing::TestWithParam<int> {};

TEST_P(VegPresetTest, DrawsTheDemoCourseAndAThickForest) {
  if (!has_vulkan()) GTEST_SKIP() << "pas de Vulkan";
  const auto level = static_cast<std::uint8_t>(GetParam());
  const Course demo = demo_course();
  const Origin o = course_origin(demo);
  const auto& hole = demo.package.holes.at(0);
  const glm::vec3 tee = to_scene(o, hole.tees.at(0).position.x, hole.tees.at(0).position.y, hole.tees.at(0).position.z);
  const glm::vec3 green = to_scene(o, hole.green.centroid.x, hole.green.centroid.y, hole.green.centroid.z);
  const glm::vec3 eye = tee + glm::vec3(0.0f, 12.0f, 0.0f);
  Scene scene(demo, level, eye, green);
  const Shot a = scene.shot();
  EXPECT_TRUE(a.ok) << "parcours de démonstration";
  // Then a course of several thousand trees: the same course with 3 000
  // more planted as its own (the benchmark takes 5 000). Planting them into
  // the scene already drawn spares a second kit and terrain.
  const Course thick = forest_course(3000);
  const std::vector<trees::TreeSpec> more = trees::tree_specs(
      placement_instances(std::span(thick.trees).subspan(demo.trees.size()), o), true);
  trees::plant_trees(scene.world(), more, surroundings::high_latitude(demo.package.frame.origin_lat), false);
  const Shot b = scene.shot();
  EXPECT_TRUE(b.ok) << "forêt de 3 000 arbres";
  EXPECT_GT(b.tree_entities, 3000u * 2);
}

INSTANTIATE_TEST_SUITE_P(Presets, VegPresetTest, ::testing::Values(0, 1, 2, 3));

// --- photographed models ---------------------------------------------------

namespace fs = std::filesystem;

void put_u32(std::string& s, std::uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void put_f32(std::string& s, float v) { s.append(reinterpret_cast<const char*>(&v), 4); }

// A tree mesh file: one LOD1 wood part and one LOD1 leaf-card part, each a
// quad of two triangles.
std::string model_mesh() {
  std::string s = "QRB2";
  put_u32(s, 2);
  for (int leaves = 0; leaves < 2; ++leaves) {
    s += std::string{char(1), char(leaves), 0, 0};
    put_u32(s, 4);
    put_u32(s, 6);
    const float corners[4][3] = {{-2, 0, 0}, {2, 0, 0}, {2, 10, 0}, {-2, 10, 0}};
    for (const auto& c : corners) {
      put_f32(s, c[0]);
      put_f32(s, c[1]);
      put_f32(s, c[2]);
      s += std::string{0, 0, char(127), 0, char(127), 0, 0, 0};
      put_f32(s, c[0] > 0 ? 1.0f : 0.0f);
      put_f32(s, c[1] > 0 ? 0.0f : 1.0f);
      s += std::string(4, 0);
    }
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) put_u32(s, i);
  }
  return s;
}

void grey_png(const fs::path& f, std::uint32_t w, std::uint32_t h, int channels, std::uint16_t value) {
  std::vector<std::uint16_t> s(std::size_t(w) * h * channels, value);
  quorvane::testing::write_png(f, w, h, channels, 8, s);
}

// An asset folder with one photographed model whose mesh file is `mesh`.
void write_tree_kit(const fs::path& root, const std::string& mesh) {
  fs::create_directories(root / "textures");
  fs::create_directories(root / "trees");
  std::ofstream(root / "trees/oak.qrb", std::ios::binary) << mesh;
  for (const char* n : {"cards_c.png", "cards_n.png", "imp_c.png", "imp_nd.png", "bark.png"})
    grey_png(root / "trees" / n, 16, 16, 3, 120);
  for (const char* n : {"cards_a.png", "imp_a.png"}) grey_png(root / "trees" / n, 16, 16, 1, 255);
  std::ofstream(root / "trees/trees.json") << R"({"models": [{"id": "chene", "species": "oak", "height": 10,
    "crown_radius": 3, "mesh": "oak.qrb", "cards": {"color": "cards_c.png", "normal": "cards_n.png", "alpha": "cards_a.png"},
    "impostor": {"color": "imp_c.png", "normal_depth": "imp_nd.png", "alpha": "imp_a.png", "frames": 4,
    "center": [0, 5, 0], "radius": 6}, "wood": [{"color": "bark.png"}]}]})";
}

struct Started {
  bool model_kit = false, tree_kit = false;
  std::size_t forest = 0, shown = 0;
  std::vector<std::string> lines;
};

// The kits set up from the asset folder `root`; with `course`, the demo
// course planted and streamed.
Started start_with_assets(const fs::path& root, bool course) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("QUORVANE_ASSETS", root.c_str(), 1);
  Started out;
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{}, headless_render(64, 64), ScenePlugin{});
  vegtest::Collect collect;
  collect.attach(app.world().resource_mut<engine::Log>());
  if (course) {
    auto c = std::make_shared<Course>(demo_course());
    app.add_systems(engine::Startup,
                    engine::SystemConfig([c](engine::Commands cmd, engine::ResMut<engine::RenderDevice> dev) {
                      sky::spawn(cmd);
                      spawn_course(cmd, *dev->renderer, *c, course_origin(*c), 1, nullptr, 1.0f);
                    }).after(trees::setup_trees));
  }
  (void)app.run_frames(course ? 3 : 1);
  ::unsetenv("QUORVANE_ASSETS");
  out.model_kit = app.world().try_resource<treemodels::ModelKit>() != nullptr;
  out.tree_kit = app.world().try_resource<trees::TreeKit>() != nullptr;
  if (const auto* f = app.world().try_resource<treemodels::Forest>()) {
    out.forest = f->trees.size();
    out.shown = f->shown.size();
  }
  out.lines = *collect.lines;
  return out;
}

bool saw(const Started& s, std::string_view start) {
  for (const auto& l : s.lines)
    if (l.rfind(start, 0) == 0) return true;
  return false;
}

TEST(VegRenderTest, PhotographedModelsArePlantedAndStreamed) {
  if (!has_vulkan()) GTEST_SKIP() << "pas de Vulkan";
  quorvane::testing::ScratchDir dir;
  write_tree_kit(dir.path, model_mesh());
  const Started s = start_with_assets(dir.path, true);
  EXPECT_TRUE(s.model_kit);
  EXPECT_FALSE(s.tree_kit) << "jamais les deux kits";
  EXPECT_TRUE(saw(s, "arbres photographiés : 1 modèles (chene) en "));
  EXPECT_GE(s.forest, 29u) << "les arbres du parcours et des abords";
  EXPECT_GT(s.shown, 0u) << "des arbres proches de la caméra reçoivent leurs maillages";
}

TEST(VegRenderTest, ABrokenModelFileGivesAWarningAndProceduralTrees) {
  if (!has_vulkan()) GTEST_SKIP() << "pas de Vulkan";
  const std::string whole = model_mesh();
  std::string lying = whole;
  lying[8 + 8] = char(0xff);  // an index count far beyond the file
  lying[8 + 9] = char(0xff);
  lying[8 + 10] = char(0xff);
  const std::vector<std::pair<std::string, std::string>> cases{
      {"tronqué", whole.substr(0, whole.size() - 3)},
      {"mensonger", lying},
      {"inconnu", "PK\x03\x04"},
  };
  for (const auto& [name, bytes] : cases) {
    quorvane::testing::ScratchDir dir;
    write_tree_kit(dir.path, bytes);
    const Started s = start_with_assets(dir.path, false);
    EXPECT_FALSE(s.model_kit) << name;
    EXPECT_TRUE(s.tree_kit) << name << " : arbres procéduraux";
    EXPECT_TRUE(saw(s, (dir.path / "trees/oak.qrb").string() + " : ")) << name;
    EXPECT_TRUE(saw(s, "arbres photographiés illisibles dans " + (dir.path / "trees").string() + " : arbres procéduraux"))
        << name;
  }
}

}  // namespace
}  // namespace quorvane::scene
