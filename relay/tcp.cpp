// Raw-TCP peers: JSON lines in, JSON lines out through a writer thread.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/utf8.hpp"
#include "relay/connections.hpp"

namespace relay {
namespace {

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
  return send_all(fd, iov, std::nullopt);
}

// Reads lines through a fixed-size buffer; each line must be whole before its
// deadline, however its bytes trickle in.
class LineReader {
 public:
  LineReader(int fd, std::size_t buffer, std::size_t max_line)
      : fd_(fd), buf_(buffer, '\0'), max_line_(max_line) {}

  enum class Status { line, end, too_long };

  // Reads up to and including the next line feed into `line`. A last line
  // without line feed before the end of stream is returned as a line; one
  // still unfinished at `deadline` ends the reading.
  Status next(std::string& line, Clock::time_point deadline) {
    line.clear();
    for (;;) {
      if (pos_ == len_) {
        const ssize_t n = ::recv(fd_, buf_.data(), buf_.size(), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
          if (!wait_readable(fd_, -1, deadline)) return Status::end;
          continue;
        }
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

void write_loop(std::shared_ptr<Outbox> outbox, int fd, std::shared_ptr<std::atomic<std::uint64_t>> pending) {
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
}

void serve_tcp(int fd, std::shared_ptr<Relay> relay, PendingSlot slot) {
  const Limits& limits = relay->settings.limits;
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // The writer thread may block; each of its writes gives up after this.
  const timeval write_timeout{static_cast<time_t>(limits.write_timeout.count() / 1000),
                              static_cast<suseconds_t>(limits.write_timeout.count() % 1000 * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &write_timeout, sizeof write_timeout);
  const Address ip = remote_address(fd);

  std::optional<Registration> reg;
  {
    std::lock_guard g(relay->lock);
    slot.release(relay->state);
    reg = register_peer(relay->state, ip, ControlHandle{fd});
  }
  if (!reg) {
    refuse_and_close(fd, relay_full_line);
    log_event(relay->log, LogKind::refused_full,
              [&] { return "connexion TCP refusée (relais complet) : " + ip.to_string(); });
    return;
  }
  log_event(relay->log, LogKind::admitted,
            [&] { return "joueur " + std::to_string(reg->id) + " connecté en TCP depuis " + ip.to_string(); });

  std::thread writer_thread;
  try {
    writer_thread = std::thread(write_loop, reg->outbox, fd, reg->pending);
  } catch (const std::system_error&) {
    {
      std::lock_guard g(relay->lock);
      unregister_peer(relay->state, reg->id);
    }
    ::close(fd);
    return;
  }

  LineReader reader(fd, limits.read_buffer, limits.max_line);
  Session session;
  const Clock::time_point admitted = Clock::now();
  Clock::time_point line_start = admitted;
  std::string line;
  for (;;) {
    Clock::time_point deadline = line_start + limits.tcp_read_timeout;
    if (!session.introduced) deadline = std::min(deadline, admitted + limits.greeting_grace);
    if (reader.next(line, deadline) != LineReader::Status::line) break;
    line_start = Clock::now();
    if (!common::is_valid_utf8(line)) break;
    if (!handle_line(*relay, reg->id, line, session)) break;
    // Lines that keep coming never wait for the deadline above.
    if (!session.introduced && line_start - admitted > limits.greeting_grace) break;
  }

  {
    std::lock_guard g(relay->lock);
    unregister_peer(relay->state, reg->id);
  }
  writer_thread.join();  // what was queued is written first
  if (session.answer_then_close) linger_close(fd, limits.close_linger);
  else ::close(fd);
  log_event(relay->log, LogKind::departed, [&] { return "joueur " + std::to_string(reg->id) + " déconnecté"; });
}

}  // namespace relay
