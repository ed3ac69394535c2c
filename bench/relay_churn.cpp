// A full relay's life, round after round: 256 players, every other one over
// WebSocket, arrive at once from 16 addresses, say hello, fill 32 rooms of 8,
// chat (20 shot-sized messages each, 40 a second, the relay's sustained rate)
// and leave. Reports the admission time (connection to welcome), the join time
// (join to joined), the game messages delivered per second while they chat,
// and the relay's peak memory. The relay runs in a child process.
#include <benchmark/benchmark.h>

#include <deque>
#include <latch>
#include <memory>
#include <thread>

#include "bench/relay_peers.hpp"

namespace {

using namespace relay_bench;
using namespace std::chrono_literals;

constexpr int players = 256;
constexpr int room_size = 8;
constexpr int rooms = players / room_size;
constexpr int messages = 20;
constexpr auto message_pause = 25ms;

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Reads until a message that starts with `head`; an error answer or a closed
// connection fails.
bool await(Peer& peer, std::string_view head, Failure& failed) {
  for (;;) {
    const auto m = peer.next();
    if (!m) {
      failed.set("le relais a coupé un joueur pendant son entrée");
      return false;
    }
    if (m->starts_with(head)) return true;
    if (m->starts_with(R"({"t":"error")")) {
      failed.set("le relais a refusé un joueur : " + std::string(*m));
      return false;
    }
  }
}

struct Round {
  std::vector<double> admission_us, join_us;
  Clock::time_point chat_start = Clock::time_point::max(), chat_end{};
  std::mutex m;
};

// One player's whole visit.
void visit(int i, int round, const RelayProcess& relay, std::latch& start, std::deque<std::latch>& created,
           std::deque<std::latch>& seated, Round& out, Failure& failed) {
  const int room = i / room_size;
  const bool host = i % room_size == 0;
  const Via via = i % 2 ? Via::ws : Via::tcp;
  const std::string from = "127.5." + std::to_string(round % 250) + "." + std::to_string(i / 16 + 1);
  const std::string room_name = "salon " + std::to_string(round) + "." + std::to_string(room);
  start.arrive_and_wait();

  // Arrival. A player of the previous round may still be leaving: a full
  // relay is tried again a few times, and the wait counts as admission time.
  const Clock::time_point t0 = Clock::now();
  std::unique_ptr<Peer> peer;
  for (int attempt = 0; attempt < 50 && !failed.failed(); ++attempt) {
    peer = std::make_unique<Peer>(via, via == Via::ws ? relay.ws_port : relay.tcp_port, from);
    if (peer->ok() || peer->error().find("relais complet") == std::string::npos) break;
    std::this_thread::sleep_for(20ms);
  }
  const Clock::time_point t1 = Clock::now();
  const bool admitted = peer && peer->ok();
  if (!admitted) failed.set("admission refusée : " + (peer ? peer->error() : std::string("interrompue")));
  else failed.watch(peer->fd());

  // Rooms: the host creates, the others join once it exists.
  double join_us = 0;
  if (admitted && !failed.failed()) {
    peer->send(R"({"t":"hello","name":"joueur )" + std::to_string(i) + R"("})");
    if (host) {
      peer->send(R"({"t":"create","room":")" + room_name + R"(","password":null,"public":true})");
      await(*peer, R"({"t":"joined")", failed);
    }
  }
  if (host) created[room].count_down();
  created[room].wait();
  if (admitted && !failed.failed() && !host) {
    const Clock::time_point j0 = Clock::now();
    peer->send(R"({"t":"join","room":")" + room_name + R"(","password":null})");
    if (await(*peer, R"({"t":"joined")", failed)) join_us = micros(Clock::now() - j0);
  }
  seated[room].arrive_and_wait();

  // Chat: every message reaches the whole room, its sender included.
  if (admitted && !failed.failed()) {
    const Clock::time_point c0 = Clock::now();
    std::thread reader([&] {
      for (int got = 0; got < messages * room_size;) {
        const auto m = peer->next();
        if (!m) {
          failed.set("le relais a coupé un joueur pendant la conversation (processeur trop chargé ?)");
          return;
        }
        got += m->starts_with(R"({"t":"msg")");
      }
    });
    for (int k = 0; k < messages && !failed.failed(); ++k) {
      if (!peer->send(shot_message(static_cast<std::uint64_t>(k), now_ns()))) {
        failed.set("le relais a coupé un joueur qui parlait");
        break;
      }
      std::this_thread::sleep_for(message_pause);
    }
    reader.join();
    const Clock::time_point c1 = Clock::now();
    peer->send(R"({"t":"leave"})");
    std::lock_guard g(out.m);
    out.chat_start = std::min(out.chat_start, c0);
    out.chat_end = std::max(out.chat_end, c1);
  }
  std::lock_guard g(out.m);
  if (admitted) out.admission_us.push_back(micros(t1 - t0));
  if (admitted && !host && join_us > 0) out.join_us.push_back(join_us);
}

void BM_RelayChurn(benchmark::State& state) {
  allow_many_sockets();
  RelayProcess relay(true);
  if (!relay.started() || relay.ws_port == 0) {
    state.SkipWithError("relais non démarré");
    return;
  }
  std::vector<double> admission_us, join_us;
  double chat_seconds = 0;
  std::uint64_t delivered = 0;
  std::string failure;

  int round = 0;
  for (auto _ : state) {
    ++round;
    Round out;
    Failure failed;
    std::latch start(players);
    std::deque<std::latch> created, seated;  // latches do not move
    for (int r = 0; r < rooms; ++r) {
      created.emplace_back(1);
      seated.emplace_back(room_size);
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < players; ++i) {
      threads.emplace_back(visit, i, round, std::cref(relay), std::ref(start), std::ref(created), std::ref(seated),
                           std::ref(out), std::ref(failed));
    }
    for (auto& t : threads) t.join();
    if (failed.failed()) {
      failure = failed.text();
      state.SkipWithError(failure.c_str());
      break;
    }
    admission_us.insert(admission_us.end(), out.admission_us.begin(), out.admission_us.end());
    join_us.insert(join_us.end(), out.join_us.begin(), out.join_us.end());
    chat_seconds += std::chrono::duration<double>(out.chat_end - out.chat_start).count();
    delivered += static_cast<std::uint64_t>(players) * messages * room_size;
    // The relay sees the players leave at once; give it a moment before the
    // next round fills it again.
    state.PauseTiming();
    std::this_thread::sleep_for(100ms);
    state.ResumeTiming();
  }

  const long peak_kib = relay.stop();
  if (!failure.empty()) return;
  std::sort(admission_us.begin(), admission_us.end());
  std::sort(join_us.begin(), join_us.end());
  state.counters["admission_p50_us"] = quantile(admission_us, 0.50);
  state.counters["admission_p99_us"] = quantile(admission_us, 0.99);
  state.counters["join_p50_us"] = quantile(join_us, 0.50);
  state.counters["join_p99_us"] = quantile(join_us, 0.99);
  state.counters["chat_deliveries_per_s"] = benchmark::Counter(static_cast<double>(delivered) / chat_seconds);
  state.counters["relay_peak_rss_MiB"] = static_cast<double>(peak_kib) / 1024.0;
}

BENCHMARK(BM_RelayChurn)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
