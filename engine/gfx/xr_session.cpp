// The session's life: made when possible, begun and ended as the runtime
// asks, freed for good when the runtime goes away or asks to exit.
#include <algorithm>
#include <map>

#include "engine/app.hpp"
#include "engine/gfx/vk_context.hpp"
#include "engine/gfx/xr_internal.hpp"
#include "engine/hierarchy.hpp"
#include "engine/log.hpp"

namespace engine::xr_detail {

namespace {

// Without a Log resource the message is dropped.
void log_error(World& w, const std::string& text) {
  if (const auto* log = w.try_resource<Log>()) log->error(text);
}
void log_info(World& w, const std::string& text) {
  if (const auto* log = w.try_resource<Log>()) log->info(text);
}

XrState& state_of(World& w) { return w.resource_mut<XrState>(); }

// Copies out the messages written since the cursor and moves it past them, so each is handled once
// per cursor. The copies remain usable whatever later happens to the message resource.
template <class T>
std::vector<T> unread(World& w, std::uint64_t& cursor) {
  std::vector<T> out;
  if (auto* m = w.try_resource<Messages<T>>()) {
    for (const T* v : m->from(cursor)) out.push_back(*v);
    cursor = m->next_id();
  }
  return out;
}

// The bindings asked for, one call per profile (a call replaces the
// profile's earlier suggestions).
void suggest_bindings(World& w, Shared& x) {
  // Keeps the profiles in the order they were first asked for, which the sorted map would lose.
  // Requests for A, B, then A again give two calls, A with both lists joined and then B.
  std::vector<std::string> profiles;
  std::map<std::string, std::vector<XrActionSuggestedBinding>> by_profile;
  for (const auto& s : unread<XrSuggestBinding>(w, x.binding_cursor)) {
    if (!by_profile.contains(s.profile)) profiles.push_back(s.profile);
    auto& list = by_profile[s.profile];
    for (const auto& b : s.bindings) {
      XrPath path = XR_NULL_PATH;
      XrResult r = xrStringToPath(x.instance, b.c_str(), &path);
      if (XR_FAILED(r)) {
        log_error(w, "OpenXR : chemin de liaison refusé « " + b + " » (" + xr_result_text(x.instance, r) + ")");
        // A refused path costs only that binding; the profile's others are still suggested.
        continue;
      }
      list.push_back({s.action, path});
    }
  }
  for (const auto& profile : profiles) {
    const auto& list = by_profile[profile];
    XrPath path = XR_NULL_PATH;
    XrResult r = xrStringToPath(x.instance, profile.c_str(), &path);
    if (XR_SUCCEEDED(r)) {
      XrInteractionProfileSuggestedBinding sb{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING};
      sb.interactionProfile = path;
      sb.countSuggestedBindings = static_cast<std::uint32_t>(list.size());
      sb.suggestedBindings = list.data();
      r = xrSuggestInteractionProfileBindings(x.instance, &sb);
    }
    if (XR_FAILED(r))
      log_error(w, "OpenXR : liaisons refusées pour « " + profile + " » (" + xr_result_text(x.instance, r) + ")");
  }
}

// OpenXR accepts one attachment per session, so the sets of all waiting messages go into a single
// call. A set asked for twice is passed once, and with no set at all the call is skipped.
void attach_action_sets(World& w, Shared& x) {
  std::vector<XrActionSet> sets;
  for (const auto& a : unread<XrAttachActionSets>(w, x.attach_cursor))
    for (XrActionSet s : a.sets)
      if (std::find(sets.begin(), sets.end(), s) == sets.end()) sets.push_back(s);
  if (sets.empty()) return;
  XrSessionActionSetsAttachInfo ai{XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO};
  ai.countActionSets = static_cast<std::uint32_t>(sets.size());
  ai.actionSets = sets.data();
  if (XrResult r = xrAttachSessionActionSets(x.session, &ai); XR_FAILED(r))
    log_error(w, "OpenXR : jeux d'actions non attachés (" + xr_result_text(x.instance, r) + ")");
}

// STAGE (floor at y = 0) when the runtime has it, else LOCAL.
XrResult make_play_space(Shared& x) {
  std::uint32_t n = 0;
  XrResult r = xrEnumerateReferenceSpaces(x.session, 0, &n, nullptr);
  std::vector<XrReferenceSpaceType> kinds(n);
  if (XR_SUCCEEDED(r)) r = xrEnumerateReferenceSpaces(x.session, n, &n, kinds.data());
  if (XR_FAILED(r)) return r;
  XrReferenceSpaceCreateInfo ci{XR_TYPE_REFERENCE_SPACE_CREATE_INFO};
  ci.referenceSpaceType = std::find(kinds.begin(), kinds.end(), XR_REFERENCE_SPACE_TYPE_STAGE) != kinds.end()
                              ? XR_REFERENCE_SPACE_TYPE_STAGE
                              : XR_REFERENCE_SPACE_TYPE_LOCAL;
  // The identity rotation. The zeroed struct would leave a quaternion of length 0, which is not a
  // valid orientation.
  ci.poseInReferenceSpace.orientation.w = 1.0f;
  return xrCreateReferenceSpace(x.session, &ci, &x.play_space);
}

// One sRGB swapchain per view at the runtime's recommended size.
std::expected<void, std::string> make_swapchains(Shared& x) {
  std::uint32_t n = 0;
  XrResult r = xrEnumerateSwapchainFormats(x.session, 0, &n, nullptr);
  std::vector<std::int64_t> formats(n);
  if (XR_SUCCEEDED(r)) r = xrEnumerateSwapchainFormats(x.session, n, &n, formats.data());
  if (XR_FAILED(r)) return std::unexpected("formats d'image du casque illisibles (" + xr_result_text(x.instance, r) + ")");
  // The only format used, for both the search and the swapchains below; a runtime that does not
  // list it gets no session.
  if (std::find(formats.begin(), formats.end(), std::int64_t(VK_FORMAT_R8G8B8A8_SRGB)) == formats.end())
    return std::unexpected(std::string("le casque n'accepte pas d'images RGBA sRGB"));
  for (const auto& cv : x.config_views) {
    ViewTarget t;
    XrSwapchainCreateInfo ci{XR_TYPE_SWAPCHAIN_CREATE_INFO};
    ci.usageFlags = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_SAMPLED_BIT |
                   XR_SWAPCHAIN_USAGE_TRANSFER_SRC_BIT;  // kept as the temporal anti-aliasing's history
    ci.format = VK_FORMAT_R8G8B8A8_SRGB;
    ci.sampleCount = 1;
    ci.width = t.width = cv.recommendedImageRectWidth;
    ci.height = t.height = cv.recommendedImageRectHeight;
    ci.faceCount = 1;
    ci.arraySize = 1;
    ci.mipCount = 1;
    r = xrCreateSwapchain(x.session, &ci, &t.swapchain);
    if (XR_FAILED(r)) return std::unexpected("images du casque impossibles à créer (" + xr_result_text(x.instance, r) + ")");
    // Stored before its images are read, so that destroy_session frees the swapchain if a later
    // step fails.
    x.targets.push_back(t);
    ViewTarget& made = x.targets.back();
    r = xrEnumerateSwapchainImages(made.swapchain, 0, &n, nullptr);
    std::vector<XrSwapchainImageVulkan2KHR> images(n, {XR_TYPE_SWAPCHAIN_IMAGE_VULKAN2_KHR});
    if (XR_SUCCEEDED(r))
      r = xrEnumerateSwapchainImages(made.swapchain, n, &n,
                                     reinterpret_cast<XrSwapchainImageBaseHeader*>(images.data()));
    if (XR_FAILED(r)) return std::unexpected("images du casque illisibles (" + xr_result_text(x.instance, r) + ")");
    // The runtime's order is kept, because draw_view looks an image up by the index
    // xrAcquireSwapchainImage returns.
    for (const auto& im : images) made.images.push_back(im.image);
  }
  return {};
}

// Takes the first existing root, or spawns one at the origin. end_session does not despawn it, so
// a root placed by the application stays where it is.
Entity tracking_root(World& w) {
  for (Entity e : w.query<Entity, With<XrTrackingRoot>>()) return e;
  return w.spawn(Transform{}, XrTrackingRoot{});
}

void spawn_eyes(World& w, const Shared& x) {
  Entity root = tracking_root(w);
  // The index ties everything together: eye i is drawn into targets[i] with the pose and angles of
  // views[i].
  for (std::uint32_t i = 0; i < x.targets.size(); ++i) {
    Camera3d cam;
    // OpenXR poses are in metres and are used unscaled, so this is 5 cm.
    cam.near = 0.05f;
    cam.far = 20000.0f;
    // A starting value; begin_frame replaces it with the angles the runtime gives for this eye.
    cam.fov_angles = FovAngles{};
    Entity eye = w.spawn(Transform{}, cam, XrEyeCamera{i}, CameraTarget{});
    set_parent(w, eye, root);
  }
}

}  // namespace

// Called by xr_frame_start while the status is Available. Success moves it to Idle and a failure
// to Unavailable, so neither is tried again. Bindings are suggested before the session exists
// because OpenXR refuses suggestions once action sets are attached.
void create_session(World& w, Shared& x) {
  auto* dev = w.try_resource_mut<RenderDevice>();
  // The status stays Available, so the next frame tries again.
  if (!dev || !dev->renderer) return;
  if (const auto* schedules = w.try_resource<Schedules>()) schedules->run(xr_bindings_schedule());
  suggest_bindings(w, x);

  VkContext& vk = dev->renderer->context();
  XrGraphicsBindingVulkan2KHR gb{XR_TYPE_GRAPHICS_BINDING_VULKAN2_KHR};
  // These must be the instance, GPU and device made through the runtime's hooks, and the queue one
  // the renderer created.
  gb.instance = vk.instance;
  gb.physicalDevice = vk.physical;
  gb.device = vk.device;
  gb.queueFamilyIndex = vk.queue_family;
  gb.queueIndex = 0;
  XrSessionCreateInfo ci{XR_TYPE_SESSION_CREATE_INFO};
  ci.next = &gb;
  ci.systemId = x.system;
  XrResult r = xrCreateSession(x.instance, &ci, &x.session);
  std::string failure;
  if (XR_FAILED(r)) {
    x.session = XR_NULL_HANDLE;
    // Goes through end_session so that the loss is also reported with an XrSessionEnded message.
    if (is_loss(r)) return end_session(w, x, true, r);
    failure = "session OpenXR impossible (" + xr_result_text(x.instance, r) + ")";
  } else if (r = make_play_space(x); XR_FAILED(r)) {
    failure = "espace de jeu OpenXR impossible (" + xr_result_text(x.instance, r) + ")";
  } else if (auto made = make_swapchains(x); !made) {
    failure = made.error();
  }
  if (!failure.empty()) {
    log_error(w, "OpenXR : " + failure);
    // Frees whatever was made before the failing step: the session, perhaps the play space and
    // some of the swapchains.
    x.destroy_session();
    state_of(w) = {XrStatus::Unavailable, failure};
    return;
  }
  spawn_eyes(w, x);
  auto& handles = w.resource_mut<XrHandles>();
  handles.session = x.session;
  handles.play_space = x.play_space;
  // Not yet running: xrBeginSession has to wait until the runtime reports READY, which on_state
  // handles.
  state_of(w).status = XrStatus::Idle;
  log_info(w, "OpenXR : session créée (" + std::to_string(x.targets.size()) + " vues de " +
                  std::to_string(x.targets.empty() ? 0 : x.targets[0].width) + "×" +
                  std::to_string(x.targets.empty() ? 0 : x.targets[0].height) + ")");
  // Runs before the attachment, so that sets asked for by its systems are attached in this same
  // call. The handles are filled in by now for those systems to use.
  if (const auto* schedules = w.try_resource<Schedules>()) schedules->run(xr_session_created_schedule());
  attach_action_sets(w, x);
}

// Order matters here: the spaces and entities go first, then the session, then the resources, and
// the messages last. The final status is Unavailable or Exiting, never Available, so
// xr_frame_start makes no new session.
void end_session(World& w, Shared& x, bool lost, XrResult why) {
  // Taken first, because an instance loss destroys the instance needed to turn the result into
  // text.
  std::string detail = xr_result_text(x.instance, why);
  std::vector<Entity> gone;
  for (auto [e, space] : w.query<Entity, const XrSpaceEntity>()) {
    // Destroyed while the session they belong to still exists.
    if (space.space && x.session) xrDestroySpace(space.space);
    gone.push_back(e);
  }
  for (Entity e : w.query<Entity, With<XrEyeCamera>>()) gone.push_back(e);
  // Despawned only once both queries are done, so that no entity disappears from under a running
  // loop.
  for (Entity e : gone) w.despawn(e);
  // A lost instance is unusable as well, so everything is freed. Its null handle then stops
  // poll_events from asking for more events.
  if (why == XR_ERROR_INSTANCE_LOST) {
    x.shutdown();
    w.resource_mut<XrHandles>().instance = XR_NULL_HANDLE;
  } else {
    x.destroy_session();
  }
  auto& handles = w.resource_mut<XrHandles>();
  handles.session = XR_NULL_HANDLE;
  handles.play_space = XR_NULL_HANDLE;
  (void)w.remove_resource<XrFrameTiming>();
  state_of(w) = {lost ? XrStatus::Unavailable : XrStatus::Exiting, detail};
  w.resource_mut<Messages<XrSessionEnded>>().write(XrSessionEnded{lost, detail});
  if (lost) {
    log_error(w, "OpenXR : session perdue (" + detail + ")");
  } else {
    log_info(w, "OpenXR : session terminée à la demande du runtime");
    // Only a requested exit closes the application; after a loss it goes on without the headset.
    w.resource_mut<Messages<AppExit>>().write(AppExit::success());
  }
}

}  // namespace engine::xr_detail

namespace engine {

namespace {

using xr_detail::end_session;
using xr_detail::is_loss;
using xr_detail::Shared;

// Follows the runtime's state changes. READY leads straight to Running when xrBeginSession
// succeeds; STOPPING must be answered with xrEndSession. LOSS_PENDING and EXITING both free the
// session for good, but only the latter asks the application to exit.
void on_state(World& w, Shared& x, ::XrSessionState state) {
  auto& status = w.resource_mut<engine::XrState>().status;
  switch (state) {
    case XR_SESSION_STATE_READY: {
      XrSessionBeginInfo bi{XR_TYPE_SESSION_BEGIN_INFO};
      bi.primaryViewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
      XrResult r = xrBeginSession(x.session, &bi);
      if (XR_SUCCEEDED(r)) {
        status = XrStatus::Running;
      } else if (is_loss(r)) {
        end_session(w, x, true, r);
      } else if (const auto* log = w.try_resource<Log>()) {
        status = XrStatus::Ready;
        log->error("OpenXR : session non commencée (" + xr_result_text(x.instance, r) + ")");
      }
      break;
    }
    case XR_SESSION_STATE_STOPPING: {
      // Stops the later systems of this frame from using or ending a headset frame that belongs to
      // the session being stopped.
      x.frame_begun = false;
      XrResult r = xrEndSession(x.session);
      // Returns at once, since end_session has already set the final status and Stopping would
      // overwrite it.
      if (is_loss(r)) return end_session(w, x, true, r);
      status = XrStatus::Stopping;
      break;
    }
    case XR_SESSION_STATE_IDLE: status = XrStatus::Idle; break;
    case XR_SESSION_STATE_LOSS_PENDING: end_session(w, x, true, XR_ERROR_SESSION_LOST); break;
    case XR_SESSION_STATE_EXITING: end_session(w, x, false, XR_SUCCESS); break;
    default: break;  // synchronised, visible, focused: the session runs
  }
}

// The runtime's events of this frame.
void poll_events(World& w, Shared& x) {
  // Empties the queue each frame, so several state changes can be handled in one go, such as IDLE
  // followed by READY.
  for (;;) {
    // Tested on every turn because handling an event can destroy the instance.
    if (!x.instance) return;
    XrEventDataBuffer ev{XR_TYPE_EVENT_DATA_BUFFER};
    XrResult r = xrPollEvent(x.instance, &ev);
    // This is a success code in OpenXR, so the XR_FAILED test below would not end the loop.
    if (r == XR_EVENT_UNAVAILABLE) return;
    if (XR_FAILED(r)) {
      if (is_loss(r)) end_session(w, x, true, r);
      return;
    }
    if (ev.type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED) {
      const auto& e = reinterpret_cast<const XrEventDataSessionStateChanged&>(ev);
      // Ignores events left over from a session that has been freed or replaced.
      if (x.session && e.session == x.session) on_state(w, x, e.state);
    } else if (ev.type == XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING) {
      // Reported only if something was still in use. When the status is already Unavailable and no
      // session exists, the instance is freed without a second message.
      if (w.resource<engine::XrState>().status != XrStatus::Unavailable || x.session)
        end_session(w, x, true, XR_ERROR_INSTANCE_LOST);
      else x.shutdown();
      return;
    }
  }
}

// Waits, begins, then locates the eyes. Once frame_begun is set, xr_end_frame has a frame to end,
// even if the views could not be located.
void begin_frame(World& w, Shared& x) {
  XrFrameWaitInfo wi{XR_TYPE_FRAME_WAIT_INFO};
  XrFrameState fs{XR_TYPE_FRAME_STATE};
  // Blocks until the runtime wants the next frame, which paces the whole application to the
  // headset.
  XrResult r = xrWaitFrame(x.session, &wi, &fs);
  if (XR_SUCCEEDED(r)) {
    XrFrameBeginInfo bi{XR_TYPE_FRAME_BEGIN_INFO};
    r = xrBeginFrame(x.session, &bi);
  }
  if (XR_FAILED(r)) {
    if (is_loss(r)) end_session(w, x, true, r);
    else if (const auto* log = w.try_resource<Log>())
      log->error("OpenXR : image du casque non commencée (" + xr_result_text(x.instance, r) + ")");
    return;
  }
  x.frame = fs;
  x.frame_begun = true;
  w.insert_resource(XrFrameTiming{fs.predictedDisplayTime, fs.predictedDisplayPeriod, fs.shouldRender != XR_FALSE});

  XrViewLocateInfo li{XR_TYPE_VIEW_LOCATE_INFO};
  li.viewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
  li.displayTime = fs.predictedDisplayTime;
  li.space = x.play_space;
  XrViewState vs{XR_TYPE_VIEW_STATE};
  std::vector<XrView> views(x.targets.size(), {XR_TYPE_VIEW});
  std::uint32_t n = 0;
  r = xrLocateViews(x.session, &li, &vs, static_cast<std::uint32_t>(views.size()), &n, views.data());
  if (is_loss(r)) return end_session(w, x, true, r);
  const XrViewStateFlags tracked = XR_VIEW_STATE_ORIENTATION_VALID_BIT | XR_VIEW_STATE_POSITION_VALID_BIT;
  // With no valid pose, x.views and the cameras keep their last values, and xr_end_frame draws
  // from those.
  if (XR_FAILED(r) || n != views.size() || (vs.viewStateFlags & tracked) != tracked) return;
  x.views = views;
  for (auto [eye, t, cam] : w.query<const XrEyeCamera, Transform, Camera3d>()) {
    if (eye.view >= views.size()) continue;
    const XrView& v = views[eye.view];
    Transform pose;
    pose.translation = {v.pose.position.x, v.pose.position.y, v.pose.position.z};
    pose.rotation = glm::quat(v.pose.orientation.w, v.pose.orientation.x, v.pose.orientation.y, v.pose.orientation.z);
    // Written only when the pose differs, so a still head leaves the Transform untouched.
    if (t.read() != pose) *t = pose;
    FovAngles fov{v.fov.angleLeft, v.fov.angleRight, v.fov.angleUp, v.fov.angleDown};
    if (cam.read().fov_angles != fov) cam->fov_angles = fov;
  }
}

}  // namespace

// The step the other headset systems depend on. Events come first, as they may end the session or
// make it Running within this same frame.
void xr_frame_start(World& w) {
  auto* integration = w.try_resource<xr_detail::Integration>();
  if (!integration) return;
  Shared& x = integration->get();
  poll_events(w, x);
  XrStatus status = w.resource<engine::XrState>().status;
  if (status == XrStatus::Available && x.instance) xr_detail::create_session(w, x);
  // The status is read again because create_session may have changed it. A session just made is
  // Idle, so its first frame waits for a later READY event.
  if (w.resource<engine::XrState>().status == XrStatus::Running && x.session) begin_frame(w, x);
}

}  // namespace engine
