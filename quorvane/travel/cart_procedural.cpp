/*
 * Builds a complete cart from boxes, capped cylinders and one torus. build_cart registers its
 * materials in the ModelStore, adds a mesh for each part, and ties mesh, material and transform
 * together in the CartAssets it returns. Lengths are in metres with y up, the tyres resting on y =
 * 0 and the headlights towards -z. Steering and wheel parts stay out of the body list and are
 * modelled around their own origin, so that they can be turned apart from the body.
 */
#include "quorvane/travel/cart_procedural.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include "engine/gfx/color.hpp"

namespace quorvane::travel {
namespace {

constexpr float pi = std::numbers::pi_v<float>;

// The colour is given in sRGB and converted because base_color holds linear values. emissive
// passes through unconverted and may exceed 1, as the headlights' 1.5 does.
engine::StandardMaterial paint(float r, float g, float b, float roughness, float metallic,
                               glm::vec3 emissive = glm::vec3(0.0f)) {
  engine::StandardMaterial m;
  m.base_color = {engine::srgb_to_linear(r), engine::srgb_to_linear(g), engine::srgb_to_linear(b), 1.0f};
  m.perceptual_roughness = roughness;
  m.metallic = metallic;
  m.emissive = emissive;
  return m;
}

glm::quat about(glm::vec3 axis, float angle) { return glm::angleAxis(angle, axis); }
const glm::vec3 ax{1.0f, 0.0f, 0.0f};
const glm::vec3 ay{0.0f, 1.0f, 0.0f};
const glm::vec3 az{0.0f, 0.0f, 1.0f};
// glm's quaternion constructor takes w first, so this is the identity.
const glm::quat none{1.0f, 0.0f, 0.0f, 0.0f};

engine::Transform place(glm::vec3 at, glm::quat rotation) {
  engine::Transform t;
  t.translation = at;
  t.rotation = rotation;
  return t;
}

// Shortest-arc rotation taking +y onto the unit vector u.
glm::quat from_up(glm::vec3 u) {
  // The cosine of the angle between +y and u. Near 1 or -1 the cross product below shrinks to
  // nothing and cannot be normalised, so both ends are handled apart: no turn, or a half turn
  // about x.
  const float c = glm::dot(ay, u);
  if (c > 1.0f - 1e-6f) return none;
  if (c < -1.0f + 1e-6f) return glm::angleAxis(pi, ax);
  const glm::vec3 axis = glm::normalize(glm::cross(ay, u));
  return glm::angleAxis(std::acos(std::clamp(c, -1.0f, 1.0f)), axis);
}

}  // namespace

// Every face gets its own four vertices, because a box corner needs a different normal on each
// face that meets there: 24 vertices and 36 indices.
engine::Mesh mesh_box(float x, float y, float z) {
  engine::Mesh m;
  const glm::vec3 h{x * 0.5f, y * 0.5f, z * 0.5f};
  // Each face: its normal and two in-plane axes (u × v = normal).
  const glm::vec3 faces[6][3] = {
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
  };
  for (const auto& f : faces) {
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const glm::vec2 c : corners) {
      // For size (2, 4, 6), h is (1, 2, 3), and the first corner of the +x face, (1, -1, 1), lands
      // on (1, -2, 3).
      m.positions.push_back((f[0] + f[1] * c.x + f[2] * c.y) * h);
      m.normals.push_back(f[0]);
      m.uvs.emplace_back((c.x + 1.0f) * 0.5f, (1.0f - c.y) * 0.5f);
    }
    // Both triangles run counter-clockwise seen from outside, which holds only while u × v is the
    // normal.
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
  }
  return m;
}

engine::Mesh mesh_torus(float minor_radius, float major_radius, std::uint32_t tube_segments,
                        std::uint32_t ring_segments) {
  engine::Mesh m;
  // The <= repeats the first ring and the first tube vertex, so that the uvs reach 1 at the seam.
  // With 24 tube and 32 ring segments that gives 33 * 25 = 825 vertices.
  for (std::uint32_t i = 0; i <= ring_segments; ++i) {
    const float a = 2.0f * pi * static_cast<float>(i) / static_cast<float>(ring_segments);
    const glm::vec3 radial{std::cos(a), 0.0f, std::sin(a)};
    for (std::uint32_t j = 0; j <= tube_segments; ++j) {
      const float b = 2.0f * pi * static_cast<float>(j) / static_cast<float>(tube_segments);
      const glm::vec3 n = radial * std::cos(b) + ay * std::sin(b);
      m.positions.push_back(radial * major_radius + n * minor_radius);
      m.normals.push_back(n);
      m.uvs.emplace_back(static_cast<float>(i) / static_cast<float>(ring_segments),
                         static_cast<float>(j) / static_cast<float>(tube_segments));
    }
  }
  const std::uint32_t row = tube_segments + 1;
  for (std::uint32_t i = 0; i < ring_segments; ++i) {
    for (std::uint32_t j = 0; j < tube_segments; ++j) {
      const std::uint32_t a = i * row + j, b = (i + 1) * row + j;
      for (std::uint32_t k : {a, a + 1, b, b, a + 1, b + 1}) m.indices.push_back(k);
    }
  }
  return m;
}

// The rod is centred between its ends and its y axis turned along b - a. When the ends coincide,
// the direction falls back to +y and the length to 0.001, which avoids a division by zero. Each
// call adds a new mesh.
std::pair<engine::MeshHandle, engine::Transform> cart_strut(ModelStore& store, glm::vec3 a, glm::vec3 b) {
  const glm::vec3 d = b - a;
  const float raw = glm::length(d);
  const float len = std::max(raw, 0.001f);
  const glm::vec3 u = raw > 0.0f ? d / raw : ay;
  const auto mesh = store.add_mesh(engine::mesh_capped_cylinder(0.022f, len, 32));
  return {mesh, place((a + b) * 0.5f, from_up(u))};
}

CartAssets build_cart(ModelStore& store) {
  const auto body_paint = store.add_material(paint(0.93f, 0.92f, 0.86f, 0.32f, 0.0f));
  const auto dark_trim = store.add_material(paint(0.09f, 0.09f, 0.10f, 0.6f, 0.0f));
  const auto dark_grey = store.add_material(paint(0.16f, 0.16f, 0.17f, 0.55f, 0.0f));
  const auto seat = store.add_material(paint(0.20f, 0.13f, 0.09f, 0.5f, 0.0f));
  const auto canopy = store.add_material(paint(0.12f, 0.25f, 0.17f, 0.55f, 0.0f));
  const auto chrome = store.add_material(paint(0.78f, 0.78f, 0.80f, 0.25f, 0.9f));
  const auto tyre = store.add_material(paint(0.04f, 0.04f, 0.04f, 0.9f, 0.0f));
  const auto gauge = store.add_material(paint(0.85f, 0.88f, 0.90f, 0.3f, 0.0f));
  const auto bag = store.add_material(paint(0.10f, 0.18f, 0.42f, 0.6f, 0.0f));
  const auto headlight = store.add_material(paint(1.00f, 0.98f, 0.90f, 0.5f, 0.0f, {1.5f, 1.4f, 1.2f}));
  const auto tail = store.add_material(paint(0.60f, 0.02f, 0.02f, 0.5f, 0.0f, {0.6f, 0.0f, 0.0f}));

  CartAssets cart;
  auto& body = cart.body_parts;
  auto box = [&](std::vector<MeshPart>& out, glm::vec3 size, engine::MaterialHandle mat, glm::vec3 at,
                 glm::quat rot = none) {
    out.push_back(MeshPart{store.add_mesh(mesh_box(size.x, size.y, size.z)), mat, place(at, rot)});
  };
  // The cylinder's axis is y until rotated: a quarter turn about z lays it across the cart, one
  // about x points it along the cart.
  auto cyl = [&](std::vector<MeshPart>& out, float radius, float length, engine::MaterialHandle mat, glm::vec3 at,
                 glm::quat rot = none) {
    out.push_back(MeshPart{store.add_mesh(engine::mesh_capped_cylinder(radius, length, 32)), mat, place(at, rot)});
  };
  auto rod = [&](glm::vec3 a, glm::vec3 b, engine::MaterialHandle mat) {
    auto [mesh, t] = cart_strut(store, a, b);
    body.push_back(MeshPart{mesh, mat, t});
  };

  box(body, {1.14f, 0.10f, 2.28f}, dark_trim, {0, 0.34f, 0});
  box(body, {1.08f, 0.03f, 1.10f}, dark_trim, {0, 0.40f, -0.25f});
  box(body, {1.16f, 0.40f, 0.60f}, body_paint, {0, 0.58f, -0.86f});
  box(body, {1.14f, 0.05f, 0.62f}, body_paint, {0, 0.79f, -0.84f}, about(ax, -0.12f));
  cyl(body, 0.21f, 1.16f, body_paint, {0, 0.58f, -1.15f}, about(az, pi / 2));
  box(body, {1.24f, 0.10f, 0.10f}, dark_trim, {0, 0.31f, -1.30f});
  for (float x : {-0.36f, 0.36f}) cyl(body, 0.055f, 0.03f, headlight, {x, 0.64f, -1.355f}, about(ax, pi / 2));
  for (glm::vec3 at : {glm::vec3{-0.57f, 0.52f, -0.83f}, glm::vec3{0.57f, 0.52f, -0.83f},
                       glm::vec3{-0.57f, 0.52f, 0.82f}, glm::vec3{0.57f, 0.52f, 0.82f}}) {
    box(body, {0.12f, 0.05f, 0.58f}, body_paint, at);
  }
  box(body, {1.10f, 0.30f, 0.16f}, dark_grey, {0, 0.82f, -0.60f});
  box(body, {1.12f, 0.035f, 0.30f}, body_paint, {0, 0.985f, -0.66f}, about(ax, -0.12f));
  cyl(body, 0.045f, 0.02f, gauge, {-0.02f, 0.88f, -0.515f}, about(ax, pi / 2));
  box(body, {0.30f, 0.10f, 0.02f}, dark_trim, {0.25f, 0.86f, -0.515f});
  box(body, {1.12f, 0.30f, 0.62f}, body_paint, {0, 0.52f, 0.30f});
  box(body, {1.02f, 0.12f, 0.50f}, seat, {0, 0.73f, 0.30f});
  box(body, {1.02f, 0.44f, 0.10f}, seat, {0, 1.02f, 0.60f}, about(ax, -0.18f));
  box(body, {1.16f, 0.48f, 0.52f}, body_paint, {0, 0.58f, 0.96f});
  box(body, {0.92f, 0.55f, 0.05f}, dark_trim, {0, 1.10f, 0.74f});
  box(body, {1.24f, 0.10f, 0.10f}, dark_trim, {0, 0.31f, 1.24f});
  cyl(body, 0.13f, 0.95f, bag, {0.22f, 1.22f, 0.98f}, about(ax, -0.22f));
  cyl(body, 0.135f, 0.06f, dark_trim, {0.22f, 1.68f, 1.08f}, about(ax, -0.22f));
  for (glm::vec3 at : {glm::vec3{0.16f, 1.76f, 1.05f}, glm::vec3{0.22f, 1.76f, 1.13f}, glm::vec3{0.28f, 1.76f, 1.05f}}) {
    box(body, {0.05f, 0.05f, 0.10f}, chrome, at, about(ax, -0.22f));
  }
  for (float x : {-0.45f, 0.45f}) box(body, {0.12f, 0.06f, 0.02f}, tail, {x, 0.74f, 1.225f});
  for (float x : {-0.55f, 0.55f}) {
    rod({x, 1.04f, -0.60f}, {x, 1.95f, -0.46f}, chrome);
    rod({x, 0.82f, 0.70f}, {x, 1.95f, 0.76f}, chrome);
  }
  box(body, {1.26f, 0.05f, 1.86f}, canopy, {0, 1.97f, 0.02f});
  box(body, {1.20f, 0.04f, 0.05f}, dark_trim, {0, 1.93f, -0.86f});
  // The upper end of this rod is the point where steering_pose puts the steering wheel, so move
  // both together.
  rod({-0.27f, 0.84f, -0.56f}, {-0.27f, 1.07f, -0.44f}, dark_trim);

  cart.steering_pose = place({-0.27f, 1.07f, -0.44f}, about(ax, 0.95f));
  auto& steer = cart.steering_parts;
  steer.push_back(MeshPart{store.add_mesh(mesh_torus(0.0175f, 0.1875f, 24, 32)), dark_trim, engine::Transform{}});
  // A 0.17 spoke centred 0.085 out reaches from the centre to the rim's inner edge, 0.1875 -
  // 0.0175 = 0.17. The turn is by -a because a positive turn about y takes +x towards -z.
  for (int k = 0; k < 3; ++k) {
    const float a = 2.0f * pi * static_cast<float>(k) / 3.0f;
    box(steer, {0.17f, 0.018f, 0.03f}, dark_grey, {0.085f * std::cos(a), 0, 0.085f * std::sin(a)}, about(ay, -a));
  }
  cyl(steer, 0.04f, 0.04f, dark_grey, {0, 0, 0});

  // One set of parts serves the four mounts. The radius 0.23 must match the mounts' height and the
  // divisor drive_cart uses for wheel_angle.
  cyl(cart.wheel_parts, 0.23f, 0.18f, tyre, {0, 0, 0}, about(az, pi / 2));
  cyl(cart.wheel_parts, 0.12f, 0.19f, chrome, {0, 0, 0}, about(az, pi / 2));

  // The axles lie 0.83 + 0.82 = 1.65 apart, the length drive_cart divides by when it steers.
  cart.wheels = {
      WheelMount{{-0.53f, 0.23f, -0.83f}, false, true},
      WheelMount{{0.53f, 0.23f, -0.83f}, false, true},
      WheelMount{{-0.53f, 0.23f, 0.82f}, false, false},
      WheelMount{{0.53f, 0.23f, 0.82f}, false, false},
  };
  cart.eye = {-0.27f, 1.52f, 0.16f};
  return cart;
}

}  // namespace quorvane::travel
