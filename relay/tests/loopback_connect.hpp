#pragma once
// A TCP connection to a relay on 127.0.0.1 from a loopback address of its
// own (the relay counts connections per address), for the tests and the
// benchmarks that play hostile or crowded peers.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace relay::testing {

// A connection from `from` (a 127.x address) to `port` on 127.0.0.1; -1 (and
// errno) when it failed.
inline int connect_from(std::uint16_t port, const std::string& from) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    const int failure = errno;
    if (fd >= 0) ::close(fd);
    errno = failure;
    return -1;
  }
  return fd;
}

}  // namespace relay::testing
