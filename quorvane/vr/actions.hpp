// The headset's controllers through OpenXR: the game's action set and its
// ten actions, their suggested bindings, attachment and synchronisation,
// a tracked space and a visible box per controller, and the frame's reading
// of it all into `VrInput` and `HeadPose`.
#pragma once

#include <array>

#include "engine/ecs.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "engine/gfx/xr.hpp"
#include "quorvane/vr/input.hpp"
#include "quorvane/vr/state.hpp"

namespace quorvane::vr {

// The action set and its actions (resource), in `action_defs` order.
struct Actions {
  XrActionSet set = XR_NULL_HANDLE;
  std::array<XrAction, action_defs.size()> actions{};
  XrAction operator[](ActionId id) const { return actions[static_cast<std::size_t>(id)]; }
};

// Start-up, while a session can be made: the action set and its actions.
void create_actions(engine::Res<engine::XrHandles> xr, engine::Res<engine::Log> log, engine::Commands commands);
// The integration's binding schedule: the fifteen suggestions.
void suggest_bindings(engine::OptRes<Actions> actions, engine::MessageWriter<engine::XrSuggestBinding> out);
// Once a session has been made.
void attach_set(engine::OptRes<Actions> actions, engine::MessageWriter<engine::XrAttachActionSets> out);
void spawn_hands(engine::OptRes<Actions> actions, engine::Res<engine::XrHandles> xr, engine::Res<engine::Log> log,
                 engine::OptResMut<engine::RenderDevice> device,
                 engine::Query<engine::Entity, engine::With<engine::XrTrackingRoot>> roots, engine::Commands commands);
// Pre-update, while the session runs.
void sync_actions(engine::OptRes<Actions> actions, engine::MessageWriter<engine::XrSyncActionSet> out);
void read_input(engine::OptRes<Actions> actions, engine::OptRes<engine::XrHandles> xr,
                engine::OptRes<engine::XrState> state, engine::Res<engine::Time> time, engine::Res<Rig> rig,
                engine::Query<const engine::Transform, engine::With<engine::XrEyeCamera>> eyes,
                engine::Query<const Hand, const engine::Transform> hands, engine::ResMut<VrInput> input,
                engine::ResMut<HeadPose> pose, engine::Local<InputTracker> tracker);

}  // namespace quorvane::vr
