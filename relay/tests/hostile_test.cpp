// Hostile peers that once held the relay, replayed over real loopback
// connections: silent handshakes by the hundred, peers that trickle bytes or
// never say hello, and the descriptors each WebSocket peer costs.
#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <sys/resource.h>

#include <thread>

#include "relay/tests/fixture.hpp"

namespace relay::test {
namespace {

std::size_t count_entries(const char* dir_path) {
  std::size_t n = 0;
  DIR* dir = ::opendir(dir_path);
  while (dirent* e = ::readdir(dir)) n += e->d_name[0] != '.';
  ::closedir(dir);
  return n;
}

std::size_t open_descriptors() { return count_entries("/proc/self/fd"); }
std::size_t threads() { return count_entries("/proc/self/task"); }

// Lowers this process's soft descriptor limit for one test.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = std::min(soft, saved_.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

TEST(Hostile, TwoHundredFiftySixWebSocketPeersFitUnderTheUsualDescriptorLimit) {
  // Before, each WebSocket peer held about six descriptors: some 170 got in.
  const DescriptorLimit usual(1024);
  const BoundAddresses relay = start_relay();
  const std::size_t before = open_descriptors();
  std::vector<std::unique_ptr<RawWsClient>> peers;
  for (int i = 0; i < 256; ++i) {
    peers.push_back(std::make_unique<RawWsClient>(*relay.ws, "127.0.13." + std::to_string(i / 16 + 1)));
    ASSERT_TRUE(peers.back()->message().starts_with(R"({"t":"welcome")")) << i;
  }
  // One descriptor on the client's side, two on the relay's (its socket and
  // the event that wakes its thread).
  EXPECT_LE(open_descriptors() - before, 256u * 3 + 8);
  RawWsClient refused(*relay.ws, "127.0.14.1");
  EXPECT_EQ(refused.message(), R"({"t":"error","msg":"relais complet"})");
}

TEST(Hostile, SilentHandshakesDoNotLockPlayersOut) {
  const BoundAddresses relay = start_relay();
  const std::size_t threads_before = threads();
  // Four hundred connections that never send their handshake, from one address.
  std::vector<std::unique_ptr<TcpClient>> silent;
  for (int i = 0; i < 400; ++i) silent.push_back(std::make_unique<TcpClient>(*relay.ws, "127.0.15.1"));
  // Four are waited for; the others are refused as they come, with no
  // thread spent on them.
  std::vector<pollfd> waiting;
  for (auto& s : silent) waiting.push_back({s->fd(), POLLIN, 0});
  int refused = 0;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (refused < 400 - 4 && std::chrono::steady_clock::now() < deadline) {
    ::poll(waiting.data(), waiting.size(), 100);
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      if (waiting[i].fd < 0 || !(waiting[i].revents & (POLLIN | POLLHUP))) continue;
      refused += silent[i]->read_all(1s).starts_with("HTTP/1.1 503 Service Unavailable\r\n");
      waiting[i].fd = -1;  // poll passes over it from now on
    }
  }
  EXPECT_EQ(refused, 400 - 4);
  EXPECT_FALSE(silent.front()->read_all(10ms).starts_with("HTTP"));  // still waited for
  EXPECT_LE(threads(), threads_before + 4 + 4);
  // Players still get in, over WebSocket and raw TCP.
  WsClient player(*relay.ws, {}, "127.0.15.2");
  EXPECT_TRUE(player.line().starts_with(R"({"t":"welcome")"));
  TcpClient tcp_player(relay.tcp, "127.0.15.2");
  EXPECT_TRUE(tcp_player.line().starts_with(R"({"t":"welcome")"));
}

TEST(Hostile, TricklingAndSilentPeersAreCut) {
  Settings s;
  s.limits.tcp_read_timeout = 600ms;
  s.limits.greeting_grace = 300ms;
  const BoundAddresses relay = start_relay(s);

  // One byte every 100 ms: each read is quick, the line never ends. Before,
  // the time-out counted per read and this peer stayed for ever.
  TcpClient trickler(relay.tcp);
  trickler.line();
  trickler.send(R"({"t":"hello","name":"lent"})");
  const auto start = std::chrono::steady_clock::now();
  bool cut = false;
  for (char c : std::string(R"({"t":"list"} )" R"({"t":"list"})")) {
    if (!trickler.send_raw(std::string(1, c))) break;
    if (auto answer = trickler.read_line(100ms); !answer && answer.error() == ReadFail::eof) {
      cut = true;
      break;
    }
  }
  EXPECT_TRUE(cut || trickler.closed_by_peer(1s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);

  // Peers that neither say hello nor enter a room lose their seat after the
  // grace, also when they keep the connection busy with pings.
  TcpClient mute(relay.tcp);
  mute.line();
  WsClient pinger(*relay.ws);
  pinger.read();
  for (int i = 0; i < 6; ++i) {
    pinger.ping();
    mute.send(R"({"t":"list"})");
    std::this_thread::sleep_for(80ms);
  }
  EXPECT_TRUE(mute.closed_by_peer(1s));
  EXPECT_TRUE(pinger.closed_by_peer(1s));

  // One that says hello stays for as long as whole lines keep coming.
  TcpClient player(relay.tcp);
  player.line();
  player.send(R"({"t":"hello","name":"joueuse"})");
  for (int i = 0; i < 8; ++i) {
    std::this_thread::sleep_for(100ms);
    player.send(R"({"t":"ping"})");
  }
  player.send(R"({"t":"list"})");
  EXPECT_EQ(player.line(), R"({"t":"rooms","rooms":[]})");
}

}  // namespace
}  // namespace relay::test
