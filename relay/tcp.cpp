// Raw-TCP peers: JSON lines in, JSON lines out through a writer thread.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "relay/connections.hpp"
#include "common/utf8.hpp"

namespace relay {
namespace {

void set_timeout(int fd, int option, std::chrono::milliseconds ms) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

// Sends each text followed by a line feed, in one gathered write when the
// socket takes it all; false on any failure, the send time-out included.
bool send_lines(int fd, const std::vector<SharedText>& texts) {
  static constexpr char line_feed = '\n';
  std::vector<iovec> iov;
  iov.reserve(texts.size() * 2);
  for (const SharedText& t : texts) {
    iov.push_back({const_cast<char*>(t->data()), t->size()});
    iov.push_back({const_cast<char*>(&line_feed), 1});
  }
  std::size_t first = 0;
  while (first < iov.size()) {
    msghdr mh{};
    mh.msg_iov = iov.data() + first;
    mh.msg_iovlen = std::min<std::size_t>(iov.size() - first, IOV_MAX);
    const ssize_t n = ::sendmsg(fd, &mh, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Skip what was written, possibly ending inside one buffer.
    auto left = static_cast<std::size_t>(n);
    while (first < iov.size() && left >= iov[first].iov_len) left -= iov[first++].iov_len;
    if (left > 0) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
      iov[first].iov_len -= left;
    }
  }
  return true;
}

// Reads lines through a fixed-size buffer.
class LineReader {
 public:
  LineReader(int fd, std::size_t buffer, std::size_t max_line)
      : fd_(fd), buf_(buffer, '\0'), max_line_(max_line) {}

  enum class Status { line, end, too_long };

  // Reads up to and including the next line feed into `line`. A last line
  // without line feed before the end of stream is returned as a line.
  Status next(std::string& line) {
    line.clear();
    for (;;) {
      if (pos_ == len_) {
        const ssize_t n = ::recv(fd_, buf_.data(), buf_.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return line.empty() ? Status::end : Status::line;
        pos_ = 0;
        len_ = static_cast<std::size_t>(n);
      }
      const char* start = buf_.data() + pos_;
      const std::size_t avail = len_ - pos_;
      const void* lf = std::memchr(start, '\n', avail);
      const std::size_t take = lf ? static_cast<const char*>(lf) - start + 1 : avail;
      if (line.size() + take > max_line_) return Status::too_long;
      line.append(start, take);
      pos_ += take;
      if (lf) return Status::line;
    }
  }

 private:
  int fd_;
  std::string buf_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::size_t max_line_;
};

}  // namespace

void write_loop(std::shared_ptr<Outbox> outbox, int fd,
                std::shared_ptr<std::atomic<std::uint64_t>> pending) {
  // Texts that queued up while the previous write ran go out together.
  std::vector<SharedText> batch;
  for (;;) {
    outbox->pop_some_wait(batch, 64);
    if (batch.empty()) break;
    if (!send_lines(fd, batch)) {
      outbox->close_receiver();
      break;
    }
    std::uint64_t written = 0;
    for (const SharedText& t : batch) written += t->size() + 1;
    pending->fetch_sub(written);
  }
  ::close(fd);
}

void serve_tcp(int fd, std::shared_ptr<Relay> relay) {
  const Limits& limits = relay->settings.limits;
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  set_timeout(fd, SO_SNDTIMEO, limits.write_timeout);
  set_timeout(fd, SO_RCVTIMEO, limits.tcp_read_timeout);
  const Address ip = remote_address(fd);

  const int writer = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  ControlHandle control = ControlHandle::duplicate(fd);
  if (writer < 0 || control.fd < 0) {
    if (writer >= 0) ::close(writer);
    ::close(fd);
    return;
  }

  std::optional<Registration> reg;
  {
    std::lock_guard g(relay->lock);
    reg = register_peer(relay->state, ip, std::move(control));
  }
  if (!reg) {
    send_lines(writer, {std::make_shared<const std::string>(relay_full_text)});
    ::close(writer);
    ::close(fd);
    if (relay->settings.log) relay->settings.log("connexion TCP refusée (relais complet) : " + ip.to_string());
    return;
  }
  if (relay->settings.log) {
    relay->settings.log("joueur " + std::to_string(reg->id) + " connecté en TCP depuis " + ip.to_string());
  }

  std::thread writer_thread;
  try {
    writer_thread = std::thread(write_loop, reg->outbox, writer, reg->pending);
  } catch (const std::system_error&) {
    ::close(writer);
    std::lock_guard g(relay->lock);
    unregister_peer(relay->state, reg->id);
    ::close(fd);
    return;
  }

  LineReader reader(fd, limits.read_buffer, limits.max_line);
  TokenBucket bucket;
  std::string line;
  while (reader.next(line) == LineReader::Status::line) {
    if (!common::is_valid_utf8(line)) break;
    if (!handle_line(*relay, reg->id, line, bucket)) break;
  }

  {
    std::lock_guard g(relay->lock);
    unregister_peer(relay->state, reg->id);
  }
  writer_thread.join();
  ::close(fd);
  if (relay->settings.log) relay->settings.log("joueur " + std::to_string(reg->id) + " déconnecté");
}

}  // namespace relay
