/*
 * Reads and writes whole files through POSIX descriptors, and turns system errors into French
 * messages returned as std::unexpected. Both loops carry on after partial transfers and
 * interrupted calls, and close the descriptor on every path once it is open.
 */
#include "quorvane/files/plain_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

#include "common/format.hpp"
#include "common/os_error.hpp"

namespace quorvane::files {
namespace {

std::unexpected<std::string> write_failure(const std::filesystem::path& path, int err) {
  return std::unexpected(common::format("écriture de {} impossible : {}", path.string(), common::os_error_text(err)));
}

}  // namespace

std::expected<void, std::string> write_file_whole(const std::filesystem::path& path,
                                                  std::initializer_list<std::string_view> parts) {
  // O_TRUNC empties an existing file at once, so a later failure leaves only what had been written
  // by then.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return write_failure(path, errno);
  for (std::string_view part : parts) {
    std::size_t done = 0;
    while (done < part.size()) {
      // write may accept fewer bytes than asked; done keeps the position so that the next turn
      // sends the remainder.
      const ssize_t n = ::write(fd, part.data() + done, part.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        // Saved first, because close may overwrite errno.
        const int err = errno;
        ::close(fd);
        return write_failure(path, err);
      }
      done += static_cast<std::size_t>(n);
    }
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0) return write_failure(path, errno);
  return {};
}

std::expected<std::string, std::string> read_file_whole(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(common::format("lecture de {} impossible : {}", path.string(), common::os_error_text(errno)));
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // Zero bytes means the end of the file.
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return std::unexpected(common::format("lecture de {} impossible : {}", path.string(), common::os_error_text(err)));
    }
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

std::expected<void, std::string> create_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  // A folder that already exists is no error.
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    return std::unexpected(
        common::format("création du dossier {} impossible : {}", folder.string(), common::os_error_text(ec)));
  }
  return {};
}

}  // namespace quorvane::files
