// Instance, system, views, paths and events; Vulkan through the runtime.
#include <algorithm>
#include <cstring>
#include <string_view>

#include <openxr/openxr_reflection.h>

#include "quorvane/vr/tests/xr_runtime/functions.hpp"

namespace xrt {

namespace {

// Implements what an application does before it has a session: create the instance, find the
// headset, ask for its views, turn path strings into ids, poll events and set up Vulkan. Each
// entry point opens a `Call`, checks its handles, then its arguments, and only then touches the
// state, so a refused call changes nothing but the call count and the last error. Vulkan setup
// runs in order: instance, physical device, logical device. The physical device chosen in the
// second step is remembered in the instance and checked in the third.
XrResult check_system(XrInstance instance, XrSystemId system) {
  if (XrResult r = check_instance(instance); XR_FAILED(r)) return r;
  return system == system_id ? XR_SUCCESS : XR_ERROR_SYSTEM_INVALID;
}

// Path syntax: "/" then segments of lower-case letters, digits, "-", "_"
// and "."; no empty segment, no "/" at the end.
bool well_formed_path(std::string_view p) {
  // The size test comes first because `front` and `back` need a non-empty view. It also turns away
  // "/" alone. The upper limit counts the terminating zero, so a path of exactly
  // XR_MAX_PATH_LENGTH characters is too long.
  if (p.size() < 2 || p.front() != '/' || p.back() == '/' || p.size() >= XR_MAX_PATH_LENGTH) return false;
  char prev = '\0';
  for (char c : p) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '/';
    // "/user/hand/left" passes; "/user//hand" fails on the second slash in a row and "/User" on
    // the capital letter.
    if (!ok || (c == '/' && prev == '/')) return false;
    prev = c;
  }
  return true;
}

}  // namespace

XRT_FN(EnumerateInstanceExtensionProperties, const char* layer, std::uint32_t capacity, std::uint32_t* count,
       XrExtensionProperties* out) {
  Call call("xrEnumerateInstanceExtensionProperties");
  // The runtime offers no API layers, so asking for the extensions of any named layer fails.
  if (layer) return call.fail(XR_ERROR_API_LAYER_NOT_PRESENT);
  XrExtensionProperties vulkan{XR_TYPE_EXTENSION_PROPERTIES};
  std::strcpy(vulkan.extensionName, XR_KHR_VULKAN_ENABLE2_EXTENSION_NAME);
  vulkan.extensionVersion = XR_KHR_vulkan_enable2_SPEC_VERSION;
  // The caller must set the type of each element it offers. With a null `out`, as in a query for
  // the count alone, there is nothing to check.
  for (std::uint32_t i = 0; out && i < capacity; ++i)
    if (out[i].type != XR_TYPE_EXTENSION_PROPERTIES) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  return call.done(fill(capacity, count, out, std::vector<XrExtensionProperties>{vulkan}));
}

XRT_FN(CreateInstance, const XrInstanceCreateInfo* info, XrInstance* out) {
  Call call("xrCreateInstance");
  if (!info || !out || info->type != XR_TYPE_INSTANCE_CREATE_INFO) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  // Only the major number matters: a request for 1.0 and one for 1.1 both pass, 2.0 does not.
  if (XR_VERSION_MAJOR(info->applicationInfo.apiVersion) != 1) return call.fail(XR_ERROR_API_VERSION_UNSUPPORTED);
  if (info->applicationInfo.applicationName[0] == '\0') return call.fail(XR_ERROR_NAME_INVALID);
  if (info->enabledApiLayerCount != 0) return call.fail(XR_ERROR_API_LAYER_NOT_PRESENT);
  // The global state has room for a single instance, and the helpers assume it.
  if (rt().instance) return call.fail(XR_ERROR_LIMIT_REACHED);
  // Built aside and stored only after the extension list has passed, so an unknown extension
  // leaves no half-made instance behind.
  auto instance = std::make_unique<Instance>();
  instance->application = info->applicationInfo.applicationName;
  for (std::uint32_t i = 0; i < info->enabledExtensionCount; ++i) {
    std::string_view e = info->enabledExtensionNames[i];
    if (e != XR_KHR_VULKAN_ENABLE2_EXTENSION_NAME) return call.fail(XR_ERROR_EXTENSION_NOT_PRESENT);
    // `GetInstanceProcAddr` reads this flag and hides the Vulkan functions from instances that did
    // not ask for them.
    instance->vulkan_enabled = true;
  }
  rt().instance = std::move(instance);
  rt().instance_handle = new_handle<XrInstance>();
  *out = rt().instance_handle;
  return XR_SUCCESS;
}

XRT_FN(DestroyInstance, XrInstance instance) {
  Call call("xrDestroyInstance");
  if (XrResult r = check_instance(instance); XR_FAILED(r)) return call.fail(r);
  // Child handles go with their parent.
  std::vector<XrSession> sessions;
  // The handles are copied first, because removing sessions while walking the map would invalidate
  // the loop's iterator.
  for (const auto& [h, s] : rt().sessions) sessions.push_back(h);
  for (XrSession s : sessions) DestroySession(s);
  rt().action_sets.clear();
  rt().actions.clear();
  rt().bindings.clear();
  // Queued events and interned paths go with the instance, so path ids obtained earlier no longer
  // mean anything.
  rt().instance.reset();
  rt().instance_handle = XR_NULL_HANDLE;
  return XR_SUCCESS;
}

XRT_FN(GetInstanceProperties, XrInstance instance, XrInstanceProperties* out) {
  Call call("xrGetInstanceProperties");
  if (XrResult r = check_instance(instance); XR_FAILED(r)) return call.fail(r);
  if (!out || out->type != XR_TYPE_INSTANCE_PROPERTIES) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  out->runtimeVersion = XR_MAKE_VERSION(0, 1, 0);
  std::strcpy(out->runtimeName, "Quorvane test runtime");
  return XR_SUCCESS;
}

XRT_FN(PollEvent, XrInstance instance, XrEventDataBuffer* out) {
  Call call("xrPollEvent");
  if (XrResult r = check_instance(instance); XR_FAILED(r)) return call.fail(r);
  if (!out || out->type != XR_TYPE_EVENT_DATA_BUFFER) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  auto& events = rt().instance->events;
  // Not an error, so it bypasses `fail` and leaves the last error as it was.
  if (events.empty()) return XR_EVENT_UNAVAILABLE;
  *out = events.front();
  events.pop_front();
  return XR_SUCCESS;
}

XRT_FN(ResultToString, XrInstance instance, XrResult value, char buffer[XR_MAX_RESULT_STRING_SIZE]) {
  Call call("xrResultToString");
  if (XrResult r = check_instance(instance); XR_FAILED(r)) return call.fail(r);
  std::string text = result_name(value);
  // A value the headers don't know still gets a distinct text, chosen by its sign: 12345 becomes
  // "XR_UNKNOWN_SUCCESS_12345" and -12345 becomes "XR_UNKNOWN_FAILURE_-12345".
  if (text == "XR_UNKNOWN")
    text = std::string(XR_SUCCEEDED(value) ? "XR_UNKNOWN_SUCCESS_" : "XR_UNKNOWN_FAILURE_") + std::to_string(value);
  // The buffer size is fixed by the API; longer text is cut and still terminated.
  std::snprintf(buffer, XR_MAX_RESULT_STRING_SIZE, "%s", text.c_str());
  return XR_SUCCESS;
}

XRT_FN(StructureTypeToString, XrInstance instance, XrStructureType value, char buffer[XR_MAX_STRUCTURE_NAME_SIZE]) {
  Call call("xrStructureTypeToString");
  if (XrResult r = check_instance(instance); XR_FAILED(r)) return call.fail(r);
  const char* name = nullptr;
// The reflection header's list expands this into one case per structure type, so the names follow
// the OpenXR headers without a table to maintain here.
#define XRT_TYPE_CASE(n, v) \
  case n: name = #n; break;
  switch (value) {
    XR_LIST_ENUM_XrStructureType(XRT_TYPE_CASE)
    default: break;
  }
#undef XRT_TYPE_CASE
  // `name` stays null when no case matched, and the number is printed instead.
  if (name) std::snprintf(buffer, XR_MAX_STRUCTURE_NAME_SIZE, "%s", name);
  else std::snprintf(buffer, XR_MAX_STRUCTURE_NAME_SIZE, "XR_UNKNOWN_STRUCTURE_TYPE_%d", int(value));
  return XR_SUCCESS;
}

XRT_FN(GetSystem, XrInstance instance, const XrSystemGetInfo* info, XrSystemId* out) {
  Call call("xrGetSystem");
  if (XrResult r = check_instance(instance); XR_FAILED(r)) return call.fail(r);
  if (!info || !out || info->type != XR_TYPE_SYSTEM_GET_INFO) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  // The only form factor is a head-mounted display; a handheld one is refused.
  if (info->formFactor != XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY) return call.fail(XR_ERROR_FORM_FACTOR_UNSUPPORTED);
  *out = system_id;
  return XR_SUCCESS;
}

XRT_FN(GetSystemProperties, XrInstance instance, XrSystemId system, XrSystemProperties* out) {
  Call call("xrGetSystemProperties");
  if (XrResult r = check_system(instance, system); XR_FAILED(r)) return call.fail(r);
  if (!out || out->type != XR_TYPE_SYSTEM_PROPERTIES) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  out->systemId = system_id;
  out->vendorId = 0;
  std::strcpy(out->systemName, "Quorvane test headset");
  out->graphicsProperties = {max_image_size, max_image_size, max_layers};
  // Orientation and position are both reported as tracked.
  out->trackingProperties = {XR_TRUE, XR_TRUE};
  return XR_SUCCESS;
}

XRT_FN(EnumerateEnvironmentBlendModes, XrInstance instance, XrSystemId system, XrViewConfigurationType type,
       std::uint32_t capacity, std::uint32_t* count, XrEnvironmentBlendMode* out) {
  Call call("xrEnumerateEnvironmentBlendModes");
  if (XrResult r = check_system(instance, system); XR_FAILED(r)) return call.fail(r);
  if (type != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO) return call.fail(XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED);
  // Opaque is the only mode, as for a headset that does not show the real surroundings.
  return call.done(fill(capacity, count, out, std::vector<XrEnvironmentBlendMode>{XR_ENVIRONMENT_BLEND_MODE_OPAQUE}));
}

XRT_FN(EnumerateViewConfigurations, XrInstance instance, XrSystemId system, std::uint32_t capacity,
       std::uint32_t* count, XrViewConfigurationType* out) {
  Call call("xrEnumerateViewConfigurations");
  if (XrResult r = check_system(instance, system); XR_FAILED(r)) return call.fail(r);
  return call.done(fill(capacity, count, out, std::vector<XrViewConfigurationType>{XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO}));
}

XRT_FN(GetViewConfigurationProperties, XrInstance instance, XrSystemId system, XrViewConfigurationType type,
       XrViewConfigurationProperties* out) {
  Call call("xrGetViewConfigurationProperties");
  if (XrResult r = check_system(instance, system); XR_FAILED(r)) return call.fail(r);
  if (type != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO) return call.fail(XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED);
  if (!out || out->type != XR_TYPE_VIEW_CONFIGURATION_PROPERTIES) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  out->viewConfigurationType = type;
  // The application has to render with the field of view that it is given for each view.
  out->fovMutable = XR_FALSE;
  return XR_SUCCESS;
}

XRT_FN(EnumerateViewConfigurationViews, XrInstance instance, XrSystemId system, XrViewConfigurationType type,
       std::uint32_t capacity, std::uint32_t* count, XrViewConfigurationView* out) {
  Call call("xrEnumerateViewConfigurationViews");
  if (XrResult r = check_system(instance, system); XR_FAILED(r)) return call.fail(r);
  if (type != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO) return call.fail(XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED);
  for (std::uint32_t i = 0; out && i < capacity; ++i)
    if (out[i].type != XR_TYPE_VIEW_CONFIGURATION_VIEW) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  XrViewConfigurationView v{XR_TYPE_VIEW_CONFIGURATION_VIEW};
  // Read at the time of the call, so a test must set the view size before the application asks for
  // it.
  v.recommendedImageRectWidth = rt().view_width;
  v.recommendedImageRectHeight = rt().view_height;
  v.maxImageRectWidth = v.maxImageRectHeight = max_image_size;
  // One sample per pixel is both the advice and the limit; an application that wants multisampling
  // resolves it before it writes to the swapchain.
  v.recommendedSwapchainSampleCount = v.maxSwapchainSampleCount = 1;
  // One entry per eye, and both eyes are the same size.
  return call.done(fill(capacity, count, out, std::vector<XrViewConfigurationView>{v, v}));
}

XRT_FN(StringToPath, XrInstance instance, const char* text, XrPath* out) {
  Call call("xrStringToPath");
  if (XrResult r = check_instance(instance); XR_FAILED(r)) return call.fail(r);
  if (!text || !out) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  // Malformed text is refused before interning, so the path list holds no malformed path from this
  // call.
  if (!well_formed_path(text)) return call.fail(XR_ERROR_PATH_FORMAT_INVALID);
  *out = intern_path(text);
  return XR_SUCCESS;
}

XRT_FN(PathToString, XrInstance instance, XrPath path, std::uint32_t capacity, std::uint32_t* count, char* out) {
  Call call("xrPathToString");
  if (XrResult r = check_instance(instance); XR_FAILED(r)) return call.fail(r);
  // Null for XR_NULL_PATH and for ids beyond the last interned path.
  const std::string* text = path_text(path);
  if (!text) return call.fail(XR_ERROR_PATH_INVALID);
  std::vector<char> chars(text->begin(), text->end());
  // The terminating zero is part of the reported size: "/user" needs a capacity of 6.
  chars.push_back('\0');
  return call.done(fill(capacity, count, out, chars));
}

// --- Vulkan ---------------------------------------------------------------------

XRT_FN(GetVulkanGraphicsRequirements2KHR, XrInstance instance, XrSystemId system,
       XrGraphicsRequirementsVulkanKHR* out) {
  Call call("xrGetVulkanGraphicsRequirements2KHR");
  if (XrResult r = check_system(instance, system); XR_FAILED(r)) return call.fail(r);
  if (!out || out->type != XR_TYPE_GRAPHICS_REQUIREMENTS_VULKAN2_KHR) return call.fail(XR_ERROR_VALIDATION_FAILURE);
  // Accepts Vulkan 1.0 up to 1.3.
  out->minApiVersionSupported = XR_MAKE_VERSION(1, 0, 0);
  out->maxApiVersionSupported = XR_MAKE_VERSION(1, 3, 0);
  // Records that the application asked, which OpenXR demands before a session is created with
  // Vulkan.
  rt().instance->requirements_queried = true;
  return XR_SUCCESS;
}

XRT_FN(CreateVulkanInstanceKHR, XrInstance instance, const XrVulkanInstanceCreateInfoKHR* info, VkInstance* out,
       VkResult* result) {
  Call call("xrCreateVulkanInstanceKHR");
  // A null `info` is passed on as system 0 and fails this check, which relies on `system_id` not
  // being 0. The lines below read `info` without testing it again.
  if (XrResult r = check_system(instance, info ? info->systemId : 0); XR_FAILED(r)) return call.fail(r);
  if (info->type != XR_TYPE_VULKAN_INSTANCE_CREATE_INFO_KHR || info->createFlags != 0 ||
      !info->pfnGetInstanceProcAddr || !info->vulkanCreateInfo || !out || !result)
    return call.fail(XR_ERROR_VALIDATION_FAILURE);
  // This runtime needs no instance extension of its own.
  auto create = reinterpret_cast<PFN_vkCreateInstance>(info->pfnGetInstanceProcAddr(nullptr, "vkCreateInstance"));
  // The function was looked up through the application's own Vulkan entry point, with no instance,
  // as Vulkan allows for `vkCreateInstance`.
  if (!create) return call.fail(XR_ERROR_RUNTIME_FAILURE);
  *result = create(info->vulkanCreateInfo, info->vulkanAllocator, out);
  // Success here means only that Vulkan was called. A Vulkan failure is in `*result`, so the
  // caller has to look at both values.
  return XR_SUCCESS;
}

XRT_FN(GetVulkanGraphicsDevice2KHR, XrInstance instance, const XrVulkanGraphicsDeviceGetInfoKHR* info,
       VkPhysicalDevice* out) {
  Call call("xrGetVulkanGraphicsDevice2KHR");
  if (XrResult r = check_system(instance, info ? info->systemId : 0); XR_FAILED(r)) return call.fail(r);
  if (info->type != XR_TYPE_VULKAN_GRAPHICS_DEVICE_GET_INFO_KHR || !info->vulkanInstance || !out)
    return call.fail(XR_ERROR_VALIDATION_FAILURE);
  // The first call asks for the number of devices, the second fills the list.
  std::uint32_t n = 0;
  vkEnumeratePhysicalDevices(info->vulkanInstance, &n, nullptr);
  std::vector<VkPhysicalDevice> devices(n);
  vkEnumeratePhysicalDevices(info->vulkanInstance, &n, devices.data());
  // `front` below needs at least one device, so a machine without one ends here.
  if (devices.empty()) return call.fail(XR_ERROR_RUNTIME_FAILURE);
  // The headset is driven by the first device, as a real one is by the
  // GPU it is plugged into.
  rt().instance->physical = devices.front();
  *out = devices.front();
  return XR_SUCCESS;
}

XRT_FN(CreateVulkanDeviceKHR, XrInstance instance, const XrVulkanDeviceCreateInfoKHR* info, VkDevice* out,
       VkResult* result) {
  Call call("xrCreateVulkanDeviceKHR");
  if (XrResult r = check_system(instance, info ? info->systemId : 0); XR_FAILED(r)) return call.fail(r);
  if (info->type != XR_TYPE_VULKAN_DEVICE_CREATE_INFO_KHR || info->createFlags != 0 ||
      !info->pfnGetInstanceProcAddr || !info->vulkanCreateInfo || !out || !result)
    return call.fail(XR_ERROR_VALIDATION_FAILURE);
  // Holding to the remembered device keeps rendering on the GPU that the headset is said to be
  // attached to. Before one has been chosen there is nothing valid to match.
  if (!info->vulkanPhysicalDevice || info->vulkanPhysicalDevice != rt().instance->physical)
    return call.fail(XR_ERROR_GRAPHICS_DEVICE_INVALID);
  *result = vkCreateDevice(info->vulkanPhysicalDevice, info->vulkanCreateInfo, info->vulkanAllocator, out);
  // As with the Vulkan instance, the outcome of the creation itself is in `*result`.
  return XR_SUCCESS;
}

}  // namespace xrt
