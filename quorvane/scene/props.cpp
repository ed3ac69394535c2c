/*
 * Builds the meshes and materials of the small course objects and moves the flags. The cloth is a
 * fixed grid made once by `flag_cloth_mesh`; `animate_flag` then computes one `cloth_pose` per
 * frame from the wind and the clock and writes it over the positions and normals of the cloth
 * meshes. Both functions must walk the grid in the same order, since the indices are kept from the
 * first mesh. Tee markers are spawned once and share a sphere and one material per colour.
 */
#include "quorvane/scene/props.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "common/unicode_case.hpp"
#include "engine/check.hpp"
#include "engine/gfx/color.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "quorvane/rules/wind.hpp"
#include "quorvane/scene/course_entity.hpp"

namespace quorvane::scene::props {

namespace {

constexpr float k_pi = std::numbers::pi_v<float>;

const std::uint32_t k_flagstick_vert[] = {
#include "shaders/flagstick.vert.inc"
};

// Uniform record of the vertex stage: x holds the smallest width in pixels, and the other three
// components are zero.
struct FlagstickParams {
  glm::vec4 width{k_flagstick_min_pixels, 0.0f, 0.0f, 0.0f};
};

struct TeeRow {
  std::string_view english;
  std::string_view french;
  std::array<float, 3> colour;
};

// Words are in lower case because `tee_colour` lowers the name first. The first matching row wins,
// so "red blue" gives blue, which stands earlier in the table.
constexpr TeeRow k_tee_rows[] = {
    {"black", "noir", {0.03f, 0.03f, 0.03f}},  {"gold", "or", {0.85f, 0.65f, 0.15f}},
    {"blue", "bleu", {0.1f, 0.25f, 0.85f}},    {"white", "blanc", {0.95f, 0.95f, 0.95f}},
    {"yellow", "jaune", {0.95f, 0.85f, 0.1f}}, {"red", "rouge", {0.85f, 0.08f, 0.08f}},
    {"green", "vert", {0.1f, 0.6f, 0.2f}},
};

// Indexed by the tee's position in its hole; the last entry also serves the positions beyond it.
constexpr std::array<float, 3> k_fallback[6] = {
    {0.03f, 0.03f, 0.03f}, {0.1f, 0.25f, 0.85f}, {0.95f, 0.95f, 0.95f},
    {0.95f, 0.85f, 0.1f},  {0.85f, 0.08f, 0.08f}, {0.1f, 0.6f, 0.2f},
};

// Matches `word` as the whole name, its first word or its last one, so "or" matches "or hommes"
// but not "orange". A word in the middle is not found. The size tests come first and keep the
// index of the neighbouring space inside the name.
bool names(std::string_view name, std::string_view word) {
  if (name == word) return true;
  if (name.size() > word.size() && name.starts_with(word) && name[word.size()] == ' ') return true;
  return name.size() > word.size() && name.ends_with(word) && name[name.size() - word.size() - 1] == ' ';
}

}  // namespace

engine::Mesh flag_cloth_mesh() {
  engine::Mesh m;
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 15; ++j) {
      // Row by row from y = -0.175 to 0.175, with the edge at the stick at x = 0 and the free edge
      // at x = 0.5.
      m.positions.push_back({0.5f * j / 14.0f, 0.35f * (i / 6.0f - 0.5f), 0.0f});
      m.normals.push_back({0.0f, 0.0f, 1.0f});
      m.uvs.push_back({j / 14.0f, i / 6.0f});
    }
  for (std::uint32_t i = 0; i < 6; ++i)
    for (std::uint32_t j = 0; j < 14; ++j) {
      // `c + 15` is the vertex one row up. The two triangles of a cell turn counter-clockwise seen
      // from +z, in line with the normals.
      const std::uint32_t c = i * 15 + j;
      m.indices.insert(m.indices.end(), {c, c + 1, c + 15, c + 1, c + 16, c + 15});
    }
  // `animate_flag` reads the mesh back from the renderer and stops on a failed check without this
  // copy.
  m.keep_cpu_copy = true;
  return m;
}

engine::Mesh cup_mesh() {
  struct Ring {
    float radius;
    glm::vec3 colour;
  };
  // The mesh is flat, so the depth of the cup is only painted: near black inside, a light rim from
  // 0.049 to 0.0525 m, then earth and grass tones. Colours blend between rings, and the 1 mm step
  // after the rim keeps its outer edge sharp.
  constexpr Ring rings[7] = {
      {0.0f, {0.0f, 0.0f, 0.0f}},          {0.03f, {0.004f, 0.004f, 0.003f}}, {0.046f, {0.03f, 0.025f, 0.02f}},
      {0.049f, {0.55f, 0.55f, 0.52f}},     {0.0525f, {0.75f, 0.75f, 0.72f}}, {0.0535f, {0.06f, 0.045f, 0.03f}},
      {0.0565f, {0.05f, 0.06f, 0.03f}},
  };
  engine::Mesh m;
  for (const Ring& r : rings)
    for (int k = 0; k < 40; ++k) {
      const float a = 2.0f * k_pi * k / 40.0f;
      m.positions.push_back({r.radius * std::cos(a), 0.0f, r.radius * std::sin(a)});
      m.normals.push_back({0.0f, 1.0f, 0.0f});
      m.colors.push_back(glm::vec4(r.colour, 1.0f));
    }
  for (std::uint32_t r = 0; r < 6; ++r)
    for (std::uint32_t k = 0; k < 40; ++k) {
      // The modulo closes the ring: for k = 39, `b` is the ring's vertex 0 again. This winding
      // faces up. Ring 0 has radius 0, so one triangle of each of its cells has no area.
      const std::uint32_t a = 40 * r + k, b = 40 * r + (k + 1) % 40;
      m.indices.insert(m.indices.end(), {a, b, a + 40, b, b + 40, a + 40});
    }
  return m;
}

engine::Material flagstick_material() {
  engine::Material m;
  m.standard.base_color = {engine::srgb_to_linear(0.95f), engine::srgb_to_linear(0.95f), engine::srgb_to_linear(0.9f), 1.0f};
  m.standard.perceptual_roughness = 0.3f;
  m.standard.reflectance = 0.6f;
  engine::MaterialExtension ext;
  ext.vertex_spirv = k_flagstick_vert;
  ext.set_uniform(FlagstickParams{});
  m.extension = std::move(ext);
  return m;
}

std::array<float, 3> tee_colour(std::string_view name, std::size_t position) {
  const std::string lower = common::to_lower(name);
  for (const TeeRow& row : k_tee_rows)
    if (names(lower, row.english) || names(lower, row.french)) return row.colour;
  return k_fallback[std::min<std::size_t>(position, 5)];
}

ClothPose cloth_pose(float speed, float from_deg, float t) {
  // Wind strength from 0 to 1, full from 8 m/s on. At 4 m/s it is 0.5, giving an amplitude of 0.05
  // m, 8 rad/s and half of the calm droop.
  const float b = std::clamp(speed * 0.125f, 0.0f, 1.0f);
  const float heading = (from_deg + 180.0f) * k_pi / 180.0f;
  const float amp = 0.025f + 0.05f * b;
  const float omega = 5.0f + 6.0f * b;
  const float droop = 0.35f * (1.0f - b);
  const float shorten = 0.15f * (1.0f - b);
  ClothPose pose;
  // The cloth extends along +x at yaw 0, with north at -z. Wind from 270° heads to 90°, which
  // gives yaw 0; wind from 180° gives a quarter turn, towards north.
  pose.yaw = std::atan2(std::cos(heading), std::sin(heading));
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 15; ++j) {
      const float u = j / 14.0f;
      const float f = 0.5f * u;
      // Zero at u = 0, so the edge at the stick does not move and the wave grows towards the free
      // edge.
      const float e = std::pow(u, 1.3f) * amp;
      const float phi = 18.0f * f - omega * t + 1.3f * i / 6.0f;
      // In still air the free edge hangs 2 · 0.35 · 0.25 = 0.175 m lower and is drawn in from 0.5
      // to 0.425 m.
      pose.positions.push_back({(1.0f - u * shorten) * f, 0.35f * (i / 6.0f - 0.5f) - 2.0f * droop * f * f,
                                std::sin(phi) * e});
      // Minus the slope of the wave along the cloth, with the amplitude taken as constant and the
      // droop left out.
      const float s = -18.0f * e * std::cos(phi);
      pose.normals.push_back(glm::vec3(s, 0.0f, 1.0f) / std::sqrt(s * s + 1.0f));
    }
  return pose;
}

void animate_flag(engine::World& world) {
  float speed = 0.0f, from = 270.0f;
  if (const auto* wind = world.try_resource<Wind>()) {
    speed = static_cast<float>(wind->speed);
    from = static_cast<float>(wind->from_deg);
  }
  const auto* time = world.try_resource<engine::Time>();
  const ClothPose pose = cloth_pose(speed, from, time ? time->elapsed() : 0.0f);
  const glm::quat yaw(std::cos(pose.yaw / 2.0f), 0.0f, std::sin(pose.yaw / 2.0f), 0.0f);
  std::vector<engine::MeshHandle> meshes;
  for (auto [tf, mesh] : world.query<engine::Transform, const engine::Mesh3d, engine::With<FlagCloth>>()) {
    tf->rotation = yaw;
    // Flags may share a mesh; each handle is kept once so that its mesh is uploaded once per
    // frame.
    if (std::find(meshes.begin(), meshes.end(), mesh.handle) == meshes.end()) meshes.push_back(mesh.handle);
  }
  auto* dev = world.try_resource_mut<engine::RenderDevice>();
  if (!dev || !dev->renderer) return;
  for (engine::MeshHandle h : meshes) {
    const engine::Mesh* kept = dev->renderer->mesh(h);
    // The cloth is always built with its CPU copy; one without it cannot be
    // rewritten, which is a broken invariant.
    engine::check(kept && kept->keep_cpu_copy && kept->positions.size() == pose.positions.size(),
                  "la toile du drapeau n'a pas gardé sa copie en mémoire");
    engine::Mesh cloth = *kept;
    cloth.positions = pose.positions;
    cloth.normals = pose.normals;
    dev->renderer->update_mesh(h, std::move(cloth));
  }
}

void spawn_tee_markers(engine::Commands& commands, engine::Renderer& renderer, const Course& course,
                       const Origin& origin) {
  const engine::MeshHandle sphere = renderer.add_mesh(engine::mesh_uv_sphere(0.075f, 24, 14));
  std::vector<std::pair<std::array<float, 3>, engine::MaterialHandle>> materials;
  for (const vask::Hole& hole : course.package.holes) {
    // The markers face the second point of the hole's path, or the green's centre when the path
    // has fewer than two points.
    glm::dvec2 target(hole.green.centroid.x, hole.green.centroid.y);
    if (hole.path.size() >= 2) target = {hole.path[1].x, hole.path[1].y};
    for (std::size_t n = 0; n < hole.tees.size(); ++n) {
      const vask::Tee& tee = hole.tees[n];
      const glm::dvec2 at(tee.position.x, tee.position.y);
      const glm::dvec2 to = target - at;
      // The lower bound avoids a division by zero when the target lies on the tee; `d` is then
      // zero.
      const glm::dvec2 d = to / std::max(glm::length(to), 1e-6);
      const glm::dvec2 r(d.y, -d.x);
      const auto colour = tee_colour(tee.name, n);
      engine::MaterialHandle mat;
      for (const auto& [c, h] : materials)
        if (c == colour) mat = h;
      if (mat.id == 0) {
        engine::Material m;
        m.standard.base_color = {engine::srgb_to_linear(colour[0]), engine::srgb_to_linear(colour[1]), engine::srgb_to_linear(colour[2]), 1.0f};
        m.standard.perceptual_roughness = 0.5f;
        m.standard.reflectance = 0.35f;
        auto added = renderer.add_material(m);
        // Without a material this tee gets no markers, and the loop goes on with the next one.
        if (!added) continue;
        mat = *added;
        materials.emplace_back(colour, mat);
      }
      for (double side : {2.5, -2.5}) {
        // One metre ahead of the tee and 2.5 m to each side. For a tee at (100, 200) aimed north,
        // the balls stand at (102.5, 201) and (97.5, 201).
        const glm::dvec2 p = at + d + side * r;
        const double h = course.height_at(p.x, p.y);
        // The origin is subtracted in double precision before the cast to float, which would lose
        // detail on large map coordinates. A centre 0.035 m up sinks the 0.075 m ball 0.04 m into
        // the ground.
        const glm::vec3 scene(static_cast<float>(p.x - origin.x), static_cast<float>(h + 0.035 - origin.z),
                              static_cast<float>(-(p.y - origin.y)));
        commands.spawn(engine::Mesh3d{sphere}, engine::MeshMaterial3d{mat}, engine::Transform::from_translation(scene),
                       CourseEntity{});
      }
    }
  }
}

}  // namespace quorvane::scene::props
