/*
 * Tests the OpenXR loader by creating an instance for API version 1.0.0 and destroying it at once,
 * so a successful probe leaves no instance behind.
 */
#include "quorvane/vr/openxr_probe.hpp"

#include <algorithm>
#include <cstring>

#include <openxr/openxr.h>

namespace quorvane::vr {

bool openxr_usable(std::string_view app_name) {
  XrInstanceCreateInfo info{};
  info.type = XR_TYPE_INSTANCE_CREATE_INFO;
  // Longer names are cut to leave one byte of the fixed-size array for the terminator.
  std::size_t n = std::min(app_name.size(), static_cast<std::size_t>(XR_MAX_APPLICATION_NAME_SIZE - 1));
  std::memcpy(info.applicationInfo.applicationName, app_name.data(), n);
  info.applicationInfo.applicationName[n] = '\0';
  std::memcpy(info.applicationInfo.engineName, "quorvane", sizeof("quorvane"));
  info.applicationInfo.applicationVersion = 1;
  info.applicationInfo.apiVersion = XR_MAKE_VERSION(1, 0, 0);
  XrInstance instance = XR_NULL_HANDLE;
  if (XR_FAILED(xrCreateInstance(&info, &instance))) return false;
  xrDestroyInstance(instance);
  return true;
}

}  // namespace quorvane::vr
