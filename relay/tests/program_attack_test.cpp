// The quorvane-relay program attacked as a stranger would, over loopback:
// handshakes that never end, closes nobody answers, silent connections by the
// hundred from a few addresses, and passwords sprayed from many addresses.
#include <gtest/gtest.h>

#include <poll.h>

#include <thread>

#include "relay/tests/program.hpp"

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

TEST(ProgramUnderAttack, SprayedPasswordsGetAboutOneCheckedGuessASecond) {
  // Before, an address that had never guessed wrong was always checked: a
  // fresh address per guess gave about a thousand guesses a second.
  RunningRelay relay;
  ASSERT_TRUE(relay.started());
  TcpClient host(relay.tcp);
  host.line();
  host.send(R"({"t":"create","room":"r","password":"secret","public":true})");
  ASSERT_TRUE(host.line().starts_with(R"({"t":"joined")"));

  // Sixty addresses, five wrong guesses each, spread over about four seconds.
  const std::string checked = R"({"t":"error","msg":"mot de passe incorrect"})";
  std::vector<std::unique_ptr<TcpClient>> guessers;
  for (int i = 0; i < 60; ++i) {
    guessers.push_back(std::make_unique<TcpClient>(relay.tcp, "127.0.43." + std::to_string(i + 1)));
    guessers.back()->line();
    guessers.back()->send(R"({"t":"hello","name":"g"})");
  }
  TcpClient player(relay.tcp, "127.0.44.1");  // knows the password
  player.line();
  const auto start = Clock::now();
  int checked_guesses = 0, held = 0, player_held = 0;
  bool in = false;
  for (int round = 0; round < 5; ++round) {
    for (auto& g : guessers) {
      g->send(R"({"t":"join","room":"r","password":"devine"})");
      const std::string answer = g->line();
      ASSERT_TRUE(answer == checked || answer.find("réessayez dans") != std::string::npos) << answer;
      (answer == checked ? checked_guesses : held) += 1;
      std::this_thread::sleep_for(10ms);
    }
    // Amid the guesses, the right password waits like any other.
    player.send(R"({"t":"join","room":"r","password":"secret"})");
    const std::string answer = player.line();
    // On a slow machine the rounds take longer and the player may catch
    // one of the once-a-second checks before the guessing is over.
    in = answer.starts_with(R"({"t":"joined")");
    if (in) break;
    player_held += answer.find("réessayez dans") != std::string::npos;
  }
  const double elapsed = seconds_since(start);
  // Thirty free tries, then about one a second.
  EXPECT_LE(checked_guesses, 30 + static_cast<int>(elapsed) + 2)
      << checked_guesses << " essais vérifiés en " << elapsed << " s, " << held << " refusés d'office";
  // Past the free tries of the first round, guesses are held back unchecked.
  EXPECT_GE(held, 60 - 30 - 2) << checked_guesses << " essais vérifiés, " << held << " refusés d'office";
  // The player waited like the guessers, unless a check came free on its turn.
  EXPECT_TRUE(player_held > 0 || in);
  // Once the guessing stops, the player gets in within a second or so.
  for (int attempt = 0; attempt < 30 && !in; ++attempt) {
    player.send(R"({"t":"join","room":"r","password":"secret"})");
    in = player.line().starts_with(R"({"t":"joined")");
    if (!in) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(in);
}

// One connection held open without a byte, re-opened as soon as the relay
// drops it (or refuses it); the connect itself is paced so that sockets
// closing by the thousand do not exhaust the loopback ports.
class SilentHolder {
 public:
  SilentHolder(const Endpoint& to, std::string from) : to_(to), from_(std::move(from)) { open(); }

  int fd() const { return client_->fd(); }
  // Called when the socket has something: the relay's end, or its refusal.
  void on_readable(Clock::time_point now) {
    if (client_->fill(0ms)) return;
    client_.reset();
    reopen_at_ = now + 100ms;
  }
  void tick(Clock::time_point now) {
    if (!client_ && now >= reopen_at_) open();
  }
  bool open_now() const { return client_ != nullptr; }
  int reopened = 0;

 private:
  void open() {
    client_ = std::make_unique<TcpClient>(to_, from_);
    reopened += 1;
  }
  Endpoint to_;
  std::string from_;
  std::unique_ptr<TcpClient> client_;
  Clock::time_point reopen_at_{};
};

TEST(ProgramUnderAttack, SilentHandshakesFromEightAddressesLeaveNewcomersIn) {
  // Before, 128 silent handshakes from 8 addresses took every pending place
  // and no newcomer got in for as long as they were re-opened.
  RunningRelay relay;
  ASSERT_TRUE(relay.started());
  const double cpu_at_start = relay.program.cpu_seconds();
  std::atomic<bool> stop{false};
  std::atomic<int> reopened{0};
  std::thread attacker([&] {
    std::vector<SilentHolder> holders;
    for (int a = 0; a < 8; ++a) {
      for (int i = 0; i < 16; ++i) holders.emplace_back(relay.ws, "127.0.0." + std::to_string(a + 2));
    }
    while (!stop) {
      std::vector<pollfd> fds;
      std::vector<SilentHolder*> owners;
      for (auto& h : holders) {
        if (!h.open_now()) continue;
        fds.push_back({h.fd(), POLLIN, 0});
        owners.push_back(&h);
      }
      ::poll(fds.data(), fds.size(), 20);
      const auto now = Clock::now();
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) owners[i]->on_readable(now);
      }
      for (auto& h : holders) h.tick(now);
    }
    int total = 0;
    for (auto& h : holders) total += h.reopened;
    reopened = total;
  });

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
  stop = true;
  attacker.join();
  EXPECT_EQ(tcp_in, tries);
  EXPECT_EQ(ws_in, tries);
  // The handshakes held were dropped at their deadline and re-opened, the
  // refused ones re-opened at once: the attack went on the whole time.
  EXPECT_GE(reopened.load(), 128 * 4);
  std::cout << "[ mesure ] " << reopened.load() << " connexions silencieuses ouvertes, CPU du relais "
            << relay.program.cpu_seconds() - cpu_at_start << " s en " << seconds_since(start) << " s\n";
}

}  // namespace
}  // namespace relay::test
