#include "quorvane/settings/config.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include "common/atomic_file.hpp"
#include "common/utf8.hpp"
#include "quorvane/settings/settings_json.hpp"

namespace quorvane::inline settings {
namespace {

namespace fs = std::filesystem;

// An environment value that is set and valid UTF-8 (an empty value counts as set).
std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  std::string text(value);
  if (!common::is_valid_utf8(text)) return std::nullopt;
  return text;
}

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Moves a configuration file that does not read out of the way of the next
// save, so that its profiles and bags can still be recovered by hand.
void keep_unreadable_aside(const fs::path& file, const engine::Log& log) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return;
  if (auto bytes = read_file(file); bytes && read_config_text(*bytes)) return;
  fs::path aside = file;
  aside += ".invalid";
  if (fs::exists(aside, ec) || ec) return;
  fs::rename(file, aside, ec);
  if (ec) return;
  log.warn("config.json illisible : conservé sous " + aside.string() +
       " avant d'enregistrer les réglages");
}

}  // namespace

fs::path config_dir() {
  if (auto appdata = env_text("APPDATA")) return fs::path(*appdata) / "Quorvane";
  if (auto home = env_text("HOME")) return fs::path(*home) / ".config" / "quorvane";
  return fs::path(".quorvane");
}

fs::path config_path() { return config_dir() / "config.json"; }

Config load_config() {
  auto bytes = read_file(config_path());
  if (!bytes) return Config{};
  auto config = read_config_text(*bytes);
  if (!config) return Config{};
  return std::move(*config);
}

StartupConfig startup_config(bool unattended) {
  if (unattended) return {Config{}, ConfigAccess{.may_save = false}};
  return {load_config(), ConfigAccess{.may_save = true}};
}

namespace {

// The course folders of the file as it stands (none when it does not read).
std::vector<std::string> saved_course_folders(const fs::path& file) {
  auto bytes = read_file(file);
  if (!bytes) return {};
  auto config = read_config_text(*bytes);
  if (!config) return {};
  return std::move(config->course_folders);
}

// Writes `settings` and `profiles` with the file's course folders, plus
// `added` when it is not among them yet.
std::expected<void, std::string> write_config(const Settings& settings, const std::vector<Profile>& profiles,
                                              const std::optional<std::string>& added, const engine::Log* log) {
  const fs::path dir = config_dir();
  std::error_code ec;
  fs::create_directories(dir, ec);  // a failure shows in the write below
  const fs::path file = dir / "config.json";
  keep_unreadable_aside(file, log != nullptr ? *log : engine::Log{});
  Config config{settings, profiles, saved_course_folders(file)};
  if (added && std::find(config.course_folders.begin(), config.course_folders.end(), *added) ==
                   config.course_folders.end())
    config.course_folders.push_back(*added);
  return common::write_file_atomic(file, write_config_text(config));
}

}  // namespace

std::expected<void, std::string> save_config(const Settings& settings, const std::vector<Profile>& profiles,
                                             const ConfigAccess& access, const engine::Log* log) {
  if (!access.may_save) return {};
  return write_config(settings, profiles, std::nullopt, log);
}

std::expected<void, std::string> save_config_with_folder(const Settings& settings,
                                                         const std::vector<Profile>& profiles,
                                                         const std::string& folder, const ConfigAccess& access,
                                                         const engine::Log* log) {
  if (!access.may_save) return {};
  return write_config(settings, profiles, folder, log);
}

}  // namespace quorvane::settings
