// A raw member of a room: a connection that speaks the relay's protocol
// itself, from a loopback address of its own, for the end-to-end tests that
// play hostile or forged members against real games.
#pragma once

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "quorvane/online/msg.hpp"
#include "relay/tests/loopback_connect.hpp"

namespace quorvane::app::online_games {

// A raw connection to the relay from a loopback address of its own (the
// relay caps connections per address).
class Intruder {
 public:
  Intruder(std::uint16_t port, const std::string& from) {
    fd_ = relay::testing::connect_from(port, from);
    if (fd_ < 0) return;
    timeval patience{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  }
  Intruder(const Intruder&) = delete;
  Intruder& operator=(const Intruder&) = delete;
  ~Intruder() { close(); }

  bool open() const { return fd_ >= 0; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool say(const std::string& line) {
    const std::string wire = line + "\n";
    std::size_t sent = 0;
    while (fd_ >= 0 && sent < wire.size()) {
      const ssize_t n = ::send(fd_, wire.data() + sent, wire.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) {
        close();
        return false;
      }
      sent += static_cast<std::size_t>(n);
    }
    return fd_ >= 0;
  }
  // Reads what has arrived without waiting; false once the relay closed.
  bool drain() {
    char buf[65536];
    for (;;) {
      const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        take(buf, n);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      close();
      return false;
    }
  }
  // Waits (at most five seconds) for an answer holding `wanted`; false on
  // an error answer, a time-out or a closed connection.
  bool await(std::string_view wanted) {
    for (;;) {
      for (std::size_t lf; (lf = in_.find('\n')) != std::string::npos;) {
        const std::string line = in_.substr(0, lf);
        in_.erase(0, lf + 1);
        if (line.find(wanted) != std::string::npos) return true;
        if (line.find(R"("t":"error")") != std::string::npos) return false;
      }
      char buf[65536];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        close();
        return false;
      }
      in_.append(buf, static_cast<std::size_t>(n));
    }
  }
  // Ends the sending side and waits (at most five seconds) for the relay to
  // close: it has then handled every line sent. Closing at once would
  // reset the connection and could lose the last lines.
  void finish() {
    if (fd_ < 0) return;
    ::shutdown(fd_, SHUT_WR);
    char buf[65536];
    while (::recv(fd_, buf, sizeof buf, 0) > 0) {
    }
    close();
  }
  // Rooms entered, counted from the relay's answers.
  int joins() const { return joins_; }

 private:
  void take(const char* data, ssize_t n) {
    in_.append(data, static_cast<std::size_t>(n));
    for (std::size_t at; (at = in_.find(R"({"t":"joined")")) != std::string::npos;) {
      ++joins_;
      in_.erase(0, at + 1);
    }
    const std::size_t lf = in_.rfind('\n');
    if (lf != std::string::npos) in_.erase(0, lf + 1);
  }

  int fd_ = -1;
  std::string in_;
  int joins_ = 0;
};

inline const std::string join_line = R"({"t":"join","room":"Salon","password":null})";

inline std::string hello_line(const std::string& name) { return R"({"t":"hello","name":")" + name + R"("})"; }

// The relay line that sends a game message to the whole room.
inline std::string game_msg_line(const online::NetMsg& m) { return R"({"t":"msg","data":)" + m.serialize() + "}"; }

}  // namespace quorvane::app::online_games
