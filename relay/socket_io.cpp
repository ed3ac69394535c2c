/*
 * Drives descriptors with poll and non-blocking reads, turning the time left to a fixed deadline
 * into a fresh poll time-out before each wait. send_all pushes gathered pieces out and trims them
 * as they go; wait_readable supplies the waiting for linger_close. Both closing functions end the
 * sending side before they drain input and close the descriptor, which they own from the call on.
 */
#include "relay/socket_io.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace relay {
namespace {

int milliseconds_until(Clock::time_point deadline) {
  // Rounds up, so 0.3 ms left gives 1, and 0 means the deadline has come. The clamp keeps a past
  // deadline from turning negative, which poll takes as no limit.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

void drop_input(int fd) {
  char sink[4096];
  while (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
  }
}

}  // namespace

bool send_all(int fd, std::span<iovec> pieces, std::optional<Clock::time_point> deadline) {
  const int flags = MSG_NOSIGNAL | (deadline ? MSG_DONTWAIT : 0);
  std::size_t first = 0;
  while (first < pieces.size()) {
    msghdr mh{};
    mh.msg_iov = pieces.data() + first;
    // sendmsg rejects more than IOV_MAX pieces; the loop sends the rest.
    mh.msg_iovlen = std::min<std::size_t>(pieces.size() - first, IOV_MAX);
    const ssize_t n = ::sendmsg(fd, &mh, flags);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Without a deadline, a full socket past its send time-out ends here.
      if (!deadline || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
      pollfd p{fd, POLLOUT, 0};
      const int wait = milliseconds_until(*deadline);
      if (wait == 0 || ::poll(&p, 1, wait) == 0) return false;
      continue;
    }
    // Skip what was written, possibly ending inside one piece.
    auto left = static_cast<std::size_t>(n);
    while (first < pieces.size() && left >= pieces[first].iov_len) left -= pieces[first++].iov_len;
    // With pieces of 5, 1 and 7 bytes and 8 written, the third moves on by 2 and keeps 5.
    if (left > 0) {
      pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + left;
      pieces[first].iov_len -= left;
    }
  }
  return true;
}

bool wait_readable(int fd, int wake, Clock::time_point deadline) {
  pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
  for (;;) {
    const int wait = milliseconds_until(deadline);
    if (wait == 0) return false;
    const int n = ::poll(p, wake >= 0 ? 2 : 1, wait);
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;  // the next read reports the fault
  }
}

void refuse_and_close(int fd, std::string_view text) {
  ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  ::shutdown(fd, SHUT_WR);
  drop_input(fd);
  ::close(fd);
}

void linger_close(int fd, std::chrono::milliseconds linger) {
  ::shutdown(fd, SHUT_WR);
  const Clock::time_point deadline = Clock::now() + linger;
  char sink[4096];
  while (wait_readable(fd, -1, deadline)) {
    const ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) break;
  }
  drop_input(fd);
  ::close(fd);
}

}  // namespace relay
