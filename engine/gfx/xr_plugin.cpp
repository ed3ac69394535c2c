// The OpenXR instance and system, the Vulkan instance and device made
// through the runtime, and the plugin that ties them to the renderer.
#include <algorithm>
#include <cstring>

#include "engine/app.hpp"
#include "engine/gfx/vk_context.hpp"
#include "engine/gfx/xr_internal.hpp"
#include "engine/log.hpp"

namespace engine {

std::string_view xr_status_name(XrStatus status) {
  switch (status) {
    case XrStatus::Unavailable: return "indisponible";
    case XrStatus::Available: return "disponible";
    case XrStatus::Idle: return "inactive";
    case XrStatus::Ready: return "prête";
    case XrStatus::Running: return "en cours";
    case XrStatus::Stopping: return "en arrêt";
    case XrStatus::Exiting: return "terminée";
  }
  return "?";
}

// False as well when XrState is absent, so systems with this condition simply do not run in an
// application without the plugin.
bool xr_session_available(OptRes<XrState> state) { return state && state->status == XrStatus::Available; }
bool xr_session_running(OptRes<XrState> state) { return state && state->status == XrStatus::Running; }

namespace {
// Empty tag types: each one only gives custom_schedule a distinct type to make a label from.
struct XrBindingPass {};
struct XrSessionCreatedPass {};
}  // namespace

ScheduleLabel xr_bindings_schedule() { return custom_schedule<XrBindingPass>(); }
ScheduleLabel xr_session_created_schedule() { return custom_schedule<XrSessionCreatedPass>(); }

// xrResultToString needs an instance, so a failure before one exists is given as its number: a
// null instance with result -2 gives "code -2".
std::string xr_result_text(XrInstance instance, XrResult result) {
  char buf[XR_MAX_RESULT_STRING_SIZE] = {};
  if (instance && XR_SUCCEEDED(xrResultToString(instance, result, buf)) && buf[0]) return buf;
  return "code " + std::to_string(static_cast<int>(result));
}

namespace xr_detail {

// Children go before their parent: swapchains and play space first, then the session. Each handle
// is nulled or dropped once freed, so a second call finds nothing to do. The instance and
// config_views stay, since they do not belong to the session.
void Shared::destroy_session() {
  for (auto& t : targets)
    if (t.swapchain) xrDestroySwapchain(t.swapchain);
  targets.clear();
  if (play_space) xrDestroySpace(play_space);
  play_space = XR_NULL_HANDLE;
  if (session) xrDestroySession(session);
  session = XR_NULL_HANDLE;
  views.clear();
  frame_begun = false;
}

// Reached from the renderer's shutdown hook, from the resource's guard, from the destructor and
// after an instance loss. The nulled handles make every call after the first do nothing.
void Shared::shutdown() {
  destroy_session();
  if (instance) xrDestroyInstance(instance);
  instance = XR_NULL_HANDLE;
}

// Other failures leave the session in place. Callers answer these two with end_session and mostly
// just log the rest.
bool is_loss(XrResult r) { return r == XR_ERROR_SESSION_LOST || r == XR_ERROR_INSTANCE_LOST; }

}  // namespace xr_detail

namespace {

using xr_detail::Shared;

// Extension functions are looked up through the instance rather than linked. F is deduced from the
// member to fill, which is left untouched on failure.
template <class F>
bool get_proc(XrInstance instance, const char* name, F& out) {
  PFN_xrVoidFunction f = nullptr;
  if (XR_FAILED(xrGetInstanceProcAddr(instance, name, &f)) || !f) return false;
  out = reinterpret_cast<F>(f);
  return true;
}

// The instance with Vulkan through the runtime, a head-mounted system with
// a stereo view configuration, and the runtime's Vulkan functions. French
// text when one of them is missing.
std::expected<std::shared_ptr<Shared>, std::string> make_instance(const XrPlugin& p) {
  std::uint32_t n = 0;
  // OpenXR's two-call pattern: a capacity of 0 asks for the count, then the second call fills an
  // array of that size. Each element needs its type set beforehand.
  XrResult r = xrEnumerateInstanceExtensionProperties(nullptr, 0, &n, nullptr);
  if (XR_FAILED(r)) return std::unexpected("aucun runtime OpenXR chargé (" + xr_result_text(nullptr, r) + ")");
  std::vector<XrExtensionProperties> exts(n, {XR_TYPE_EXTENSION_PROPERTIES});
  r = xrEnumerateInstanceExtensionProperties(nullptr, n, &n, exts.data());
  if (XR_FAILED(r)) return std::unexpected("aucun runtime OpenXR chargé (" + xr_result_text(nullptr, r) + ")");
  bool vulkan = std::any_of(exts.begin(), exts.end(), [](const XrExtensionProperties& e) {
    return std::strcmp(e.extensionName, XR_KHR_VULKAN_ENABLE2_EXTENSION_NAME) == 0;
  });
  if (!vulkan) return std::unexpected(std::string("le runtime OpenXR ne gère pas Vulkan (XR_KHR_vulkan_enable2)"));

  // Owned from here on, so each early return below drops the last reference and the destructor
  // destroys the instance if one was made.
  auto x = std::make_shared<Shared>();
  XrInstanceCreateInfo ci{XR_TYPE_INSTANCE_CREATE_INFO};
  // Leaves room for the terminating zero, which the zero-initialised struct already holds. With
  // OpenXR's limit of 128, a 200-byte name is cut to its first 127 bytes.
  std::size_t len = std::min(p.application_name.size(), std::size_t(XR_MAX_APPLICATION_NAME_SIZE - 1));
  std::memcpy(ci.applicationInfo.applicationName, p.application_name.data(), len);
  std::memcpy(ci.applicationInfo.engineName, "engine", sizeof("engine"));
  ci.applicationInfo.applicationVersion = p.application_version;
  ci.applicationInfo.engineVersion = 1;
  ci.applicationInfo.apiVersion = XR_CURRENT_API_VERSION;
  const char* enabled[] = {XR_KHR_VULKAN_ENABLE2_EXTENSION_NAME};
  ci.enabledExtensionCount = 1;
  ci.enabledExtensionNames = enabled;
  r = xrCreateInstance(&ci, &x->instance);
  if (XR_FAILED(r)) {
    // Makes sure the destructor does not try to destroy an instance that was never created.
    x->instance = XR_NULL_HANDLE;
    return std::unexpected("création de l'instance OpenXR impossible (" + xr_result_text(nullptr, r) + ")");
  }
  XrSystemGetInfo si{XR_TYPE_SYSTEM_GET_INFO};
  si.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
  r = xrGetSystem(x->instance, &si, &x->system);
  if (XR_FAILED(r)) return std::unexpected("aucun casque trouvé par le runtime OpenXR (" + xr_result_text(x->instance, r) + ")");
  r = xrEnumerateViewConfigurationViews(x->instance, x->system, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO, 0, &n,
                                        nullptr);
  if (XR_SUCCEEDED(r)) {
    // Kept for make_swapchains, which makes one swapchain for each entry at its recommended size.
    x->config_views.assign(n, {XR_TYPE_VIEW_CONFIGURATION_VIEW});
    r = xrEnumerateViewConfigurationViews(x->instance, x->system, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO, n, &n,
                                          x->config_views.data());
  }
  if (XR_FAILED(r) || x->config_views.empty())
    return std::unexpected("le casque n'offre pas de vue stéréo (" + xr_result_text(x->instance, r) + ")");
  if (!get_proc(x->instance, "xrGetVulkanGraphicsRequirements2KHR", x->graphics_requirements) ||
      !get_proc(x->instance, "xrCreateVulkanInstanceKHR", x->create_vulkan_instance) ||
      !get_proc(x->instance, "xrCreateVulkanDeviceKHR", x->create_vulkan_device) ||
      !get_proc(x->instance, "xrGetVulkanGraphicsDevice2KHR", x->graphics_device))
    return std::unexpected(std::string("fonctions Vulkan du runtime OpenXR introuvables"));
  XrGraphicsRequirementsVulkan2KHR req{XR_TYPE_GRAPHICS_REQUIREMENTS_VULKAN2_KHR};
  // Not only a version check: OpenXR requires this call before a session is created with a Vulkan
  // binding.
  r = x->graphics_requirements(x->instance, x->system, &req);
  if (XR_FAILED(r)) return std::unexpected("exigences Vulkan du runtime OpenXR illisibles (" + xr_result_text(x->instance, r) + ")");
  // Only the upper limit matters here. A maximum of 1.2 is refused (major 1, minor 2 below 3),
  // while 1.3 and 2.0 pass.
  if (XR_VERSION_MAJOR(req.maxApiVersionSupported) < 1 ||
      (XR_VERSION_MAJOR(req.maxApiVersionSupported) == 1 && XR_VERSION_MINOR(req.maxApiVersionSupported) < 3))
    return std::unexpected(std::string("le runtime OpenXR n'accepte pas Vulkan 1.3"));
  return x;
}

// The renderer's instance and device, made by the runtime with the
// extensions it needs, on the physical device it names.
std::shared_ptr<const VulkanHooks> vulkan_hooks(std::shared_ptr<Shared> x) {
  auto h = std::make_shared<VulkanHooks>();
  // Two results come back: the XrResult tells whether the runtime handled the call, and vr what
  // Vulkan answered. A runtime failure is turned into a Vulkan error because the renderer only
  // knows VkResult. The captured pointer keeps the shared state alive as long as the hook.
  h->create_instance = [x](const VkInstanceCreateInfo& ici, VkInstance* out) {
    XrVulkanInstanceCreateInfoKHR ci{XR_TYPE_VULKAN_INSTANCE_CREATE_INFO_KHR};
    ci.systemId = x->system;
    ci.pfnGetInstanceProcAddr = &vkGetInstanceProcAddr;
    ci.vulkanCreateInfo = &ici;
    VkResult vr = VK_SUCCESS;
    if (XR_FAILED(x->create_vulkan_instance(x->instance, &ci, out, &vr))) return VK_ERROR_INITIALIZATION_FAILED;
    return vr;
  };
  // The runtime picks the GPU the headset is attached to. A null handle reports that it named
  // none.
  h->physical_device = [x](VkInstance instance) {
    XrVulkanGraphicsDeviceGetInfoKHR gi{XR_TYPE_VULKAN_GRAPHICS_DEVICE_GET_INFO_KHR};
    gi.systemId = x->system;
    gi.vulkanInstance = instance;
    VkPhysicalDevice pd = VK_NULL_HANDLE;
    if (XR_FAILED(x->graphics_device(x->instance, &gi, &pd))) return VkPhysicalDevice(VK_NULL_HANDLE);
    return pd;
  };
  // Same double result as create_instance. The device must be made through the runtime, which adds
  // the extensions it needs to those in dci.
  h->create_device = [x](VkPhysicalDevice pd, const VkDeviceCreateInfo& dci, VkDevice* out) {
    XrVulkanDeviceCreateInfoKHR ci{XR_TYPE_VULKAN_DEVICE_CREATE_INFO_KHR};
    ci.systemId = x->system;
    ci.pfnGetInstanceProcAddr = &vkGetInstanceProcAddr;
    ci.vulkanPhysicalDevice = pd;
    ci.vulkanCreateInfo = &dci;
    VkResult vr = VK_SUCCESS;
    if (XR_FAILED(x->create_vulkan_device(x->instance, &ci, out, &vr))) return VK_ERROR_INITIALIZATION_FAILED;
    return vr;
  };
  return h;
}

}  // namespace

// The messages are registered before the runtime is tried, so code that writes or reads them also
// works without a headset. The order after that is fixed: the instance, then the renderer built
// through its hooks, then the resources and systems that use both.
void XrPlugin::build(App& app) {
  app.add_message<XrSuggestBinding>();
  app.add_message<XrAttachActionSets>();
  app.add_message<XrSyncActionSet>();
  app.add_message<XrSessionEnded>();
  auto made = make_instance(*this);
  if (!made) {
    app.insert_resource(XrState{XrStatus::Unavailable, made.error()});
    return;
  }
  std::shared_ptr<Shared> x = *made;
  // Must be set before the plugin is added, as the renderer's Vulkan instance and device are to be
  // made through these hooks.
  render.vulkan = vulkan_hooks(x);
  app.add_plugin(std::move(render));
  // The session and its swapchains use the renderer's device, so they are freed in this hook while
  // it still exists. The guard in the resource covers the case where the world's resources go
  // first.
  if (auto* dev = app.world().try_resource_mut<RenderDevice>())
    dev->before_shutdown.push_back([x] { x->shutdown(); });
  app.insert_resource(XrState{XrStatus::Available, {}});
  app.insert_resource(XrHandles{x->instance, x->system, XR_NULL_HANDLE, XR_NULL_HANDLE});
  xr_detail::Integration integration;
  integration.guard = std::make_unique<xr_detail::Integration::Guard>();
  integration.guard->shared = x;
  app.insert_resource(std::move(integration));
  // Chained because the later steps rely on the first: xr_frame_start may begin or end the
  // session, and xr_locate_spaces needs the display time it predicted.
  app.add_systems(PreUpdate, chain(xr_frame_start, xr_sync_actions, xr_locate_spaces));
  app.add_systems(Last, SystemConfig(xr_end_frame).before(render_world));
}

}  // namespace engine
