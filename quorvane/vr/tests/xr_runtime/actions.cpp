// Action sets and actions, suggested bindings for two controller profiles,
// and action states read from the inputs the test sets.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>

#include "quorvane/vr/tests/xr_runtime/functions.hpp"

namespace xrt {

namespace {

// Implements the action half of a pretend OpenXR runtime on top of the shared state behind rt().
// An application creates sets and actions, suggests bindings per controller profile, and then
// attaches the sets, which freezes them and picks the session's profile. SyncActions samples the
// test's inputs through those bindings into a snapshot stored in each action. The state getters
// only copy that snapshot, so input changes stay unseen until the next sync. Arguments are checked
// before shared state is changed, so a refused call leaves the stored sets, actions and bindings
// as they were.
constexpr std::string_view touch = "/interaction_profiles/oculus/touch_controller";
constexpr std::string_view simple = "/interaction_profiles/khr/simple_controller";

// The inputs of each profile (both hands unless a hand is named).
bool profile_has(std::string_view profile, std::string_view path) {
  // The tables are static so they are built once, and they hold views of string literals, which
  // live as long as the program.
  static const std::set<std::string_view> simple_inputs{"input/select/click", "input/menu/click", "input/grip/pose",
                                                         "input/aim/pose", "output/haptic"};
  static const std::set<std::string_view> touch_both{
      "input/squeeze/value", "input/trigger/value", "input/trigger/touch", "input/thumbstick",
      "input/thumbstick/x",  "input/thumbstick/y",  "input/thumbstick/click", "input/thumbstick/touch",
      "input/thumbrest/touch", "input/grip/pose", "input/aim/pose", "output/haptic"};
  // The face buttons differ by hand: x, y and menu exist on the left only, a, b and system on the
  // right only. A binding of "a" on the left hand is therefore refused.
  static const std::set<std::string_view> touch_left{"input/x/click", "input/x/touch", "input/y/click",
                                                     "input/y/touch", "input/menu/click"};
  static const std::set<std::string_view> touch_right{"input/a/click", "input/a/touch", "input/b/click",
                                                      "input/b/touch", "input/system/click"};
  bool left = path.starts_with("/user/hand/left/");
  bool right = path.starts_with("/user/hand/right/");
  if (!left && !right) return false;
  // The prefixes are 16 and 17 characters long including the last slash, so
  // "/user/hand/right/input/a/click" leaves "input/a/click", the form used in the tables.
  std::string_view rest = path.substr(left ? 16 : 17);
  if (profile == simple) return simple_inputs.contains(rest);
  if (profile == touch) return touch_both.contains(rest) || (left ? touch_left : touch_right).contains(rest);
  return false;
}

bool is_pose(std::string_view path) { return path.ends_with("/pose"); }
// Matches the whole stick only. "input/thumbstick/x" ends differently and counts as a plain scalar
// input.
bool is_vector(std::string_view path) { return path.ends_with("/thumbstick"); }
bool is_output(std::string_view path) { return path.ends_with("/haptic"); }

// Decides whether an action of this type may be bound to the path, judging by the path's ending
// alone.
bool binding_fits(XrActionType type, std::string_view path) {
  switch (type) {
    case XR_ACTION_TYPE_POSE_INPUT: return is_pose(path);
    case XR_ACTION_TYPE_VECTOR2F_INPUT: return is_vector(path);
    case XR_ACTION_TYPE_VIBRATION_OUTPUT: return is_output(path);
    // Boolean and float actions share this case, so either may use a click or a value. A boolean
    // action on "input/trigger/value" is accepted and thresholded later in read_action.
    default: return !is_pose(path) && !is_vector(path) && !is_output(path);
  }
}

// Names: lower-case letters, digits, "-", "_" and ".".
bool well_formed_name(const char* name) {
  // An empty name has no character for the loop to reject, so it is turned away here.
  if (!name[0]) return false;
  for (const char* c = name; *c; ++c)
    if (!((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '-' || *c == '_' || *c == '.')) return false;
  return true;
}

// Shared front door of the state getters: it resolves session and action and fills both out
// pointers. The order of the checks decides which error a call with several mistakes gets.
XrResult find_action(XrSession session, const XrActionStateGetInfo* info, XrActionType type, Session** s,
                     Action** a) {
  if (XrResult r = find_session(session, s); XR_FAILED(r)) return r;
  if (!info || info->type != XR_TYPE_ACTION_STATE_GET_INFO) return XR_ERROR_VALIDATION_FAILURE;
  auto it = rt().actions.find(info->action);
  if (it == rt().actions.end()) return XR_ERROR_HANDLE_INVALID;
  *a = it->second.get();
  // at() relies on each action's set still existing, which DestroyActionSet keeps true by removing
  // the actions of a set along with it.
  if (!rt().action_sets.at((*a)->set)->attached) return XR_ERROR_ACTIONSET_NOT_ATTACHED;
  if ((*a)->type != type) return XR_ERROR_ACTION_TYPE_MISMATCH;
  // A null subaction path means no filter. Any other path must have been listed when the action
  // was created.
  if (info->subactionPath != XR_NULL_PATH &&
      std::find((*a)->subactions.begin(), (*a)->subactions.end(), info->subactionPath) == (*a)->subactions.end())
    return XR_ERROR_PATH_UNSUPPORTED;
  return XR_SUCCESS;
}

// An action's state now, from its bindings in the session's profile.
ActionSnapshot read_action(const Session& s, XrAction handle, const Action& a) {
  ActionSnapshot now;
  // An empty or unsuggested profile yields an empty list here, so the action simply stays
  // inactive.
  for (const auto& [action, path] : rt().bindings[s.profile]) {
    if (action != handle) continue;
    // One matching binding is enough to make the action active, even while its input rests at
    // zero.
    now.active = true;
    if (a.type == XR_ACTION_TYPE_VECTOR2F_INPUT) {
      // The stick is bound as one path, but its axes are stored under "/x" and "/y", the same keys
      // that set_stick writes in control.cpp.
      now.x = input_value(path + "/x");
      now.y = input_value(path + "/y");
    } else if (a.type == XR_ACTION_TYPE_BOOLEAN_INPUT) {
      // A value input counts as pressed past the middle.
      now.value = std::max(now.value, input_value(path) > 0.5f ? 1.0f : 0.0f);
    } else if (a.type == XR_ACTION_TYPE_FLOAT_INPUT) {
      // With several bindings the strongest input wins: 0.2 on the left trigger and 0.7 on the
      // right read as 0.7.
      now.value = std::max(now.value, input_value(path));
    }
  }
  return now;
}

}  // namespace

// Registers a new set under a fresh handle. The handle is written to the caller only after the
// checks have passed.
XRT_FN(CreateActionSet, XrInstance instance, const XrActionSetCreateInfo* info, XrActionSet* out) {
  Call call("xrCreateActionSet");
  if (XrResult r = check_instance(instance); XR_FAILED(r)) return call.fail(r);
  if (!info || !out || info->type != XR_TYPE_ACTION_SET_CREATE_INFO) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  if (!well_formed_name(info->actionSetName)) return call.fail(XR_ERROR_PATH_FORMAT_INVALID);
  if (!info->localizedActionSetName[0]) return call.fail(XR_ERROR_LOCALIZED_NAME_INVALID);
  // Set names must be unique among all the sets that exist now. A destroyed set's name can be used
  // again, since its entry is gone.
  for (const auto& [h, set] : rt().action_sets)
    if (set->name == info->actionSetName) return call.fail(XR_ERROR_NAME_DUPLICATED);
  auto set = std::make_unique<ActionSet>();
  set->name = info->actionSetName;
  set->priority = info->priority;
  *out = new_handle<XrActionSet>();
  rt().action_sets[*out] = std::move(set);
  return XR_SUCCESS;
}

// Removes a set together with its actions, and answers an unknown handle with an error.
XRT_FN(DestroyActionSet, XrActionSet set) {
  Call call("xrDestroyActionSet");
  if (!rt().action_sets.erase(set)) return call.fail(XR_ERROR_HANDLE_INVALID);
  // Actions refer to their set by handle and other functions look it up with at(), which throws on
  // a missing key, so none may outlive the set.
  std::erase_if(rt().actions, [&](const auto& e) { return e.second->set == set; });
  return XR_SUCCESS;
}

// Adds an action to a set that has not been attached yet. The action is built in full before it is
// stored, so a bad subaction path leaves nothing behind.
XRT_FN(CreateAction, XrActionSet set, const XrActionCreateInfo* info, XrAction* out) {
  Call call("xrCreateAction");
  auto it = rt().action_sets.find(set);
  if (it == rt().action_sets.end()) return call.fail(XR_ERROR_HANDLE_INVALID);
  if (!info || !out || info->type != XR_TYPE_ACTION_CREATE_INFO) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  // Attaching freezes a set, so its actions must be created first.
  if (it->second->attached) return call.fail(XR_ERROR_ACTIONSETS_ALREADY_ATTACHED);
  if (!well_formed_name(info->actionName)) return call.fail(XR_ERROR_PATH_FORMAT_INVALID);
  if (!info->localizedActionName[0]) return call.fail(XR_ERROR_LOCALIZED_NAME_INVALID);
  // Names need to be unique only within one set. Two sets may each have an action called "grab".
  for (const auto& [h, a] : rt().actions)
    if (a->set == set && a->name == info->actionName) return call.fail(XR_ERROR_NAME_DUPLICATED);
  // Lists the accepted types one by one so that an out-of-range value from the caller is refused
  // instead of stored.
  switch (info->actionType) {
    case XR_ACTION_TYPE_BOOLEAN_INPUT:
    case XR_ACTION_TYPE_FLOAT_INPUT:
    case XR_ACTION_TYPE_VECTOR2F_INPUT:
    case XR_ACTION_TYPE_POSE_INPUT:
    case XR_ACTION_TYPE_VIBRATION_OUTPUT: break;
    default: return call.fail(XR_ERROR_VALIDATION_FAILURE);
  }
  auto a = std::make_unique<Action>();
  a->set = set;
  a->name = info->actionName;
  a->type = info->actionType;
  // The paths are kept as handles rather than text, so find_action can compare them directly with
  // the caller's.
  for (std::uint32_t i = 0; i < info->countSubactionPaths; ++i) {
    const std::string* p = path_text(info->subactionPaths[i]);
    if (!p || (*p != "/user/hand/left" && *p != "/user/hand/right" && *p != "/user/head"))
      return call.fail(XR_ERROR_PATH_UNSUPPORTED);
    a->subactions.push_back(info->subactionPaths[i]);
  }
  *out = new_handle<XrAction>();
  rt().actions[*out] = std::move(a);
  return XR_SUCCESS;
}

XRT_FN(DestroyAction, XrAction action) {
  Call call("xrDestroyAction");
  if (!rt().actions.erase(action)) return call.fail(XR_ERROR_HANDLE_INVALID);
  return XR_SUCCESS;
}

// Stores the application's bindings for one controller profile, all or nothing. It has to come
// before the attach, which refuses later changes and uses the stored profiles to choose a
// controller.
XRT_FN(SuggestInteractionProfileBindings, XrInstance instance, const XrInteractionProfileSuggestedBinding* info) {
  Call call("xrSuggestInteractionProfileBindings");
  if (XrResult r = check_instance(instance); XR_FAILED(r)) return call.fail(r);
  if (!info || info->type != XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING || info->countSuggestedBindings == 0 ||
      !info->suggestedBindings)
    return call.fail(XR_ERROR_VALIDATION_FAILURE);
  const std::string* profile = path_text(info->interactionProfile);
  if (!profile) return call.fail(XR_ERROR_PATH_INVALID);
  // Only the two profiles with input tables are known. Any other well-formed profile path counts
  // as unsupported.
  if (*profile != touch && *profile != simple) return call.fail(XR_ERROR_PATH_UNSUPPORTED);
  // Collected apart from the shared state, so an error in the third binding doesn't leave the
  // first two in force.
  std::vector<std::pair<XrAction, std::string>> list;
  for (std::uint32_t i = 0; i < info->countSuggestedBindings; ++i) {
    const XrActionSuggestedBinding& b = info->suggestedBindings[i];
    auto a = rt().actions.find(b.action);
    if (a == rt().actions.end()) return call.fail(XR_ERROR_HANDLE_INVALID);
    if (rt().action_sets.at(a->second->set)->attached) return call.fail(XR_ERROR_ACTIONSETS_ALREADY_ATTACHED);
    const std::string* path = path_text(b.binding);
    if (!path) return call.fail(XR_ERROR_PATH_INVALID);
    // Both tests are needed: the first asks whether the controller has this input, the second
    // whether the action's type can read it. A vector action on "input/trigger/value" passes the
    // first and fails the second.
    if (!profile_has(*profile, *path) || !binding_fits(a->second->type, *path))
      return call.fail(XR_ERROR_PATH_UNSUPPORTED);
    list.emplace_back(b.action, *path);
  }
  rt().bindings[*profile] = std::move(list);  // a call replaces the profile's earlier suggestions
  return XR_SUCCESS;
}

// Ties the given sets to the session, chooses its controller profile and announces it. A session
// can do this once, so everything it needs must be created and suggested beforehand.
XRT_FN(AttachSessionActionSets, XrSession session, const XrSessionActionSetsAttachInfo* info) {
  Call call("xrAttachSessionActionSets");
  Session* s = nullptr;
  if (XrResult r = find_session(session, &s); XR_FAILED(r)) return call.fail(r);
  if (!info || info->type != XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO || info->countActionSets == 0)
    return call.fail(XR_ERROR_VALIDATION_FAILURE);
  if (s->attached) return call.fail(XR_ERROR_ACTIONSETS_ALREADY_ATTACHED);
  // A first pass checks every handle before the second marks the sets, so one bad handle leaves
  // none of them attached.
  for (std::uint32_t i = 0; i < info->countActionSets; ++i)
    if (!rt().action_sets.contains(info->actionSets[i])) return call.fail(XR_ERROR_HANDLE_INVALID);
  for (std::uint32_t i = 0; i < info->countActionSets; ++i) rt().action_sets[info->actionSets[i]]->attached = true;
  s->attached = true;
  // The controllers in hand: the test's choice, else the touch controller
  // when the application has bindings for it, else the simple one.
  auto suggested = [&](std::string_view p) { return rt().bindings.contains(std::string(p)); };
  // The choice is made here and kept in the session, so a later set_profile from the test doesn't
  // alter an attached session. If nothing was chosen or suggested, this step leaves the profile as
  // it was.
  if (!rt().profile_choice.empty()) s->profile = rt().profile_choice;
  else if (suggested(touch)) s->profile = std::string(touch);
  else if (suggested(simple)) s->profile = std::string(simple);
  // The specific event is written into the general buffer that the queue takes. The type is
  // overwritten because it first names the empty buffer.
  XrEventDataBuffer buffer{XR_TYPE_EVENT_DATA_BUFFER};
  auto& e = reinterpret_cast<XrEventDataInteractionProfileChanged&>(buffer);
  e.type = XR_TYPE_EVENT_DATA_INTERACTION_PROFILE_CHANGED;
  e.next = nullptr;
  e.session = session;
  push_event(buffer);
  return XR_SUCCESS;
}

// Reports the profile chosen at attach time, which is why it fails before the attach.
XRT_FN(GetCurrentInteractionProfile, XrSession session, XrPath user_path, XrInteractionProfileState* out) {
  Call call("xrGetCurrentInteractionProfile");
  Session* s = nullptr;
  if (XrResult r = find_session(session, &s); XR_FAILED(r)) return call.fail(r);
  if (!out || out->type != XR_TYPE_INTERACTION_PROFILE_STATE) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  if (!s->attached) return call.fail(XR_ERROR_ACTIONSET_NOT_ATTACHED);
  const std::string* user = path_text(user_path);
  if (!user) return call.fail(XR_ERROR_PATH_INVALID);
  // Null is the answer for a user path other than the two hands, such as the head, or when no
  // profile was chosen. The call still succeeds.
  out->interactionProfile = XR_NULL_PATH;
  if (!s->profile.empty() && (*user == "/user/hand/left" || *user == "/user/hand/right"))
    out->interactionProfile = intern_path(s->profile);
  return XR_SUCCESS;
}

// Takes a new snapshot of every action, and is the only place here that advances the states the
// getters return.
XRT_FN(SyncActions, XrSession session, const XrActionsSyncInfo* info) {
  Call call("xrSyncActions");
  Session* s = nullptr;
  if (XrResult r = find_session(session, &s); XR_FAILED(r)) return call.fail(r);
  if (!info || info->type != XR_TYPE_ACTIONS_SYNC_INFO) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  // Handles are gathered and checked first, so a bad one ends the call before a snapshot has been
  // touched. Listing a set twice does no harm.
  std::set<XrActionSet> active;
  for (std::uint32_t i = 0; i < info->countActiveActionSets; ++i) {
    auto it = rt().action_sets.find(info->activeActionSets[i].actionSet);
    if (it == rt().action_sets.end()) return call.fail(XR_ERROR_HANDLE_INVALID);
    if (!it->second->attached) return call.fail(XR_ERROR_ACTIONSET_NOT_ATTACHED);
    active.insert(it->first);
  }
  bool focused = s->state == XR_SESSION_STATE_FOCUSED;
  // The loop covers actions outside the listed sets as well, so that they turn inactive instead of
  // keeping a stale value.
  for (auto& [h, a] : rt().actions) {
    ActionSnapshot now;
    if (focused && active.contains(a->set)) now = read_action(*s, h, *a);
    ActionSnapshot& was = a->state;
    // A change counts only between two active snapshots. Going from 0.2 to 0.7 is a change, but an
    // action that has just become active is not reported as changed.
    now.changed = now.active && was.active && (now.value != was.value || now.x != was.x || now.y != was.y);
    // The time also moves when the action becomes active or inactive. Otherwise the earlier time
    // is carried over, since the new snapshot is about to replace the old one.
    now.last_change = now.changed || now.active != was.active ? s->next_time : was.last_change;
    was = now;
  }
  // Lack of focus is a success code in OpenXR, so it is returned directly and not through
  // call.fail. By then the actions have already been made inactive.
  return focused ? XR_SUCCESS : XR_SESSION_NOT_FOCUSED;
}

namespace {

// An action's state of the last synchronisation, written by `write` into
// the caller's structure once the action and the structure check out.
template <class Out, class Write>
XrResult action_state(const char* name, XrSession session, const XrActionStateGetInfo* info, XrActionType type,
                      XrStructureType out_type, Out* out, Write write) {
  // The name is passed in so that each getter is tracked under its own OpenXR function name and
  // not under this helper's.
  Call call(name);
  Session* s = nullptr;
  Action* a = nullptr;
  if (XrResult r = find_action(session, info, type, &s, &a); XR_FAILED(r)) return call.fail(r);
  // The caller must set the structure's type beforehand, and it is checked before the writer fills
  // in the fields.
  if (!out || out->type != out_type) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  write(a->state, *out);
  return XR_SUCCESS;
}

// Copies the three fields that the boolean, float and vector structures have in common. The pose
// structure lacks the first two and so doesn't use it.
template <class Out>
void changes(const ActionSnapshot& state, Out& out) {
  out.changedSinceLastSync = state.changed;
  out.lastChangeTime = state.last_change;
  out.isActive = state.active;
}

}  // namespace

XRT_FN(GetActionStateBoolean, XrSession session, const XrActionStateGetInfo* info, XrActionStateBoolean* out) {
  return action_state("xrGetActionStateBoolean", session, info, XR_ACTION_TYPE_BOOLEAN_INPUT,
                      XR_TYPE_ACTION_STATE_BOOLEAN, out, [](const ActionSnapshot& st, XrActionStateBoolean& o) {
                        // read_action stores a boolean as exactly 0 or 1, so the middle separates
                        // the two cleanly.
                        o.currentState = st.value > 0.5f ? XR_TRUE : XR_FALSE;
                        changes(st, o);
                      });
}

XRT_FN(GetActionStateFloat, XrSession session, const XrActionStateGetInfo* info, XrActionStateFloat* out) {
  return action_state("xrGetActionStateFloat", session, info, XR_ACTION_TYPE_FLOAT_INPUT, XR_TYPE_ACTION_STATE_FLOAT,
                      out, [](const ActionSnapshot& st, XrActionStateFloat& o) {
                        o.currentState = st.value;
                        changes(st, o);
                      });
}

XRT_FN(GetActionStateVector2f, XrSession session, const XrActionStateGetInfo* info, XrActionStateVector2f* out) {
  return action_state("xrGetActionStateVector2f", session, info, XR_ACTION_TYPE_VECTOR2F_INPUT,
                      XR_TYPE_ACTION_STATE_VECTOR2F, out, [](const ActionSnapshot& st, XrActionStateVector2f& o) {
                        o.currentState = {st.x, st.y};
                        changes(st, o);
                      });
}

// Reports only whether the pose action is bound and active. The pose itself is not part of this
// state.
XRT_FN(GetActionStatePose, XrSession session, const XrActionStateGetInfo* info, XrActionStatePose* out) {
  return action_state("xrGetActionStatePose", session, info, XR_ACTION_TYPE_POSE_INPUT, XR_TYPE_ACTION_STATE_POSE,
                      out, [](const ActionSnapshot& st, XrActionStatePose& o) { o.isActive = st.active; });
}

// Lists the inputs bound to an action in the session's current profile. Suggestions made for the
// other profile are left out.
XRT_FN(EnumerateBoundSourcesForAction, XrSession session, const XrBoundSourcesForActionEnumerateInfo* info,
       std::uint32_t capacity, std::uint32_t* count, XrPath* out) {
  Call call("xrEnumerateBoundSourcesForAction");
  Session* s = nullptr;
  if (XrResult r = find_session(session, &s); XR_FAILED(r)) return call.fail(r);
  if (!info || info->type != XR_TYPE_BOUND_SOURCES_FOR_ACTION_ENUMERATE_INFO) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  auto a = rt().actions.find(info->action);
  if (a == rt().actions.end()) return call.fail(XR_ERROR_HANDLE_INVALID);
  if (!rt().action_sets.at(a->second->set)->attached) return call.fail(XR_ERROR_ACTIONSET_NOT_ATTACHED);
  std::vector<XrPath> sources;
  for (const auto& [action, path] : rt().bindings[s->profile])
    if (action == info->action) sources.push_back(intern_path(path));
  // An action with no bindings is no error: an empty list is handed to fill.
  return call.done(fill(capacity, count, out, sources));
}

// Uses the path's own text as the name, so the result is not translated and the requested
// components don't shape it.
XRT_FN(GetInputSourceLocalizedName, XrSession session, const XrInputSourceLocalizedNameGetInfo* info,
       std::uint32_t capacity, std::uint32_t* count, char* out) {
  Call call("xrGetInputSourceLocalizedName");
  Session* s = nullptr;
  if (XrResult r = find_session(session, &s); XR_FAILED(r)) return call.fail(r);
  if (!info || info->type != XR_TYPE_INPUT_SOURCE_LOCALIZED_NAME_GET_INFO || info->whichComponents == 0)
    return call.fail(XR_ERROR_VALIDATION_FAILURE);
  const std::string* path = path_text(info->sourcePath);
  if (!path) return call.fail(XR_ERROR_PATH_INVALID);
  std::vector<char> chars(path->begin(), path->end());
  // The terminator is part of the list, so the size passed to fill is one more than the length of
  // the path.
  chars.push_back('\0');
  return call.done(fill(capacity, count, out, chars));
}

// Checks the session and the structures, then reports success without keeping the vibration, so
// tests can't read it back.
XRT_FN(ApplyHapticFeedback, XrSession session, const XrHapticActionInfo* info, const XrHapticBaseHeader* feedback) {
  Call call("xrApplyHapticFeedback");
  Session* s = nullptr;
  if (XrResult r = find_session(session, &s); XR_FAILED(r)) return call.fail(r);
  if (!info || !feedback || info->type != XR_TYPE_HAPTIC_ACTION_INFO) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  return XR_SUCCESS;
}

XRT_FN(StopHapticFeedback, XrSession session, const XrHapticActionInfo* info) {
  Call call("xrStopHapticFeedback");
  Session* s = nullptr;
  if (XrResult r = find_session(session, &s); XR_FAILED(r)) return call.fail(r);
  if (!info || info->type != XR_TYPE_HAPTIC_ACTION_INFO) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  return XR_SUCCESS;
}

}  // namespace xrt
