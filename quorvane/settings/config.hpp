// The per-user data folder and the configuration file `config.json`, which
// keeps the settings and the saved profiles between runs.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::inline settings {

// The data folder: "Quorvane" in APPDATA; when APPDATA is unset or not valid
// UTF-8, ".config/quorvane" in HOME; when HOME is unset or not valid UTF-8
// too, ".quorvane" in the working folder. Creates nothing.
std::filesystem::path config_dir();

// "config.json" in the data folder.
std::filesystem::path config_path();

// Reads "config.json" in the data folder. A missing or unreadable file, or
// any error in its content, gives the defaults (default settings, no
// profiles) without any message; never fails.
Config load_config();

// Whether this run may write the configuration file (engine resource). Runs
// that take the default settings without reading the file (unattended runs)
// must leave the user's file alone.
struct ConfigAccess {
  bool may_save = true;
};

// The configuration a run starts from: the defaults for unattended runs (and
// then no saving), otherwise the file's content.
struct StartupConfig {
  Config config;
  ConfigAccess access;
};
StartupConfig startup_config(bool unattended);

// Writes the settings and profiles to "config.json" in the data folder
// (created with its parents when missing), through "config.json.tmp" renamed
// over it. A failure leaves the previous file in place and is returned as a
// French text for the caller to show. Does nothing (and succeeds) when
// `access` forbids saving. A present "config.json" that does not
// read is first moved aside to "config.json.invalid" (unless that file
// exists), with a warning on `log` (the standard error stream when none is
// given), so that the user's profiles are not lost. The course folders
// already in the file are kept.
std::expected<void, std::string> save_config(const Settings& settings, const std::vector<Profile>& profiles,
                                             const ConfigAccess& access, const engine::Log* log = nullptr);
// The same, adding `folder` to the file's course folders (once).
std::expected<void, std::string> save_config_with_folder(const Settings& settings,
                                                         const std::vector<Profile>& profiles,
                                                         const std::string& folder, const ConfigAccess& access,
                                                         const engine::Log* log = nullptr);

}  // namespace quorvane::settings
