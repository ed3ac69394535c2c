// A network namespace of the test's own, with IPv6 addresses added to its
// loopback interface: many real IPv6 sources without touching the host's
// network. Needs the right to create namespaces (root here); where it is
// missing, `entered()` is false and says why.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace relay::test {

class PrivateNetwork {
 public:
  // Moves this thread (and the children and threads it starts from now on)
  // into a new network namespace whose loopback is up and holds `addresses`.
  explicit PrivateNetwork(const std::vector<std::string>& addresses) {
    home_ = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (home_ < 0 || ::unshare(CLONE_NEWNET) != 0) {
      why_ = std::string("espace réseau privé impossible : ") + std::strerror(errno);
      return;
    }
    inside_ = true;
    const int s = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq up{};
    std::strncpy(up.ifr_name, "lo", IFNAMSIZ - 1);
    if (s < 0 || ::ioctl(s, SIOCGIFFLAGS, &up) != 0 || (up.ifr_flags |= IFF_UP, ::ioctl(s, SIOCSIFFLAGS, &up)) != 0) {
      why_ = std::string("interface lo : ") + std::strerror(errno);
      if (s >= 0) ::close(s);
      return;
    }
    const int lo = static_cast<int>(::if_nametoindex("lo"));
    for (const std::string& a : addresses) {
      // The kernel's own record for adding an IPv6 address (struct in6_ifreq).
      struct {
        in6_addr addr;
        std::uint32_t prefix_len;
        int index;
      } req{};
      ::inet_pton(AF_INET6, a.c_str(), &req.addr);
      req.prefix_len = 128;
      req.index = lo;
      if (::ioctl(s, SIOCSIFADDR, &req) != 0) {
        why_ = "adresse " + a + " : " + std::strerror(errno);
        ::close(s);
        return;
      }
    }
    ::close(s);
    ready_ = true;
  }
  PrivateNetwork(const PrivateNetwork&) = delete;
  PrivateNetwork& operator=(const PrivateNetwork&) = delete;
  // Back to the namespace the test started in.
  ~PrivateNetwork() {
    if (inside_) ::setns(home_, CLONE_NEWNET);
    if (home_ >= 0) ::close(home_);
  }

  bool entered() const { return ready_; }
  const std::string& why_not() const { return why_; }

 private:
  int home_ = -1;
  bool inside_ = false;
  bool ready_ = false;
  std::string why_;
};

}  // namespace relay::test
