// A newcomer's way into the room relay while strangers hold silent WebSocket
// handshakes: two relays side by side in child processes, one left alone and
// one under attack by 128 silent handshakes from eight addresses (re-opened
// as soon as the relay drops or refuses them), and newcomers that connect to
// each in turn: TCP connection, WebSocket handshake, welcome. Reports the
// median and 99th-percentile time of both, and their ratio (the aim is at
// most 1.5), measured in the same run.
#include <benchmark/benchmark.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "bench/relay_peers.hpp"

namespace {

using namespace relay_bench;

// The attack: 16 silent connections from each of 127.0.0.2 to 127.0.0.9,
// each re-opened 100 ms after the relay ends it (sooner would only run the
// loopback out of ports with connections in their closing wait).
class SilentHandshakes {
 public:
  explicit SilentHandshakes(std::uint16_t port) : port_(port), thread_([this] { run(); }) {}
  SilentHandshakes(const SilentHandshakes&) = delete;
  SilentHandshakes& operator=(const SilentHandshakes&) = delete;
  ~SilentHandshakes() {
    stop_ = true;
    thread_.join();
  }
  int opened() const { return opened_; }
  int open_now() const { return open_now_; }

 private:
  struct Slot {
    std::string from;
    int fd = -1;
    Clock::time_point reopen_at{};
  };

  void run() {
    std::vector<Slot> slots;
    for (int a = 0; a < 8; ++a) {
      for (int i = 0; i < 16; ++i) slots.push_back({"127.0.0." + std::to_string(a + 2)});
    }
    std::vector<pollfd> fds;
    std::vector<Slot*> owners;
    while (!stop_) {
      const auto now = Clock::now();
      int open = 0;
      fds.clear();
      owners.clear();
      for (Slot& s : slots) {
        if (s.fd < 0 && now >= s.reopen_at) {
          s.fd = connect_from(port_, s.from);
          if (s.fd >= 0) opened_ += 1;
          if (s.fd < 0) s.reopen_at = now + std::chrono::milliseconds(100);
        }
        if (s.fd < 0) continue;
        open += 1;
        fds.push_back({s.fd, POLLIN, 0});
        owners.push_back(&s);
      }
      open_now_ = open;
      ::poll(fds.data(), fds.size(), 20);
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char sink[512];
        if (::recv(fds[i].fd, sink, sizeof sink, MSG_DONTWAIT) > 0) continue;  // the refusal, then the end
        ::close(fds[i].fd);
        owners[i]->fd = -1;
        owners[i]->reopen_at = Clock::now() + std::chrono::milliseconds(100);
      }
    }
    for (Slot& s : slots) {
      if (s.fd >= 0) ::close(s.fd);
    }
  }

  std::uint16_t port_;
  std::atomic<bool> stop_{false};
  std::atomic<int> opened_{0};
  std::atomic<int> open_now_{0};
  std::thread thread_;
};

// One newcomer: connection, WebSocket handshake and welcome, in seconds; a
// negative time when it did not get in.
double newcomer(std::uint16_t port, const std::string& from) {
  const auto t0 = Clock::now();
  Peer peer(Via::ws, port, from);
  if (!peer.ok()) return -1.0;
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_NewcomerWhileSilentHandshakesAreHeld(benchmark::State& state) {
  allow_many_sockets();
  RelayProcess quiet(true), attacked(true);
  if (!quiet.started() || !attacked.started()) {
    state.SkipWithError("relais non démarré");
    return;
  }
  SilentHandshakes attack(attacked.ws_port);
  // Until the attack holds what it can hold.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  std::vector<double> alone, under_attack;
  int turn = 0;
  std::string failure;
  for (auto _ : state) {
    // Newcomers from addresses of their own, so that the relay's per-address
    // limits never see one still leaving.
    const std::string from = "127.5." + std::to_string(turn / 200 % 250) + "." + std::to_string(turn % 200 + 1);
    ++turn;
    // Interleaved, in both orders, so that a change of load hits both alike.
    const bool attacked_first = turn % 2 == 0;
    const double a = newcomer(attacked_first ? attacked.ws_port : quiet.ws_port, from);
    const double b = newcomer(attacked_first ? quiet.ws_port : attacked.ws_port, from);
    const double t_attacked = attacked_first ? a : b;
    const double t_quiet = attacked_first ? b : a;
    if (t_attacked < 0 || t_quiet < 0) {
      failure = t_attacked < 0 ? "un nouveau venu n'est pas entré sur le relais attaqué"
                               : "un nouveau venu n'est pas entré sur le relais tranquille";
      break;
    }
    under_attack.push_back(t_attacked);
    alone.push_back(t_quiet);
    state.SetIterationTime(t_attacked);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!failure.empty()) {
    state.SkipWithError(failure.c_str());
    return;
  }
  std::sort(alone.begin(), alone.end());
  std::sort(under_attack.begin(), under_attack.end());
  const double alone_median = quantile(alone, 0.5), attacked_median = quantile(under_attack, 0.5);
  state.counters["alone_median_us"] = alone_median * 1e6;
  state.counters["alone_p99_us"] = quantile(alone, 0.99) * 1e6;
  state.counters["attacked_median_us"] = attacked_median * 1e6;
  state.counters["attacked_p99_us"] = quantile(under_attack, 0.99) * 1e6;
  state.counters["ratio_median"] = attacked_median / alone_median;
  state.counters["silent_opened"] = attack.opened();
  state.counters["silent_open_now"] = attack.open_now();
}
// About twenty seconds: the handshakes the relay holds reach their 10 s
// deadline, are dropped and re-opened at least once.
BENCHMARK(BM_NewcomerWhileSilentHandshakesAreHeld)->UseManualTime()->Iterations(1500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
