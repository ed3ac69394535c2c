// Screen effects: each frame with the effect on compared with the same frame
// with it off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/gfx/render.hpp"
#include "engine/gfx/render_test_scene.hpp"
#include "engine/gfx/vk_context.hpp"
#include "engine/transform.hpp"

namespace engine {
namespace {

const std::uint32_t k_transmission_probe_frag[] = {
#include "shaders/transmission_probe.frag.inc"
};

// Gives nullopt when no renderer can be created, which the tests turn into a skip. The default 256
// × 160 is written out again in the tests' projections and pixel positions, so they must change
// together.
std::optional<Renderer> make_renderer(RenderQuality q = {}, std::uint32_t w = 256, std::uint32_t h = 160) {
  RendererConfig c;
  c.width = w;
  c.height = h;
  c.gui = false;
  c.quality = q;
  auto r = Renderer::create(c);
  if (!r) return std::nullopt;
  return std::move(*r);
}

// A renderer with the reference scene (none without Vulkan).
struct Reference {
  Renderer renderer;
  TestScene scene;
};
std::optional<Reference> reference(RenderQuality q = {}) {
  auto r = make_renderer(q);
  if (!r) return std::nullopt;
  auto s = build_test_scene(*r);
  if (!s) return std::nullopt;
  return Reference{std::move(*r), std::move(*s)};
}

// Takes the frame by value: the capture flag is set on a copy, and the caller's frame stays as it
// was for the next comparison. The flag has to be set before the render whose pixels are read
// back.
RgbaImage capture(Renderer& r, FrameInput f) {
  f.capture = true;
  EXPECT_TRUE(r.render(f));
  return r.read_pixels();
}


bool has_message(std::vector<RenderMessage> ms, const std::string& part) {
  for (const auto& m : ms)
    if (m.text.find(part) != std::string::npos) return true;
  return false;
}

TEST(PostEffectsTest, SoftwareDeviceTradesMultisamplingForPostProcessAntiAliasing) {
  RenderQuality q;
  q.msaa = 4;
  auto r = make_renderer(q);
  if (!r) GTEST_SKIP() << "pas de Vulkan";
  const bool cpu = r->context().properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
  auto scene = build_test_scene(*r);
  ASSERT_TRUE(scene);
  RgbaImage with_aa = capture(*r, scene->frame);
  // Taking the messages here also empties the list; the later check that the notice is not
  // repeated relies on it.
  auto notes = r->take_messages();
  EXPECT_EQ(has_message(notes, "anticrénelage multi-échantillons remplacé"), cpu);
  EXPECT_TRUE(has_message(notes, "ombres : "));
  q.msaa = 1;
  r->set_quality(q);
  RgbaImage plain = capture(*r, scene->frame);
  q.msaa = 2;  // said once only
  r->set_quality(q);
  EXPECT_FALSE(has_message(r->take_messages(), "remplacé"));
  // Only the edges change: the spheres' outlines, not the flat ground or sky.
  const int changed = changed_pixels(with_aa, plain);
  EXPECT_GT(changed, 20);
  EXPECT_LT(changed, int(plain.width * plain.height / 8));
  EXPECT_EQ(channel_diff(with_aa, plain, 4, 4), 0) << "sky corner";
}

TEST(PostEffectsTest, PresetPostProcessAntiAliasingSmoothsEdges) {
  RenderQuality q;
  auto ref = reference(q);
  if (!ref) GTEST_SKIP() << "pas de Vulkan";
  auto* r = &ref->renderer;
  const TestScene* scene = &ref->scene;
  RgbaImage off = capture(*r, scene->frame);
  q.smaa = true;
  r->set_quality(q);
  RgbaImage on = capture(*r, scene->frame);
  EXPECT_GT(changed_pixels(on, off), 20);
  q.smaa = false;
  r->set_quality(q);
  RgbaImage off_again = capture(*r, scene->frame);
  EXPECT_TRUE(off.pixels == off_again.pixels) << "off is off again";
}

// A strip of unlit vertex colours from 1/16 to 16 (linear) filling the view
// from left to right, seen from above.
FrameInput gradient_frame(Renderer& r, Tonemapping tm) {
  Mesh m;
  const int n = 64;
  for (int i = 0; i <= n; ++i) {
    float t = float(i) / n;
    // Equal steps in x are equal ratios of light: t = 0 gives 2^-4 = 1/16, t = 0.5 gives 1, t = 1
    // gives 2^4 = 16.
    float v = std::exp2(-4.0f + 8.0f * t);
    for (float z : {-1.0f, 1.0f}) {
      m.positions.push_back({-2.0f + 4.0f * t, 0.0f, z});
      m.colors.push_back({v, v * 0.8f, v * 0.6f, 1.0f});
    }
    // Column i owns vertices 2i and 2i + 1, so the square after column 0 is the triangles 0, 1, 2
    // and 1, 3, 2. The last column has no square after it.
    if (i < n) {
      std::uint32_t a = 2 * i;
      m.indices.insert(m.indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
  }
  Material unlit;
  // With no lighting, no fog and, below, no sky, what changes from one mode to the next is the
  // tone mapping.
  unlit.standard.unlit = true;
  unlit.standard.double_sided = true;
  unlit.standard.fog_enabled = false;
  FrameInput f;
  f.items.push_back({r.add_mesh(m), *r.add_material(unlit), glm::mat4(1.0f)});
  CameraView cam;
  cam.camera.tonemapping = tm;
  // From 1.5 above, half the view is 1.5 · tan(0.6) ≈ 1.03 high and, at 256 × 160, about 1.64
  // wide. The strip reaches 2 to each side, so its ends fall outside and the visible red values
  // run from about 0.1 to 9.7.
  cam.camera.fov_y = 1.2f;
  // Looking straight down, a y-up vector would be parallel to the view direction. With −z as up,
  // +x is on the right, so the strip brightens from left to right.
  cam.world = Transform::looking_at({0, 1.5f, 0}, {0, 0, 0}, {0, 0, -1}).matrix();
  f.cameras.push_back(cam);
  f.sky.enabled = false;
  return f;
}

float luma(const RgbaImage& im, glm::vec2 p) {
  // Reports a point outside the picture, then clamps it, so that a failing test still reads inside
  // the pixel buffer.
  EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x < float(im.width) && p.y < float(im.height)) << p.x << ", " << p.y;
  p = glm::clamp(p, glm::vec2(0.0f), glm::vec2(float(im.width - 1), float(im.height - 1)));
  const std::uint8_t* q = im.at(std::uint32_t(p.x), std::uint32_t(p.y));
  return 0.2126f * q[0] + 0.7152f * q[1] + 0.0722f * q[2];
}

TEST(PostEffectsTest, EachToneMapperHasItsOwnCurve) {
  auto r = make_renderer();
  if (!r) GTEST_SKIP() << "pas de Vulkan";
  const Tonemapping modes[] = {Tonemapping::None,         Tonemapping::AcesFitted,
                               Tonemapping::Neutral,      Tonemapping::AgX,
                               Tonemapping::TonyMcMapface, Tonemapping::SomewhatBoringDisplayTransform,
                               Tonemapping::BlenderFilmic};
  std::vector<std::vector<float>> curves;
  for (Tonemapping tm : modes) {
    RgbaImage im = capture(*r, gradient_frame(*r, tm));
    std::vector<float> curve;
    for (int i = 0; i < 24; ++i) curve.push_back(luma(im, {8.0f + float(i) * 10.0f, 80.0f}));
    // A step may fall by one level, which leaves room for rounding; a larger dip means the curve
    // is not rising.
    for (std::size_t i = 1; i < curve.size(); ++i) EXPECT_GE(curve[i] + 1.0f, curve[i - 1]) << int(tm) << " croît";
    EXPECT_GT(curve.back(), curve.front() + 60.0f) << int(tm);
    curves.push_back(curve);
  }
  for (std::size_t a = 0; a < curves.size(); ++a)
    for (std::size_t b = a + 1; b < curves.size(); ++b) {
      // Two curves may cross or meet, so a pair counts as different when its widest gap is over 4
      // levels. The seven modes make 21 pairs.
      float most = 0.0f;
      for (std::size_t i = 0; i < curves[a].size(); ++i) most = std::max(most, std::abs(curves[a][i] - curves[b][i]));
      EXPECT_GT(most, 4.0f) << "courbes " << a << " et " << b;
    }
}

TEST(PostEffectsTest, GradingChangesSaturationContrastAndWarmth) {
  auto ref = reference();
  if (!ref) GTEST_SKIP() << "pas de Vulkan";
  auto* r = &ref->renderer;
  const TestScene* scene = &ref->scene;
  FrameInput f = scene->frame;
  RgbaImage plain = capture(*r, f);
  // A point on the red sphere, projected once: grading does not move the camera, so the same pixel
  // serves both pictures.
  glm::vec2 red = *world_to_viewport(f.cameras[0].camera, f.cameras[0].world, {256, 160}, {-4, 1.3f, 0.8f});
  f.cameras[0].camera.grading.saturation = 0.0f;
  RgbaImage grey = capture(*r, f);
  const std::uint8_t* g = grey.at(std::uint32_t(red.x), std::uint32_t(red.y));
  const std::uint8_t* p = plain.at(std::uint32_t(red.x), std::uint32_t(red.y));
  // Makes sure the pixel is red before grading; one that was grey already would pass the next two
  // checks by itself.
  EXPECT_GT(p[0], p[1] + 40) << "red sphere";
  EXPECT_NEAR(g[0], g[1], 3);
  EXPECT_NEAR(g[1], g[2], 3);
  f.cameras[0].camera.grading = {};
  f.cameras[0].camera.grading.temperature = 2.0f;
  RgbaImage warm = capture(*r, f);
  // Red minus blue, not red alone: an equal rise in both channels cancels out and does not pass
  // for warmth.
  EXPECT_GT(int(warm.at(128, 150)[0]) - int(warm.at(128, 150)[2]),
            int(plain.at(128, 150)[0]) - int(plain.at(128, 150)[2])) << "warmer ground";
  f.cameras[0].camera.grading = {};
  f.cameras[0].camera.grading.contrast = 1.5f;
  RgbaImage contrast = capture(*r, f);
  EXPECT_GT(changed_pixels(contrast, plain), 1000);
}

TEST(PostEffectsTest, BloomBrightensAroundABrightLightOnly) {
  auto r = make_renderer();
  if (!r) GTEST_SKIP() << "pas de Vulkan";
  Material bright;
  bright.standard.unlit = true;
  // Well above 1, so there is excess light to spread; the backdrop stays near black so that the
  // halo stands out.
  bright.standard.base_color = {40.0f, 36.0f, 30.0f, 1.0f};
  Material dim;
  dim.standard.unlit = true;
  dim.standard.base_color = {0.05f, 0.05f, 0.06f, 1.0f};
  FrameInput f;
  f.items.push_back({r->add_mesh(mesh_uv_sphere(0.3f)), *r->add_material(bright), glm::mat4(1.0f)});
  // The matrix's columns send y to z and z to −y: the plane, flat by default, stands upright
  // behind the sphere and faces the camera.
  f.items.push_back({r->add_mesh(mesh_plane(40, 40)), *r->add_material(dim),
                     Transform::from_translation({0, 0, -3}).matrix() *
                         glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0, -1, 0, 0),
                                   glm::vec4(0, 0, 0, 1))});
  CameraView cam;
  cam.world = Transform::looking_at({0, 0, 5}, {0, 0, 0}).matrix();
  f.cameras.push_back(cam);
  f.sky.enabled = false;
  RgbaImage off = capture(*r, f);
  f.cameras[0].camera.bloom = 0.15f;
  RgbaImage on = capture(*r, f);
  // Around the sphere (about 15 pixels across), not on it, and not far away.
  EXPECT_GT(luma(on, {128 + 24, 80}), luma(off, {128 + 24, 80}) + 4.0f);
  EXPECT_NEAR(luma(on, {8, 8}), luma(off, {8, 8}), 3.0f);
  f.cameras[0].camera.bloom = 0.0f;
  EXPECT_TRUE(capture(*r, f).pixels == off.pixels) << "no bloom: the frame of before";
}

TEST(PostEffectsTest, AmbientOcclusionDarkensWhereObjectsMeetTheGround) {
  RenderQuality q;
  auto ref = reference(q);
  if (!ref) GTEST_SKIP() << "pas de Vulkan";
  auto* r = &ref->renderer;
  const TestScene* scene = &ref->scene;
  FrameInput f = scene->frame;
  f.sun.reset();  // ambient light only: the occlusion is all there is to see
  f.ambient.brightness = 1.5f;
  RgbaImage off = capture(*r, f);
  q.ambient_occlusion = true;
  r->set_quality(q);
  RgbaImage on = capture(*r, f);
  auto at = [&](glm::vec3 w) { return *world_to_viewport(f.cameras[0].camera, f.cameras[0].world, {256, 160}, w); };
  glm::vec2 foot = at({0.0f, 0.0f, 0.45f});  // the ground at the foot of the middle sphere
  glm::vec2 open = at({-2.5f, 0.0f, 5.0f});   // open ground
  EXPECT_LT(luma(on, foot), luma(off, foot) - 4.0f);
  EXPECT_NEAR(luma(on, open), luma(off, open), 3.0f);
  q.depth_prepass = false;  // occlusion needs the prepass
  r->set_quality(q);
  // `ambient_occlusion` is still on in `q`, so equality with the first picture shows that the
  // effect drops out without the prepass, and that losing the prepass changes nothing else.
  EXPECT_TRUE(capture(*r, f).pixels == off.pixels);
}

TEST(PostEffectsTest, TransmissionTextureHoldsTheOpaqueSceneBehind) {
  RenderQuality q;
  auto ref = reference(q);
  if (!ref) GTEST_SKIP() << "pas de Vulkan";
  auto* r = &ref->renderer;
  const TestScene* scene = &ref->scene;
  FrameInput f = scene->frame;
  // Taken before the pane is added: this is what the transmission texture must hold behind it.
  RgbaImage opaque = capture(*r, f);
  Material probe;
  probe.standard.alpha_mode = AlphaMode::Blend;
  MaterialExtension ext;
  ext.fragment_spirv = k_transmission_probe_frag;
  probe.extension = ext;
  // A pane across the lower middle of the view, above the ground.
  f.items.push_back({r->add_mesh(mesh_plane(3, 3)), *r->add_material(probe),
                     Transform::from_translation({2, 0.3f, 3}).matrix()});
  glm::vec2 p = *world_to_viewport(f.cameras[0].camera, f.cameras[0].world, {256, 160}, {2, 0.3f, 3});
  RgbaImage off = capture(*r, f);
  // The probe's blue channel tells the two cases apart: high when it gets no texture, 0 when it
  // does, with red then carrying the scene's colour.
  EXPECT_GT(off.at(std::uint32_t(p.x), std::uint32_t(p.y))[2], 200) << "no texture offered";
  q.transmission = true;
  r->set_quality(q);
  RgbaImage on = capture(*r, f);
  const std::uint8_t* a = on.at(std::uint32_t(p.x), std::uint32_t(p.y));
  const std::uint8_t* b = opaque.at(std::uint32_t(p.x), std::uint32_t(p.y));
  EXPECT_NEAR(a[0], b[0], 3) << "the ground behind the pane";
  EXPECT_EQ(a[2], 0);
}

TEST(PostEffectsTest, SubViewShiftsTheImageByItsOffset) {
  auto ref = reference();
  if (!ref) GTEST_SKIP() << "pas de Vulkan";
  auto* r = &ref->renderer;
  const TestScene* scene = &ref->scene;
  FrameInput f = scene->frame;
  RgbaImage plain = capture(*r, f);
  // The window starts 64 pixels left of the full 256 × 160 view and keeps its size, so what was at
  // column x appears at x + 64.
  f.cameras[0].camera.sub_view = SubView{{256, 160}, {-64.0f, 0.0f}, {256, 160}};
  RgbaImage shifted = capture(*r, f);
  // The image moved 64 pixels to the right: compare columns.
  int same = 0, total = 0;
  for (std::uint32_t y = 0; y < 160; y += 4)
    for (std::uint32_t x = 0; x + 64 < 256; x += 4) {
      ++total;
      const std::uint8_t* a = plain.at(x, y);
      const std::uint8_t* b = shifted.at(x + 64, y);
      // Counts the pixel when its three channel differences total 9 or less. With 48 columns and
      // 40 rows sampled, more than 1824 of 1920 must match.
      same += std::abs(int(a[0]) - int(b[0])) + std::abs(int(a[1]) - int(b[1])) + std::abs(int(a[2]) - int(b[2])) <= 9;
    }
  EXPECT_GT(same, total * 95 / 100);
  // The projection of a world point must move with the picture: under the sub view it lands 64
  // pixels further right, at the same height.
  glm::vec2 c = *world_to_viewport(f.cameras[0].camera, f.cameras[0].world, {256, 160}, scene->tinted_center);
  glm::vec2 c0 = *world_to_viewport(scene->frame.cameras[0].camera, f.cameras[0].world, {256, 160}, scene->tinted_center);
  EXPECT_NEAR(c.x - c0.x, 64.0f, 0.01f);
  EXPECT_NEAR(c.y, c0.y, 0.01f);
}

TEST(PostEffectsTest, SkyLightAndAtmosphericFogShow) {
  auto ref = reference();
  if (!ref) GTEST_SKIP() << "pas de Vulkan";
  auto* r = &ref->renderer;
  const TestScene* scene = &ref->scene;
  FrameInput f = scene->frame;
  RgbaImage plain = capture(*r, f);
  glm::vec2 shadowed = *world_to_viewport(f.cameras[0].camera, f.cameras[0].world, {256, 160}, scene->shadowed_ground);
  f.cameras[0].camera.sky_light = 0.5f;
  RgbaImage lit = capture(*r, f);
  EXPECT_GT(luma(lit, shadowed), luma(plain, shadowed) + 3.0f) << "the sky lights the shadow";
  // Back to 0, so that the foggy picture differs from the plain one by the fog alone.
  f.cameras[0].camera.sky_light = 0.0f;
  DistanceFog fog;
  fog.color = {0.9f, 0.9f, 1.0f, 1.0f};
  fog.atmospheric = AtmosphericFalloff{20.0f, {0.2f, 0.2f, 0.2f}, {0.9f, 0.9f, 1.0f}};
  f.cameras[0].camera.fog = fog;
  RgbaImage foggy = capture(*r, f);
  glm::vec2 far = *world_to_viewport(f.cameras[0].camera, f.cameras[0].world, {256, 160}, {0, 0, -9});
  EXPECT_GT(luma(foggy, far), luma(plain, far) + 20.0f) << "far ground fades into the fog";
}

}  // namespace
}  // namespace engine
