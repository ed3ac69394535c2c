// The quorvane-relay program under password spraying over loopback: many
// fresh addresses guessing a room's password, IPv4 over raw TCP and IPv6
// through the trusted proxy, while players who know it ask to come in.
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "relay/tests/fixture.hpp"
#include "relay/tests/program.hpp"

namespace relay::test {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

constexpr std::string_view checked_answer = R"({"t":"error","msg":"mot de passe incorrect"})";

// One address asking to join with the room text `join`, over its own
// connection, opened again whenever the relay ends it (after eleven wrong
// passwords): an IPv4 address over raw TCP, or an IPv6 address that the
// trusted proxy (127.0.0.1) names over WebSocket.
class Asker {
 public:
  Asker(BoundAddresses relay, std::string address) : relay_(std::move(relay)), address_(std::move(address)) {}

  // The answer to one join, or none when the connection was lost.
  std::optional<std::string> ask(std::string_view join) {
    if (!client_ && !open()) return std::nullopt;
    client_->send(join);
    std::string answer = client_->line();
    if (answer.starts_with("<")) {
      client_.reset();
      return std::nullopt;
    }
    return answer;
  }

 private:
  bool open() {
    const bool v6 = address_.find(':') != std::string::npos;
    client_ = v6 ? std::make_unique<Client>(relay_, Via::ws, WsClient::Headers{{"X-Forwarded-For", address_}})
                 : std::make_unique<Client>(relay_, Via::tcp, WsClient::Headers{}, address_);
    if (!client_->connected() || !client_->line().starts_with(R"({"t":"welcome")")) {
      client_.reset();
      return false;
    }
    return client_->send(R"({"t":"hello","name":"devin"})");
  }

  BoundAddresses relay_;
  std::string address_;
  std::unique_ptr<Client> client_;
};

TEST(ProgramUnderAttack, SprayedPasswordsKeepNoPlayerOut) {
  // Before, once its free tries were spent a room checked one password a
  // second from whoever asked first: sixteen fresh addresses guessing 800
  // times a second kept two players out for a minute.
  RunningRelay relay({"--proxy-de-confiance", "127.0.0.1"});
  ASSERT_TRUE(relay.started());
  const BoundAddresses bound{relay.tcp, relay.ws};
  TcpClient host(relay.tcp, "127.0.98.1");
  host.line();
  host.send(R"({"t":"create","room":"r","password":"secret","public":true})");
  ASSERT_TRUE(host.line().starts_with(R"({"t":"joined")"));

  // 128 fresh addresses: 64 IPv4 in four /24s, 64 IPv6 in four /48s, each
  // guessing about twenty times a second (under the relay's rate).
  std::vector<std::string> addresses;
  for (int i = 0; i < 16; ++i) {
    for (int n = 0; n < 4; ++n) {
      addresses.push_back("127.0." + std::to_string(50 + n) + "." + std::to_string(i + 1));
      addresses.push_back("2001:db8:a" + std::to_string(n) + ":" + std::to_string(i) + "::1");
    }
  }
  std::atomic<bool> stop{false};
  std::atomic<int> checked{0}, held{0};
  std::vector<std::thread> guessers;
  const auto spray_start = Clock::now();
  constexpr int threads = 16;
  for (int t = 0; t < threads; ++t) {
    guessers.emplace_back([&, t] {
      std::vector<Asker> mine;
      for (std::size_t a = t; a < addresses.size(); a += threads) mine.emplace_back(bound, addresses[a]);
      while (!stop) {
        for (Asker& g : mine) {
          const auto answer = g.ask(R"({"t":"join","room":"r","password":"devine"})");
          if (!answer) continue;
          (*answer == checked_answer ? checked : held) += 1;
        }
        std::this_thread::sleep_for(50ms);
      }
    });
  }

  // The players come once the guessing has been going on: one over IPv4
  // asking every second (as the unattended game does), one over IPv6 every
  // two seconds.
  std::this_thread::sleep_for(3s);
  struct Player {
    std::string address;
    std::chrono::milliseconds every;
    std::optional<double> in_after;
    int asked = 0;
  };
  std::vector<Player> players = {{"127.0.99.1", 1000ms, {}}, {"2001:db8:ff::7", 2000ms, {}}};
  std::vector<std::thread> player_threads;
  for (Player& p : players) {
    player_threads.emplace_back([&] {
      Asker asker(bound, p.address);
      const auto first = Clock::now();
      while (!p.in_after && seconds_since(first) < 30.0) {
        p.asked += 1;
        const auto answer = asker.ask(R"({"t":"join","room":"r","password":"secret"})");
        if (answer && answer->starts_with(R"({"t":"joined")")) {
          p.in_after = seconds_since(first);
          break;
        }
        ASSERT_TRUE(!answer || answer->find("réessayez dans") != std::string::npos) << *answer;
        std::this_thread::sleep_for(p.every);
      }
    });
  }
  for (auto& t : player_threads) t.join();
  // The guessing goes on a while longer, for the room's rate of checks.
  while (seconds_since(spray_start) < 20.0) std::this_thread::sleep_for(100ms);
  const double sprayed = seconds_since(spray_start);
  stop = true;
  for (auto& t : guessers) t.join();

  for (const Player& p : players) {
    ASSERT_TRUE(p.in_after) << p.address << " jamais entré";
    EXPECT_LE(*p.in_after, 10.0) << p.address;
    std::cout << "[ mesure ] " << p.address << " entré après " << *p.in_after << " s (" << p.asked << " demandes)\n";
  }
  // Thirty free tries, then about one a second.
  EXPECT_LE(checked.load(), 30 + static_cast<int>(sprayed) + 2) << checked.load() << " essais vérifiés en " << sprayed << " s";
  // The guessing went on the whole time.
  EXPECT_GE(held.load(), 20 * static_cast<int>(sprayed)) << held.load() << " refusés d'office en " << sprayed << " s";
  std::cout << "[ mesure ] " << checked.load() << " essais vérifiés et " << held.load() << " refusés d'office en "
            << sprayed << " s\n";
}

}  // namespace
}  // namespace relay::test
