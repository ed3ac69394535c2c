/*
 * Builds a small fixed scene with known points to look at, and compares the pictures drawn from
 * it. build_test_scene() adds meshes and materials to a renderer and returns a frame whose items
 * hold their handles, so scene and renderer must stay together. make_test_scene_renderer() pairs
 * the two and draws a first frame. capture_frame() then gives pictures for channel_diff() and
 * changed_pixels() to compare.
 */
#include "engine/gfx/render_test_scene.hpp"

#include <algorithm>
#include <cstdlib>

#include "engine/transform.hpp"

namespace engine {

namespace {

const std::uint32_t k_tint_frag[] = {
#include "shaders/test_tint.frag.inc"
};

struct TintUniform {
  glm::vec4 tint;
};

}  // namespace

std::expected<TestScene, std::string> build_test_scene(Renderer& r) {
  TestScene s;
  MeshHandle plane = r.add_mesh(mesh_plane(20.0f, 20.0f));
  MeshHandle sphere = r.add_mesh(mesh_uv_sphere(1.0f, 32, 16));

  Material ground;
  ground.standard.base_color = {0.25f, 0.45f, 0.2f, 1.0f};
  ground.standard.perceptual_roughness = 0.9f;
  Material red;
  red.standard.base_color = {0.8f, 0.1f, 0.08f, 1.0f};
  red.standard.perceptual_roughness = 0.7f;
  Material gold;
  gold.standard.base_color = {1.0f, 0.78f, 0.34f, 1.0f};
  gold.standard.metallic = 1.0f;
  gold.standard.perceptual_roughness = 0.3f;
  Material tinted;
  s.tint = {1.0f, 0.0f, 1.0f, 1.0f};
  MaterialExtension ext;
  ext.fragment_spirv = k_tint_frag;
  ext.set_uniform(TintUniform{s.tint});
  tinted.extension = ext;

  auto mg = r.add_material(ground);
  auto mr = r.add_material(red);
  auto mo = r.add_material(gold);
  auto mt = r.add_material(tinted);
  // Checked together before any handle is read; the first failure is returned, and what was
  // already added stays in the renderer.
  for (auto* m : {&mg, &mr, &mo, &mt})
    if (!*m) return std::unexpected(m->error());

  auto at = [](glm::vec3 p) { return Transform::from_translation(p).matrix(); };
  s.frame.items.push_back({plane, *mg, glm::mat4(1.0f)});
  // Raised by their radius of 1, the spheres touch the ground at y = 0.
  s.frame.items.push_back({sphere, *mr, at({-4, 1, 0})});
  s.frame.items.push_back({sphere, *mo, at({0, 1, 0})});
  s.tinted_center = {4, 1, 0};
  s.frame.items.push_back({sphere, *mt, at(s.tinted_center)});

  CameraView cam;
  cam.world = Transform::looking_at({0, 4, 10}, {0, 0.5f, 0}).matrix();
  s.frame.cameras.push_back(cam);

  // The light travels along (1, −1, 0.6): the middle sphere's shadow is
  // centred on (1, 0, 0.6), in sight between the spheres.
  glm::vec3 dir = glm::normalize(glm::vec3(1.0f, -1.0f, 0.6f));
  SunView sun;
  sun.world = Transform::looking_at({0, 0, 0}, dir).matrix();
  sun.light.cascades.maximum_distance = 30.0f;
  sun.light.cascades.first_far_bound = 8.0f;
  s.frame.sun = sun;
  s.shadowed_ground = {1.0f, 0.0f, 0.6f};
  // Going back towards the light from here, the ray passes about 2.06 from the red sphere's
  // centre, more than its radius, and further from the others.
  s.lit_ground = {-2.0f, 0.0f, 3.0f};
  return s;
}

// The result of the first draw is dropped, so a failure there does not show in the returned value.
std::expected<TestSceneRenderer, std::string> make_test_scene_renderer(std::uint32_t width, std::uint32_t height) {
  RendererConfig c;
  c.width = width;
  c.height = height;
  c.gui = false;
  auto r = Renderer::create(c);
  if (!r) return std::unexpected(r.error());
  auto s = build_test_scene(*r);
  if (!s) return std::unexpected(s.error());
  TestSceneRenderer out{std::move(*r), std::move(*s)};
  (void)out.renderer.render(out.scene.frame);  // pipelines are made on the first frame
  return out;
}

// The quality changes after the first frame, and nothing is drawn with it yet.
std::expected<TestSceneRenderer, std::string> make_test_scene_renderer(std::uint32_t width, std::uint32_t height,
                                                                       const RenderQuality& quality) {
  auto r = make_test_scene_renderer(width, height);
  if (r) r->renderer.set_quality(quality);
  return r;
}

// `frame` is a copy, so the caller's capture flag is unchanged.
RgbaImage capture_frame(Renderer& renderer, FrameInput frame) {
  frame.capture = true;
  if (!renderer.render(frame)) return {};
  return renderer.read_pixels();
}

// Alpha is ignored: (10, 20, 30) against (12, 15, 30) gives 5.
int channel_diff(const RgbaImage& a, const RgbaImage& b, std::uint32_t x, std::uint32_t y) {
  int d = 0;
  for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a.at(x, y)[c]) - int(b.at(x, y)[c])));
  return d;
}

// The bounds come from `a`, so `b` must be at least as large. A difference equal to the tolerance
// is not counted.
int changed_pixels(const RgbaImage& a, const RgbaImage& b, int tolerance, std::uint32_t x0, std::uint32_t x1) {
  int n = 0;
  for (std::uint32_t y = 0; y < a.height; ++y)
    for (std::uint32_t x = x0; x < std::min(x1, a.width); ++x) n += channel_diff(a, b, x, y) > tolerance;
  return n;
}

}  // namespace engine
