// Frame-rate quality adaptation: the watchdog and its application to the
// renderer switches and the sun.
#include <gtest/gtest.h>

#include "engine/ecs.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "quorvane/scene/quality.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/vr/quality.hpp"

namespace quorvane::vr {
namespace {

constexpr float target = 0.0111f;  // 90 Hz

// Runs `n` frames of `dt`; returns the log lines.
std::vector<std::string> run(Quality& q, int n, float dt, std::optional<float> t = target) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i)
    if (auto l = adapt_step(q, dt, t)) lines.push_back(*l);
  return lines;
}

// A small headless renderer (lavapipe) as the app's render device; why
// there is none otherwise.
std::optional<std::string> add_headless_renderer(engine::App& app) {
  engine::RendererConfig config;
  config.width = 32;
  config.height = 32;
  config.gui = false;
  auto renderer = engine::Renderer::create(config);
  if (!renderer) return renderer.error();
  engine::RenderDevice device;
  device.renderer.emplace(std::move(*renderer));
  app.insert_resource(std::move(device));
  return std::nullopt;
}

// Settles 6 s with on-time frames (none of them counted).
void settle(Quality& q) {
  while (q.settle < 6.0f) adapt_step(q, 0.01f, target);
  q.window = 0.0f;
  q.frames = 0;
  q.slow = 0;
}

TEST(VrQuality, LevelTableAndFixedLevel) {
  EXPECT_EQ(quality_row(0), (QualityRow{4096, 4, 600.0f, 16.0f, 4, true}));
  EXPECT_EQ(quality_row(2), (QualityRow{2048, 2, 150.0f, 14.0f, 2, true}));
  EXPECT_EQ(quality_row(9), (QualityRow{1024, 1, 50.0f, 50.0f, 2, false}));
  auto c = quality_cascades(1);
  EXPECT_EQ(c.count, 3u);
  EXPECT_FLOAT_EQ(c.minimum_distance, 0.2f);
  EXPECT_FLOAT_EQ(c.overlap_proportion, 0.25f);

  Quality fixed = initial_quality(7);
  EXPECT_TRUE(fixed.fixed);
  EXPECT_EQ(fixed.level, 4);
  EXPECT_TRUE(run(fixed, 2000, 0.05f).empty());
  EXPECT_EQ(fixed.level, 4);
  EXPECT_EQ(initial_quality(std::nullopt), Quality{});
}

TEST(VrQuality, MoreThanAQuarterLateRaisesTheLevel) {
  Quality q;
  settle(q);
  adapt_step(q, 0.0145f, target);  // above 1.3 x 11.1 ms: late
  EXPECT_EQ(q.slow, 1u);

  // Frame times whose sums are exact: on time 1/64 s, late 5/64 s against a
  // 20 ms target. 16 groups of one late and three on time fill 2 s exactly:
  // 25 % late, no change.
  Quality e;
  settle(e);
  const float on = 1.0f / 64.0f, late = 5.0f / 64.0f;
  std::vector<std::string> lines;
  for (int g = 0; g < 16; ++g)
    for (float dt : {late, on, on, on})
      if (auto l = adapt_step(e, dt, 0.02f)) lines.push_back(*l);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(e.level, 0);
  EXPECT_EQ(e.frames, 0u);  // the window closed

  // Half of them late: 22 of 42 when the window closes.
  for (int i = 0; i < 80 && lines.empty(); ++i)
    if (auto l = adapt_step(e, i % 4 < 2 ? late : on, 0.02f)) lines.push_back(*l);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "VR : 52 % d'images en retard (cible 20.0 ms) → qualité 1");
  EXPECT_EQ(e.level, 1);
  EXPECT_FLOAT_EQ(e.settle, 3.0f);
  // The next 3 s do not count.
  run(e, 190, on);
  EXPECT_EQ(e.frames, 0u);
  run(e, 2, on);
  EXPECT_GT(e.frames, 0u);
}

TEST(VrQuality, SettlingHitchesAndTheLastLevel) {
  Quality q;
  run(q, 590, 0.01f);  // under 6 s: nothing counted, late or not
  EXPECT_EQ(q.frames, 0u);
  adapt_step(q, 0.3f, target);  // a hitch: settles, never counts
  EXPECT_EQ(q.frames, 0u);
  EXPECT_EQ(q.slow, 0u);
  Quality none;
  run(none, 1000, 0.05f, std::nullopt);
  EXPECT_EQ(none, Quality{});

  Quality worst;
  int raises = 0;
  for (int i = 0; i < 20000; ++i)
    if (adapt_step(worst, 0.02f, target)) ++raises;
  EXPECT_EQ(raises, 4);
  EXPECT_EQ(worst.level, 4);
}

// On a headless renderer (lavapipe): the renderer's shadow map, cascades
// and multisampling follow the level, once per level or new camera; the
// sun's cascades too, and no other light's.
TEST(VrQuality, ApplyWritesOncePerLevelOrNewCamera) {
  engine::App app;
  if (auto missing = add_headless_renderer(app)) GTEST_SKIP() << *missing;
  app.insert_resource(Quality{});
  app.add_systems(engine::Update, quality::apply);
  auto sun = app.world().spawn(engine::DirectionalLight{}, scene::sky::Sun{});
  auto other = app.world().spawn(engine::DirectionalLight{});
  auto quality = [&]() -> engine::Renderer& { return *app.world().resource_mut<engine::RenderDevice>().renderer; };
  quality().set_quality(engine::RenderQuality{.ambient_occlusion = true});
  app.update();
  EXPECT_EQ(quality().quality().shadow_map_size, 4096u);
  EXPECT_EQ(quality().quality().shadow_cascades, 4u);
  EXPECT_EQ(quality().quality().msaa, 4u);
  EXPECT_TRUE(quality().quality().ambient_occlusion);  // other switches kept
  EXPECT_EQ(app.world().get<engine::DirectionalLight>(sun)->cascades.count, 4u);

  engine::RenderQuality changed = quality().quality();
  changed.msaa = 1;
  quality().set_quality(changed);  // someone else's write
  app.update();
  EXPECT_EQ(quality().quality().msaa, 1u);  // nothing to do
  app.world().spawn(engine::Camera3d{});
  app.update();
  EXPECT_EQ(quality().quality().msaa, 4u);  // a new camera: applied again

  app.world().resource_mut<Quality>().level = 4;
  app.update();
  const auto* light = app.world().get<engine::DirectionalLight>(sun);
  EXPECT_FALSE(light->shadows_enabled);
  EXPECT_EQ(light->cascades.count, 1u);
  EXPECT_EQ(quality().quality().shadow_map_size, 1024u);
  EXPECT_EQ(quality().quality().shadow_cascades, 1u);
  EXPECT_EQ(quality().quality().msaa, 2u);
  EXPECT_TRUE(app.world().get<engine::DirectionalLight>(other)->shadows_enabled);  // not the sun
  EXPECT_EQ(app.world().get<engine::DirectionalLight>(other)->cascades.count, 4u);
}

// In VR the scene's graphics preset leaves the shadows and multisampling to
// the watchdog, even when it applies after it: one writer.
TEST(VrQuality, TheScenePresetLeavesTheShadowsToTheWatchdog) {
  engine::App app;
  if (auto missing = add_headless_renderer(app)) GTEST_SKIP() << *missing;
  Settings settings;
  settings.graphics = GraphicsQuality::Ultra;
  app.insert_resource(std::move(settings));
  app.insert_resource(initial_quality(2));
  app.insert_resource(scene::gfx::ShadowsManagedElsewhere{});
  auto sun = app.world().spawn(engine::DirectionalLight{}, scene::sky::Sun{});
  app.world().spawn(engine::Camera3d{});
  app.add_systems(engine::Update, engine::chain(quality::apply, scene::gfx::apply_quality));
  app.update();
  app.update();
  const engine::RenderQuality& q = app.world().resource<engine::RenderDevice>().renderer->quality();
  EXPECT_EQ(q.shadow_map_size, 2048u);
  EXPECT_EQ(q.shadow_cascades, 2u);
  EXPECT_EQ(q.msaa, 2u);
  EXPECT_TRUE(q.ambient_occlusion);  // the preset's own switches still apply
  const auto* light = app.world().get<engine::DirectionalLight>(sun);
  EXPECT_EQ(light->cascades.count, 2u);
  EXPECT_EQ(light->cascades.maximum_distance, 150.0f);
}

}  // namespace
}  // namespace quorvane::vr
