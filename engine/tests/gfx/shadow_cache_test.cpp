// Kept shadow cascades: which layers are drawn again, the map a device gets,
// and pictures with kept cascades equal to freshly drawn ones.
#include "engine/gfx/shadow_cache.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/gfx/render.hpp"
#include "engine/gfx/render_test_scene.hpp"
#include "engine/transform.hpp"

namespace engine {
namespace {

ShadowCascades boxes(float shift) {
  ShadowCascades c;
  c.count = 4;
  for (std::uint32_t i = 0; i < 4; ++i) {
    float r = 10.0f * float(1u << (2 * i));  // 10, 40, 160, 640 m
    c.cascades[i].view_proj =
        glm::orthoRH_ZO(-r + shift, r + shift, -r, r, -500.0f, 500.0f) *
        glm::lookAtRH(glm::vec3(0.0f), glm::vec3(0, -1, 0), glm::vec3(0, 0, 1));
    c.cascades[i].texel_size = r / 1024.0f;
  }
  return c;
}

ShadowCaster caster(std::uint64_t key, glm::vec3 at) { return {key, at - 0.5f, at + 0.5f, 0}; }

TEST(ShadowCacheTest, LayersAreDrawnAgainOnlyWhereSomethingChanged) {
  ShadowCacheState s;
  std::vector<ShadowCaster> scene = {caster(1, {0, 0, 0}), caster(2, {100, 0, 0})};
  auto all = plan_shadow_cascades(s, boxes(0), scene);
  EXPECT_EQ(all, (std::array<bool, 4>{true, true, true, true})) << "first frame draws every layer";
  auto none = plan_shadow_cascades(s, boxes(0), scene);
  EXPECT_EQ(none, (std::array<bool, 4>{})) << "nothing changed";

  // A caster near the camera moves: only the cascades reaching it... the
  // far ones on their cadence (drawn on frame 0, so at frame 4).
  scene[0] = caster(3, {1, 0, 0});
  auto near = plan_shadow_cascades(s, boxes(0), scene);  // frame 2
  EXPECT_EQ(near, (std::array<bool, 4>{true, true, false, false}));
  plan_shadow_cascades(s, boxes(0), scene);  // frame 3: nothing new
  auto later = plan_shadow_cascades(s, boxes(0), scene);  // frame 4: the far ones catch up
  EXPECT_EQ(later, (std::array<bool, 4>{false, false, true, true}));
  // A caster 100 m away moves: only the cascades reaching it (40 m and up),
  // and those are far: at their next turn.
  scene[1] = caster(4, {101, 0, 0});
  int far_draws = 0;
  for (std::uint64_t f = 0; f < k_far_cascade_cadence; ++f) {
    auto r = plan_shadow_cascades(s, boxes(0), scene);
    EXPECT_FALSE(r[0] || r[1]);
    far_draws += r[2] + r[3];
  }
  EXPECT_EQ(far_draws, 2);
}

std::optional<Renderer> make_renderer();

// A camera 2 m up looking along -z under a sun straight overhead, with two
// shadow cascades.
FrameInput camera_under_overhead_sun() {
  FrameInput f;
  CameraView cam;
  cam.world = Transform::looking_at({0, 2, 0}, {0, 2, -10}).matrix();
  f.cameras.push_back(cam);
  SunView sun;
  sun.world = Transform::looking_at({0, 0, 0}, {0, -1, 0}, {0, 0, 1}).matrix();
  sun.light.cascades.count = 2;
  f.sun = sun;
  return f;
}

// Swaying casters: the first cascade follows the clock, the others keep the
// sway they were drawn with until something else makes them draw again.
TEST(ShadowCacheTest, OnlyTheFirstCascadeFollowsTheSway) {
  ShadowCacheState s;
  ShadowCaster tree = caster(1, {0, 0, 0});  // in every cascade
  tree.animated = true;
  ShadowCaster far_tree = caster(2, {100, 0, 0});  // in the 160 m and 640 m ones
  far_tree.animated = true;
  const std::vector<ShadowCaster> scene = {tree, far_tree};
  plan_shadow_cascades(s, boxes(0), scene, 0.0f);
  for (int f = 1; f <= 8; ++f)
    EXPECT_EQ(plan_shadow_cascades(s, boxes(0), scene, 0.1f * float(f)), (std::array<bool, 4>{true, false, false, false}))
        << "frame " << f;
  EXPECT_EQ(plan_shadow_cascades(s, boxes(0), scene, 0.8f), (std::array<bool, 4>{})) << "the clock stood still";
  // Only the far one sways: the first cascade does not reach it.
  const std::vector<ShadowCaster> far_only = {caster(1, {0, 0, 0}), far_tree};
  plan_shadow_cascades(s, boxes(0), far_only, 0.9f);  // the near caster stopped swaying: a change
  for (std::uint64_t f = 0; f < k_far_cascade_cadence; ++f) plan_shadow_cascades(s, boxes(0), far_only, 1.0f + float(f));
  EXPECT_EQ(plan_shadow_cascades(s, boxes(0), far_only, 9.0f), (std::array<bool, 4>{}));
}

// The second box of `boxes`: 40 m each way around the origin, seen from above.
TEST(ShadowCacheTest, CastersInTheBoxCornersShadeNoReceiver) {
  const glm::mat4 vp = boxes(0).cascades[1].view_proj;
  const float disc = cascade_receiver_disc(1024);
  struct Case {
    glm::vec3 at;
    bool in_box, shades;
    const char* what;
  };
  const Case cases[] = {
      {{0, 0, 0}, true, true, "at the centre"},
      {{37, 0, 0}, true, true, "at the middle of an edge"},
      {{-20, 0, 30}, true, true, "inside the disc, off the axes"},
      {{36, 0, 36}, true, false, "in a corner"},
      {{-36, 0, -36}, true, false, "in the opposite corner"},
      {{60, 0, 0}, false, false, "outside the box"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(box_in_cascade(vp, k.at - 0.5f, k.at + 0.5f), k.in_box) << k.what;
    EXPECT_EQ(box_shadows_disc(vp, k.at - 0.5f, k.at + 0.5f, disc), k.shades) << k.what;
  }
  // A big caster reaching from a corner into the disc still shades.
  EXPECT_TRUE(box_shadows_disc(vp, {20, 0, 20}, {39, 5, 39}, disc));
}

// A camera alone 2 m up looking along −z (60°, square), its first cascade
// ending 30 m ahead, in the 40 m box seen from above: of the casters whose
// shadow meets the sphere's disc, those beside, behind or beyond its view
// shade nothing it shows.
TEST(ShadowCacheTest, TheFirstCascadeCastsOnlyOnWhatTheCameraSees) {
  const glm::mat4 vp = boxes(0).cascades[1].view_proj;
  const glm::mat4 world = Transform::looking_at({0, 2, 0}, {0, 2, -10}).matrix();
  glm::mat4 projection = glm::perspectiveRH_ZO(glm::radians(60.0f), 1.0f, 0.1f, 100.0f);
  projection[1][1] *= -1.0f;
  const auto pyramid = receiver_pyramid(projection, world, 30.0f);
  ASSERT_TRUE(pyramid);
  EXPECT_EQ((*pyramid)[0], glm::vec3(0, 2, 0)) << "its apex is the eye";
  for (int k = 1; k < 5; ++k) EXPECT_NEAR((*pyramid)[k].z, -30.0f, 1e-3f) << "corner " << k << " at the far bound";
  EXPECT_FALSE(receiver_pyramid(glm::orthoRH_ZO(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 100.0f), world, 30.0f))
      << "an orthographic view has no apex";
  const std::vector<glm::vec2> outline = receiver_outline(vp, *pyramid);
  const float disc = cascade_receiver_disc(1024);
  struct Case {
    glm::vec3 lo, hi;
    bool shades;
    const char* what;
  };
  const Case cases[] = {
      {{-0.5f, 0, -15.5f}, {0.5f, 1, -14.5f}, true, "in front"},
      {{14.5f, 0, -28.5f}, {15.5f, 1, -27.5f}, true, "near a far corner, inside"},
      {{-0.5f, 0, 9.5f}, {0.5f, 1, 10.5f}, false, "behind the camera"},
      {{-30.5f, 0, -10.5f}, {-29.5f, 1, -9.5f}, false, "beside the view"},
      {{-0.5f, 0, -35.5f}, {0.5f, 1, -34.5f}, false, "beyond the far bound"},
      {{-1, 0, -1}, {1, 5, 5}, true, "reaching from behind into the view"},
  };
  for (const Case& k : cases) {
    ASSERT_TRUE(box_shadows_disc(vp, k.lo, k.hi, disc)) << k.what << ": in the disc";
    EXPECT_EQ(box_shadows_outline(vp, k.lo, k.hi, outline, disc - 1.0f), k.shades) << k.what;
  }
  // The layer was drawn for that view: the same view keeps it, another one
  // (the camera turned) draws it again, and only it.
  ShadowCacheState s;
  const std::vector<ShadowCaster> scene = {caster(1, {0, 0, -5})};
  plan_shadow_cascades(s, boxes(0), scene, 0.0f, pyramid);
  EXPECT_EQ(plan_shadow_cascades(s, boxes(0), scene, 0.0f, pyramid), (std::array<bool, 4>{}));
  const glm::mat4 turned = Transform::looking_at({0, 2, 0}, {10, 2, -10}).matrix();
  EXPECT_EQ(plan_shadow_cascades(s, boxes(0), scene, 0.0f, receiver_pyramid(projection, turned, 30.0f)),
            (std::array<bool, 4>{true, false, false, false}));
}

// The renderer's own cascades: a caster in front of the camera and one in a
// corner of a cascade's box (its shadow falls outside the view's sphere):
// the cascade draws the first only, the nearest one as the others.
TEST(ShadowCacheRenderTest, TheRendererLeavesCornerCastersOut) {
  for (std::uint32_t ci : {0u, 1u}) {
    SCOPED_TRACE(ci);
    auto r = make_renderer();
    if (!r) GTEST_SKIP() << "pas de Vulkan";
    Material grey;
    auto mat = r->add_material(grey);
    ASSERT_TRUE(mat);
    const MeshHandle cube = r->add_mesh(mesh_cuboid({0.5f, 0.5f, 0.5f}));
    FrameInput f = camera_under_overhead_sun();
    const CameraView& cam = f.cameras.front();
    const SunView& sun = *f.sun;
    const ShadowCascades fitted = fit_shadow_cascades(sun.light.cascades, 2, {0, -1, 0}, cam.camera, cam.world,
                                                      256.0f / 160.0f, 2048);
    // Its sphere: the box's half width, centred on the view axis.
    const ShadowCascade& c = fitted.cascades[ci];
    const float radius = c.texel_size * 2048.0f / 2.0f;
    const glm::vec3 centre = glm::vec3(glm::inverse(c.view_proj) * glm::vec4(0, 0, 0.5f, 1));
    const glm::vec3 front(0.0f, 0.5f, centre.z);
    const glm::vec3 corner(centre.x + 0.9f * radius, 0.5f, centre.z + 0.9f * radius);
    f.items.push_back({cube, *mat, Transform::from_xyz(front.x, front.y, front.z).matrix()});
    f.items.push_back({cube, *mat, Transform::from_xyz(corner.x, corner.y, corner.z).matrix()});
    ASSERT_TRUE(box_in_cascade(c.view_proj, corner - 0.5f, corner + 0.5f)) << "the corner is in the box";
    ASSERT_TRUE(r->render(f));
    EXPECT_EQ(r->stats().shadow_casters[ci], 1u) << "the corner caster is left out";
  }
}

// A mesh rewritten every frame (a cloth) changes with the clock: near the
// camera the first cascade is drawn again each frame, far off no layer is.
TEST(ShadowCacheRenderTest, ARewrittenMeshRedrawsTheFirstCascadeOnly) {
  auto r = make_renderer();
  if (!r) GTEST_SKIP() << "pas de Vulkan";
  auto mat = r->add_material(Material{});
  ASSERT_TRUE(mat);
  FrameInput f = camera_under_overhead_sun();
  const MeshHandle cloth = r->add_mesh(mesh_cuboid({0.5f, 0.5f, 0.5f}));
  f.items.push_back({cloth, *mat, Transform::from_xyz(0.0f, 0.5f, -3.0f).matrix()});
  struct Case {
    float z;
    int first;  // frames of the 8 drawing the first cascade
    const char* what;
  };
  int k = 0;
  for (const Case& c : {Case{-3.0f, 8, "near"}, Case{-150.0f, 0, "far"}}) {
    SCOPED_TRACE(c.what);
    f.items[0].model = Transform::from_xyz(0.0f, 0.5f, c.z).matrix();
    int first = 0, second = 0;
    for (int n = 0; n < 14; ++n, ++k) {  // 6 frames for the far cascade to catch up with the move, then 8
      f.time = 0.1f * float(k);
      r->update_mesh(cloth, mesh_cuboid({0.5f, 0.5f + 0.01f * float(k % 7), 0.5f}));
      ASSERT_TRUE(r->render(f));
      if (n < 6) continue;
      first += r->stats().shadow_casters[0] > 0;
      second += r->stats().shadow_casters[1] > 0;
    }
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, 0);
  }
}

TEST(ShadowCacheTest, FarCascadesFollowAMovingCameraOnASlowerCadence) {
  ShadowCacheState s;
  std::vector<ShadowCaster> scene = {caster(1, {0, 0, 0})};
  plan_shadow_cascades(s, boxes(0), scene);
  int far_draws = 0, near_draws = 0;
  for (int f = 1; f <= 8; ++f) {  // the camera moves every frame
    auto r = plan_shadow_cascades(s, boxes(float(f)), scene);
    near_draws += r[0] + r[1];
    far_draws += r[2] + r[3];
  }
  EXPECT_EQ(near_draws, 16);
  EXPECT_EQ(far_draws, 4) << "each far cascade every " << k_far_cascade_cadence << " frames";
  // Stopped: the far cascades catch up within the cadence, then rest.
  int catch_up = 0;
  for (std::uint64_t f = 0; f < k_far_cascade_cadence; ++f) {
    auto r = plan_shadow_cascades(s, boxes(8.0f), scene);
    catch_up += r[2] + r[3];
  }
  EXPECT_LE(catch_up, 2);
  EXPECT_EQ(s.view_proj[3], boxes(8.0f).cascades[3].view_proj);
  EXPECT_EQ(plan_shadow_cascades(s, boxes(8.0f), scene), (std::array<bool, 4>{}));
}

TEST(ShadowCacheTest, MapFitsTheDevice) {
  struct Row {
    std::uint32_t requested;
    bool cpu, d16_ok;
    std::uint64_t heap;
    std::uint32_t size;
    bool d16;
  };
  const std::uint64_t gib = 1024ull * 1024 * 1024;
  const Row rows[] = {
      {4096, false, true, 8 * gib, 4096, false},   // a GPU keeps the preset
      {4096, true, true, 24 * gib, 2048, true},    // software: 2048, 16 bits
      {2048, true, false, 24 * gib, 2048, false},  // no 16-bit sampling
      {4096, false, true, gib / 2, 2048, false},   // small heap: halved
      {2048, false, true, gib / 64, 2048, false},  // never below the smaller preset
  };
  for (const Row& r : rows) {
    ShadowMapChoice c = choose_shadow_map(r.requested, 4, r.cpu, r.d16_ok, r.heap);
    EXPECT_EQ(c.size, r.size);
    EXPECT_EQ(c.depth16, r.d16);
    EXPECT_EQ(c.bytes, std::uint64_t(c.size) * c.size * 4 * (c.depth16 ? 2 : 4));
  }
  EXPECT_EQ(describe_shadow_map(choose_shadow_map(4096, 4, true, true, 0), 4096, 4),
            "ombres : 4 cascade(s) de 2048 × 2048 texels, profondeur 16 bits (32.0 Mio) ; 4096 demandés, réduits "
            "pour ce périphérique");
}

// Renders the reference scene through `frames` and returns the last one.
RgbaImage render_frames(Renderer& r, const std::vector<FrameInput>& frames) {
  for (std::size_t i = 0; i + 1 < frames.size(); ++i) EXPECT_TRUE(r.render(frames[i]));
  FrameInput last = frames.back();
  last.capture = true;
  EXPECT_TRUE(r.render(last));
  return r.read_pixels();
}

std::optional<Renderer> make_renderer() {
  RendererConfig c;
  c.width = 256;
  c.height = 160;
  c.gui = false;
  auto r = Renderer::create(c);
  if (!r) return std::nullopt;
  return std::move(*r);
}

TEST(ShadowCacheRenderTest, KeptCascadesLookLikeFreshOnes) {
  auto cached = make_renderer();
  if (!cached) GTEST_SKIP() << "pas de Vulkan";
  auto scene = build_test_scene(*cached);
  ASSERT_TRUE(scene);
  FrameInput base = scene->frame;
  auto at = [&](glm::vec3 eye, glm::vec3 sun_dir) {
    FrameInput f = base;
    f.cameras[0].world = Transform::looking_at(eye, {0, 0.5f, 0}).matrix();
    f.sun->world = Transform::looking_at({0, 0, 0}, sun_dir, {0, 1, 0}).matrix();
    return f;
  };
  const glm::vec3 sun1 = glm::normalize(glm::vec3(-0.4f, -1.0f, -0.3f));
  const glm::vec3 sun2 = glm::normalize(glm::vec3(0.5f, -0.8f, 0.2f));
  std::vector<FrameInput> moves;
  for (int i = 0; i <= 6; ++i) moves.push_back(at({-6.0f + 2.0f * float(i), 4, 10}, sun1));
  // Stopped: a few frames more, the last one still being drawn.
  for (std::uint64_t i = 0; i < k_far_cascade_cadence; ++i) moves.push_back(at({6, 4, 10}, sun1));
  RgbaImage kept = render_frames(*cached, moves);
  EXPECT_TRUE(cached->render(moves.back()));
  EXPECT_EQ(cached->stats().shadow_cascades_drawn, 0u) << "a still frame draws no shadow layer";

  std::vector<FrameInput> sun_moves;
  for (std::uint64_t i = 0; i <= k_far_cascade_cadence; ++i) sun_moves.push_back(at({6, 4, 10}, sun2));
  RgbaImage kept_sun = render_frames(*cached, sun_moves);

  auto fresh = make_renderer();
  ASSERT_TRUE(fresh);
  ASSERT_TRUE(build_test_scene(*fresh));
  RgbaImage once = render_frames(*fresh, {moves.back()});
  auto fresh2 = make_renderer();
  ASSERT_TRUE(fresh2);
  ASSERT_TRUE(build_test_scene(*fresh2));
  RgbaImage once_sun = render_frames(*fresh2, {sun_moves.back()});
  ASSERT_EQ(kept.pixels.size(), once.pixels.size());
  EXPECT_TRUE(kept.pixels == once.pixels) << "after the camera moved and stopped";
  EXPECT_TRUE(kept_sun.pixels == once_sun.pixels) << "after the sun changed";
  EXPECT_FALSE(kept.pixels == kept_sun.pixels) << "the sun's change shows";
}

}  // namespace
}  // namespace engine
