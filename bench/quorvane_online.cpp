// Shot-to-replay latency between two games on loopback through the room
// relay: from the moment the shooting game hands its shot to its session
// until the other game has judged the relay's copy and started its flight
// (the sessions' own threads, the relay, reading and judging included; both
// games poll without waiting, so no frame time is counted). Reported as the
// median and 99th percentile, and as ratios to one bare relay round trip (a
// raw TCP client's `list` and the relay's answer) measured in the same run.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/format.hpp"
#include "quorvane/online/systems.hpp"
#include "quorvane/online/tests/online_test_util.hpp"
#include "relay/server.hpp"

namespace {

using namespace quorvane;
using Clock = std::chrono::steady_clock;

// The relay lets 40 messages a second through per connection.
constexpr auto pace = std::chrono::milliseconds(30);

struct Game {
  online::Net net;
  Toasts toasts;
  std::vector<PlayerSetup> players;
  explicit Game(std::string name) {
    PlayerSetup p;
    p.name = std::move(name);
    players.push_back(std::move(p));
  }
  void poll() { online::handle_incoming(net, players, toasts); }
};

// A raw client: one `list`, one `rooms` back. It introduces itself as a game
// does (the relay cuts a connection that neither says hello nor enters a
// room within ten seconds) and its `list` every turn keeps it active.
class RawClient {
 public:
  explicit RawClient(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) std::abort();
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    line();  // welcome
    static const std::string hello = "{\"t\":\"hello\",\"name\":\"mesure\"}\n";
    if (::send(fd_, hello.data(), hello.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(hello.size())) std::abort();
  }
  ~RawClient() { ::close(fd_); }
  void round_trip() {
    static const std::string list = "{\"t\":\"list\"}\n";
    if (::send(fd_, list.data(), list.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(list.size())) std::abort();
    line();
  }

 private:
  void line() {
    for (;;) {
      if (auto lf = buf_.find('\n'); lf != std::string::npos) {
        buf_.erase(0, lf + 1);
        return;
      }
      char chunk[4096];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) std::abort();
      buf_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  int fd_ = -1;
  std::string buf_;
};

template <class F>
void spin_until(F done) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (Clock::now() > deadline) std::abort();
  }
}

// A tee shot of about 6 s whose trajectory travels thinned to 121 points.
online::NetShot tee_shot() {
  online::NetShot s = testing::online_shot(0, 0);
  s.pts.clear();
  for (int i = 0; i <= 120; ++i) {
    const float t = 0.05f * static_cast<float>(i);
    s.pts.push_back({t, 0.0f, 40.0f * t, 30.0f * t - 5.0f * t * t, i < 100 ? 0.0f : 2.0f});
  }
  s.device = "LM-bench";
  return s;
}

double percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

void BM_ShotToReplayAgainstRelayRoundTrip(benchmark::State& state) {
  auto relay = relay::start_tcp("127.0.0.1:0");
  if (!relay) {
    state.SkipWithError("relais impossible à lancer");
    return;
  }
  const std::string address = common::format("127.0.0.1:{}", relay->port());
  Game a("Alice"), b("Bruno");
  online::connect(a.net, address);
  online::connect(b.net, address);
  spin_until([&] { a.poll(), b.poll(); return a.net.connected && b.net.connected && a.net.my_id && b.net.my_id; });
  a.net.room_input = "bench";
  online::create_room(a.net);
  spin_until([&] { a.poll(); return a.net.room.has_value(); });
  online::join_room(b.net, "bench");
  spin_until([&] { a.poll(), b.poll(); return b.net.room && a.net.peers.size() == 2; });

  HoleSetup hole;
  hole.number = 1;
  hole.par = 4;
  hole.tee = {0.0, 0.0, 0.0};
  hole.tees = {hole.tee};
  hole.pin = {0.0, 380.0, 0.0};
  hole.green = {{-8.0, 372.0}, {8.0, 372.0}, {0.0, 390.0}};
  hole.length = 380.0;
  GameSetup setup;
  setup.players = {a.players[0], b.players[0]};
  online::StartMsg start;
  start.course = "Banc d'essai";
  start.holes = {hole};
  start.game = setup;
  start.owners = {a.net.my_id, b.net.my_id};
  for (Game* g : {&a, &b}) {
    g->net.game = online::OnlineGame::from_start(start);
    g->net.game->active = true;
  }
  RawClient raw(relay->port());
  const online::NetShot shot = tee_shot();

  std::vector<double> replay, round_trip;
  for (auto _ : state) {
    auto round = new_round(start.holes, start.game);
    ShotState played;
    history::RoundLog log;
    for (Game* g : {&a, &b}) {
      g->net.game->seq = 0;
      g->net.game->last_mover.reset();
      g->net.game->log.clear();
    }

    const auto t0 = Clock::now();
    online::send_shot(a.net, shot);
    spin_until([&] {
      b.poll();
      online::process_moves(b.net, *round, played, log, b.toasts, nullptr);
      return played.flight.has_value();
    });
    const double shot_s = std::chrono::duration<double>(Clock::now() - t0).count();
    spin_until([&] { a.poll(); return !a.net.shot_pending; });  // the sender's own echo
    a.net.queue.clear();

    const auto t1 = Clock::now();
    raw.round_trip();
    round_trip.push_back(std::chrono::duration<double>(Clock::now() - t1).count());
    replay.push_back(shot_s);
    state.SetIterationTime(shot_s);
    std::this_thread::sleep_for(pace);
  }
  if (replay.empty()) return;
  const double shot_median = percentile(replay, 0.5), shot_p99 = percentile(replay, 0.99);
  const double rt_median = percentile(round_trip, 0.5), rt_p99 = percentile(round_trip, 0.99);
  state.counters["replay_median_us"] = shot_median * 1e6;
  state.counters["replay_p99_us"] = shot_p99 * 1e6;
  state.counters["relay_rt_median_us"] = rt_median * 1e6;
  state.counters["relay_rt_p99_us"] = rt_p99 * 1e6;
  state.counters["ratio_median"] = shot_median / rt_median;
  state.counters["ratio_p99"] = shot_p99 / rt_p99;
}
BENCHMARK(BM_ShotToReplayAgainstRelayRoundTrip)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// The share of the game messages themselves: writing the shot and reading
// the relay's copy back.
void BM_ShotMessageWriteAndRead(benchmark::State& state) {
  const online::NetMsg message{online::msg::Shot{0, tee_shot()}};
  for (auto _ : state) {
    const std::string text = message.serialize();
    auto back = online::NetMsg::parse(text);
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_ShotMessageWriteAndRead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
