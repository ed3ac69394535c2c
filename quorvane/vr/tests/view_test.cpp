// The scene side of the headset: fade sphere, ray drawing, desktop mirror and
// the eye cameras' look.
#include <gtest/gtest.h>

#include "engine/ecs.hpp"
#include "quorvane/vr/rays.hpp"
#include "quorvane/vr/view.hpp"

namespace quorvane::vr {
namespace {

// Checks what the headset adds to the scene, partly by direct calls and partly by running small
// headless apps. Ray drawing and eye camera setup are called on plain objects and their results
// read back. The fade sphere and the desktop mirror run as systems, so those tests write the Rig
// and HeadPose resources, call update, and then read the components. Each update must come after
// the resource writes it is meant to show.
TEST(VrRayDrawing, HitDrawsLineAndGroundCircleMissDrawsThirtyMetres) {
  engine::Gizmos g;
  VrRay ray{{0.0f, 1.5f, 0.0f}, {0.0f, 0.0f, -1.0f}};
  draw_ray(g, ray, std::nullopt, right_ray_colour);
  ASSERT_EQ(g.segments.size(), 1u);
  // With no hit the line runs 30 units along the ray, from z 0 to z -30, at the height of the
  // origin.
  EXPECT_EQ(g.segments[0].b, glm::vec3(0.0f, 1.5f, -30.0f));
  EXPECT_FLOAT_EQ(g.segments[0].color.a, 0.8f);

  g.clear();
  draw_ray(g, ray, glm::vec3(0.0f, 0.0f, -200.0f), left_ray_colour);
  ASSERT_EQ(g.segments.size(), 33u);  // the line and a 32-sided circle
  // Segment 0 is the ray itself, so the loop starts at 1. The circle floats 0.05 above the hit
  // point's height of 0.
  for (std::size_t i = 1; i < g.segments.size(); ++i) EXPECT_NEAR(g.segments[i].a.y, 0.05f, 1e-5f);
  // The centre is raised by the same 0.05, so the distance is the flat radius, which
  // hit_circle_radius derives from the length of the ray.
  float radius = glm::distance(g.segments[1].a, glm::vec3(0.0f, 0.05f, -200.0f));
  EXPECT_NEAR(radius, hit_circle_radius(glm::distance(ray.origin, glm::vec3(0.0f, 0.0f, -200.0f))), 1e-4f);
}

TEST(VrEyes, EyeCameraTakesTheDesktopLook) {
  engine::Camera3d desktop;
  desktop.exposure = 0.6f;
  desktop.fog = engine::DistanceFog{};
  engine::Camera3d eye;
  setup_eye_camera(eye, &desktop);
  EXPECT_EQ(eye.clear_color, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(eye.tonemapping, engine::Tonemapping::AcesFitted);
  EXPECT_FLOAT_EQ(eye.exposure, 0.6f);
  EXPECT_TRUE(eye.fog);
  engine::Camera3d alone;
  // With no desktop camera to copy from, the eye must still get usable values: exposure 1 and no
  // fog.
  setup_eye_camera(alone, nullptr);
  EXPECT_FLOAT_EQ(alone.exposure, 1.0f);
  EXPECT_FALSE(alone.fog);
}

// Carries the sphere's entity out of the app, because the test body can't run a query parameter
// itself.
struct Found {
  engine::Entity sphere = engine::Entity::null();
};
void find_sphere(engine::Query<engine::Entity, engine::With<FadeSphere>> q, engine::ResMut<Found> found) {
  for (engine::Entity e : q) found->sphere = e;
}

TEST(VrFadeSphere, FollowsTheHeadAndShowsOnlyWhileDark) {
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{});
  app.init_resource<Rig>();
  app.init_resource<HeadPose>();
  app.add_systems(engine::Startup, rig::spawn_fade);
  // The chain fixes the order, so find_sphere runs after fade_sphere in the same update.
  app.add_systems(engine::Update, engine::chain(rig::fade_sphere, find_sphere));
  app.init_resource<Found>();
  // Rig and head offsets differ on separate axes, so the expected (10, 1.7, 0) shows that both
  // were applied.
  app.world().resource_mut<Rig>().transform.translation = {10.0f, 0.0f, 0.0f};
  app.world().resource_mut<HeadPose>().head.translation = {0.0f, 1.7f, 0.0f};
  app.update();
  auto& world = app.world();
  engine::Entity sphere = world.resource<Found>().sphere;
  ASSERT_FALSE(sphere.is_null());
  EXPECT_EQ(world.get<engine::Transform>(sphere)->translation, glm::vec3(10.0f, 1.7f, 0.0f));
  EXPECT_EQ(*world.get<engine::Visibility>(sphere), engine::Visibility::Hidden);
  world.resource_mut<Rig>().fade = 0.5f;
  app.update();
  EXPECT_EQ(*world.get<engine::Visibility>(sphere), engine::Visibility::Visible);
  EXPECT_EQ(fade_material(0.5f).base_color, glm::vec4(0.0f, 0.0f, 0.0f, 0.5f));
  EXPECT_EQ(fade_material(0.5f).alpha_mode, engine::AlphaMode::Blend);
}

TEST(VrMirrorSystem, DesktopCameraFollowsTheHeadAtSeventyDegrees) {
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{});
  app.init_resource<Rig>();
  app.init_resource<HeadPose>();
  app.add_systems(engine::Update, mirror);
  auto desk = app.world().spawn(engine::Camera3d{}, engine::Transform{});
  engine::Camera3d eye_cam;
  eye_cam.fov_y = 1.0f;
  // The VrEye component is what sets this camera apart from the desktop one, and the mirror must
  // leave it alone.
  auto eye = app.world().spawn(eye_cam, engine::Transform{}, VrEye{});
  app.update();
  // Until the head pose is valid the mirror changes nothing, so the field of view is still the
  // camera's default of a quarter pi.
  EXPECT_FLOAT_EQ(app.world().get<engine::Camera3d>(desk)->fov_y, 0.7853982f);  // head not tracked yet
  app.world().resource_mut<HeadPose>().valid = true;
  app.world().resource_mut<HeadPose>().head.translation = {0.0f, 1.7f, 0.0f};
  // A move this large must be taken over in a single update, so the exact position is expected
  // rather than one on the way there.
  app.world().resource_mut<Rig>().transform.translation = {50.0f, 0.0f, 0.0f};  // a teleport: jump
  app.update();
  EXPECT_EQ(app.world().get<engine::Transform>(desk)->translation, glm::vec3(50.0f, 1.7f, 0.0f));
  EXPECT_FLOAT_EQ(app.world().get<engine::Camera3d>(desk)->fov_y, mirror_fov);
  EXPECT_FLOAT_EQ(app.world().get<engine::Camera3d>(eye)->fov_y, 1.0f);
  EXPECT_EQ(app.world().get<engine::Transform>(eye)->translation, glm::vec3(0.0f));
}

}  // namespace
}  // namespace quorvane::vr
