// The scene plugin without a renderer: the light state drives the sun, the
// camera's exposure and the ambient light; quality presets reach the sun
// only while exactly one camera exists.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/ecs.hpp"
#include "engine/headless.hpp"
#include "engine/transform.hpp"
#include "quorvane/scene/gfx_assets.hpp"
#include "quorvane/scene/plugin.hpp"
#include "quorvane/scene/sky.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::scene {
namespace {

struct Probe {
  float illuminance = 0.0f;
  bool shadows = false;
  glm::vec3 forward{0.0f};
  std::uint32_t cascades = 0;
  float exposure = 0.0f;
};

Probe probe(engine::World& w) {
  Probe p;
  for (auto [light, tf, sun] : w.query<const engine::DirectionalLight, const engine::Transform, const sky::Sun>()) {
    (void)sun;
    p.illuminance = light.illuminance;
    p.shadows = light.shadows_enabled;
    p.forward = tf.forward();
    p.cascades = light.cascades.count;
  }
  for (const engine::Camera3d& cam : w.query<const engine::Camera3d>()) p.exposure = cam.exposure;
  return p;
}

TEST(SceneRenderPlugin, LightStateDrivesSunExposureAndQuality) {
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{}, ScenePlugin{});
  Settings settings;
  settings.graphics = GraphicsQuality::Low;
  app.insert_resource(settings);
  app.world().resource_mut<sky::Lighting>() = sky::Lighting{};  // defaults, whatever the environment
  app.add_systems(engine::Startup, [](engine::Commands cmd) { sky::spawn(cmd); });
  ASSERT_FALSE(app.run_frames(1).has_value());
  ASSERT_TRUE(app.world().try_resource<gfx::GfxAssets>());

  Probe p = probe(app.world());
  const float inv_pi = 1.0f / std::numbers::pi_v<float>;
  EXPECT_NEAR(p.illuminance, 32000.0f * inv_pi, 0.5f);
  EXPECT_TRUE(p.shadows);
  EXPECT_NEAR(p.forward.x, 0.496f, 0.003f);  // the light travels away from the sun
  EXPECT_NEAR(p.forward.y, -0.689f, 0.003f);
  EXPECT_NEAR(p.forward.z, -0.529f, 0.003f);
  EXPECT_NEAR(p.exposure, 1.0f / (1.2f * std::exp2(12.5f)), 1e-8f);
  EXPECT_EQ(p.cascades, 2u);  // Low
  EXPECT_EQ(app.world().resource<gfx::Quality>().level, 0u);
  EXPECT_NEAR(app.world().resource<engine::AmbientLight>().brightness, 6000.0f, 0.5f);

  // Night: a faint light from just above the horizon, without shadows.
  app.world().resource_mut<sky::Lighting>().hour = 0.0f;
  ASSERT_FALSE(app.run_frames(1).has_value());
  p = probe(app.world());
  EXPECT_NEAR(p.illuminance, 640.0f * inv_pi, 0.05f);
  EXPECT_FALSE(p.shadows);
  EXPECT_NEAR(p.forward.y, -0.02f, 1e-3f);
  EXPECT_NEAR(p.exposure, 1.0f / (1.2f * std::exp2(8.9f)), 1e-7f);
  EXPECT_NEAR(app.world().resource<engine::AmbientLight>().brightness, 1800.0f, 0.5f);

  // A second camera: the new level waits until one camera remains.
  app.world().spawn(engine::Camera3d{}, engine::Transform{});
  app.world().resource_mut<Settings>().graphics = GraphicsQuality::Ultra;
  ASSERT_FALSE(app.run_frames(2).has_value());
  EXPECT_EQ(app.world().resource<gfx::Quality>().level, 0u);
  EXPECT_EQ(probe(app.world()).cascades, 2u);
}

}  // namespace
}  // namespace quorvane::scene
