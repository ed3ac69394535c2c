// The runtime's side of the loader's negotiation, and its function table.
//
// The negotiation structures follow the OpenXR loader's documented
// runtime interface (interface version 1): the loader hands its supported
// interface and API versions and receives the runtime's choices and its
// `xrGetInstanceProcAddr`.
#include <cstring>
#include <string_view>

#include "quorvane/vr/tests/xr_runtime/functions.hpp"

namespace xrt::loader {

// Connects the runtime to the OpenXR loader. The loader first calls the exported negotiation
// function, which checks the layout and versions of both structures and answers with the address
// of `GetInstanceProcAddr`. From then on each function is looked up by name in a constant table,
// with the instance deciding what may be found. The numbers and structures here are a binary
// contract with the loader, so their values, field order and types must not change.
enum LoaderStructType : std::uint32_t {
  loader_struct_uninitialised = 0,
  loader_struct_loader_info = 1,
  loader_struct_api_layer_request = 2,
  loader_struct_runtime_request = 3,
};

// Filled by the loader and only read here. Its size is compared with `sizeof`, so an added field
// would make negotiation fail.
struct NegotiateLoaderInfo {
  LoaderStructType struct_type;
  std::uint32_t struct_version;  // 1
  std::size_t struct_size;
  std::uint32_t min_interface_version;
  std::uint32_t max_interface_version;
  XrVersion min_api_version;
  XrVersion max_api_version;
};

// The loader sets the first three fields to describe the structure; the runtime fills in the other
// three.
struct NegotiateRuntimeRequest {
  LoaderStructType struct_type;
  std::uint32_t struct_version;  // 1
  std::size_t struct_size;
  std::uint32_t runtime_interface_version;
  XrVersion runtime_api_version;
  PFN_xrGetInstanceProcAddr get_instance_proc_addr;
};

}  // namespace xrt::loader

namespace {

// Must lie within the range that the loader offers.
constexpr std::uint32_t interface_version = 1;

struct Entry {
  std::string_view name;
  PFN_xrVoidFunction function;
  bool vulkan_extension;  // only when the instance enabled XR_KHR_vulkan_enable2
};

// `XRT_ENTRY(CreateSession)` becomes {"xrCreateSession", address of xrt::CreateSession, false}.
// The cast drops the signature, so the caller must cast back to the right type before calling.
#define XRT_ENTRY(name) {"xr" #name, reinterpret_cast<PFN_xrVoidFunction>(&xrt::name), false}
// Same entry, but marked as belonging to the Vulkan extension.
#define XRT_VULKAN(name) {"xr" #name, reinterpret_cast<PFN_xrVoidFunction>(&xrt::name), true}

// The search is linear and the order has no meaning. A function left out of the table cannot be
// found, even if it is declared and defined.
const Entry entries[] = {
    XRT_ENTRY(GetInstanceProcAddr),
    XRT_ENTRY(EnumerateInstanceExtensionProperties),
    XRT_ENTRY(CreateInstance),
    XRT_ENTRY(DestroyInstance),
    XRT_ENTRY(GetInstanceProperties),
    XRT_ENTRY(PollEvent),
    XRT_ENTRY(ResultToString),
    XRT_ENTRY(StructureTypeToString),
    XRT_ENTRY(GetSystem),
    XRT_ENTRY(GetSystemProperties),
    XRT_ENTRY(EnumerateEnvironmentBlendModes),
    XRT_ENTRY(EnumerateViewConfigurations),
    XRT_ENTRY(GetViewConfigurationProperties),
    XRT_ENTRY(EnumerateViewConfigurationViews),
    XRT_ENTRY(StringToPath),
    XRT_ENTRY(PathToString),
    XRT_VULKAN(GetVulkanGraphicsRequirements2KHR),
    XRT_VULKAN(CreateVulkanInstanceKHR),
    XRT_VULKAN(CreateVulkanDeviceKHR),
    XRT_VULKAN(GetVulkanGraphicsDevice2KHR),
    XRT_ENTRY(CreateSession),
    XRT_ENTRY(DestroySession),
    XRT_ENTRY(BeginSession),
    XRT_ENTRY(EndSession),
    XRT_ENTRY(RequestExitSession),
    XRT_ENTRY(EnumerateReferenceSpaces),
    XRT_ENTRY(CreateReferenceSpace),
    XRT_ENTRY(GetReferenceSpaceBoundsRect),
    XRT_ENTRY(CreateActionSpace),
    XRT_ENTRY(LocateSpace),
    XRT_ENTRY(DestroySpace),
    XRT_ENTRY(LocateViews),
    XRT_ENTRY(WaitFrame),
    XRT_ENTRY(BeginFrame),
    XRT_ENTRY(EndFrame),
    XRT_ENTRY(EnumerateSwapchainFormats),
    XRT_ENTRY(CreateSwapchain),
    XRT_ENTRY(DestroySwapchain),
    XRT_ENTRY(EnumerateSwapchainImages),
    XRT_ENTRY(AcquireSwapchainImage),
    XRT_ENTRY(WaitSwapchainImage),
    XRT_ENTRY(ReleaseSwapchainImage),
    XRT_ENTRY(CreateActionSet),
    XRT_ENTRY(DestroyActionSet),
    XRT_ENTRY(CreateAction),
    XRT_ENTRY(DestroyAction),
    XRT_ENTRY(SuggestInteractionProfileBindings),
    XRT_ENTRY(AttachSessionActionSets),
    XRT_ENTRY(GetCurrentInteractionProfile),
    XRT_ENTRY(GetActionStateBoolean),
    XRT_ENTRY(GetActionStateFloat),
    XRT_ENTRY(GetActionStateVector2f),
    XRT_ENTRY(GetActionStatePose),
    XRT_ENTRY(SyncActions),
    XRT_ENTRY(EnumerateBoundSourcesForAction),
    XRT_ENTRY(GetInputSourceLocalizedName),
    XRT_ENTRY(ApplyHapticFeedback),
    XRT_ENTRY(StopHapticFeedback),
};

}  // namespace

namespace xrt {

// Opens no `Call`, so lookups are not counted and a failed one does not alter the last error.
XRT_FN(GetInstanceProcAddr, XrInstance instance, const char* name, PFN_xrVoidFunction* function) {
  if (!name || !function) return XR_ERROR_VALIDATION_FAILURE;
  *function = nullptr;
  std::string_view wanted(name);
  // "xrEnumerateApiLayerProperties" passes this test but has no table entry, so it ends as
  // unsupported rather than as a bad handle.
  if (!instance) {
    // Before an instance exists only these three may be asked for.
    if (wanted != "xrEnumerateInstanceExtensionProperties" && wanted != "xrEnumerateApiLayerProperties" &&
        wanted != "xrCreateInstance")
      return XR_ERROR_HANDLE_INVALID;
  } else if (XrResult r = check_instance(instance); XR_FAILED(r)) {
    return r;
  }
  for (const Entry& e : entries) {
    if (e.name != wanted) continue;
    // Without the extension, these names get the same answer as unknown ones. `instance` is tested
    // first because `rt().instance` may be null without it.
    if (e.vulkan_extension && (!instance || !rt().instance->vulkan_enabled)) return XR_ERROR_FUNCTION_UNSUPPORTED;
    *function = e.function;
    return XR_SUCCESS;
  }
  return XR_ERROR_FUNCTION_UNSUPPORTED;
}

}  // namespace xrt

// C linkage and default visibility keep the plain name in the library's exports, where the loader
// looks it up.
extern "C" __attribute__((visibility("default"))) XrResult
xrNegotiateLoaderRuntimeInterface(const xrt::loader::NegotiateLoaderInfo* loader,
                                  xrt::loader::NegotiateRuntimeRequest* request) {
  using namespace xrt::loader;
  // Type, version and size must all agree before any other field is read, since they show that
  // both sides mean the same layout.
  if (!loader || !request || loader->struct_type != loader_struct_loader_info || loader->struct_version != 1 ||
      loader->struct_size != sizeof(NegotiateLoaderInfo) || request->struct_type != loader_struct_runtime_request ||
      request->struct_version != 1 || request->struct_size != sizeof(NegotiateRuntimeRequest))
    return XR_ERROR_INITIALIZATION_FAILED;
  // The two ranges must meet: an offer of 1 to 1 passes, one of 2 to 3 does not.
  if (loader->min_interface_version > interface_version || loader->max_interface_version < interface_version)
    return XR_ERROR_INITIALIZATION_FAILED;
  // Only major versions are compared, so an offer from 1.0 to 1.1 passes and one starting at 2.0
  // fails.
  if (XR_VERSION_MAJOR(loader->min_api_version) > 1 || XR_VERSION_MAJOR(loader->max_api_version) < 1)
    return XR_ERROR_INITIALIZATION_FAILED;
  request->runtime_interface_version = interface_version;
  // The version of the OpenXR headers that the runtime is built with.
  request->runtime_api_version = XR_CURRENT_API_VERSION;
  request->get_instance_proc_addr = &xrt::GetInstanceProcAddr;
  return XR_SUCCESS;
}
