// Headset set-up: which OpenXR runtime is declared on this machine, its
// manifest, and the explanation printed (exit code 3) when OpenXR is not
// usable. On Linux the runtime is declared by `XR_RUNTIME_JSON`
// or by the first `openxr/1/active_runtime.json` found in the configuration
// folders, in the order the OpenXR loader searches them.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/shell/start.hpp"
#include "quorvane/vr/state.hpp"

namespace quorvane::vr {

// The VR mode of the command line's choice; none when VR is off.
std::optional<VrMode> vr_mode_of(quorvane::VrMode cli);

// The environment that the runtime search reads (unset: none).
struct RuntimeEnv {
  std::optional<std::string> xr_runtime_json;
  std::optional<std::string> xdg_config_home;
  std::optional<std::string> home;
  std::optional<std::string> xdg_config_dirs;
};
// Reads the process environment; a value that is not valid UTF-8 counts as unset.
RuntimeEnv runtime_env_from_process();

// The `active_runtime.json` files searched, in order: $XDG_CONFIG_HOME (else
// $HOME/.config), each folder of $XDG_CONFIG_DIRS (else /etc/xdg), then /etc;
// each followed by "openxr/1/active_runtime.json". Empty entries are skipped.
std::vector<std::filesystem::path> active_runtime_candidates(const RuntimeEnv& env);

// The declared runtime: `XR_RUNTIME_JSON` when set, else the first candidate
// that exists as a file (`exists` is the test, replaceable in tests).
std::optional<std::string> declared_runtime(
    const RuntimeEnv& env,
    const std::function<bool(const std::filesystem::path&)>& exists = [](const std::filesystem::path& p) {
      std::error_code ec;
      return std::filesystem::is_regular_file(p, ec);
    });

// What a runtime manifest says.
struct RuntimeManifest {
  std::string file_format_version;
  std::string library_path;  // resolved against the manifest's folder when relative with a '/'
  std::optional<std::string> name;
  friend bool operator==(const RuntimeManifest&, const RuntimeManifest&) = default;
};
// Reads a manifest's text: {"file_format_version": "1.0.0", "runtime":
// {"library_path": ..., "name": ...}}. French error text otherwise.
std::expected<RuntimeManifest, std::string> read_runtime_manifest(std::string_view text,
                                                                  const std::filesystem::path& manifest_dir);
std::expected<RuntimeManifest, std::string> load_runtime_manifest(const std::filesystem::path& manifest);

// The explanation written to the standard error stream when no OpenXR
// runtime is usable. `searched` names the places looked at when none is declared.
std::string no_runtime_text(const std::optional<std::string>& declared,
                            const std::vector<std::filesystem::path>& searched);

inline constexpr int no_runtime_exit_code = 3;

}  // namespace quorvane::vr
