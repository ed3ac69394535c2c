// Loopback load on the room relay: 8 rooms of 8 raw-TCP peers; every peer sends
// a burst of shot-sized game messages to its room and reads what the room
// sends back. Reports the messages delivered per second, the median and
// 99th-percentile echo latency (a message's send to its arrival back at its
// sender), and the relay's peak memory. The relay runs in a child process so
// that its memory is measured alone.
//
// When the machine is too busy for the peers to read what the relay sends,
// the relay cuts them (their queues overflow): the run then ends with an
// error saying so, and the relay process always ends with the benchmark.
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>

#include "bench/relay_peers.hpp"

namespace {

using namespace relay_bench;

constexpr int rooms = 8;
constexpr int peers_per_room = 8;

// Arguments: messages per peer (within the relay's burst of 80 per
// connection), then the pause between two messages of one peer in ms (0: all
// at once, the relay's worst case; 40: 25 shots a second per peer, far above a
// real round, with latency free of backlog).
void BM_RelayRooms(benchmark::State& state) {
  const int messages_per_peer = static_cast<int>(state.range(0));
  const auto pause = std::chrono::milliseconds(state.range(1));
  allow_many_sockets();
  RelayProcess relay(false);
  if (!relay.started()) {
    state.SkipWithError("relais non démarré");
    return;
  }
  std::vector<double> latencies_us;
  std::uint64_t delivered = 0;
  double busy_seconds = 0;
  std::string failure;

  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    // Fresh connections each round, so that every peer has its full burst,
    // from fresh addresses, so that none waits for the relay to notice the
    // previous round's peers leaving.
    std::vector<std::unique_ptr<Peer>> peers;
    for (int r = 0; r < rooms && failure.empty(); ++r) {
      for (int p = 0; p < peers_per_room; ++p) {
        // At most 16 connections per client address.
        const int n = r * peers_per_room + p;
        peers.push_back(std::make_unique<Peer>(
            Via::tcp, relay.tcp_port,
            "127.4." + std::to_string(round % 250) + "." + std::to_string(n / 16 + 1)));
        Peer& peer = *peers.back();
        if (!peer.ok()) {
          failure = "connexion au relais : " + peer.error();
          break;
        }
        // New names each round: the rooms of the previous round close as the
        // relay notices their peers leaving.
        const std::string room = "salle " + std::to_string(round) + "." + std::to_string(r);
        peer.send(p == 0 ? R"({"t":"create","room":")" + room + R"(","password":null,"public":true})"
                         : R"({"t":"join","room":")" + room + R"(","password":null})");
        bool answered = peer.next().has_value();  // joined
        for (int older = 0; older < p; ++older) {
          answered = answered && peers[r * peers_per_room + older]->next().has_value();  // peer_joined
        }
        if (!answered) {
          failure = "le relais n'a pas répondu à l'entrée dans un salon";
          break;
        }
      }
    }
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      break;
    }
    std::vector<std::vector<double>> per_peer(peers.size());
    Failure failed;
    for (const auto& p : peers) failed.watch(p->fd());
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
        for (int m = 0; m < messages_per_peer && !failed.failed(); ++m) {
          if (!peer.send(shot_message(m, now_ns()))) {
            failed.set("le relais a coupé un pair qui envoyait");
            return;
          }
          if (pause.count() > 0) std::this_thread::sleep_for(pause);
        }
      });
      threads.emplace_back([&, i] {
        const std::string own = "\"from\":" + std::to_string(peer.id()) + ",";
        for (int m = 0; m < messages_per_peer * peers_per_room; ++m) {
          const auto l = peer.next();
          if (!l) {
            failed.set(
                "le relais a coupé des pairs du banc : ils ne lisaient pas ce qu'il leur envoyait assez vite "
                "(processeur trop chargé ?)");
            return;
          }
          if (l->find(own) == std::string_view::npos) continue;
          const auto at = l->find("\"sent\":");
          const std::int64_t sent = std::strtoll(l->data() + at + 7, nullptr, 10);
          per_peer[i].push_back(static_cast<double>(now_ns() - sent) / 1000.0);
        }
      });
    }
    while (ready < static_cast<int>(peers.size())) std::this_thread::yield();
    go = true;
    for (auto& t : threads) t.join();
    if (failed.failed()) {
      failure = failed.text();
      state.SkipWithError(failure.c_str());
      break;
    }
    busy_seconds += std::chrono::duration<double>(Clock::now() - start).count();
    delivered += static_cast<std::uint64_t>(peers.size()) * messages_per_peer * peers_per_room;
    for (auto& v : per_peer) latencies_us.insert(latencies_us.end(), v.begin(), v.end());

    state.PauseTiming();
    peers.clear();
    state.ResumeTiming();
  }

  const long peak_kib = relay.stop();
  if (!failure.empty()) return;
  std::sort(latencies_us.begin(), latencies_us.end());
  state.counters["msgs_delivered_per_s"] = benchmark::Counter(static_cast<double>(delivered) / busy_seconds);
  state.counters["echo_p50_us"] = quantile(latencies_us, 0.50);
  state.counters["echo_p99_us"] = quantile(latencies_us, 0.99);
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
