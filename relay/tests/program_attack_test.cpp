// The quorvane-relay program attacked as a stranger would, over loopback:
// handshakes that never end, closes nobody answers, silent handshakes by the
// hundred from many addresses, and floods that must not flood the log.
#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <iostream>
#include <thread>

#include "relay/tests/program.hpp"
#include "relay/tests/silent_attackers.hpp"

namespace relay::test {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

TEST(ProgramUnderAttack, SilentAndHalfSentHandshakesEndAtTheirDeadlineWithoutSpinning) {
  // Before, a handshake past its deadline was read again at once, for ever:
  // each silent connection kept a core busy and was never closed.
  RunningRelay relay({"--delai-ouverture", "1.5"});
  ASSERT_TRUE(relay.started());
  const double cpu_at_start = relay.program.cpu_seconds();
  const auto start = Clock::now();

  const std::string_view openings[] = {
      "",                                                   // nothing at all
      "GET / HT",                                           // half a request line
      "GET /relay HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n",  // headers never ended
  };
  std::vector<std::unique_ptr<TcpClient>> strangers;
  for (std::size_t i = 0; i < std::size(openings); ++i) {
    strangers.push_back(std::make_unique<TcpClient>(relay.ws, "127.0.40." + std::to_string(i + 1)));
    ASSERT_TRUE(strangers.back()->send_raw(openings[i]));
  }

  // Closes that the peer never answers: the refusal of a full address, and
  // the cut after the eleventh wrong password.
  std::vector<std::unique_ptr<TcpClient>> admitted;
  for (int i = 0; i < 16; ++i) {
    admitted.push_back(std::make_unique<TcpClient>(relay.tcp, "127.0.41.1"));
    ASSERT_TRUE(admitted.back()->line().starts_with(R"({"t":"welcome")"));
  }
  RawWsClient refused(relay.ws, "127.0.41.1");
  EXPECT_EQ(refused.message(), R"({"t":"error","msg":"relais complet"})");
  TcpClient host(relay.tcp, "127.0.42.1");
  host.line();
  host.send(R"({"t":"create","room":"r","password":"pw","public":true})");
  ASSERT_TRUE(host.line().starts_with(R"({"t":"joined")"));
  RawWsClient guesser(relay.ws, "127.0.42.2");
  ASSERT_TRUE(guesser.message().starts_with(R"({"t":"welcome")"));
  for (int i = 0; i < 11; ++i) {
    guesser.send_text(R"({"t":"join","room":"r","password":"x"})");
    ASSERT_EQ(guesser.message(), R"({"t":"error","msg":"mot de passe incorrect"})") << i;
  }
  // Within the second that the relay waits for an answer to its close, and
  // some slack for a loaded machine.
  EXPECT_TRUE(refused.closed_by_peer(3s));
  EXPECT_TRUE(guesser.closed_by_peer(3s));

  // Each handshake is closed at its deadline, not before, and at most 2 s after.
  std::vector<pollfd> waiting;
  for (auto& s : strangers) waiting.push_back({s->fd(), POLLIN, 0});
  std::vector<double> closed_after(strangers.size(), -1.0);
  while (seconds_since(start) < 1.5 + 3.0) {
    ::poll(waiting.data(), waiting.size(), 20);
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      if (waiting[i].fd < 0 || !(waiting[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      if (strangers[i]->fill(0ms)) continue;  // bytes, not the end
      closed_after[i] = seconds_since(start);
      waiting[i].fd = -1;
    }
    if (std::all_of(closed_after.begin(), closed_after.end(), [](double t) { return t >= 0; })) break;
  }
  for (std::size_t i = 0; i < closed_after.size(); ++i) {
    EXPECT_GE(closed_after[i], 1.4) << "ouverture " << i;
    EXPECT_GT(closed_after[i], 0.0) << "ouverture " << i << " jamais fermée";
    EXPECT_LE(closed_after[i], 1.5 + 2.0) << "ouverture " << i;
    EXPECT_TRUE(strangers[i]->buffered().empty()) << strangers[i]->buffered();  // closed without a word
  }
  // Waiting cost the relay next to nothing (one spinning wait alone costs
  // a whole CPU-second a second).
  const double used = relay.program.cpu_seconds() - cpu_at_start;
  EXPECT_LT(used, 0.3) << "CPU du relais : " << used << " s en " << seconds_since(start) << " s";
}

// Silent handshakes, four per address (as many as an address may open at
// once), re-opened as soon as the relay drops or refuses them.
struct SilentAttack {
  int addresses;
  bool in_newcomers_network;  // 127.0.0.x, as the newcomers; else one /24 each
};

void PrintTo(const SilentAttack& a, std::ostream* os) { *os << a.addresses << (a.in_newcomers_network ? " voisines" : ""); }

class SilentHandshakes : public ::testing::TestWithParam<SilentAttack> {};

TEST_P(SilentHandshakes, LeaveNewcomersIn) {
  // Before, 32 addresses re-opening four silent handshakes each kept all 128
  // pending places, and every WebSocket newcomer got 503 for as long as
  // they went on (8 or 16 addresses did not).
  const SilentAttack attack = GetParam();
  RunningRelay relay;
  ASSERT_TRUE(relay.started());
  const double cpu_at_start = relay.program.cpu_seconds();
  std::vector<std::string> from;
  for (int a = 0; a < attack.addresses; ++a) {
    from.push_back(attack.in_newcomers_network ? "127.0.0." + std::to_string(a + 2)
                                               : "127.0." + std::to_string(60 + a) + ".2");
  }
  SilentAttackers attackers(relay.ws, from);

  // A TCP and a WebSocket newcomer every two seconds for forty seconds.
  int tcp_in = 0, ws_in = 0, tries = 0;
  const auto start = Clock::now();
  while (seconds_since(start) < 40.0) {
    std::this_thread::sleep_for(2s);
    tries += 1;
    TcpClient tcp(relay.tcp);
    tcp_in += tcp.line(3s).starts_with(R"({"t":"welcome")");
    WsClient ws(relay.ws);
    ws_in += ws.connected() && ws.line(3s).starts_with(R"({"t":"welcome")");
  }
  const int opened = attackers.stop();
  EXPECT_EQ(tcp_in, tries);
  EXPECT_EQ(ws_in, tries);
  // The handshakes held were dropped (for a newcomer, or at their deadline)
  // and re-opened, the refused ones re-opened at once: the attack went on
  // the whole time.
  EXPECT_GE(opened, attack.addresses * 4 * 3);
  std::cout << "[ mesure ] " << attack.addresses << " adresses : " << ws_in << "/" << tries << " WebSocket, " << tcp_in
            << "/" << tries << " TCP admis ; " << opened << " connexions silencieuses ouvertes, CPU du relais "
            << relay.program.cpu_seconds() - cpu_at_start << " s en " << seconds_since(start) << " s\n";
}

INSTANTIATE_TEST_SUITE_P(ProgramUnderAttack, SilentHandshakes,
                         ::testing::Values(SilentAttack{8, true}, SilentAttack{32, false}, SilentAttack{128, false}),
                         [](const ::testing::TestParamInfo<SilentAttack>& info) {
                           return std::to_string(info.param.addresses) + "_adresses" +
                                  (info.param.in_newcomers_network ? "_voisines" : "");
                         });

TEST(ProgramUnderAttack, AConnectionFloodCostsAFewLogLines) {
  // Before, every admitted connection wrote two lines: a 30 s flood wrote
  // 70 000 of them.
  RunningRelay relay({}, true);
  ASSERT_TRUE(relay.started());
  constexpr int threads = 8, per_thread = 250;
  std::vector<std::thread> flood;
  std::atomic<int> admitted{0};
  for (int t = 0; t < threads; ++t) {
    flood.emplace_back([&, t] {
      for (int i = 0; i < per_thread; ++i) {
        TcpClient c(relay.tcp, "127.0.70." + std::to_string(t * 8 + i % 8 + 1));
        admitted += c.line().starts_with(R"({"t":"welcome")");
      }
    });
  }
  for (auto& t : flood) t.join();
  ASSERT_EQ(admitted.load(), threads * per_thread);
  // Every connection and every departure is in the log, one by one or in a
  // count, the last counts within ten seconds or so of the flood's end.
  auto told = [&](const std::vector<std::string>& lines, std::string_view one, std::string_view counted) {
    std::uint64_t n = 0;
    for (const std::string& l : lines) {
      if (l.find(one) != std::string::npos) n += 1;
      if (auto at = l.find(counted); at != std::string::npos) n += std::stoull(l.substr(at + counted.size()));
    }
    return n;
  };
  std::vector<std::string> lines;
  const auto start = Clock::now();
  while (seconds_since(start) < 30.0) {
    lines = relay.program.collected();
    if (told(lines, " connecté en TCP depuis ", "joueurs connectés : ") == threads * per_thread &&
        told(lines, " déconnecté\n", "joueurs déconnectés : ") == threads * per_thread) {
      break;
    }
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(told(lines, " connecté en TCP depuis ", "joueurs connectés : "), threads * per_thread);
  EXPECT_EQ(told(lines, " déconnecté\n", "joueurs déconnectés : "), threads * per_thread);
  // A few lines every ten seconds (and the start's), not two per connection.
  EXPECT_LE(lines.size(), 60u);
  std::cout << "[ mesure ] " << threads * per_thread << " connexions : " << lines.size() << " lignes de journal\n";
  for (const std::string& l : lines) {
    if (l.find("de plus en") != std::string::npos) std::cout << "[ journal ] " << l;
  }
}

}  // namespace
}  // namespace relay::test
