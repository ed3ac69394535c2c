// Temporal anti-aliasing on the reference scene, read back: a still view
// converges towards a supersampled picture, nothing lingers after motion,
// a cut shows the new view alone, objects moving whole, swaying and
// rewritten meshes are followed, and each target, camera and cycling set of
// images keeps a history of its own (a new size starts a fresh one).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/ecs.hpp"
#include "engine/gfx/render.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/gfx/render_test_scene.hpp"
#include "engine/gfx/vk_context.hpp"
#include "engine/transform.hpp"

namespace engine {
namespace {

const std::uint32_t k_sway_probe_vert[] = {
#include "shaders/sway_probe.vert.inc"
};
const std::uint32_t k_sway_probe_motion_vert[] = {
#include "shaders/sway_probe_motion.vert.inc"
};

constexpr std::uint32_t k_width = 160, k_height = 100;

// The blend alone: the sharpening that follows it is checked on its own.
RenderQuality temporal_quality() {
  RenderQuality q;
  q.taa = true;
  q.sharpening = 0.0f;
  return q;
}

// The reference scene on a renderer of that size and quality (none without
// Vulkan).
std::optional<TestSceneRenderer> scene_renderer(RenderQuality q, std::uint32_t w = k_width,
                                                std::uint32_t h = k_height) {
  auto r = make_test_scene_renderer(w, h, q);
  if (!r) return std::nullopt;
  return std::move(*r);
}

RgbaImage capture(Renderer& r, const FrameInput& f) {
  RgbaImage image = capture_frame(r, f);
  EXPECT_GT(image.width, 0u);
  return image;
}

RgbaImage frames(Renderer& r, const FrameInput& f, int n) {
  RgbaImage last;
  for (int i = 0; i < n; ++i) last = capture(r, f);
  return last;
}

float to_linear(std::uint8_t v) {
  const float c = float(v) / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Linear light per channel of `im`, box-averaged over `factor` × `factor`
// blocks (1: as it is).
std::vector<float> linear_downsampled(const RgbaImage& im, std::uint32_t factor) {
  const std::uint32_t w = im.width / factor, h = im.height / factor;
  std::vector<float> out(std::size_t(w) * h * 3, 0.0f);
  for (std::uint32_t y = 0; y < im.height; ++y)
    for (std::uint32_t x = 0; x < im.width; ++x)
      for (int c = 0; c < 3; ++c)
        out[(std::size_t(y / factor) * w + x / factor) * 3 + c] += to_linear(im.at(x, y)[c]);
  for (float& v : out) v /= float(factor * factor);
  return out;
}



// Pixels of `im` within `reach` pixels of an edge: a neighbour that differs
// by more than `contrast` in some channel.
std::vector<bool> near_edges(const RgbaImage& im, int reach, int contrast = 12) {
  const int w = int(im.width), h = int(im.height);
  std::vector<bool> edge(std::size_t(w) * h, false), out(edge.size(), false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (auto [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
        if (x + dx >= w || y + dy >= h) continue;
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(im.at(x, y)[c]) - int(im.at(x + dx, y + dy)[c])));
        if (d > contrast) edge[std::size_t(y) * w + x] = edge[std::size_t(y + dy) * w + x + dx] = true;
      }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!edge[std::size_t(y) * w + x]) continue;
      for (int v = std::max(0, y - reach); v <= std::min(h - 1, y + reach); ++v)
        for (int u = std::max(0, x - reach); u <= std::min(w - 1, x + reach); ++u) out[std::size_t(v) * w + u] = true;
    }
  return out;
}

// Mean difference over the pixels of `mask` (three values a pixel).
double mean_abs_difference(const std::vector<float>& a, const std::vector<float>& b, const std::vector<bool>& mask) {
  double sum = 0.0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (mask[i / 3]) {
      sum += std::abs(a[i] - b[i]);
      ++n;
    }
  return n ? sum / double(n) : 0.0;
}

// Pixels where `shown` differs strongly from `truth` away from the edges of
// `truth`: what is left of something no longer there.
int ghost_pixels(const RgbaImage& shown, const RgbaImage& truth, int reach = 3, int tolerance = 40) {
  const std::vector<bool> edges = near_edges(truth, reach);
  int n = 0;
  for (std::uint32_t y = 0; y < truth.height; ++y)
    for (std::uint32_t x = 0; x < truth.width; ++x)
      n += !edges[std::size_t(y) * truth.width + x] && channel_diff(shown, truth, x, y) > tolerance;
  return n;
}

TEST(TemporalAaTest, StillViewConvergesTowardsSupersampledPicture) {
  // Without and with bloom (the blend then follows the final composite).
  for (float bloom : {0.0f, 0.15f}) {
    SCOPED_TRACE(bloom > 0.0f ? "avec bloom" : "sans bloom");
    auto taa = scene_renderer(temporal_quality());
    if (!taa) GTEST_SKIP() << "pas de Vulkan";
    RenderQuality none;
    auto plain = scene_renderer(none);
    auto big = scene_renderer(none, k_width * 4, k_height * 4);
    ASSERT_TRUE(plain && big);
    FrameInput f = taa->scene.frame;
    f.cameras[0].camera.bloom = bloom;
    FrameInput f_big = big->scene.frame;
    f_big.cameras[0].camera.bloom = bloom;
    const auto truth = linear_downsampled(capture(big->renderer, f_big), 4);
    // Compared along the edges, where aliasing is (bloom's glow is not quite
    // the same at four times the size, everywhere).
    const RgbaImage aliased_image = capture(plain->renderer, f);
    const std::vector<bool> edges = near_edges(aliased_image, 1);
    auto error = [&](const RgbaImage& im) { return mean_abs_difference(linear_downsampled(im, 1), truth, edges); };
    const double aliased = error(aliased_image);
    const double at_first = error(capture(taa->renderer, f));
    const double converged = error(frames(taa->renderer, f, 15));
    // One jittered frame is as aliased as any; sixteen blended ones are not.
    EXPECT_GT(at_first, 0.7 * aliased);
    EXPECT_LT(converged, 0.6 * aliased) << "sans anticrénelage " << aliased << ", temporel " << converged;
    // And it stays there: still frames do not drift or shimmer.
    EXPECT_LT(error(frames(taa->renderer, f, 8)), 0.6 * aliased);
  }
}

struct Motion {
  const char* name;
  // The frame `step` frames after the change (0: the converged scene).
  std::function<FrameInput(const TestScene&, int step)> frame;
};

TEST(TemporalAaTest, NothingLingersAfterMotion) {
  const glm::mat4 start = Transform::looking_at({0, 4, 10}, {0, 0.5f, 0}).matrix();
  const std::vector<Motion> motions = {
      {"sphère retirée",
       [](const TestScene& s, int step) {
         FrameInput f = s.frame;
         if (step > 0) f.items.erase(f.items.begin() + 1);  // the red sphere
         return f;
       }},
      {"sphère qui traverse",
       [](const TestScene& s, int step) {
         FrameInput f = s.frame;
         f.items[1].model = Transform::from_translation({-4.0f + 0.5f * float(std::min(step, 6)), 1, 0}).matrix();
         return f;
       }},
      {"sphère qui sort du champ",
       [](const TestScene& s, int step) {
         FrameInput f = s.frame;
         f.items[1].model = Transform::from_translation({-4.0f - 1.5f * float(std::min(step, 6)), 1, 0}).matrix();
         return f;
       }},
      {"caméra en travelling",
       [](const TestScene& s, int step) {
         FrameInput f = s.frame;
         const float along = 0.3f * float(std::min(step, 6));
         f.cameras[0].world = Transform::looking_at({along, 4, 10}, {along, 0.5f, 0}).matrix();
         return f;
       }},
      {"caméra qui tourne",
       [start](const TestScene& s, int step) {
         FrameInput f = s.frame;
         const float turn = glm::radians(4.0f) * float(std::min(step, 6));
         f.cameras[0].world = glm::rotate(glm::mat4(1.0f), turn, glm::vec3(0, 1, 0)) * start;
         return f;
       }},
  };
  for (const Motion& m : motions) {
    SCOPED_TRACE(m.name);
    auto taa = scene_renderer(temporal_quality());
    if (!taa) GTEST_SKIP() << "pas de Vulkan";
    auto plain = scene_renderer(RenderQuality{});
    ASSERT_TRUE(plain);
    // Each object is known from one frame to the next, as the render
    // plugin knows its entities.
    for (std::size_t i = 0; i < taa->scene.frame.items.size(); ++i) taa->scene.frame.items[i].key = i + 1;
    const TestScene& s = taa->scene;
    frames(taa->renderer, m.frame(s, 0), 16);
    frames(plain->renderer, m.frame(s, 0), 16);
    // (Both draw the same frames: the far shadow cascades catch up with
    // moving casters on the same frames.) While it moves (six frames) and
    // after it stopped: nothing differs from the plain picture farther than
    // one pixel from its edges.
    for (int step = 1; step <= 10; ++step) {
      const FrameInput f = m.frame(s, step);
      const RgbaImage shown = capture(taa->renderer, f);
      const RgbaImage truth = capture(plain->renderer, f);
      EXPECT_LE(ghost_pixels(shown, truth, 1, 20), 2) << "image " << step;
      EXPECT_LE(ghost_pixels(shown, truth), 0) << "image " << step;
    }
  }
}

TEST(TemporalAaTest, MovingObjectFollowsItsOwnMotion) {
  // The red sphere crosses the view, 0.5 m a frame; with keys the renderer
  // knows it from frame to frame and follows it, without it only has the
  // camera's motion (the clamp then limits what the sphere drags along).
  auto crossing = [](FrameInput f, int step, bool keyed) {
    for (std::size_t i = 0; i < f.items.size(); ++i) f.items[i].key = keyed ? i + 1 : 0;
    f.items[1].model = Transform::from_translation({-4.0f + 0.5f * float(std::min(step, 6)), 1, 0}).matrix();
    return f;
  };
  auto followed = scene_renderer(temporal_quality());
  if (!followed) GTEST_SKIP() << "pas de Vulkan";
  auto unfollowed = scene_renderer(temporal_quality());
  auto plain = scene_renderer(RenderQuality{});
  ASSERT_TRUE(unfollowed && plain);
  const FrameInput& base = followed->scene.frame;
  // Still, keys change nothing.
  const RgbaImage still_keyed = frames(followed->renderer, crossing(base, 0, true), 16);
  const RgbaImage still_plain = frames(unfollowed->renderer, crossing(base, 0, false), 16);
  EXPECT_EQ(changed_pixels(still_keyed, still_plain, 0), 0);
  frames(plain->renderer, crossing(base, 0, false), 16);
  // Moving: pixels off by more than a little, anywhere but on the edges of
  // the plain picture, over the six frames of motion.
  int with_motion = 0, without_motion = 0;
  for (int step = 1; step <= 6; ++step) {
    const RgbaImage truth = capture(plain->renderer, crossing(base, step, false));
    with_motion += ghost_pixels(capture(followed->renderer, crossing(base, step, true)), truth, 0, 20);
    without_motion += ghost_pixels(capture(unfollowed->renderer, crossing(base, step, false)), truth, 0, 20);
  }
  EXPECT_GT(without_motion, 0);
  EXPECT_LT(with_motion, 0.6 * without_motion) << "suivie " << with_motion << ", non suivie " << without_motion;
}

// A mesh whose vertices are rewritten every frame (as the flag's cloth is):
// with keys the renderer remembers where each vertex was and follows it;
// without, it has only the camera's motion. Rewriting the same vertices
// again draws no motion.
TEST(TemporalAaTest, RewrittenMeshFollowsItsVertices) {
  // The red sphere's own mesh, kept on the CPU and slid 0.5 m a frame along x
  // for six frames, its model matrix unchanged.
  struct Cloth {
    MeshHandle handle;
    Mesh shape;
  };
  auto make = [](Renderer& r) {
    Mesh m = mesh_uv_sphere(1.0f, 32, 16);
    m.keep_cpu_copy = true;
    return Cloth{r.add_mesh(m), m};
  };
  auto at = [](Renderer& r, const Cloth& c, FrameInput f, int step, bool keyed) {
    Mesh m = c.shape;
    for (glm::vec3& p : m.positions) p.x += 0.5f * float(std::min(step, 6));
    r.update_mesh(c.handle, std::move(m));
    for (std::size_t i = 0; i < f.items.size(); ++i) f.items[i].key = keyed ? i + 1 : 0;
    f.items[1].mesh = c.handle;
    return f;
  };
  auto followed = scene_renderer(temporal_quality());
  if (!followed) GTEST_SKIP() << "pas de Vulkan";
  auto unfollowed = scene_renderer(temporal_quality());
  auto plain = scene_renderer(RenderQuality{});
  ASSERT_TRUE(unfollowed && plain);
  const Cloth fc = make(followed->renderer), uc = make(unfollowed->renderer), pc = make(plain->renderer);
  const FrameInput& base = followed->scene.frame;
  RgbaImage still_keyed, still_plain;
  for (int i = 0; i < 16; ++i) {
    still_keyed = capture(followed->renderer, at(followed->renderer, fc, base, 0, true));
    still_plain = capture(unfollowed->renderer, at(unfollowed->renderer, uc, base, 0, false));
    (void)capture(plain->renderer, at(plain->renderer, pc, base, 0, false));
  }
  EXPECT_EQ(changed_pixels(still_keyed, still_plain, 0), 0);
  int with_motion = 0, without_motion = 0, trail = 0;
  for (int step = 1; step <= 6; ++step) {
    const RgbaImage truth = capture(plain->renderer, at(plain->renderer, pc, base, step, false));
    const RgbaImage shown = capture(followed->renderer, at(followed->renderer, fc, base, step, true));
    with_motion += ghost_pixels(shown, truth, 0, 20);
    without_motion +=
        ghost_pixels(capture(unfollowed->renderer, at(unfollowed->renderer, uc, base, step, false)), truth, 0, 20);
    trail += ghost_pixels(shown, truth, 2, 40);
  }
  EXPECT_GT(without_motion, 0);
  EXPECT_LT(with_motion, 0.6 * without_motion) << "suivie " << with_motion << ", non suivie " << without_motion;
  EXPECT_EQ(trail, 0);
}

// A material whose vertex stage slides the mesh with the clock (as wind sway
// does), on the red sphere: with the material's motion stage the resolve
// follows it like an object moving whole; without, it has only the camera's
// motion. A still clock draws no motion at all.
TEST(TemporalAaTest, SwayingObjectFollowsItsOwnMotion) {
  auto swaying = [](TestSceneRenderer& r, bool with_motion) -> FrameInput {
    MaterialExtension ext;
    ext.vertex_spirv = k_sway_probe_vert;
    if (with_motion) ext.motion_vertex_spirv = k_sway_probe_motion_vert;
    ext.set_uniform(glm::vec4(0.5f, 0.0f, 0.0f, 0.0f));  // 0.5 m a second
    Material m;
    m.standard.base_color = {0.8f, 0.1f, 0.1f, 1.0f};
    m.extension = std::move(ext);
    auto h = r.renderer.add_material(m);
    EXPECT_TRUE(h.has_value());
    FrameInput f = r.scene.frame;
    if (h) f.items[1].material = *h;
    return f;
  };
  // One second a frame: the sphere slides 0.5 m a frame for six frames.
  auto at = [](FrameInput f, int step) {
    f.time = float(std::min(step, 6));
    f.delta = 1.0f;
    return f;
  };
  auto followed = scene_renderer(temporal_quality());
  if (!followed) GTEST_SKIP() << "pas de Vulkan";
  auto unfollowed = scene_renderer(temporal_quality());
  auto plain = scene_renderer(RenderQuality{});
  ASSERT_TRUE(unfollowed && plain);
  const FrameInput with = swaying(*followed, true), without = swaying(*unfollowed, false),
                   truth_frame = swaying(*plain, false);
  // Still clock: the motion stage changes nothing.
  const RgbaImage still_with = frames(followed->renderer, at(with, 0), 16);
  const RgbaImage still_without = frames(unfollowed->renderer, at(without, 0), 16);
  EXPECT_EQ(changed_pixels(still_with, still_without, 0), 0);
  frames(plain->renderer, at(truth_frame, 0), 16);
  int with_motion = 0, without_motion = 0, trail = 0;
  for (int step = 1; step <= 6; ++step) {
    const RgbaImage truth = capture(plain->renderer, at(truth_frame, step));
    const RgbaImage shown = capture(followed->renderer, at(with, step));
    with_motion += ghost_pixels(shown, truth, 0, 20);
    without_motion += ghost_pixels(capture(unfollowed->renderer, at(without, step)), truth, 0, 20);
    // Nothing of the sphere left more than two pixels from its edges.
    trail += ghost_pixels(shown, truth, 2, 40);
  }
  EXPECT_GT(without_motion, 0);
  EXPECT_LT(with_motion, 0.6 * without_motion) << "suivie " << with_motion << ", non suivie " << without_motion;
  EXPECT_EQ(trail, 0);
}

// The world's frame keys each item by its entity: the same from frame to
// frame, never shared, and not reused by a later entity in the same slot
// (which would look like the old one jumping).
TEST(TemporalAaTest, ItemsAreKeyedByTheirEntity) {
  World w;
  auto spawn = [&](float x) {
    return w.spawn(Mesh3d{MeshHandle{1}}, MeshMaterial3d{MaterialHandle{1}},
                   GlobalTransform{glm::translate(glm::mat4(1.0f), glm::vec3(x, 0, 0))});
  };
  auto key_at = [&](float x) {
    for (const DrawItem& d : scene_frame(w).items)
      if (d.model[3].x == x) return d.key;
    return std::uint64_t{0};
  };
  const Entity a = spawn(1.0f);
  spawn(2.0f);
  const std::uint64_t first = key_at(1.0f);
  EXPECT_NE(first, 0u);
  EXPECT_NE(key_at(2.0f), 0u);
  EXPECT_NE(first, key_at(2.0f));
  EXPECT_EQ(key_at(1.0f), first);
  w.despawn(a);
  spawn(3.0f);
  EXPECT_NE(key_at(3.0f), first);
}

struct Cut {
  const char* name;
  std::function<void(CameraView&)> change;
  bool fresh;  // the next frame owes nothing to the earlier ones
};

TEST(TemporalAaTest, CutShowsTheNewViewAlone) {
  const std::vector<Cut> cuts = {
      {"coupure signalée",
       [](CameraView& c) {
         c.world = Transform::looking_at({2, 3, 9}, {1, 0.5f, 0}).matrix();
         c.camera.cut = true;
       },
       true},
      {"saut de 12 m",
       [](CameraView& c) { c.world = Transform::looking_at({-6, 2, -6}, {0, 1, 0}).matrix(); }, true},
      {"demi-tour",
       [](CameraView& c) { c.world = Transform::looking_at({0, 4, 10}, {0, 3, 20}).matrix(); }, true},
      // The same small move without the flag keeps the history: the check
      // below tells a blend when there is one.
      {"petit mouvement",
       [](CameraView& c) { c.world = Transform::looking_at({2, 3, 9}, {1, 0.5f, 0}).matrix(); }, false},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.name);
    auto taa = scene_renderer(temporal_quality());
    if (!taa) GTEST_SKIP() << "pas de Vulkan";
    auto fresh = scene_renderer(temporal_quality());
    ASSERT_TRUE(fresh);
    FrameInput f = taa->scene.frame;
    // Eight frames: both renderers are then at the same point of the
    // jitter's cycle.
    frames(taa->renderer, f, 8);
    cut.change(f.cameras[0]);
    const RgbaImage after = capture(taa->renderer, f);
    f.cameras[0].camera.cut = false;
    const RgbaImage alone = capture(fresh->renderer, f);
    const int changed = changed_pixels(after, alone, 3);
    if (cut.fresh)
      EXPECT_LE(changed, int(k_width * k_height / 200)) << changed << " pixels mélangés";
    else
      EXPECT_GT(changed, int(k_width * k_height / 50));
  }
}

TEST(TemporalAaTest, CameraDrawingIntoItsOwnImageKeepsItsOwnHistory) {
  auto both = scene_renderer(temporal_quality());
  if (!both) GTEST_SKIP() << "pas de Vulkan";
  auto window_alone = scene_renderer(temporal_quality());
  auto image_alone = scene_renderer(temporal_quality());
  ASSERT_TRUE(window_alone && image_alone);
  auto image = both->renderer.add_render_image(k_width, k_height, glm::vec4(0, 0, 0, 1));
  ASSERT_TRUE(image);
  const FrameInput window_view = both->scene.frame;
  FrameInput other_view = window_view;
  other_view.cameras[0].world = Transform::looking_at({3, 3, 8}, {0, 0.5f, 0}).matrix();
  // Each frame: the window's view, then another camera's into the image.
  RgbaImage window_shown, image_shown;
  for (int i = 0; i < 16; ++i) {
    window_shown = capture(both->renderer, window_view);
    ASSERT_TRUE(both->renderer.render_camera_to_image(other_view, other_view.cameras[0], *image));
  }
  image_shown = both->renderer.read_render_image(*image);
  // The same as each drawn alone for as many frames.
  const RgbaImage window_reference = frames(window_alone->renderer, window_view, 16);
  const RgbaImage image_reference = frames(image_alone->renderer, other_view, 16);
  EXPECT_LE(changed_pixels(window_shown, window_reference, 3), int(k_width * k_height / 200));
  EXPECT_LE(changed_pixels(image_shown, image_reference, 3), int(k_width * k_height / 200));
}

TEST(TemporalAaTest, ResizedTargetStartsAFreshHistory) {
  auto r = scene_renderer(temporal_quality(), k_width * 2, k_height * 2);
  if (!r) GTEST_SKIP() << "pas de Vulkan";
  auto fresh = scene_renderer(temporal_quality());
  ASSERT_TRUE(fresh);
  FrameInput f = r->scene.frame;
  frames(r->renderer, f, 8);
  r->renderer.resize(k_width, k_height);
  // The first frame at the new size is the new frame alone, and the blend
  // resumes from it.
  EXPECT_LE(changed_pixels(capture(r->renderer, f), capture(fresh->renderer, f), 3), int(k_width * k_height / 200));
  EXPECT_LE(changed_pixels(frames(r->renderer, f, 7), frames(fresh->renderer, f, 7), 3),
            int(k_width * k_height / 200));
}

// The square of `wide` at `at` against `square`: pixels that differ.
int changed_in(const RgbaImage& wide, glm::uvec2 at, const RgbaImage& square, int tolerance) {
  int n = 0;
  for (std::uint32_t y = 0; y < square.height; ++y)
    for (std::uint32_t x = 0; x < square.width; ++x) {
      int d = 0;
      for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(wide.at(at.x + x, at.y + y)[c]) - int(square.at(x, y)[c])));
      n += d > tolerance;
    }
  return n;
}

TEST(TemporalAaTest, SideBySideCamerasEachKeepTheirOwnView) {
  constexpr std::uint32_t side = k_height;
  auto split = scene_renderer(temporal_quality(), 2 * side, side);
  if (!split) GTEST_SKIP() << "pas de Vulkan";
  FrameInput f = split->scene.frame;
  CameraView right = f.cameras[0];
  right.world = Transform::looking_at({3, 3, 8}, {0, 0.5f, 0}).matrix();
  right.camera.viewport = Viewport{{side, 0}, {side, side}};
  right.camera.order = 1;
  f.cameras[0].camera.viewport = Viewport{{0, 0}, {side, side}};
  f.cameras.push_back(right);
  const RgbaImage both = frames(split->renderer, f, 16);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "gauche" : "droite");
    auto alone = scene_renderer(temporal_quality(), side, side);
    ASSERT_TRUE(alone);
    FrameInput g = alone->scene.frame;
    g.cameras[0] = f.cameras[i];
    g.cameras[0].camera.viewport.reset();
    EXPECT_LE(changed_in(both, {std::uint32_t(i) * side, 0}, frames(alone->renderer, g, 16), 3),
              int(side * side / 100));
  }
}

// The pixels of an image of the renderer's device left in the colour
// attachment layout (as a headset's swapchain image is).
RgbaImage read_attachment(Renderer& r, VkImage image, std::uint32_t w, std::uint32_t h) {
  VkContext& ctx = r.context();
  GpuBuffer b = create_buffer(ctx, VkDeviceSize(w) * h * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT, true);
  submit_now(ctx, [&](VkCommandBuffer c) {
    image_barrier(c, image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {w, h, 1};
    vkCmdCopyImageToBuffer(c, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, b.buffer, 1, &region);
    image_barrier(c, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  });
  RgbaImage out;
  out.width = w;
  out.height = h;
  const auto* bytes = static_cast<const std::uint8_t*>(b.mapped);
  out.pixels.assign(bytes, bytes + std::size_t(w) * h * 4);
  destroy_buffer(ctx, b);
  return out;
}

TEST(TemporalAaTest, CyclingImagesShareOneHistory) {
  auto r = scene_renderer(temporal_quality());
  if (!r) GTEST_SKIP() << "pas de Vulkan";
  auto alone = scene_renderer(temporal_quality());
  ASSERT_TRUE(alone);
  VkContext& ctx = r->renderer.context();
  // Three images drawn in turn, like a headset eye's swapchain.
  GpuImageDesc d;
  d.width = k_width;
  d.height = k_height;
  d.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  std::vector<GpuImage> images;
  for (int i = 0; i < 3; ++i) images.push_back(create_image(ctx, d));
  const FrameInput& f = r->scene.frame;
  constexpr int n = 16;
  for (int i = 0; i < n; ++i) {
    ExternalImage target;
    target.image = images[i % 3].image;
    target.width = k_width;
    target.height = k_height;
    target.final_layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    target.history = 7;
    ASSERT_TRUE(r->renderer.render_camera_to(f, f.cameras[0], target));
  }
  const RgbaImage last = read_attachment(r->renderer, images[(n - 1) % 3].image, k_width, k_height);
  // As converged as one target drawn as often.
  const RgbaImage reference = frames(alone->renderer, f, n);
  EXPECT_LE(changed_pixels(last, reference, 3), int(k_width * k_height / 200));
  vkDeviceWaitIdle(ctx.device);
  for (GpuImage& im : images) destroy_image(ctx, im);
}

// The sharpening after the blend gives the picture back some of the contrast
// the blend softens, and never feeds into the history: on a still view its
// distance from the unsharpened picture does not grow from frame to frame.
TEST(TemporalAaTest, SharpeningAddsContrastWithoutBuildingUp) {
  auto soft = scene_renderer(temporal_quality());
  RenderQuality sharp_quality = temporal_quality();
  sharp_quality.sharpening = 0.35f;
  auto sharp = scene_renderer(sharp_quality);
  if (!soft || !sharp) GTEST_SKIP() << "pas de Vulkan";
  auto contrast = [](const RgbaImage& im) {
    double sum = 0.0;
    for (std::uint32_t y = 0; y + 1 < im.height; ++y)
      for (std::uint32_t x = 0; x + 1 < im.width; ++x)
        for (int c = 0; c < 3; ++c)
          sum += std::abs(int(im.at(x, y)[c]) - int(im.at(x + 1, y)[c])) +
                 std::abs(int(im.at(x, y)[c]) - int(im.at(x, y + 1)[c]));
    return sum;
  };
  auto distance = [](const RgbaImage& a, const RgbaImage& b) {
    double sum = 0.0;
    for (std::uint32_t y = 0; y < a.height; ++y)
      for (std::uint32_t x = 0; x < a.width; ++x) sum += channel_diff(a, b, x, y);
    return sum / double(a.width * a.height);
  };
  const FrameInput& f = soft->scene.frame;
  const RgbaImage soft16 = frames(soft->renderer, f, 16), sharp16 = frames(sharp->renderer, f, 16);
  const RgbaImage soft32 = frames(soft->renderer, f, 16), sharp32 = frames(sharp->renderer, f, 16);
  EXPECT_GT(contrast(sharp16), 1.05 * contrast(soft16));
  EXPECT_GT(distance(sharp16, soft16), 0.0);
  EXPECT_LE(distance(sharp32, soft32), 1.1 * distance(sharp16, soft16));
}

}  // namespace
}  // namespace engine
