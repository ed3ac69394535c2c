/*
 * Turns finished shots into divot entities that share one mesh and one material. setup stores both
 * handles as the DivotAssets resource, and spawn_divots does nothing without it. Each divot
 * carries a growing sequence number, from which the ones to remove are picked when a new one is
 * placed.
 */
#include "quorvane/divots/systems.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "quorvane/impacts/detect.hpp"
#include "quorvane/impacts/systems.hpp"

namespace quorvane::divots {

DivotShot divot_shot(const ShotFinished& shot) {
  return {shot.shot.putt, shot.shot.club, {shot.from[0], shot.from[1]}, {shot.final_pos[0], shot.final_pos[1]}};
}

void setup(engine::OptResMut<engine::RenderDevice> device, engine::Commands commands) {
  if (!device || !device->renderer) return;
  engine::Renderer& r = *device->renderer;
  engine::Material spec = impacts::make_material(divot_material(), false);
  spec.standard.casts_shadows = true;  // the standard material's default
  auto material = r.add_material(spec);
  if (!material) return;
  // Reached only once the renderer has accepted the material, so the resource never holds a
  // missing handle.
  commands.insert_resource(DivotAssets{r.add_mesh(impacts::to_engine_mesh(make_divot_mesh())), *material});
}

void spawn_divots(engine::MessageReader<ShotFinished> finished, engine::OptRes<DivotAssets> assets,
                  engine::OptRes<Course> course, engine::OptRes<Origin> origin,
                  engine::Query<engine::Entity, const Divot> divots, engine::Local<std::uint64_t> counter,
                  engine::Commands commands) {
  if (!assets || !course || !origin) {
    // Drops the waiting shots, so that they leave no late divots once the resources exist.
    finished.clear();
    return;
  }
  std::vector<std::pair<std::uint64_t, engine::Entity>> existing;
  for (auto [e, d] : divots) existing.emplace_back(d.seq, e);
  std::vector<std::uint64_t> seqs;
  for (const auto& [seq, e] : existing) seqs.push_back(seq);
  // The limit passed is 80 - 1 = 79, leaving room for the divot about to be spawned.
  const std::vector<std::uint64_t> evict = impacts::seqs_to_evict(seqs, max_divots - 1);
  for (const ShotFinished& shot : finished.read()) {
    const auto tr = divot_transform(*course, *origin, divot_shot(shot));
    if (!tr) continue;
    *counter += 1;
    // The counter is raised before use, so the first divot has number 1; clear_divots does not
    // reset it.
    commands.spawn(engine::Mesh3d{assets->mesh}, engine::MeshMaterial3d{assets->material}, *tr, Divot{*counter});
    for (const auto& [seq, e] : existing) {
      if (std::find(evict.begin(), evict.end(), seq) != evict.end()) commands.despawn(e);
    }
  }
}

void clear_divots(engine::Query<engine::Entity, const Divot> divots, engine::Commands commands) {
  for (auto [e, divot] : divots) commands.despawn(e);
}

}  // namespace quorvane::divots
