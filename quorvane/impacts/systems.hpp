// The impact systems on the engine: the shared assets built at start-up, the
// particle motion, and the per-frame impact detection.
#pragma once

#include <array>
#include <cstdint>

#include "engine/ecs.hpp"
#include "engine/gfx/camera.hpp"
#include "engine/gfx/material.hpp"
#include "engine/gfx/render.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/impacts/capture.hpp"
#include "quorvane/impacts/detect.hpp"
#include "quorvane/impacts/particles.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::impacts {

// Resource: the 16 shared assets by slot (a mesh slot's material handle and a
// material slot's mesh handle are unused).
struct ImpactAssets {
  std::array<engine::MeshHandle, slot_count> meshes{};
  std::array<engine::MaterialHandle, slot_count> materials{};
  engine::MeshHandle mesh(Slot s) const { return meshes[static_cast<std::size_t>(s)]; }
  engine::MaterialHandle material(Slot s) const { return materials[static_cast<std::size_t>(s)]; }
};

// The engine material of a spec: never casts shadows, back faces not culled.
engine::Material make_material(const MaterialSpec& spec, bool double_sided = true);
engine::Mesh to_engine_mesh(const MeshData& mesh);

// Start-up: builds the assets when a renderer exists.
void setup(engine::OptResMut<engine::RenderDevice> device, engine::Commands commands);

// Every frame (also outside a round).
void update_particles(engine::Query<engine::Entity, Particle, engine::Transform> particles,
                      engine::Query<const engine::GlobalTransform, engine::With<engine::Camera3d>> cameras,
                      engine::Res<engine::Time> time, engine::Commands commands);

// Every frame of a round, after the shot playback.
void detect(engine::OptRes<ImpactAssets> assets, engine::OptRes<ShotState> shots, engine::OptRes<Course> course,
            engine::OptRes<Origin> origin, engine::OptRes<Settings> settings,
            engine::OptResMut<ImpactCapture> capture, engine::Query<engine::Entity, engine::With<Particle>> alive,
            engine::Query<engine::Entity, const ImpactMark> marks, engine::Local<DetectState> state,
            engine::Commands commands);

// Spawns the particles that a recipe collected.
void spawn_particles(engine::Commands& commands, const ImpactAssets& assets, std::span<const ParticleSpawn> spawns);

}  // namespace quorvane::impacts
