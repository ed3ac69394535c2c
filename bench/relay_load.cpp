// Loopback load on the room relay: 8 rooms of 8 raw-TCP peers; every peer sends
// a burst of shot-sized game messages to its room and reads what the room
// sends back. Reports the messages delivered per second, the 99th-percentile
// echo latency (a message's send to its arrival back at its sender), and the
// relay's peak memory. The relay runs in a child process so that its memory is
// measured alone.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "relay/server.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int rooms = 8;
constexpr int peers_per_room = 8;

struct RelayProcess {
  pid_t pid = -1;
  std::uint16_t port = 0;

  RelayProcess() {
    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      auto bound = relay::start_tcp("127.0.0.1:0");
      const std::uint16_t p = bound ? bound->port() : 0;
      if (::write(fds[1], &p, sizeof p) != sizeof p) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(fds[1]);
    if (::read(fds[0], &port, sizeof port) != sizeof port) port = 0;
    ::close(fds[0]);
  }

  // Stops the relay; returns its peak resident memory in KiB.
  long stop() {
    ::kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return usage.ru_maxrss;
  }
};

class Peer {
 public:
  Peer(std::uint16_t port, const std::string& from) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) std::abort();
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const std::string welcome(line());
    id_ = std::stoull(welcome.substr(welcome.find("\"id\":") + 5));
  }
  ~Peer() { ::close(fd_); }

  std::uint64_t id() const { return id_; }

  void send(const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
      const ssize_t n = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) std::abort();
      sent += static_cast<std::size_t>(n);
    }
  }

  // The next line, valid until the next call.
  std::string_view line() {
    for (;;) {
      if (auto lf = buf_.find('\n', pos_); lf != std::string::npos) {
        std::string_view l(buf_.data() + pos_, lf - pos_);
        pos_ = lf + 1;
        return l;
      }
      buf_.erase(0, pos_);
      pos_ = 0;
      char chunk[65536];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) std::abort();
      buf_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  std::uint64_t id_ = 0;
  std::string buf_;
  std::size_t pos_ = 0;
};

// A shot as a game sends it: about 400 bytes of compact JSON.
std::string shot_message(std::uint64_t seq, std::int64_t sent_ns) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                R"({"t":"msg","data":{"k":"shot","seq":%llu,"sent":%lld,"player":3,"club":"I7",)"
                R"("ball_speed":52.4,"launch_angle":17.25,"launch_direction":-1.5,"total_spin":6120.0,)"
                R"("spin_axis":-3.2,"carry":148.7,"pos":[1523.25,88.5,-412.75],"aim":[0.12,0.0,-0.99],)"
                R"("wind":{"speed":4.2,"dir":215.0,"gust":1.3},"hole":7,"stroke":2,"lie":"fairway",)"
                R"("end":"rest","rest":[1602.5,86.25,-498.0],"time":6.83}})"
                "\n",
                static_cast<unsigned long long>(seq), static_cast<long long>(sent_ns));
  return buf;
}

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Arguments: messages per peer (within the relay's burst of 80 per
// connection), then the pause between two messages of one peer in ms (0: all
// at once, the relay's worst case; 40: 25 shots a second per peer, far above a
// real round, with latency free of backlog).
void BM_RelayRooms(benchmark::State& state) {
  const int messages_per_peer = static_cast<int>(state.range(0));
  const auto pause = std::chrono::milliseconds(state.range(1));
  RelayProcess relay;
  if (relay.port == 0) {
    state.SkipWithError("relais non démarré");
    return;
  }
  std::vector<double> latencies_us;
  std::uint64_t delivered = 0;
  double busy_seconds = 0;

  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    // Fresh connections each round, so that every peer has its full burst.
    std::vector<std::unique_ptr<Peer>> peers;
    for (int r = 0; r < rooms; ++r) {
      for (int p = 0; p < peers_per_room; ++p) {
        // At most 16 connections per client address.
        const int n = r * peers_per_room + p;
        peers.push_back(std::make_unique<Peer>(relay.port, "127.0.4." + std::to_string(n / 16 + 1)));
        Peer& peer = *peers.back();
        // New names each round: the rooms of the previous round close as the
        // relay notices their peers leaving.
        const std::string room = "salle " + std::to_string(round) + "." + std::to_string(r);
        if (p == 0) peer.send(R"({"t":"create","room":")" + room + R"(","password":null,"public":true})" "\n");
        else peer.send(R"({"t":"join","room":")" + room + R"(","password":null})" "\n");
        peer.line();  // joined
        for (int older = 0; older < p; ++older) peers[r * peers_per_room + older]->line();  // peer_joined
      }
    }
    std::vector<std::vector<double>> per_peer(peers.size());
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    state.ResumeTiming();

    const auto start = Clock::now();
    for (std::size_t i = 0; i < peers.size(); ++i) {
      Peer& peer = *peers[i];
      threads.emplace_back([&, i] {
        ready++;
        while (!go) std::this_thread::yield();
        // Paced peers start spread over one pause, as players would be.
        if (pause.count() > 0) std::this_thread::sleep_for(pause * static_cast<int>(i) / static_cast<int>(peers.size()));
        for (int m = 0; m < messages_per_peer; ++m) {
          peer.send(shot_message(m, now_ns()));
          if (pause.count() > 0) std::this_thread::sleep_for(pause);
        }
      });
      threads.emplace_back([&, i] {
        const std::string own = "\"from\":" + std::to_string(peer.id()) + ",";
        for (int m = 0; m < messages_per_peer * peers_per_room; ++m) {
          const std::string_view l = peer.line();
          if (l.find(own) == std::string_view::npos) continue;
          const auto at = l.find("\"sent\":");
          const std::int64_t sent = std::strtoll(l.data() + at + 7, nullptr, 10);
          per_peer[i].push_back(static_cast<double>(now_ns() - sent) / 1000.0);
        }
      });
    }
    while (ready < static_cast<int>(peers.size())) std::this_thread::yield();
    go = true;
    for (auto& t : threads) t.join();
    busy_seconds += std::chrono::duration<double>(Clock::now() - start).count();
    delivered += static_cast<std::uint64_t>(peers.size()) * messages_per_peer * peers_per_room;
    for (auto& v : per_peer) latencies_us.insert(latencies_us.end(), v.begin(), v.end());

    state.PauseTiming();
    peers.clear();
    state.ResumeTiming();
  }

  const long peak_kib = relay.stop();
  std::sort(latencies_us.begin(), latencies_us.end());
  const auto pct = [&](double q) {
    if (latencies_us.empty()) return 0.0;
    return latencies_us[std::min(latencies_us.size() - 1, static_cast<std::size_t>(q * latencies_us.size()))];
  };
  state.counters["msgs_delivered_per_s"] = benchmark::Counter(static_cast<double>(delivered) / busy_seconds);
  state.counters["echo_p50_us"] = pct(0.50);
  state.counters["echo_p99_us"] = pct(0.99);
  state.counters["relay_peak_rss_MiB"] = static_cast<double>(peak_kib) / 1024.0;
}

BENCHMARK(BM_RelayRooms)
    ->ArgNames({"msgs", "pause_ms"})
    ->Args({70, 0})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RelayRooms)
    ->ArgNames({"msgs", "pause_ms"})
    ->Args({25, 40})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
