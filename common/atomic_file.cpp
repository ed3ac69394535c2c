/*
 * Replaces a file's content through a temporary file beside it, so that a reader opening the
 * target during the write still finds the old content. The order of the steps matters: the bytes
 * are flushed before the rename publishes them, and the folder is synced last. A failing step up
 * to the rename ends the work with an error text built by one helper.
 */
#include "common/atomic_file.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "common/os_error.hpp"
#include "common/format.hpp"

namespace common {
namespace {

std::unexpected<std::string> failure(std::string_view what, const std::filesystem::path& path, int err) {
    return std::unexpected(common::format("{} {} impossible : {}", what, path.string(), os_error_text(err)));
}

// Closes the descriptor on every path out of the writer.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::filesystem::path temp_path_for(const std::filesystem::path& target) {
    std::filesystem::path tmp = target;
    tmp += ".tmp";
    return tmp;
}

std::expected<void, std::string> write_file_atomic(const std::filesystem::path& target,
                                                   std::string_view bytes) {
    const std::filesystem::path tmp = temp_path_for(target);
    {
        Fd file;
        file.fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (file.fd < 0) return failure("écriture de", tmp, errno);
        std::size_t done = 0;
        // A write may take fewer bytes than asked, so the loop resumes at `done`. Empty content
        // skips it and leaves an empty file.
        while (done < bytes.size()) {
            const ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                // Saved first, because unlink may overwrite errno.
                const int err = errno;
                ::unlink(tmp.c_str());
                return failure("écriture de", tmp, err);
            }
            done += static_cast<std::size_t>(n);
        }
        if (::fsync(file.fd) != 0) {
            const int err = errno;
            ::unlink(tmp.c_str());
            return failure("écriture de", tmp, err);
        }
        const int fd = file.fd;
        // Ownership is given up before the explicit close, so the destructor cannot close the same
        // number again.
        file.fd = -1;
        if (::close(fd) != 0) {
            const int err = errno;
            ::unlink(tmp.c_str());
            return failure("écriture de", tmp, err);
        }
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return failure("remplacement de", target, err);
    }
    // Make the rename itself durable; a failure here changes nothing visible.
    std::filesystem::path folder = target.parent_path();
    // A bare name such as "config.json" has an empty parent path.
    if (folder.empty()) folder = ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace common
