// The fixture course rendered headless from above: a bunker's outline is a
// smooth curve (not the cells' steps and spikes), a cart path's edges run
// straight, so does a fairway's side across the cells, the green wears a
// collar that stands apart from both the green and the fairway, at Low the
// pond's water line fades out at the bank instead of ending in a hard edge,
// and seen from afar the pond's near bank has no stair steps at any preset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <functional>
#include <tuple>
#include <memory>
#include <vector>

#include "engine/ecs.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/gfx/screenshot.hpp"
#include "engine/headless.hpp"
#include "engine/transform.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/scene/materials.hpp"
#include "quorvane/scene/plugin.hpp"
#include "quorvane/scene/sky.hpp"
#include "quorvane/scene/spawn.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/scene/tests/headless_render.hpp"

namespace quorvane::scene {
namespace {

constexpr std::uint32_t k_width = 320, k_height = 240;

glm::vec3 to_scene(const Origin& o, double x, double y, double z) {
  return {float(x - o.x), float(z - o.z), float(-(y - o.y))};
}

std::shared_ptr<Course> fixture() {
  auto loaded = course::load_course(std::filesystem::path(QUORVANE_SOURCE_DIR) / "vask/tests/data/trois-chenes");
  EXPECT_TRUE(loaded);
  if (!loaded) return nullptr;
  return std::make_shared<Course>(std::move(*loaded));
}

// Course (x, y) of the centre of the largest 4-connected group of cells of
// `code`, with its cell count.
std::pair<glm::dvec2, std::size_t> largest_group(const Course& c, std::uint8_t code) {
  std::vector<bool> seen(c.surface.size(), false);
  glm::dvec2 best(0.0);
  std::size_t best_n = 0;
  for (std::size_t s = 0; s < c.surface.size(); ++s) {
    if (seen[s] || c.surface[s] != code) continue;
    std::vector<std::size_t> stack{s};
    seen[s] = true;
    glm::dvec2 sum(0.0);
    std::size_t n = 0;
    while (!stack.empty()) {
      const std::size_t i = stack.back();
      stack.pop_back();
      const std::uint64_t r = i / c.width, k = i % c.width;
      sum += glm::dvec2(c.west + (k + 0.5) * c.cell_size, c.north - (r + 0.5) * c.cell_size);
      ++n;
      const std::size_t next[4] = {k > 0 ? i - 1 : i, k + 1 < c.width ? i + 1 : i, r > 0 ? i - c.width : i,
                                   r + 1 < c.height ? i + c.width : i};
      for (std::size_t j : next)
        if (!seen[j] && c.surface[j] == code) {
          seen[j] = true;
          stack.push_back(j);
        }
    }
    if (n > best_n) {
      best_n = n;
      best = sum / double(n);
    }
  }
  return {best, best_n};
}

// Renders the course at `level` from `eye` towards `target` (scene metres);
// `tweak` may change the world before the frames; the last frame is read.
std::optional<engine::RgbaImage> render(const std::shared_ptr<Course>& course, GraphicsQuality level,
                                        glm::vec3 eye, glm::vec3 target, const std::filesystem::path& png,
                                        std::function<void(engine::World&)> tweak = {}) {
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{}, headless_render(k_width, k_height), ScenePlugin{});
  if (!app.world().resource<engine::RenderDevice>().renderer) return std::nullopt;
  Settings settings;
  settings.graphics = level;
  app.insert_resource(settings);
  const Origin origin = course_origin(*course);
  const std::uint8_t q = std::uint8_t(level);
  app.add_systems(engine::Startup, [course, origin, q](engine::Commands cmd, engine::ResMut<engine::RenderDevice> dev) {
    sky::spawn(cmd);
    setup_scene_assets(cmd, *dev->renderer);
    spawn_course(cmd, *dev->renderer, *course, origin, q, nullptr, 1.0f);
  });
  app.add_systems(engine::Update, [eye, target](engine::Query<engine::Transform, engine::With<engine::Camera3d>> cams) {
    for (auto tf : cams) *tf = engine::Transform::looking_at(eye, target);
  });
  app.update();
  if (tweak) tweak(app.world());
  app.world().resource_mut<engine::Screenshots>().save_to_disk(png);
  app.update();
  auto im = engine::read_png(png);
  EXPECT_TRUE(im) << im.error();
  if (!im) return std::nullopt;
  return std::move(*im);
}

using Mask = std::vector<std::uint8_t>;

// The largest 4-connected region of a pixel mask (others cleared).
Mask keep_largest(const Mask& m) {
  Mask label(m.size(), 0), out(m.size(), 0);
  std::vector<std::size_t> best;
  for (std::size_t s = 0; s < m.size(); ++s) {
    if (!m[s] || label[s]) continue;
    std::vector<std::size_t> stack{s}, region;
    label[s] = 1;
    while (!stack.empty()) {
      const std::size_t i = stack.back();
      stack.pop_back();
      region.push_back(i);
      const std::size_t x = i % k_width, y = i / k_width;
      const std::size_t next[4] = {x > 0 ? i - 1 : i, x + 1 < k_width ? i + 1 : i, y > 0 ? i - k_width : i,
                                   y + 1 < k_height ? i + k_width : i};
      for (std::size_t j : next)
        if (m[j] && !label[j]) {
          label[j] = 1;
          stack.push_back(j);
        }
    }
    if (region.size() > best.size()) best = std::move(region);
  }
  for (std::size_t i : best) out[i] = 1;
  return out;
}

// The region's outline traced pixel by pixel (Moore neighbours, clockwise).
std::vector<glm::ivec2> outline(const Mask& m) {
  auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < int(k_width) && y < int(k_height) && m[y * k_width + x]; };
  glm::ivec2 start(-1);
  for (int y = 0; y < int(k_height) && start.x < 0; ++y)
    for (int x = 0; x < int(k_width); ++x)
      if (in(x, y)) {
        start = {x, y};
        break;
      }
  std::vector<glm::ivec2> out;
  if (start.x < 0) return out;
  const glm::ivec2 dirs[8] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  glm::ivec2 p = start;
  int d = 6;
  for (int guard = 0; guard < 20000; ++guard) {
    out.push_back(p);
    int k = 0;
    for (; k < 8; ++k) {
      const int nd = (d + 6 + k) % 8;  // start looking back-left of the last move
      if (in(p.x + dirs[nd].x, p.y + dirs[nd].y)) {
        d = nd;
        p += dirs[nd];
        break;
      }
    }
    if (k == 8 || (p == start && out.size() > 2)) break;
  }
  return out;
}

// Direction changes along an outline: the heading over chords of `chord`
// pixels, and the number of times the turn swaps side by more than
// `threshold` radians (a smooth curve turns one way for long stretches; a
// stepped or spiky one swaps every few pixels).
int direction_changes(const std::vector<glm::ivec2>& line, int chord, double threshold) {
  const int n = int(line.size());
  if (n < 4 * chord) return 0;
  std::vector<double> heading;
  for (int i = 0; i + chord < n; i += chord) {
    const glm::ivec2 d = line[i + chord] - line[i];
    heading.push_back(std::atan2(double(d.y), double(d.x)));
  }
  int changes = 0, side = 0;
  for (std::size_t i = 1; i < heading.size(); ++i) {
    double t = heading[i] - heading[i - 1];
    while (t > M_PI) t -= 2 * M_PI;
    while (t < -M_PI) t += 2 * M_PI;
    if (std::abs(t) < threshold) continue;
    const int s = t > 0 ? 1 : -1;
    if (side != 0 && s != side) ++changes;
    side = s;
  }
  return changes;
}

// Sharp corners along an outline: turns of more than `threshold` radians
// between chords of `chord` pixels (the image's own corners count too).
int sharp_turns(const std::vector<glm::ivec2>& line, int chord, double threshold) {
  const int n = int(line.size());
  int turns = 0;
  double last = 0.0;
  bool have = false;
  for (int i = 0; i + chord < n; i += chord) {
    const glm::ivec2 d = line[i + chord] - line[i];
    const double h = std::atan2(double(d.y), double(d.x));
    if (have) {
      double t = h - last;
      while (t > M_PI) t -= 2 * M_PI;
      while (t < -M_PI) t += 2 * M_PI;
      if (std::abs(t) > threshold) ++turns;
    }
    last = h;
    have = true;
  }
  return turns;
}

bool sandy(const std::uint8_t* p) { return p[0] > p[1] && p[0] > p[2] + 25 && p[0] > 90; }

TEST(SceneRenderOutlineTest, BunkerOutlineIsASmoothCurve) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  auto course = fixture();
  ASSERT_TRUE(course);
  const Origin o = course_origin(*course);
  const auto [centre, cells] = largest_group(*course, 5);
  ASSERT_GT(cells, 20u) << "le parcours d'essai a un bunker";
  const glm::vec3 c = to_scene(o, centre.x, centre.y, course->height_at(centre.x, centre.y));
  const auto png = std::filesystem::temp_directory_path() / "quorvane_bunker_top.png";
  auto im = render(course, GraphicsQuality::Medium, c + glm::vec3(0.0f, 16.0f, 2.0f), c, png);
  if (!im) GTEST_SKIP() << "pas de Vulkan";
  Mask sand(k_width * k_height, 0);
  for (std::uint32_t y = 0; y < k_height; ++y)
    for (std::uint32_t x = 0; x < k_width; ++x) sand[y * k_width + x] = sandy(im->at(x, y));
  const Mask bunker = keep_largest(sand);
  const auto line = outline(bunker);
  ASSERT_GT(line.size(), 200u) << "le bunker occupe l'image : " << png;
  const int changes = direction_changes(line, 4, 0.3);
  std::printf("bunker : %zu px de contour, %d changements de direction ; %s\n", line.size(), changes, png.c_str());
  EXPECT_LE(changes, int(line.size()) / 60) << png;
}

bool asphalt(const std::uint8_t* p) {
  const int r = p[0], g = p[1], b = p[2];
  return std::abs(r - g) < 14 && std::abs(g - b) < 16 && g > 60 && g < 210;
}

TEST(SceneRenderOutlineTest, CartPathEdgesRunSmooth) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  auto course = fixture();
  ASSERT_TRUE(course);
  const Origin o = course_origin(*course);
  // A path cell near the middle of the longest path.
  const auto [centre, cells] = largest_group(*course, 7);
  ASSERT_GT(cells, 20u) << "le parcours d'essai a un chemin";
  glm::dvec2 at(0.0);
  double nearest = 1e18;
  for (std::uint64_t r = 0; r < course->height; ++r)
    for (std::uint64_t k = 0; k < course->width; ++k) {
      if (course->surface[r * course->width + k] != 7) continue;
      const glm::dvec2 q(course->west + (k + 0.5) * course->cell_size, course->north - (r + 0.5) * course->cell_size);
      if (glm::distance(q, centre) < nearest) {
        nearest = glm::distance(q, centre);
        at = q;
      }
    }
  const glm::vec3 c = to_scene(o, at.x, at.y, course->height_at(at.x, at.y));
  const auto png = std::filesystem::temp_directory_path() / "quorvane_path_top.png";
  auto im = render(course, GraphicsQuality::Medium, c + glm::vec3(0.0f, 12.0f, 1.5f), c, png);
  if (!im) GTEST_SKIP() << "pas de Vulkan";
  Mask grey(k_width * k_height, 0);
  for (std::uint32_t y = 0; y < k_height; ++y)
    for (std::uint32_t x = 0; x < k_width; ++x) grey[y * k_width + x] = asphalt(im->at(x, y));
  const Mask path = keep_largest(grey);
  const auto line = outline(path);
  ASSERT_GT(line.size(), 200u) << "le chemin traverse l'image : " << png;
  const int changes = direction_changes(line, 4, 0.3);
  std::printf("chemin : %zu px de contour, %d changements de direction ; %s\n", line.size(), changes, png.c_str());
  EXPECT_LE(changes, int(line.size()) / 60) << png;
}

std::uint8_t code_at(const Course& c, glm::dvec2 q) {
  const auto k = std::int64_t(std::floor((q.x - c.west) / c.cell_size));
  const auto r = std::int64_t(std::floor((c.north - q.y) / c.cell_size));
  if (k < 0 || r < 0 || k >= std::int64_t(c.width) || r >= std::int64_t(c.height)) return 0;
  return c.surface[std::size_t(r) * c.width + std::size_t(k)];
}

// A pixel of the water: bluer than it is red, and not much less blue than
// green.
bool water_pixel(const std::uint8_t* p) { return p[2] > p[0] + 12 && p[2] + 10 > p[1]; }

// The pond of the test course: the centre of its largest water group, its
// number of cells, and the first point south of the centre off the water.
struct Pond {
  glm::dvec2 centre{0.0};
  std::size_t cells = 0;
  glm::dvec2 south_bank{0.0};
};
Pond pond_of(const Course& c) {
  const auto [centre, cells] = largest_group(c, 6);
  glm::dvec2 bank = centre;
  while (code_at(c, bank) == 6) bank.y -= 0.25;
  return {centre, cells, bank};
}

TEST(SceneRenderOutlineTest, GreenCollarStandsApartFromGreenAndFairway) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  auto course = fixture();
  ASSERT_TRUE(course);
  const Course& c = *course;
  const Origin o = course_origin(c);
  const auto [centre, cells] = largest_group(c, 3);
  ASSERT_GT(cells, 50u);
  // Walk out of the green in four directions; keep the first direction whose
  // ground 5 m past the edge is neither green nor fringe.
  glm::dvec2 edge(0.0), dir(0.0);
  for (glm::dvec2 d : {glm::dvec2(1, 0), glm::dvec2(-1, 0), glm::dvec2(0, 1), glm::dvec2(0, -1)}) {
    glm::dvec2 q = centre;
    while (code_at(c, q) == 3) q += d * 0.25;
    const std::uint8_t beyond = code_at(c, q + d * 5.0);
    if (beyond != 3 && beyond != 8 && beyond != 5 && beyond != 7) {
      edge = q;
      dir = d;
      break;
    }
  }
  ASSERT_NE(dir, glm::dvec2(0.0)) << "un bord de green donnant sur le fairway ou le rough";
  auto scene_at = [&](glm::dvec2 q) { return to_scene(o, q.x, q.y, c.height_at(q.x, q.y)); };
  const glm::vec3 eye = scene_at(edge) + glm::vec3(0.0f, 9.0f, 0.0f) + glm::vec3(float(dir.y), 0.0f, float(dir.x)) * 2.0f;
  const glm::vec3 target = scene_at(edge);
  const auto png = std::filesystem::temp_directory_path() / "quorvane_collar_top.png";
  auto im = render(course, GraphicsQuality::Medium, eye, target, png);
  if (!im) GTEST_SKIP() << "pas de Vulkan";
  engine::Camera3d cam;
  cam.far = 20000.0f;
  const glm::mat4 world = engine::Transform::looking_at(eye, target).matrix();
  // Mean luminance of a 5 x 5 patch around the screen point of course (x, y).
  auto lum = [&](glm::dvec2 q) {
    const auto v = engine::world_to_viewport(cam, world, {float(k_width), float(k_height)}, scene_at(q));
    EXPECT_TRUE(v);
    if (!v) return 0.0;
    double sum = 0.0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const auto x = std::uint32_t(std::clamp(int(v->x) + dx, 0, int(k_width) - 1));
        const auto y = std::uint32_t(std::clamp(int(v->y) + dy, 0, int(k_height) - 1));
        const std::uint8_t* p = im->at(x, y);
        sum += 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
      }
    return sum / 25.0;
  };
  const double green = lum(edge - dir * 2.0);
  const double collar = lum(edge + dir * 0.6);
  const double outside = lum(edge + dir * 4.5);
  std::printf("green %.1f, collier %.1f, au-delà %.1f ; %s\n", green, collar, outside, png.c_str());
  EXPECT_GT(std::abs(collar - green), 10.0) << png;
  EXPECT_GT(std::abs(collar - outside), 8.0) << png;
}

// Mean colour of a (2r + 1)-pixel square around (x, y), clamped to the image.
glm::dvec3 mean_colour(const engine::RgbaImage& im, int x, int y, int r) {
  glm::dvec3 sum(0.0);
  int n = 0;
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      const std::uint8_t* p = im.at(std::uint32_t(std::clamp(x + dx, 0, int(k_width) - 1)),
                                    std::uint32_t(std::clamp(y + dy, 0, int(k_height) - 1)));
      sum += glm::dvec3(p[0], p[1], p[2]);
      ++n;
    }
  return sum / double(n);
}

TEST(SceneRenderOutlineTest, FairwaySideIsASmoothCurve) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  auto course = fixture();
  ASSERT_TRUE(course);
  const Course& c = *course;
  const Origin o = course_origin(c);
  // The second hole's fairway runs across the grid's rows and columns: its
  // sides climb the cells in steps. Walk out of it, square to the line of
  // play, from a point on that line.
  ASSERT_GE(c.package.holes.size(), 2u);
  const auto& path = c.package.holes[1].path;
  ASSERT_GE(path.size(), 2u);
  const glm::dvec2 a(path[0].x, path[0].y), b(path[1].x, path[1].y);
  const glm::dvec2 along = glm::normalize(b - a), side(along.y, -along.x);
  glm::dvec2 edge = a + (b - a) * 0.35;
  ASSERT_EQ(code_at(c, edge), 2) << "la ligne de jeu passe sur le fairway";
  while (code_at(c, edge) == 2) edge += side * 0.25;
  ASSERT_EQ(code_at(c, edge), 1) << "le fairway donne sur le rough";
  const glm::vec3 mid = to_scene(o, edge.x, edge.y, c.height_at(edge.x, edge.y));
  const auto png = std::filesystem::temp_directory_path() / "quorvane_fairway_top.png";
  // Without the ground's detail (grain, clumps, stripes) and the grass
  // layer that tints the rough near the camera, the two surfaces are plain
  // colours and the picture splits cleanly along the outline.
  auto plain_ground = [](engine::World& w) {
    auto& r = *w.resource_mut<engine::RenderDevice>().renderer;
    for (const engine::MeshMaterial3d& m : w.query<const engine::MeshMaterial3d>()) {
      const engine::Material* current = r.material(m.handle);
      if (!current || !current->extension || current->extension->fragment_spirv.data() != terrain_fragment_spirv().data())
        continue;
      engine::Material next = *current;
      TerrainUniform u;
      std::memcpy(&u, next.extension->uniform.data(), sizeof(u));
      u.grid[3] = 0.0f;
      u.grass[2] = 0.0f;
      next.extension->set_uniform(u);
      (void)r.set_material(m.handle, next);
    }
  };
  auto im = render(course, GraphicsQuality::Medium, mid + glm::vec3(0.0f, 30.0f, 1.5f), mid, png, plain_ground);
  if (!im) GTEST_SKIP() << "pas de Vulkan";
  // The fairway's mown grass is a greener green than the rough: split the
  // picture at the middle of the two surfaces' green excess over red, taken
  // well inside each.
  engine::Camera3d cam;
  cam.far = 20000.0f;
  const glm::mat4 world = engine::Transform::looking_at(mid + glm::vec3(0.0f, 30.0f, 1.5f), mid).matrix();
  auto pixel = [&](glm::dvec2 q) {
    const auto v = engine::world_to_viewport(cam, world, {float(k_width), float(k_height)},
                                             to_scene(o, q.x, q.y, c.height_at(q.x, q.y)));
    EXPECT_TRUE(v);
    return v ? glm::ivec2(int(v->x), int(v->y)) : glm::ivec2(0);
  };
  const glm::ivec2 in_fairway = pixel(edge - side * 4.0), in_rough = pixel(edge + side * 2.5);
  auto greener = [&](glm::ivec2 q, int r) {
    const glm::dvec3 m = mean_colour(*im, q.x, q.y, r);
    return m.g - m.r;
  };
  const double gf = greener(in_fairway, 3), gr = greener(in_rough, 3);
  ASSERT_GT(gf, gr + 6.0) << "fairway " << gf << ", rough " << gr << " : " << png;
  Mask mown(k_width * k_height, 0);
  for (int y = 0; y < int(k_height); ++y)
    for (int x = 0; x < int(k_width); ++x) mown[y * k_width + x] = greener({x, y}, 2) > 0.5 * (gf + gr);
  const auto line = outline(keep_largest(mown));
  ASSERT_GT(line.size(), 200u) << "le bord du fairway traverse l'image : " << png;
  const int changes = direction_changes(line, 4, 0.3);
  std::printf("fairway : %zu px de contour, %d changements de direction (vert %.1f / %.1f) ; %s\n", line.size(), changes,
              gf, gr, png.c_str());
  EXPECT_LE(changes, int(line.size()) / 60) << png;
}

TEST(SceneRenderOutlineTest, WaterLineFadesAtTheBankAtLow) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  auto course = fixture();
  ASSERT_TRUE(course);
  const Course& c = *course;
  const Origin o = course_origin(c);
  const Pond pond = pond_of(c);
  ASSERT_GT(pond.cells, 20u) << "le parcours d'essai a un étang";
  // Above the bank south of the pond's centre, looking down.
  const glm::dvec2 shore = pond.south_bank;
  const glm::vec3 mid = to_scene(o, shore.x, shore.y, c.height_at(shore.x, shore.y));
  const glm::vec3 eye = mid + glm::vec3(0.0f, 14.0f, 1.5f);
  const auto dir = std::filesystem::temp_directory_path();
  auto with_ground = render(course, GraphicsQuality::Low, eye, mid, dir / "quorvane_shore_low.png");
  if (!with_ground) GTEST_SKIP() << "pas de Vulkan";
  // The same view with the water's depth taken from its mesh's vertices only.
  auto mesh_only = render(course, GraphicsQuality::Low, eye, mid, dir / "quorvane_shore_low_mesh.png",
                          [](engine::World& w) {
                            auto& r = *w.resource_mut<engine::RenderDevice>().renderer;
                            for (const engine::MeshMaterial3d& m :
                                 w.query<const engine::MeshMaterial3d, engine::With<WaterSurface>>()) {
                              engine::Material next = *r.material(m.handle);
                              WaterUniform u;
                              std::memcpy(&u, next.extension->uniform.data(), sizeof(u));
                              u.ground[3] = 0.0f;
                              next.extension->set_uniform(u);
                              (void)r.set_material(m.handle, next);
                            }
                          });
  ASSERT_TRUE(mesh_only);
  auto water_line = [&](const engine::RgbaImage& im) {
    Mask m(k_width * k_height, 0);
    for (std::uint32_t y = 0; y < k_height; ++y)
      for (std::uint32_t x = 0; x < k_width; ++x) {
        m[y * k_width + x] = water_pixel(im.at(x, y));
      }
    const auto line = outline(keep_largest(m));
    return std::tuple(line.size(), direction_changes(line, 4, 0.3), sharp_turns(line, 3, 0.9));
  };
  const auto [len, changes, corners] = water_line(*with_ground);
  const auto [len_mesh, changes_mesh, corners_mesh] = water_line(*mesh_only);
  std::printf("rive : %zu px, %d changements de direction, %d angles vifs (par les sommets : %zu px, %d, %d) ; %s\n",
              len, changes, corners, len_mesh, changes_mesh, corners_mesh, (dir / "quorvane_shore_low.png").c_str());
  ASSERT_GT(len, 200u) << "la rive est en vue";
  EXPECT_LE(changes, int(len) / 60);
  // The cells' steps are sharp corners; the image's own corners are the
  // only ones a smooth water line may meet.
  EXPECT_LE(corners, 4);
  EXPECT_GT(corners_mesh, corners + 2);
}

TEST(SceneRenderOutlineTest, PondSeenFromAfarHasNoStairSteps) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  auto course = fixture();
  ASSERT_TRUE(course);
  const Course& c = *course;
  const Origin o = course_origin(c);
  const Pond pond = pond_of(c);
  ASSERT_GT(pond.cells, 20u) << "le parcours d'essai a un étang";
  // From some eighty metres away and thirty up, as from a tee, through a
  // long lens aimed at the near bank, which hides the water's edge: the
  // outline seen there is the bank's.
  const glm::dvec2 centre = pond.centre, bank = pond.south_bank;
  const glm::vec3 mid = to_scene(o, bank.x, bank.y, c.height_at(bank.x, bank.y));
  const glm::vec3 eye = to_scene(o, centre.x - 45.0, centre.y - 60.0, c.height_at(centre.x, centre.y) + 30.0);
  auto long_lens = [](engine::World& w) {
    for (auto cam : w.query<engine::Camera3d>()) cam->fov_y = 0.2f;
  };
  const auto dir = std::filesystem::temp_directory_path();
  for (const GraphicsQuality level :
       {GraphicsQuality::Low, GraphicsQuality::Medium, GraphicsQuality::High, GraphicsQuality::Ultra}) {
    const auto png = dir / ("quorvane_pond_afar_" + std::to_string(int(level)) + ".png");
    auto im = render(course, level, eye, mid, png, long_lens);
    if (!im) GTEST_SKIP() << "pas de Vulkan";
    // The water's lowest pixel in each column: the bank's line, climbing
    // gently across the picture. A bank dug cell by cell cuts it in steps,
    // jumps of several pixels from one column to the next.
    std::vector<int> bank_y(k_width, -1);
    for (std::uint32_t x = 0; x < k_width; ++x)
      for (int y = int(k_height) - 1; y >= 0 && bank_y[x] < 0; --y) {
        if (water_pixel(im->at(x, std::uint32_t(y)))) bank_y[x] = y;
      }
    int columns = 0, jumps = 0, largest = 0;
    for (std::uint32_t x = 0; x + 1 < k_width; ++x) {
      if (bank_y[x] < 0 || bank_y[x + 1] < 0) continue;
      const int jump = std::abs(bank_y[x + 1] - bank_y[x]);
      ++columns;
      jumps += jump >= 3;
      largest = std::max(largest, jump);
    }
    std::printf("étang de loin : rive sur %d colonnes, %d sauts de 3 px ou plus, le plus grand %d px ; %s\n", columns,
                jumps, largest, png.c_str());
    ASSERT_GT(columns, 200) << "la rive traverse l'image : " << png;
    EXPECT_LE(jumps, 3) << png;
  }
}

}  // namespace
}  // namespace quorvane::scene
