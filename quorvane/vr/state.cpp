/*
 * Names the system sets and chains a child pose onto its parent.
 */
#include "quorvane/vr/state.hpp"

namespace quorvane::vr {

std::string_view vr_set_name(VrSet set) { return set == VrSet::Rig ? "Rig" : "Apply"; }

engine::Transform compose(const engine::Transform& parent, const engine::Transform& child) {
  engine::Transform out;
  out.rotation = parent.rotation * child.rotation;
  out.scale = parent.scale * child.scale;
  // Scale, then rotate, then move: another order would misplace the child.
  out.translation = parent.translation + parent.rotation * (parent.scale * child.translation);
  return out;
}

}  // namespace quorvane::vr
