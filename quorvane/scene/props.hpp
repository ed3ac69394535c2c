// Flags, cups and tee markers: the flag cloth waving in the wind, the cup
// drawn as rings of colour, and the two coloured balls beside every tee.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/ecs.hpp"
#include "engine/gfx/mesh.hpp"
#include "engine/gfx/render.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"

namespace quorvane::scene::props {

// Marker of the flag cloth's entity.
struct FlagCloth {};

// 15 x 7 grid of 0.5 m x 0.35 m in the z = 0 plane, kept on the CPU side.
engine::Mesh flag_cloth_mesh();
// Seven concentric rings of 40 vertices with vertex colours.
engine::Mesh cup_mesh();

// Smallest width of the flagstick on screen, in pixels.
inline constexpr float k_flagstick_min_pixels = 1.6f;

// The flagstick's white paint, with a vertex stage that keeps the stick at
// least `k_flagstick_min_pixels` wide on screen at any distance.
engine::Material flagstick_material();

// sRGB colour of a tee by its name, or by its position in the hole's list
// when the name names no colour.
std::array<float, 3> tee_colour(std::string_view name, std::size_t position);

// Positions and normals of the cloth at time `t` in wind `speed` (m/s)
// blowing from `from_deg`; also the yaw (radians about +y).
struct ClothPose {
  float yaw = 0.0f;
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
};
ClothPose cloth_pose(float speed, float from_deg, float t);

// Update: waves every flag cloth.
void animate_flag(engine::World& world);

// Spawns two markers beside every tee of the course (with `CourseEntity`).
void spawn_tee_markers(engine::Commands& commands, engine::Renderer& renderer, const Course& course,
                       const Origin& origin);

}  // namespace quorvane::scene::props
