// A port on 127.0.0.1 for tests of servers that will not talk. The socket
// stays bound for as long as the value lives, so that no other test running
// beside this one is handed the port (a port let go could be):
// - refusing (not listening): the kernel refuses connections to it;
// - silent (listening, never accepting): the kernel takes connections and
//   nobody ever answers them.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace lindoveau::testing {

struct LoopbackPort {
  enum class Mode { Refusing, Silent };

  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  std::uint16_t port = 0;

  explicit LoopbackPort(Mode mode = Mode::Refusing) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    if (mode == Mode::Silent) EXPECT_EQ(::listen(fd, 8), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
  }
  ~LoopbackPort() { ::close(fd); }
  LoopbackPort(const LoopbackPort&) = delete;
  LoopbackPort& operator=(const LoopbackPort&) = delete;
  // "127.0.0.1:<port>".
  std::string address() const { return "127.0.0.1:" + std::to_string(port); }
};

}  // namespace lindoveau::testing
