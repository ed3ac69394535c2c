/*
 * Connects the game's controller actions to OpenXR and turns their state into input once per
 * frame. The action set is created first and kept in a resource; bindings, attachment, hands and
 * synchronisation take that resource as optional and do nothing when it is absent. OpenXR wants
 * bindings suggested before the set is attached, and states are fresh only after a sync, so the
 * systems must run in that order. The last step gathers eyes, hands and action states into local
 * values, then publishes them if they differ.
 */
#include "quorvane/vr/actions.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "engine/check.hpp"
#include "engine/gfx/color.hpp"
#include "engine/gfx/mesh.hpp"

namespace quorvane::vr {

namespace {

XrActionType xr_type(ActionKind kind) {
  switch (kind) {
    case ActionKind::Pose: return XR_ACTION_TYPE_POSE_INPUT;
    case ActionKind::Float: return XR_ACTION_TYPE_FLOAT_INPUT;
    case ActionKind::Boolean: return XR_ACTION_TYPE_BOOLEAN_INPUT;
    case ActionKind::Vector2: return XR_ACTION_TYPE_VECTOR2F_INPUT;
  }
  // Reached only by a value outside the enum; the switch names no default, so a compiler can warn
  // when a new kind is not handled.
  return XR_ACTION_TYPE_BOOLEAN_INPUT;
}

// An OpenXR structure of a type, zeroed.
template <class T>
T xr_struct(XrStructureType type) {
  // Zeroing also sets the next pointer to null, which OpenXR needs when no extension structure
  // follows.
  T value{};
  value.type = type;
  return value;
}

// OpenXR names are fixed-size arrays. Longer text is cut to N - 1 bytes and the end is always
// terminated: with N = 4, "aim_x" becomes "aim".
template <std::size_t N>
void copy_name(char (&out)[N], std::string_view text) {
  std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// The subaction path stays null from the zeroing, so the state is not narrowed to one hand.
XrActionStateGetInfo get_info(XrAction action) {
  auto gi = xr_struct<XrActionStateGetInfo>(XR_TYPE_ACTION_STATE_GET_INFO);
  gi.action = action;
  return gi;
}

// The result holds three things in order: whether the call succeeded, whether the action is
// active, and its value. A failed call returns the defaults, so the reader can tell an error from
// an idle control.
FloatRead read_float(XrSession session, XrAction action) {
  XrActionStateGetInfo gi = get_info(action);
  auto s = xr_struct<XrActionStateFloat>(XR_TYPE_ACTION_STATE_FLOAT);
  if (XR_FAILED(xrGetActionStateFloat(session, &gi, &s))) return {};
  return {true, s.isActive == XR_TRUE, s.currentState};
}

BoolRead read_bool(XrSession session, XrAction action) {
  XrActionStateGetInfo gi = get_info(action);
  auto s = xr_struct<XrActionStateBoolean>(XR_TYPE_ACTION_STATE_BOOLEAN);
  if (XR_FAILED(xrGetActionStateBoolean(session, &gi, &s))) return {};
  return {true, s.isActive == XR_TRUE, s.currentState == XR_TRUE};
}

Vec2Read read_vec2(XrSession session, XrAction action) {
  XrActionStateGetInfo gi = get_info(action);
  auto s = xr_struct<XrActionStateVector2f>(XR_TYPE_ACTION_STATE_VECTOR2F);
  if (XR_FAILED(xrGetActionStateVector2f(session, &gi, &s))) return {};
  return {true, s.isActive == XR_TRUE, {s.currentState.x, s.currentState.y}};
}

}  // namespace

// Failing to create the set is logged and leaves no Actions resource, which turns the other
// systems here into no-ops. Failing on a single action goes to engine::fail instead.
void create_actions(engine::Res<engine::XrHandles> xr, engine::Res<engine::Log> log, engine::Commands commands) {
  Actions a;
  auto si = xr_struct<XrActionSetCreateInfo>(XR_TYPE_ACTION_SET_CREATE_INFO);
  copy_name(si.actionSetName, action_set_name);
  copy_name(si.localizedActionSetName, action_set_localised);
  si.priority = action_set_priority;
  if (XrResult r = xrCreateActionSet(xr->instance, &si, &a.set); XR_FAILED(r)) {
    log->error(std::string(actions_failed_log) + engine::xr_result_text(xr->instance, r));
    return;
  }
  // The handles are stored in the order of the definitions, and Actions is indexed by the action's
  // id. The two orders must therefore match, or an id would read another action.
  for (std::size_t i = 0; i < action_defs.size(); ++i) {
    const ActionDef& d = action_defs[i];
    auto ci = xr_struct<XrActionCreateInfo>(XR_TYPE_ACTION_CREATE_INFO);
    copy_name(ci.actionName, d.name);
    copy_name(ci.localizedActionName, d.localised);
    ci.actionType = xr_type(d.kind);
    if (XrResult r = xrCreateAction(a.set, &ci, &a.actions[i]); XR_FAILED(r))
      engine::fail("action OpenXR « " + std::string(d.name) + " » impossible : " +
                   engine::xr_result_text(xr->instance, r));
  }
  // Inserted only after every action exists, so other systems do not see a half-filled set.
  commands.insert_resource(std::move(a));
}

void suggest_bindings(engine::OptRes<Actions> actions, engine::MessageWriter<engine::XrSuggestBinding> out) {
  if (!actions) return;
  for (const BindingDef& b : suggested_bindings)
    out.write({(*actions)[b.action], std::string(b.profile), {std::string(b.path)}});
}

// An attached set can no longer be changed, so its actions and suggested bindings have to be
// complete before this message is acted on.
void attach_set(engine::OptRes<Actions> actions, engine::MessageWriter<engine::XrAttachActionSets> out) {
  if (actions) out.write({{actions->set}});
}

void spawn_hands(engine::OptRes<Actions> actions, engine::Res<engine::XrHandles> xr, engine::Res<engine::Log> log,
                 engine::OptResMut<engine::RenderDevice> device,
                 engine::Query<engine::Entity, engine::With<engine::XrTrackingRoot>> roots, engine::Commands commands) {
  // Action spaces belong to a session, so the instance alone is not enough here.
  if (!actions || !xr->session) return;
  std::optional<engine::MeshHandle> mesh;
  std::optional<engine::MaterialHandle> material;
  // Without a renderer the controllers are still spawned and tracked; they just have no visible
  // box.
  if (device && device->renderer) {
    engine::StandardMaterial m;
    // The colour constant is in sRGB while the material expects linear values, so each channel is
    // converted.
    m.base_color = glm::vec4(engine::srgb_to_linear(hand_box_colour_srgb.r), engine::srgb_to_linear(hand_box_colour_srgb.g),
                             engine::srgb_to_linear(hand_box_colour_srgb.b), 1.0f);
    m.perceptual_roughness = 0.6f;
    if (auto made = device->renderer->add_material(engine::Material{m, std::nullopt})) material = *made;
    mesh = device->renderer->add_mesh(engine::mesh_cuboid(hand_box_half_extents));
  }
  std::optional<engine::Entity> root;
  // If several roots exist the last one visited is used. With none, the controllers are spawned
  // without a parent.
  for (engine::Entity e : roots) root = e;
  for (auto [id, hand] : {std::pair{ActionId::AimLeft, Hand::Left}, std::pair{ActionId::AimRight, Hand::Right}}) {
    auto ci = xr_struct<XrActionSpaceCreateInfo>(XR_TYPE_ACTION_SPACE_CREATE_INFO);
    ci.action = (*actions)[id];
    // A zeroed quaternion is not a valid rotation and OpenXR would reject the pose; w = 1 makes it
    // the identity.
    ci.poseInActionSpace.orientation.w = 1.0f;
    XrSpace space = XR_NULL_HANDLE;
    if (XrResult r = xrCreateActionSpace(xr->session, &ci, &space); XR_FAILED(r)) {
      log->error(std::string(hand_space_failed_log) + engine::xr_result_text(xr->instance, r));
      // One hand failing does not stop the other from getting its space.
      continue;
    }
    auto controller = commands.spawn(engine::Transform{}, engine::XrSpaceEntity{space}, hand);
    if (root) controller.set_parent(*root);
    if (mesh && material) {
      // The box is a child of the controller, so it follows the tracked pose at a fixed offset and
      // needs no update of its own.
      commands.spawn(engine::Transform::from_translation(hand_box_offset), engine::Mesh3d{*mesh},
                     engine::MeshMaterial3d{*material})
          .set_parent(controller.id());
    }
  }
}

void sync_actions(engine::OptRes<Actions> actions, engine::MessageWriter<engine::XrSyncActionSet> out) {
  if (actions) out.write({actions->set});
}

void read_input(engine::OptRes<Actions> actions, engine::OptRes<engine::XrHandles> xr,
                engine::OptRes<engine::XrState> state, engine::Res<engine::Time> time, engine::Res<Rig> rig,
                engine::Query<const engine::Transform, engine::With<engine::XrEyeCamera>> eyes,
                engine::Query<const Hand, const engine::Transform> hands, engine::ResMut<VrInput> input,
                engine::ResMut<HeadPose> pose, engine::Local<InputTracker> tracker) {
  VrInput in;
  // Starts from the pose already held, so whatever the eye step leaves alone carries over from the
  // previous frame.
  HeadPose head = pose.read();
  bool running = state && state->status == engine::XrStatus::Running;
  std::vector<engine::Transform> eye_poses;
  for (const engine::Transform& t : eyes) eye_poses.push_back(t);
  // The head has to be settled before the hands, because the conversion of the hands takes it as
  // an argument along with the rig.
  head_from_eyes(head, running, eye_poses);
  std::vector<HandPose> hand_poses;
  for (auto [hand, t] : hands) hand_poses.push_back({hand, t});
  hands_to_input(hand_poses, rig->transform, head, in);
  // Without a running session the action states are not read, so they add nothing to this frame's
  // input, which began from its defaults.
  if (actions && xr && xr->session && running) {
    ActionReads reads;
    XrSession s = xr->session;
    reads.aim = read_float(s, (*actions)[ActionId::Aim]);
    reads.teleport = read_float(s, (*actions)[ActionId::Teleport]);
    reads.back_to_ball = read_bool(s, (*actions)[ActionId::BackToBall]);
    reads.panel = read_bool(s, (*actions)[ActionId::Panel]);
    reads.test_shot = read_bool(s, (*actions)[ActionId::TestShot]);
    reads.recenter = read_bool(s, (*actions)[ActionId::Recenter]);
    reads.reset_aim = read_bool(s, (*actions)[ActionId::ResetAim]);
    reads.club = read_vec2(s, (*actions)[ActionId::Club]);
    // The tracker outlives the frame and, with the frame's duration, lets the reads be judged
    // against earlier ones. The reads themselves describe only the present moment.
    apply_action_reads(*tracker, reads, time->delta(), in);
  }
  // Comparing first avoids a mutable write when nothing moved, so systems that watch for changes
  // are not woken for equal values.
  if (input.read() != in) *input = in;
  if (pose.read() != head) *pose = head;
}

}  // namespace quorvane::vr
