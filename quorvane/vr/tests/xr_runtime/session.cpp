// Session life cycle, spaces and views, the frame loop and its capture of
// the submitted eye images.
#include <algorithm>
#include <cstring>

#include "quorvane/vr/tests/xr_runtime/functions.hpp"

namespace xrt {

namespace {

constexpr float half_ipd = 0.032f;

// Decides shouldRender in WaitFrame. READY, SYNCHRONIZED and STOPPING all answer false, so a frame
// loop may run without being asked to draw.
bool shows(XrSessionState s) { return s == XR_SESSION_STATE_VISIBLE || s == XR_SESSION_STATE_FOCUSED; }
// Widens shows() by SYNCHRONIZED. LocateViews marks its poses valid only in these three states.
bool synchronised(XrSessionState s) { return s == XR_SESSION_STATE_SYNCHRONIZED || shows(s); }

// The pointer stays owned by the map and lasts until the space is erased, so it is good only while
// the caller's Call holds the lock. The owning session is not looked at here; LocateSpace does
// that itself through the space's session handle.
XrResult find_space(XrSpace handle, Space** out) {
  auto it = rt().spaces.find(handle);
  if (it == rt().spaces.end()) return XR_ERROR_HANDLE_INVALID;
  *out = it->second.get();
  return XR_SUCCESS;
}

// Checks nothing: both callers have already validated the session, the pose and the out pointer.
// Reference spaces pass XR_NULL_HANDLE as the action.
XrResult new_space(XrSession session, SpaceKind kind, const XrPosef& offset, XrAction action, XrSpace* out) {
  auto space = std::make_unique<Space>();
  space->session = session;
  space->kind = kind;
  space->offset = offset;
  space->action = action;
  *out = new_handle<XrSpace>();
  rt().spaces[*out] = std::move(space);
  return XR_SUCCESS;
}

// Compares the squared length of the quaternion, which saves a square root. The identity gives 1
// and passes, w = 1.02 alone gives 1.0404 and fails, as does an all-zero orientation. A NaN
// component fails too, because both comparisons are then false.
bool valid_pose(const XrPosef& p) {
  const auto& q = p.orientation;
  float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  return n > 0.98f && n < 1.02f;
}

// A view's stage pose and field of view.
XrView eye_view(std::uint32_t i) {
  XrView v{XR_TYPE_VIEW};
  XrPosef offset{};
  offset.orientation.w = 1.0f;
  // View 0 is the left eye, on the negative x side of the head.
  offset.position.x = i == 0 ? -half_ipd : half_ipd;
  // The offset is applied in the head's own frame, so the eyes turn with the head. With an
  // unrotated head at x = 1 they land at 0.968 and 1.032.
  v.pose = compose(rt().head, offset);
  float outer = -0.87f, inner = 0.78f;
  // XrFovf takes left, right, up, down in radians. The right eye mirrors the left: -0.87 to 0.78
  // becomes -0.78 to 0.87, so each eye sees further outwards than towards the nose.
  v.fov = i == 0 ? XrFovf{outer, inner, 0.80f, -0.85f} : XrFovf{-inner, -outer, 0.80f, -0.85f};
  return v;
}

// Bit i of `bits` says whether the resource may live in memory type i. The first allowed type that
// has every wanted flag wins: with bits 0b1010, where type 1 lacks a wanted flag and type 3 has
// them all, the answer is 3. UINT32_MAX means none fits, and callers must test for it before
// allocating.
std::uint32_t memory_type(VkPhysicalDevice pd, std::uint32_t bits, VkMemoryPropertyFlags want) {
  VkPhysicalDeviceMemoryProperties mp;
  vkGetPhysicalDeviceMemoryProperties(pd, &mp);
  for (std::uint32_t i = 0; i < mp.memoryTypeCount; ++i)
    if ((bits & (1u << i)) && (mp.memoryTypes[i].propertyFlags & want) == want) return i;
  return UINT32_MAX;
}

// Records through the callback, submits and blocks until the queue is idle, so the caller may read
// results or destroy resources as soon as it returns. The queue is the application's own, taken
// from its graphics binding. Vulkan wants access to a queue externally synchronised, so the
// application must not use it during a call that ends up here.
template <class F>
bool submit(Session& s, F&& record) {
  VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  ai.commandPool = s.pool;
  ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  ai.commandBufferCount = 1;
  VkCommandBuffer cmd = VK_NULL_HANDLE;
  if (vkAllocateCommandBuffers(s.device, &ai, &cmd) != VK_SUCCESS) return false;
  VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(cmd, &bi);
  record(cmd);
  vkEndCommandBuffer(cmd);
  VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  si.commandBufferCount = 1;
  si.pCommandBuffers = &cmd;
  // The wait is skipped when the submit fails. When both succeed the command buffer is no longer
  // pending, which Vulkan requires before it may be freed below.
  bool ok = vkQueueSubmit(s.queue, 1, &si, VK_NULL_HANDLE) == VK_SUCCESS && vkQueueWaitIdle(s.queue) == VK_SUCCESS;
  vkFreeCommandBuffers(s.device, s.pool, 1, &cmd);
  return ok;
}

// A deliberately broad barrier: all stages, all mip levels and all array layers, so it fits any
// use in this file at the cost of speed. `from` must be the layout the image is really in, or
// UNDEFINED, which lets the driver drop the contents.
void barrier(VkCommandBuffer cmd, VkImage image, VkImageLayout from, VkImageLayout to) {
  VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  b.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  b.oldLayout = from;
  b.newLayout = to;
  b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = image;
  // The colour aspect is enough because the swapchain formats offered are all colour formats.
  b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
  vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0,
                       nullptr, 1, &b);
}

// Reads back the part of the last released image that a layer shows.
bool capture(Session& s, const Swapchain& sc, const XrSwapchainSubImage& sub, Captured& out) {
  // Needs `released` to be set. EndFrame sees to that by running check_projection on each layer
  // before it captures; the same check has made the extents positive, so the casts below keep
  // their values.
  VkImage image = sc.images[*sc.released];
  auto w = static_cast<std::uint32_t>(sub.imageRect.extent.width);
  auto h = static_cast<std::uint32_t>(sub.imageRect.extent.height);
  VkBufferCreateInfo bci{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  // Four bytes per pixel holds for each entry in `formats`; a format of another size would need
  // this changed. A 256 by 256 rectangle takes 262144 bytes. Widening w first makes the whole
  // product 64-bit.
  bci.size = VkDeviceSize(w) * h * 4;
  bci.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  VkBuffer buffer = VK_NULL_HANDLE;
  if (vkCreateBuffer(s.device, &bci, nullptr, &buffer) != VK_SUCCESS) return false;
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(s.device, buffer, &req);
  VkMemoryAllocateInfo mai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  mai.allocationSize = req.size;
  // Host-visible so that it can be mapped, host-coherent so that the mapping needs no explicit
  // invalidation before it is read.
  mai.memoryTypeIndex = memory_type(rt().instance->physical, req.memoryTypeBits,
                                    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
  VkDeviceMemory memory = VK_NULL_HANDLE;
  // Each step runs only if the one before succeeded, and a failure falls through to the common
  // clean-up instead of returning, so the buffer is not leaked.
  bool ok = mai.memoryTypeIndex != UINT32_MAX && vkAllocateMemory(s.device, &mai, nullptr, &memory) == VK_SUCCESS &&
            vkBindBufferMemory(s.device, buffer, memory, 0) == VK_SUCCESS;
  ok = ok && submit(s, [&](VkCommandBuffer cmd) {
    // The application releases its images in the colour-attachment layout, which is what OpenXR
    // asks for colour swapchains under Vulkan.
    barrier(cmd, image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    // Row length and image height stay zero, which tells Vulkan to pack the rows tightly: pixel
    // (x, y) of the rectangle starts at byte (y * w + x) * 4. Only mip level 0 of the layer's
    // array slice is copied.
    VkBufferImageCopy copy{};
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, sub.imageArrayIndex, 1};
    copy.imageOffset = {sub.imageRect.offset.x, sub.imageRect.offset.y, 0};
    copy.imageExtent = {w, h, 1};
    vkCmdCopyImageToBuffer(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer, 1, &copy);
    // Puts the image back in the layout the application expects the next time it acquires it.
    barrier(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  });
  void* mapped = nullptr;
  // Mapping comes after submit() has waited for the copy. `out` is written only here, so a failed
  // capture leaves the eye's earlier picture in place.
  if (ok && vkMapMemory(s.device, memory, 0, VK_WHOLE_SIZE, 0, &mapped) == VK_SUCCESS) {
    out.width = w;
    out.height = h;
    out.rgba.assign(static_cast<const std::uint8_t*>(mapped), static_cast<const std::uint8_t*>(mapped) + bci.size);
    vkUnmapMemory(s.device, memory);
  } else {
    ok = false;
  }
  vkDestroyBuffer(s.device, buffer, nullptr);
  if (memory) vkFreeMemory(s.device, memory, nullptr);
  return ok;
}

// Validates one layer and appends its two swapchains to `chains`, left eye first. EndFrame relies
// on exactly two entries per accepted layer. After a failure the list may hold one entry too many,
// which does no harm because EndFrame then returns at once.
XrResult check_projection(const XrCompositionLayerProjection& layer, std::vector<const Swapchain*>& chains) {
  Space* space = nullptr;
  if (XR_FAILED(find_space(layer.space, &space))) return XR_ERROR_HANDLE_INVALID;
  if (layer.viewCount != 2 || !layer.views) return XR_ERROR_VALIDATION_FAILURE;
  for (std::uint32_t i = 0; i < 2; ++i) {
    const XrCompositionLayerProjectionView& v = layer.views[i];
    if (v.type != XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW || !valid_pose(v.pose))
      return XR_ERROR_VALIDATION_FAILURE;
    auto it = rt().swapchains.find(v.subImage.swapchain);
    if (it == rt().swapchains.end()) return XR_ERROR_HANDLE_INVALID;
    const Swapchain& sc = *it->second;
    // A swapchain must have released an image at least once. The value stays set afterwards, so a
    // layer may go on showing the last released image while the application draws into another.
    if (!sc.released) return XR_ERROR_LAYER_INVALID;
    const XrRect2Di& r = v.subImage.imageRect;
    if (r.offset.x < 0 || r.offset.y < 0 || r.extent.width <= 0 || r.extent.height <= 0 ||
        std::uint32_t(r.offset.x + r.extent.width) > sc.width || std::uint32_t(r.offset.y + r.extent.height) > sc.height)
      return XR_ERROR_SWAPCHAIN_RECT_INVALID;
    if (v.subImage.imageArrayIndex >= sc.array_size) return XR_ERROR_VALIDATION_FAILURE;
    // The pointers stay good for the rest of EndFrame: the lock is held and the call erases no
    // swapchain.
    chains.push_back(&sc);
  }
  return XR_SUCCESS;
}

}  // namespace

// --- session ----------------------------------------------------------------------

XRT_FN(CreateSession, XrInstance instance, const XrSessionCreateInfo* info, XrSession* out) {
  Call call("xrCreateSession");
  if (XrResult r = check_instance(instance); XR_FAILED(r)) return call.fail(r);
  if (!info || !out || info->type != XR_TYPE_SESSION_CREATE_INFO) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  // Checks run from the cheapest to those that touch Vulkan. Nothing is stored in the runtime
  // until all have passed.
  if (info->systemId != system_id) return call.fail(XR_ERROR_SYSTEM_INVALID);
  Instance& in = *rt().instance;
  // The application must have asked for the graphics requirements first, as OpenXR demands.
  if (!in.requirements_queried) return call.fail(XR_ERROR_GRAPHICS_REQUIREMENTS_CALL_MISSING);
  // Only the first structure of the `next` chain is examined, so the Vulkan binding has to stand
  // at its head. Its type is tested before any other field is read.
  const auto* binding = static_cast<const XrGraphicsBindingVulkan2KHR*>(info->next);
  if (!binding || binding->type != XR_TYPE_GRAPHICS_BINDING_VULKAN2_KHR) return call.fail(XR_ERROR_GRAPHICS_DEVICE_INVALID);
  // The device must belong to the physical device that was named to the application: memory_type
  // later looks up memory types on that one.
  if (!binding->instance || !binding->device || binding->physicalDevice != in.physical)
    return call.fail(XR_ERROR_GRAPHICS_DEVICE_INVALID);
  // One session at a time. DestroySession erases the entry, after which another can be created.
  if (!rt().sessions.empty()) return call.fail(XR_ERROR_LIMIT_REACHED);
  auto s = std::make_unique<Session>();
  s->device = binding->device;
  s->queue_family = binding->queueFamilyIndex;
  vkGetDeviceQueue(s->device, binding->queueFamilyIndex, binding->queueIndex, &s->queue);
  VkCommandPoolCreateInfo pci{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  pci.queueFamilyIndex = s->queue_family;
  // The pool is the only Vulkan object made here and the last thing that can fail, so the early
  // return has nothing to free.
  if (!s->queue || vkCreateCommandPool(s->device, &pci, nullptr, &s->pool) != VK_SUCCESS)
    return call.fail(XR_ERROR_GRAPHICS_DEVICE_INVALID);
  XrSession handle = new_handle<XrSession>();
  // Taken before the move, which leaves `s` null. The object itself stays where it is, so the
  // reference remains good.
  Session& made = *s;
  rt().sessions[handle] = std::move(s);
  // The session passes through IDLE to READY straight away, with no wait for the test;
  // BeginSession accepts only READY.
  set_session_state(handle, made, XR_SESSION_STATE_IDLE);
  set_session_state(handle, made, XR_SESSION_STATE_READY);
  *out = handle;
  return XR_SUCCESS;
}

XRT_FN(DestroySession, XrSession session) {
  Call call("xrDestroySession");
  Session* s = nullptr;
  // Passing false lets a lost session through, since the application must still be able to destroy
  // it.
  if (XrResult r = find_session(session, &s, false); XR_FAILED(r)) return call.fail(r);
  // Images go first, while the session's record, which their destruction needs, still exists.
  // erase() hands back the next iterator, so the loop advances itself only when it keeps an entry.
  for (auto it = rt().swapchains.begin(); it != rt().swapchains.end();) {
    if (it->second->session == session) {
      destroy_swapchain_images(*it->second, *s);
      it = rt().swapchains.erase(it);
    } else {
      ++it;
    }
  }
  // Spaces hold no Vulkan objects, so dropping the records is enough.
  std::erase_if(rt().spaces, [&](const auto& e) { return e.second->session == session; });
  if (s->pool) vkDestroyCommandPool(s->device, s->pool, nullptr);
  // Frees the Session; `s` dangles from here on.
  rt().sessions.erase(session);
  return XR_SUCCESS;
}

XRT_FN(BeginSession, XrSession session, const XrSessionBeginInfo* info) {
  Call call("xrBeginSession");
  Session* s = nullptr;
  if (XrResult r = find_session(session, &s); XR_FAILED(r)) return call.fail(r);
  if (!info || info->type != XR_TYPE_SESSION_BEGIN_INFO) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  if (info->primaryViewConfigurationType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
    return call.fail(XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED);
  // Tested before the state: once the first WaitFrame has moved a running session past READY, a
  // second begin would otherwise be reported as not ready instead of already running.
  if (s->running) return call.fail(XR_ERROR_SESSION_RUNNING);
  if (s->state != XR_SESSION_STATE_READY) return call.fail(XR_ERROR_SESSION_NOT_READY);
  // The state stays READY; the first WaitFrame moves it on.
  s->running = true;
  return XR_SUCCESS;
}

XRT_FN(EndSession, XrSession session) {
  Call call("xrEndSession");
  Session* s = nullptr;
  if (XrResult r = find_session(session, &s); XR_FAILED(r)) return call.fail(r);
  if (!s->running) return call.fail(XR_ERROR_SESSION_NOT_RUNNING);
  // The application may not end a session on its own initiative. It has to be in STOPPING first,
  // for instance after RequestExitSession.
  if (s->state != XR_SESSION_STATE_STOPPING) return call.fail(XR_ERROR_SESSION_NOT_STOPPING);
  s->running = false;
  s->frame_open = false;
  // Times handed out before the end are forgotten, so EndFrame will refuse them with
  // XR_ERROR_TIME_INVALID.
  s->predicted.clear();
  set_session_state(session, *s, XR_SESSION_STATE_IDLE);
  // After a requested exit the session goes on from IDLE to EXITING; otherwise it rests in IDLE.
  if (s->exit_requested) set_session_state(session, *s, XR_SESSION_STATE_EXITING);
  return XR_SUCCESS;
}

XRT_FN(RequestExitSession, XrSession session) {
  Call call("xrRequestExitSession");
  Session* s = nullptr;
  if (XrResult r = find_session(session, &s); XR_FAILED(r)) return call.fail(r);
  if (!s->running) return call.fail(XR_ERROR_SESSION_NOT_RUNNING);
  s->exit_requested = true;
  // Walks down one state at a time, each test seeing the result of the one before: FOCUSED goes to
  // VISIBLE, SYNCHRONIZED, then STOPPING. A session that is running but still READY goes straight
  // to STOPPING, and one already STOPPING gets no second change.
  if (s->state == XR_SESSION_STATE_FOCUSED) set_session_state(session, *s, XR_SESSION_STATE_VISIBLE);
  if (s->state == XR_SESSION_STATE_VISIBLE) set_session_state(session, *s, XR_SESSION_STATE_SYNCHRONIZED);
  if (s->state != XR_SESSION_STATE_STOPPING) set_session_state(session, *s, XR_SESSION_STATE_STOPPING);
  return XR_SUCCESS;
}

// --- spaces and views -------------------------------------------------------------

XRT_FN(EnumerateReferenceSpaces, XrSession session, std::uint32_t capacity, std::uint32_t* count,
       XrReferenceSpaceType* out) {
  Call call("xrEnumerateReferenceSpaces");
  Session* s = nullptr;
  if (XrResult r = find_session(session, &s); XR_FAILED(r)) return call.fail(r);
  // call.done records a failure from fill, such as too small a capacity, for the test to read.
  return call.done(fill(capacity, count, out,
                    std::vector<XrReferenceSpaceType>{XR_REFERENCE_SPACE_TYPE_VIEW, XR_REFERENCE_SPACE_TYPE_LOCAL,
                                                      XR_REFERENCE_SPACE_TYPE_STAGE}));
}

XRT_FN(CreateReferenceSpace, XrSession session, const XrReferenceSpaceCreateInfo* info, XrSpace* out) {
  Call call("xrCreateReferenceSpace");
  Session* s = nullptr;
  if (XrResult r = find_session(session, &s); XR_FAILED(r)) return call.fail(r);
  if (!info || !out || info->type != XR_TYPE_REFERENCE_SPACE_CREATE_INFO) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  if (!valid_pose(info->poseInReferenceSpace)) return call.fail(XR_ERROR_POSE_INVALID);
  SpaceKind kind;
  switch (info->referenceSpaceType) {
    case XR_REFERENCE_SPACE_TYPE_VIEW: kind = SpaceKind::View; break;
    case XR_REFERENCE_SPACE_TYPE_LOCAL: kind = SpaceKind::Local; break;
    case XR_REFERENCE_SPACE_TYPE_STAGE: kind = SpaceKind::Stage; break;
    default: return call.fail(XR_ERROR_REFERENCE_SPACE_UNSUPPORTED);
  }
  return new_space(session, kind, info->poseInReferenceSpace, XR_NULL_HANDLE, out);
}

XRT_FN(GetReferenceSpaceBoundsRect, XrSession session, XrReferenceSpaceType type, XrExtent2Df* out) {
  Call call("xrGetReferenceSpaceBoundsRect");
  Session* s = nullptr;
  if (XrResult r = find_session(session, &s); XR_FAILED(r)) return call.fail(r);
  // The type is accepted unread and the extent is zero whatever it is. XR_SPACE_BOUNDS_UNAVAILABLE
  // is a success code in OpenXR, so it is returned without being recorded as a failure.
  if (!out) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  *out = {0.0f, 0.0f};
  (void)type;
  return XR_SPACE_BOUNDS_UNAVAILABLE;
}

XRT_FN(CreateActionSpace, XrSession session, const XrActionSpaceCreateInfo* info, XrSpace* out) {
  Call call("xrCreateActionSpace");
  Session* s = nullptr;
  if (XrResult r = find_session(session, &s); XR_FAILED(r)) return call.fail(r);
  if (!info || !out || info->type != XR_TYPE_ACTION_SPACE_CREATE_INFO) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  auto a = rt().actions.find(info->action);
  if (a == rt().actions.end()) return call.fail(XR_ERROR_HANDLE_INVALID);
  // Only a pose action can be located, so boolean, float and vector actions are refused.
  if (a->second->type != XR_ACTION_TYPE_POSE_INPUT) return call.fail(XR_ERROR_ACTION_TYPE_MISMATCH);
  // A null path skips this check; any other must be among the subaction paths the action holds.
  if (info->subactionPath != XR_NULL_PATH &&
      std::find(a->second->subactions.begin(), a->second->subactions.end(), info->subactionPath) ==
          a->second->subactions.end())
    return call.fail(XR_ERROR_PATH_UNSUPPORTED);
  if (!valid_pose(info->poseInActionSpace)) return call.fail(XR_ERROR_POSE_INVALID);
  return new_space(session, SpaceKind::Action, info->poseInActionSpace, info->action, out);
}

XRT_FN(LocateSpace, XrSpace space, XrSpace base, XrTime time, XrSpaceLocation* out) {
  Call call("xrLocateSpace");
  Space *sp = nullptr, *bs = nullptr;
  if (XR_FAILED(find_space(space, &sp)) || XR_FAILED(find_space(base, &bs))) return call.fail(XR_ERROR_HANDLE_INVALID);
  Session* s = nullptr;
  if (XrResult r = find_session(sp->session, &s); XR_FAILED(r)) return call.fail(r);
  if (!out || out->type != XR_TYPE_SPACE_LOCATION) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  // The time is only checked for being positive. Poses are those the test has set now, whatever
  // time is asked for.
  if (time <= 0) return call.fail(XR_ERROR_TIME_INVALID);
  auto a = stage_pose(*sp);
  auto b = stage_pose(*bs);
  // Starts from "nothing valid" with an identity pose. If either space is untracked the call still
  // succeeds, and the application learns of it from the zero flags.
  out->locationFlags = 0;
  out->pose = XrPosef{{0, 0, 0, 1}, {0, 0, 0}};
  if (a && b) {
    // Both poses are in the stage's frame; the inverse of the base brings the space into the
    // base's frame. Without rotation, a space at x = 3 seen from a base at x = 1 is at x = 2.
    out->pose = compose(inverse(*b), *a);
    out->locationFlags = XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT |
                         XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT;
  }
  return XR_SUCCESS;
}

XRT_FN(DestroySpace, XrSpace space) {
  Call call("xrDestroySpace");
  // erase() returns the number of entries removed, so zero means the handle was unknown.
  if (!rt().spaces.erase(space)) return call.fail(XR_ERROR_HANDLE_INVALID);
  return XR_SUCCESS;
}

XRT_FN(LocateViews, XrSession session, const XrViewLocateInfo* info, XrViewState* state, std::uint32_t capacity,
       std::uint32_t* count, XrView* out) {
  Call call("xrLocateViews");
  Session* s = nullptr;
  if (XrResult r = find_session(session, &s); XR_FAILED(r)) return call.fail(r);
  if (!info || !state || info->type != XR_TYPE_VIEW_LOCATE_INFO || state->type != XR_TYPE_VIEW_STATE)
    return call.fail(XR_ERROR_VALIDATION_FAILURE);
  if (info->viewConfigurationType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
    return call.fail(XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED);
  if (info->displayTime <= 0) return call.fail(XR_ERROR_TIME_INVALID);
  Space* base = nullptr;
  if (XR_FAILED(find_space(info->space, &base))) return call.fail(XR_ERROR_HANDLE_INVALID);
  // OpenXR has the caller set the type of each output element. All are checked before the count or
  // any view is written.
  for (std::uint32_t i = 0; out && i < capacity; ++i)
    if (out[i].type != XR_TYPE_VIEW) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  std::vector<XrView> views{eye_view(0), eye_view(1)};
  auto b = stage_pose(*base);
  state->viewStateFlags = 0;
  // Without a tracked base or a synchronised session the two views are still returned, but with
  // zero flags, and their poses are then not to be used.
  if (b && synchronised(s->state)) {
    for (auto& v : views) v.pose = compose(inverse(*b), v.pose);
    state->viewStateFlags = XR_VIEW_STATE_ORIENTATION_VALID_BIT | XR_VIEW_STATE_POSITION_VALID_BIT |
                            XR_VIEW_STATE_ORIENTATION_TRACKED_BIT | XR_VIEW_STATE_POSITION_TRACKED_BIT;
  }
  return call.done(fill(capacity, count, out, views));
}

// --- frames -------------------------------------------------------------------------

XRT_FN(WaitFrame, XrSession session, const XrFrameWaitInfo* info, XrFrameState* out) {
  Call call("xrWaitFrame");
  Session* s = nullptr;
  if (XrResult r = find_session(session, &s); XR_FAILED(r)) return call.fail(r);
  if ((info && info->type != XR_TYPE_FRAME_WAIT_INFO) || !out || out->type != XR_TYPE_FRAME_STATE)
    return call.fail(XR_ERROR_VALIDATION_FAILURE);
  if (!s->running) return call.fail(XR_ERROR_SESSION_NOT_RUNNING);
  // Does not block: time is simulated and moves on by one period per call. With a period of
  // 11111111 ns the first two frames are due at 1000000000 and 1011111111.
  out->predictedDisplayTime = s->next_time;
  out->predictedDisplayPeriod = rt().period;
  // Read before the transitions below, so a session's first frame reports false and the second, if
  // nothing else changes the state, reports true.
  out->shouldRender = shows(s->state) ? XR_TRUE : XR_FALSE;
  // Several waits may come before an end, as in a pipelined frame loop, so the times are kept in a
  // list and not as a single value.
  s->predicted.push_back(s->next_time);
  s->next_time += rt().period;
  ++s->waited;
  // The first frame loop synchronises the session; it is then shown and
  // has the input focus.
  if (s->state == XR_SESSION_STATE_READY) {
    set_session_state(session, *s, XR_SESSION_STATE_SYNCHRONIZED);
    set_session_state(session, *s, XR_SESSION_STATE_VISIBLE);
    set_session_state(session, *s, XR_SESSION_STATE_FOCUSED);
  }
  return XR_SUCCESS;
}

XRT_FN(BeginFrame, XrSession session, const XrFrameBeginInfo* info) {
  Call call("xrBeginFrame");
  Session* s = nullptr;
  if (XrResult r = find_session(session, &s); XR_FAILED(r)) return call.fail(r);
  if (info && info->type != XR_TYPE_FRAME_BEGIN_INFO) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  if (!s->running) return call.fail(XR_ERROR_SESSION_NOT_RUNNING);
  // Each begin uses up one wait. After one wait and one begin, a second begin fails with 1 >= 1
  // until WaitFrame is called again.
  if (s->begun >= s->waited) return call.fail(XR_ERROR_CALL_ORDER_INVALID);
  ++s->begun;
  // A begin while a frame is still open drops the older frame. XR_FRAME_DISCARDED is a success
  // code, and the new frame is open either way.
  bool discarded = s->frame_open;
  s->frame_open = true;
  return discarded ? XR_FRAME_DISCARDED : XR_SUCCESS;
}

XRT_FN(EndFrame, XrSession session, const XrFrameEndInfo* info) {
  Call call("xrEndFrame");
  Session* s = nullptr;
  if (XrResult r = find_session(session, &s); XR_FAILED(r)) return call.fail(r);
  if (!info || info->type != XR_TYPE_FRAME_END_INFO) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  if (!s->running) return call.fail(XR_ERROR_SESSION_NOT_RUNNING);
  if (!s->frame_open) return call.fail(XR_ERROR_CALL_ORDER_INVALID);
  // The application must give back exactly a time that WaitFrame handed out and that has not yet
  // been used up.
  auto t = std::find(s->predicted.begin(), s->predicted.end(), info->displayTime);
  if (t == s->predicted.end()) return call.fail(XR_ERROR_TIME_INVALID);
  if (info->environmentBlendMode != XR_ENVIRONMENT_BLEND_MODE_OPAQUE)
    return call.fail(XR_ERROR_ENVIRONMENT_BLEND_MODE_UNSUPPORTED);
  if (info->layerCount > max_layers) return call.fail(XR_ERROR_LAYER_LIMIT_EXCEEDED);
  if (info->layerCount > 0 && !info->layers) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  const XrCompositionLayerProjection* shown = nullptr;
  std::vector<const Swapchain*> chains;
  // Every layer is validated before anything changes, so a refused EndFrame leaves the frame open
  // and its display time usable for another try.
  for (std::uint32_t i = 0; i < info->layerCount; ++i) {
    const XrCompositionLayerBaseHeader* layer = info->layers[i];
    if (!layer || layer->type != XR_TYPE_COMPOSITION_LAYER_PROJECTION) return call.fail(XR_ERROR_LAYER_INVALID);
    const auto& projection = *reinterpret_cast<const XrCompositionLayerProjection*>(layer);
    if (XrResult r = check_projection(projection, chains); XR_FAILED(r)) return call.fail(r);
    // The last projection layer wins; earlier ones are checked but not captured.
    shown = &projection;
  }
  // Removes this time and all earlier ones, which belong to discarded frames. With times 1, 2 and
  // 3 outstanding, ending 2 leaves only 3.
  s->predicted.erase(s->predicted.begin(), t + 1);
  // The frame is closed before the capture, so a failed read-back ends the call with an error but
  // cannot be retried with the same frame.
  s->frame_open = false;
  if (shown) {
    // The last two entries of `chains` belong to `shown`: after two layers there are four, and the
    // eyes use entries 2 and 3. A frame without layers skips this and keeps the earlier pictures,
    // yet is counted below.
    for (std::uint32_t i = 0; i < 2; ++i)
      if (!capture(*s, *chains[chains.size() - 2 + i], shown->views[i].subImage, rt().eyes[i]))
        return call.fail(XR_ERROR_RUNTIME_FAILURE);
  }
  ++rt().frames_submitted;
  return XR_SUCCESS;
}

// --- swapchains ---------------------------------------------------------------------

namespace {

// VkFormat values in the 64-bit form OpenXR uses. Each has four bytes per pixel, which capture()
// relies on for its buffer size.
const std::vector<std::int64_t> formats{VK_FORMAT_R8G8B8A8_SRGB, VK_FORMAT_B8G8R8A8_SRGB, VK_FORMAT_R8G8B8A8_UNORM};

// Also looks up the session, so calls on a swapchain report a lost session. DestroySwapchain does
// not use this, because it has to work after a loss.
XrResult find_swapchain(XrSwapchain handle, Swapchain** out) {
  auto it = rt().swapchains.find(handle);
  if (it == rt().swapchains.end()) return XR_ERROR_HANDLE_INVALID;
  Session* s = nullptr;
  if (XrResult r = find_session(it->second->session, &s); XR_FAILED(r)) return r;
  *out = it->second.get();
  return XR_SUCCESS;
}

}  // namespace

XRT_FN(EnumerateSwapchainFormats, XrSession session, std::uint32_t capacity, std::uint32_t* count,
       std::int64_t* out) {
  Call call("xrEnumerateSwapchainFormats");
  Session* s = nullptr;
  if (XrResult r = find_session(session, &s); XR_FAILED(r)) return call.fail(r);
  return call.done(fill(capacity, count, out, formats));
}

XRT_FN(CreateSwapchain, XrSession session, const XrSwapchainCreateInfo* info, XrSwapchain* out) {
  Call call("xrCreateSwapchain");
  Session* s = nullptr;
  if (XrResult r = find_session(session, &s); XR_FAILED(r)) return call.fail(r);
  if (!info || !out || info->type != XR_TYPE_SWAPCHAIN_CREATE_INFO) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  if (std::find(formats.begin(), formats.end(), info->format) == formats.end())
    return call.fail(XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED);
  // Both sides may be 1 to 4096. Cube maps and multisampled images are refused: the images are
  // made 2D with one sample, and a copy to a buffer needs a single-sampled source.
  if (info->width == 0 || info->height == 0 || info->width > max_image_size || info->height > max_image_size ||
      info->faceCount != 1 || info->arraySize == 0 || info->mipCount == 0 || info->sampleCount != 1)
    return call.fail(XR_ERROR_VALIDATION_FAILURE);
  auto sc = std::make_unique<Swapchain>();
  sc->session = session;
  sc->width = info->width;
  sc->height = info->height;
  sc->array_size = info->arraySize;
  VkImageCreateInfo ici{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  ici.imageType = VK_IMAGE_TYPE_2D;
  ici.format = static_cast<VkFormat>(info->format);
  ici.extent = {info->width, info->height, 1};
  ici.mipLevels = info->mipCount;
  ici.arrayLayers = info->arraySize;
  ici.samples = VK_SAMPLE_COUNT_1_BIT;
  ici.tiling = VK_IMAGE_TILING_OPTIMAL;
  // The runtime reads the images back (transfer source) besides what the
  // application asked for.
  ici.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  if (info->usageFlags & XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT) ici.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  if (info->usageFlags & XR_SWAPCHAIN_USAGE_SAMPLED_BIT) ici.usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
  if (info->usageFlags & XR_SWAPCHAIN_USAGE_TRANSFER_DST_BIT) ici.usage |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (info->usageFlags & XR_SWAPCHAIN_USAGE_MUTABLE_FORMAT_BIT) ici.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
  // The barrier after the loop moves the images out of this layout, so their contents are
  // undefined until the application draws.
  ici.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  for (std::uint32_t i = 0; i < image_count; ++i) {
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    if (vkCreateImage(s->device, &ici, nullptr, &image) != VK_SUCCESS) {
      destroy_swapchain_images(*sc, *s);
      return call.fail(XR_ERROR_RUNTIME_FAILURE);
    }
    // Stored before its memory is allocated, so that the clean-up in the failure branch below
    // finds the image.
    sc->images.push_back(image);
    VkMemoryRequirements req;
    vkGetImageMemoryRequirements(s->device, image, &req);
    VkMemoryAllocateInfo mai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    mai.allocationSize = req.size;
    mai.memoryTypeIndex = memory_type(rt().instance->physical, req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (mai.memoryTypeIndex == UINT32_MAX || vkAllocateMemory(s->device, &mai, nullptr, &memory) != VK_SUCCESS ||
        vkBindImageMemory(s->device, image, memory, 0) != VK_SUCCESS) {
      // Allocation may have succeeded and binding failed; the memory must then join the list to be
      // freed with the rest.
      if (memory) sc->memory.push_back(memory);
      destroy_swapchain_images(*sc, *s);
      return call.fail(XR_ERROR_RUNTIME_FAILURE);
    }
    sc->memory.push_back(memory);
  }
  // Colour images are handed out in the colour-attachment layout.
  submit(*s, [&](VkCommandBuffer cmd) {
    for (VkImage image : sc->images)
      barrier(cmd, image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  });
  *out = new_handle<XrSwapchain>();
  rt().swapchains[*out] = std::move(sc);
  return XR_SUCCESS;
}

XRT_FN(DestroySwapchain, XrSwapchain swapchain) {
  Call call("xrDestroySwapchain");
  auto it = rt().swapchains.find(swapchain);
  if (it == rt().swapchains.end()) return call.fail(XR_ERROR_HANDLE_INVALID);
  Session* s = nullptr;
  // False, so that images are freed even when the session is lost. The record is erased in any
  // case.
  if (XR_SUCCEEDED(find_session(it->second->session, &s, false))) destroy_swapchain_images(*it->second, *s);
  rt().swapchains.erase(it);
  return XR_SUCCESS;
}

XRT_FN(EnumerateSwapchainImages, XrSwapchain swapchain, std::uint32_t capacity, std::uint32_t* count,
       XrSwapchainImageBaseHeader* out) {
  Call call("xrEnumerateSwapchainImages");
  Swapchain* sc = nullptr;
  // Written out instead of using fill(), because only the `image` field may be set: each element's
  // type and `next` belong to the caller.
  if (XrResult r = find_swapchain(swapchain, &sc); XR_FAILED(r)) return call.fail(r);
  if (!count) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  *count = static_cast<std::uint32_t>(sc->images.size());
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < sc->images.size()) return call.fail(XR_ERROR_SIZE_INSUFFICIENT);
  auto* images = reinterpret_cast<XrSwapchainImageVulkan2KHR*>(out);
  for (std::size_t i = 0; i < sc->images.size(); ++i) {
    // Checked element by element, so elements before a wrong one have already been filled in when
    // the call fails.
    if (images[i].type != XR_TYPE_SWAPCHAIN_IMAGE_VULKAN2_KHR) return call.fail(XR_ERROR_VALIDATION_FAILURE);
    images[i].image = sc->images[i];
  }
  return XR_SUCCESS;
}

XRT_FN(AcquireSwapchainImage, XrSwapchain swapchain, const XrSwapchainImageAcquireInfo* info, std::uint32_t* index) {
  Call call("xrAcquireSwapchainImage");
  Swapchain* sc = nullptr;
  if (XrResult r = find_swapchain(swapchain, &sc); XR_FAILED(r)) return call.fail(r);
  if ((info && info->type != XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO) || !index) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  // An image counts as acquired until it is released, waited for or not. All three can be out at
  // once; a fourth acquire fails.
  if (sc->acquired.size() >= sc->images.size()) return call.fail(XR_ERROR_CALL_ORDER_INVALID);
  *index = sc->next;
  sc->acquired.push_back(sc->next);
  // Hands images out in turn: 0, 1, 2, 0. The divisor is not zero, since a swapchain is registered
  // only after all its images exist.
  sc->next = (sc->next + 1) % static_cast<std::uint32_t>(sc->images.size());
  return XR_SUCCESS;
}

XRT_FN(WaitSwapchainImage, XrSwapchain swapchain, const XrSwapchainImageWaitInfo* info) {
  Call call("xrWaitSwapchainImage");
  Swapchain* sc = nullptr;
  if (XrResult r = find_swapchain(swapchain, &sc); XR_FAILED(r)) return call.fail(r);
  if (!info || info->type != XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  // One image at a time can be in the waited state; it must be released before the next wait. The
  // oldest acquired image is the one waited for, and the call returns at once without using the
  // timeout.
  if (sc->waited || sc->acquired.empty()) return call.fail(XR_ERROR_CALL_ORDER_INVALID);
  // The index stays at the front of `acquired` until the release takes it off.
  sc->waited = sc->acquired.front();
  return XR_SUCCESS;
}

XRT_FN(ReleaseSwapchainImage, XrSwapchain swapchain, const XrSwapchainImageReleaseInfo* info) {
  Call call("xrReleaseSwapchainImage");
  Swapchain* sc = nullptr;
  if (XrResult r = find_swapchain(swapchain, &sc); XR_FAILED(r)) return call.fail(r);
  if (info && info->type != XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  if (!sc->waited) return call.fail(XR_ERROR_CALL_ORDER_INVALID);
  // From here on EndFrame shows this image. It replaces the one released before, even if that one
  // was never submitted.
  sc->released = *sc->waited;
  sc->waited.reset();
  // The front is the image just released, because waiting took the front and new acquisitions join
  // at the back.
  sc->acquired.pop_front();
  return XR_SUCCESS;
}

}  // namespace xrt
