/*
 * Prepares a course folder under a temporary name and moves it into place by renaming. The caller
 * gets the folder from stage_folder, fills it, and ends with commit_folder or, after a failure,
 * discard_folder. The process id in the temporary name lets a later build tell leftovers from
 * folders still in use. Removal is best effort throughout: its errors are not reported.
 */
#include "lindoveau/build_staging.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>

#include "common/format.hpp"
#include "common/os_error.hpp"

namespace lindoveau::build {

namespace fs = std::filesystem;

namespace {

Error io_error(const fs::path& path, const std::error_code& ec) {
  return Error(common::format("E/S : {} ({})", common::os_error_text(ec), path.string()));
}

std::string stage_prefix(const fs::path& target) { return "." + target.filename().string() + ".tmp-"; }

// The process id in a staged folder's name, when it has one.
std::optional<pid_t> stage_owner(const std::string& name, const std::string& prefix) {
  // For the prefix ".links.tmp-", the name ".links.tmp-4242-987" gives 4242. A name without digits
  // followed by a dash has no owner and is left alone.
  if (!name.starts_with(prefix)) return std::nullopt;
  const std::string rest = name.substr(prefix.size());
  const auto dash = rest.find('-');
  if (dash == 0 || dash == std::string::npos) return std::nullopt;
  pid_t pid = 0;
  for (std::size_t i = 0; i < dash; ++i) {
    // The limit is tested before each new digit, so the value stays at or below 999999999 and the
    // multiplication cannot overflow a 32-bit pid_t.
    if (rest[i] < '0' || rest[i] > '9' || pid > 99999999) return std::nullopt;
    pid = pid * 10 + (rest[i] - '0');
  }
  return pid;
}

// The old course loses its course.json first, so that no library scan lists
// it while the rest of it goes.
void remove_course(const fs::path& folder) {
  std::error_code ec;
  fs::remove(folder / "course.json", ec);
  fs::remove_all(folder, ec);
}

}  // namespace

Result<fs::path> stage_folder(const fs::path& target) {
  const fs::path parent = target.parent_path();
  std::error_code ec;
  if (!parent.empty()) {
    fs::create_directories(parent, ec);
    if (ec) return std::unexpected(io_error(parent, ec));
  }
  const std::string prefix = stage_prefix(target);
  for (fs::directory_iterator it(parent.empty() ? fs::path(".") : parent, ec), end; !ec && it != end;
       it.increment(ec)) {
    const auto pid = stage_owner(it->path().filename().string(), prefix);
    // Signal 0 sends nothing and merely asks whether the process exists. Only ESRCH means it has
    // gone; EPERM means it runs under another user, so its folder stays.
    if (pid && ::kill(*pid, 0) != 0 && errno == ESRCH) remove_course(it->path());
  }
  const auto clock = std::chrono::steady_clock::now().time_since_epoch().count();
  const fs::path staged = parent / common::format("{}{}-{}", prefix, ::getpid(), clock);
  // create_directory returns false without an error when the folder already exists, which is
  // turned into file_exists here so that no two builds share a folder.
  if (!fs::create_directory(staged, ec) || ec) {
    return std::unexpected(io_error(staged, ec ? ec : std::make_error_code(std::errc::file_exists)));
  }
  return staged;
}

Result<void> commit_folder(const fs::path& staged, const fs::path& target) {
  std::error_code ec;
  // The link itself is examined, not what it points to, so a symbolic link at the target is
  // refused below as not being a directory.
  const auto status = fs::symlink_status(target, ec);
  if (!fs::exists(status)) {
    fs::rename(staged, target, ec);
    if (ec) return std::unexpected(io_error(target, ec));
    return {};
  }
  if (!fs::is_directory(status)) {
    return std::unexpected(io_error(target, std::make_error_code(std::errc::not_a_directory)));
  }
  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    remove_course(staged);  // now the old course
    return {};
  }
  // These three codes say that the exchange is not supported; any other is a real failure, and the
  // target has not been touched.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    return std::unexpected(io_error(target, std::error_code(errno, std::generic_category())));
  }
  // No swap on this file system: the old folder steps aside, then the new
  // one takes its place (or the old one comes back).
  const fs::path old = fs::path(staged.string() + "-ancien");
  fs::rename(target, old, ec);
  if (ec) return std::unexpected(io_error(target, ec));
  fs::rename(staged, target, ec);
  if (ec) {
    std::error_code back;
    fs::rename(old, target, back);
    // Reports why the new folder could not be moved in, even if putting the old one back failed
    // too.
    return std::unexpected(io_error(target, ec));
  }
  remove_course(old);
  return {};
}

void discard_folder(const fs::path& staged) { remove_course(staged); }

}  // namespace lindoveau::build
