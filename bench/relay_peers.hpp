// What the relay benchmarks share: the relay in a child process (so that its
// memory is measured alone, and so that it always ends with the benchmark,
// also on failure or on a signal), and loopback peers over raw TCP or
// WebSocket whose failures are reported instead of aborting.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "relay/server.hpp"
#include "relay/tests/loopback_connect.hpp"

namespace relay_bench {

using Clock = std::chrono::steady_clock;

// Raises this process's descriptor limit to its hard limit: a few hundred
// peers need more than the usual 1024.
inline void allow_many_sockets() {
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return;
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
}

// The children's ids for the signal handler, which may use nothing else. A
// benchmark program runs at most a few relays at a time (two side by side
// for a ratio).
inline std::atomic<pid_t> relay_children[4] = {-1, -1, -1, -1};

extern "C" inline void end_relay_child_then_die(int signal) {
  for (auto& slot : relay_children) {
    const pid_t child = slot.load();
    if (child > 0) ::kill(child, SIGKILL);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// The relay under test. Killed and reaped by `stop` or the destructor, by
// the signal handlers when the benchmark is interrupted or crashes, and by the
// system should the benchmark die any other way; it never holds the
// benchmark's output open.
class RelayProcess {
 public:
  explicit RelayProcess(bool websocket) {
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE}) {
      ::signal(s, end_relay_child_then_die);
    }
    int fds[2];
    if (::pipe(fds) != 0) return;
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) run_child(fds, parent, websocket);
    ::close(fds[1]);
    if (pid_ < 0) {
      ::close(fds[0]);
      return;
    }
    for (auto& slot : relay_children) {
      pid_t free_slot = -1;
      if (slot.compare_exchange_strong(free_slot, pid_)) break;
    }
    std::uint16_t ports[2] = {0, 0};
    if (::read(fds[0], ports, sizeof ports) != static_cast<ssize_t>(sizeof ports)) ports[0] = 0;
    ::close(fds[0]);
    tcp_port = ports[0];
    ws_port = ports[1];
  }
  RelayProcess(const RelayProcess&) = delete;
  RelayProcess& operator=(const RelayProcess&) = delete;
  ~RelayProcess() { stop(); }

  bool started() const { return tcp_port != 0; }

  // Ends the relay; returns its peak resident memory in KiB (0 once stopped).
  long stop() {
    if (pid_ <= 0) return 0;
    ::kill(pid_, SIGKILL);
    int status = 0;
    rusage usage{};
    ::wait4(pid_, &status, 0, &usage);
    for (auto& slot : relay_children) {
      pid_t mine = pid_;
      slot.compare_exchange_strong(mine, -1);
    }
    pid_ = -1;
    return usage.ru_maxrss;
  }

  std::uint16_t tcp_port = 0;
  std::uint16_t ws_port = 0;

 private:
  [[noreturn]] static void run_child(int fds[2], pid_t parent, bool websocket) {
    ::close(fds[0]);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    // The relay says nothing; the benchmark's output must end with it.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int std_fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(null, std_fd);
    allow_many_sockets();
    auto bound = relay::start("127.0.0.1:0", websocket ? std::optional<std::string_view>("127.0.0.1:0") : std::nullopt);
    std::uint16_t ports[2] = {bound ? bound->tcp.port() : std::uint16_t{0},
                              bound && bound->ws ? bound->ws->port() : std::uint16_t{0}};
    if (::write(fds[1], ports, sizeof ports) != static_cast<ssize_t>(sizeof ports)) ::_exit(1);
    for (;;) ::pause();
  }

  pid_t pid_ = -1;
};

// The first failure of a run, shared by its threads. Once set, every watched
// socket is shut down so that no thread waits for messages that will not come.
class Failure {
 public:
  void watch(int fd) {
    std::lock_guard g(m_);
    if (failed_) ::shutdown(fd, SHUT_RDWR);
    sockets_.push_back(fd);
  }
  void set(std::string text) {
    std::lock_guard g(m_);
    if (failed_) return;
    text_ = std::move(text);
    failed_ = true;
    for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
  }
  bool failed() const { return failed_; }
  std::string text() const {
    std::lock_guard g(m_);
    return text_;
  }

 private:
  mutable std::mutex m_;
  std::vector<int> sockets_;
  std::string text_;
  std::atomic<bool> failed_{false};
};

enum class Via { tcp, ws };

using relay::testing::connect_from;

// A player's connection: one socket, a sending thread and a reading thread
// may use it at once. Every call reports failure instead of aborting.
class Peer {
 public:
  // Connects from `from` (a 127.x address), reads the welcome. `error()`
  // tells what went wrong when it failed.
  Peer(Via via, std::uint16_t port, const std::string& from) : via_(via) {
    fd_ = connect_from(port, from);
    if (fd_ < 0) {
      error_ = std::string("connexion impossible : ") + std::strerror(errno);
      return;
    }
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A relay that stops answering ends the run with an error, not a hang.
    timeval patience{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    if (via_ == Via::ws && !handshake()) return;
    const auto welcome = next();
    if (!welcome) {
      error_ = "pas d'accueil du relais";
      return;
    }
    const auto at = welcome->find("\"id\":");
    if (!welcome->starts_with(R"({"t":"welcome")") || at == std::string_view::npos) {
      error_ = "accueil attendu, reçu : " + std::string(*welcome);
      return;
    }
    id_ = std::strtoull(welcome->data() + at + 5, nullptr, 10);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  ~Peer() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  std::uint64_t id() const { return id_; }
  int fd() const { return fd_; }

  // One protocol message (without line end); false when the relay closed
  // the connection. May run beside `next` on another thread.
  bool send(std::string_view message) {
    std::string wire;
    if (via_ == Via::tcp) {
      wire.reserve(message.size() + 1);
      wire.append(message);
      wire.push_back('\n');
    } else {
      // A client frame: final text fragment, masked (with a zero key, which
      // leaves the payload as it is).
      wire.push_back(static_cast<char>(0x81));
      if (message.size() < 126) {
        wire.push_back(static_cast<char>(0x80 | message.size()));
      } else {
        wire.push_back(static_cast<char>(0x80 | 126));
        wire.push_back(static_cast<char>(message.size() >> 8));
        wire.push_back(static_cast<char>(message.size() & 0xFF));
      }
      wire.append(4, '\0');
      wire.append(message);
    }
    std::size_t sent = 0;
    while (sent < wire.size()) {
      const ssize_t n = ::send(fd_, wire.data() + sent, wire.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  // The next message, valid until the next call; none when the relay closed
  // the connection or stayed silent for ten seconds.
  std::optional<std::string_view> next() { return via_ == Via::tcp ? next_line() : next_frame(); }

 private:
  bool fill() {
    buf_.erase(0, pos_);
    pos_ = 0;
    char chunk[65536];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buf_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  std::optional<std::string_view> next_line() {
    for (;;) {
      if (auto lf = buf_.find('\n', pos_); lf != std::string::npos) {
        std::string_view l(buf_.data() + pos_, lf - pos_);
        pos_ = lf + 1;
        return l;
      }
      if (!fill()) return std::nullopt;
    }
  }

  std::optional<std::string_view> next_frame() {
    for (;;) {
      const std::size_t avail = buf_.size() - pos_;
      if (avail >= 2) {
        const auto* b = reinterpret_cast<const unsigned char*>(buf_.data() + pos_);
        std::size_t head = 2;
        std::uint64_t size = b[1] & 0x7F;
        if (size == 126) {
          head = 4;
          size = avail >= 4 ? (std::uint64_t{b[2]} << 8) | b[3] : 0;
        } else if (size == 127) {
          head = 10;
          size = 0;
          for (int i = 0; i < 8 && avail >= 10; ++i) size = (size << 8) | b[2 + i];
        }
        if (avail >= head && avail >= head + size) {
          if ((b[0] & 0x0F) == 0x8) return std::nullopt;  // a close frame
          std::string_view text(buf_.data() + pos_ + head, size);
          pos_ += head + size;
          return text;
        }
      }
      if (!fill()) return std::nullopt;
    }
  }

  bool handshake() {
    static constexpr std::string_view request =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
      error_ = "poignée de main WebSocket impossible à envoyer";
      return false;
    }
    for (;;) {
      if (auto end = buf_.find("\r\n\r\n"); end != std::string::npos) {
        if (!buf_.starts_with("HTTP/1.1 101")) {
          error_ = "poignée de main WebSocket refusée : " + buf_.substr(0, buf_.find("\r\n"));
          return false;
        }
        pos_ = end + 4;
        return true;
      }
      if (!fill()) {
        error_ = "pas de réponse à la poignée de main WebSocket";
        return false;
      }
    }
  }

  Via via_;
  int fd_ = -1;
  std::uint64_t id_ = 0;
  std::string buf_;
  std::size_t pos_ = 0;
  std::string error_;
};

// A shot as a game sends it: about 400 bytes of compact JSON.
inline std::string shot_message(std::uint64_t seq, std::int64_t sent_ns) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                R"({"t":"msg","data":{"k":"shot","seq":%llu,"sent":%lld,"player":3,"club":"I7",)"
                R"("ball_speed":52.4,"launch_angle":17.25,"launch_direction":-1.5,"total_spin":6120.0,)"
                R"("spin_axis":-3.2,"carry":148.7,"pos":[1523.25,88.5,-412.75],"aim":[0.12,0.0,-0.99],)"
                R"("wind":{"speed":4.2,"dir":215.0,"gust":1.3},"hole":7,"stroke":2,"lie":"fairway",)"
                R"("end":"rest","rest":[1602.5,86.25,-498.0],"time":6.83}})",
                static_cast<unsigned long long>(seq), static_cast<long long>(sent_ns));
  return buf;
}

inline std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The q-quantile of sorted values (0 when empty).
inline double quantile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0.0;
  return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
}


}  // namespace relay_bench
