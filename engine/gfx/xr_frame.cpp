// The headset's frame: action sets synchronised, spaces located, each eye
// drawn into its swapchain image and the frame handed to the runtime.
#include "engine/gfx/xr_internal.hpp"
#include "engine/log.hpp"

namespace engine {

namespace {

using xr_detail::end_session;
using xr_detail::is_loss;
using xr_detail::Shared;

// Gives the shared state only while frames may be exchanged: the integration exists, the status is
// Running and a session handle is held. Null in every other case, so callers test the pointer
// once.
Shared* running(World& w) {
  auto* integration = w.try_resource<xr_detail::Integration>();
  const auto* state = w.try_resource<XrState>();
  if (!integration || !state || state->status != XrStatus::Running || !integration->get().session) return nullptr;
  return &integration->get();
}

void log_error(World& w, const std::string& text) {
  if (const auto* log = w.try_resource<Log>()) log->error(text);
}

// OpenXR stores a quaternion as x, y, z, w while glm's constructor takes w first. The identity (0,
// 0, 0, 1) must become quat(1, 0, 0, 0).
Transform pose_of(const XrPosef& p) {
  Transform t;
  t.translation = {p.position.x, p.position.y, p.position.z};
  t.rotation = glm::quat(p.orientation.w, p.orientation.x, p.orientation.y, p.orientation.z);
  return t;
}

// Draws view `i` into its next swapchain image; false when it could not.
bool draw_view(World& w, Shared& x, std::uint32_t i, const FrameInput& scene, const CameraView& camera) {
  xr_detail::ViewTarget& t = x.targets[i];
  std::uint32_t index = 0;
  XrSwapchainImageAcquireInfo ai{XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO};
  XrResult r = xrAcquireSwapchainImage(t.swapchain, &ai, &index);
  if (XR_SUCCEEDED(r)) {
    XrSwapchainImageWaitInfo wi{XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO};
    // The runtime may still be reading the acquired image. Drawing must not start before this wait
    // succeeds, so it has no time limit.
    wi.timeout = XR_INFINITE_DURATION;
    r = xrWaitSwapchainImage(t.swapchain, &wi);
  }
  // A loss is not logged here: xr_end_frame goes on to call xrEndFrame and ends the session if
  // that reports the loss.
  if (XR_FAILED(r) || index >= t.images.size()) {
    if (!is_loss(r)) log_error(w, "OpenXR : image de l'œil indisponible (" + xr_result_text(x.instance, r) + ")");
    return false;
  }
  auto& renderer = *w.resource_mut<RenderDevice>().renderer;
  ExternalImage target;
  target.image = reinterpret_cast<VkImage_T*>(t.images[index]);
  target.width = t.width;
  target.height = t.height;
  // XR_KHR_vulkan_enable2 expects a colour image to be in this layout when it is released.
  target.final_layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  target.history = i + 1;  // one history per eye
  auto drawn = renderer.render_camera_to(scene, camera, target);
  if (!drawn) log_error(w, "OpenXR : œil non rendu : " + drawn.error());
  // The image is released even when drawing failed, since an image kept would be missing from
  // later acquisitions. The view still counts as not drawn.
  XrSwapchainImageReleaseInfo ri{XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO};
  r = xrReleaseSwapchainImage(t.swapchain, &ri);
  return drawn && XR_SUCCEEDED(r);
}

}  // namespace

// Reads the requests before testing for a running session, so those written while none runs are
// consumed and dropped instead of being synchronised later.
void xr_sync_actions(World& w) {
  auto* integration = w.try_resource<xr_detail::Integration>();
  if (!integration) return;
  Shared& x = integration->get();
  std::vector<XrActiveActionSet> active;
  if (auto* m = w.try_resource<Messages<XrSyncActionSet>>()) {
    // XR_NULL_PATH sets no subaction filter: the whole set is synchronised, for both hands.
    for (const XrSyncActionSet* s : m->from(x.sync_cursor)) active.push_back({s->set, XR_NULL_PATH});
    x.sync_cursor = m->next_id();
  }
  if (active.empty() || !running(w)) return;
  XrActionsSyncInfo si{XR_TYPE_ACTIONS_SYNC_INFO};
  si.countActiveActionSets = static_cast<std::uint32_t>(active.size());
  si.activeActionSets = active.data();
  XrResult r = xrSyncActions(x.session, &si);
  if (is_loss(r)) end_session(w, x, true, r);
}

// Needs the frame that xr_frame_start began, because spaces are located at its predicted display
// time.
void xr_locate_spaces(World& w) {
  Shared* x = running(w);
  if (!x || !x->frame_begun) return;
  // A loss is kept until the loop is over: end_session despawns the very entities this query
  // walks.
  XrResult lost = XR_SUCCESS;
  for (auto [space, t] : w.query<const XrSpaceEntity, Transform>()) {
    XrSpaceLocation loc{XR_TYPE_SPACE_LOCATION};
    XrResult r = xrLocateSpace(space.space, x->play_space, x->frame.predictedDisplayTime, &loc);
    if (is_loss(r)) {
      lost = r;
      break;
    }
    const XrSpaceLocationFlags valid = XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT;
    // Without both a valid position and a valid orientation the entity keeps its last pose.
    if (XR_FAILED(r) || (loc.locationFlags & valid) != valid) continue;
    Transform pose = pose_of(loc.pose);
    if (t.read() != pose) *t = pose;
  }
  if (lost != XR_SUCCESS) end_session(w, *x, true, lost);
}

void xr_end_frame(World& w) {
  Shared* x = running(w);
  if (!x || !x->frame_begun) return;
  // Cleared before any drawing. From here the function runs through to xrEndFrame, as a frame
  // begun must be ended even with nothing to show.
  x->frame_begun = false;
  std::vector<XrCompositionLayerProjectionView> views;
  auto* dev = w.try_resource_mut<RenderDevice>();
  // The views stay empty until begin_frame has located them once, so the sizes differ (0 against
  // 2, say) and nothing is drawn before the eyes have a pose.
  if (x->frame.shouldRender && x->views.size() == x->targets.size() && dev && dev->renderer) {
    FrameInput scene = scene_frame(w);
    views.assign(x->views.size(), {XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW});
    std::uint32_t drawn = 0;
    for (auto [eye, cam, gt] : w.query<const XrEyeCamera, const Camera3d, const GlobalTransform>()) {
      if (eye.view >= views.size() || !draw_view(w, *x, eye.view, scene, {cam, gt.matrix})) continue;
      const xr_detail::ViewTarget& t = x->targets[eye.view];
      XrCompositionLayerProjectionView& v = views[eye.view];
      // The pose and angles located in begin_frame, which also placed the eye camera. The runtime
      // corrects the image for later head movement from these, so they must match what was drawn.
      v.pose = x->views[eye.view].pose;
      v.fov = x->views[eye.view].fov;
      v.subImage.swapchain = t.swapchain;
      v.subImage.imageRect = {{0, 0}, {std::int32_t(t.width), std::int32_t(t.height)}};
      ++drawn;
    }
    // All views or none: with two views and one failure, drawn is 1, the list is emptied and the
    // frame ends with a layer count of 0.
    if (drawn != views.size()) views.clear();
  }
  XrCompositionLayerProjection layer{XR_TYPE_COMPOSITION_LAYER_PROJECTION};
  layer.space = x->play_space;
  layer.viewCount = static_cast<std::uint32_t>(views.size());
  layer.views = views.data();
  const XrCompositionLayerBaseHeader* layers[] = {reinterpret_cast<const XrCompositionLayerBaseHeader*>(&layer)};
  XrFrameEndInfo ei{XR_TYPE_FRAME_END_INFO};
  ei.displayTime = x->frame.predictedDisplayTime;
  ei.environmentBlendMode = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
  ei.layerCount = views.empty() ? 0 : 1;
  ei.layers = layers;
  XrResult r = xrEndFrame(x->session, &ei);
  if (is_loss(r)) end_session(w, *x, true, r);
  else if (XR_FAILED(r)) log_error(w, "OpenXR : image du casque refusée (" + xr_result_text(x->instance, r) + ")");
}

}  // namespace engine
