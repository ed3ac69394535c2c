// Asks the OpenXR loader whether an instance can be created with the
// declared runtime.
#pragma once

#include <string_view>

namespace quorvane::vr {

// Creates and destroys an OpenXR instance named `app_name` (no extensions).
// False when the loader finds no runtime or the runtime refuses.
bool openxr_usable(std::string_view app_name);

}  // namespace quorvane::vr
