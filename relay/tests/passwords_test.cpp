// Room passwords: the growing waits after wrong ones, and the room's rare
// checks shared between the addresses that ask.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "relay/passwords.hpp"
#include "relay/server.hpp"

namespace relay {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

Address ip(const std::string& text) { return limit_key(boost::asio::ip::make_address(text)); }

// Many addresses guessing as fast as the relay answers, and players who know
// the password asking now and then, on a clock of their own: `run` returns
// when each player was let in (or not) and how many guesses were checked.
struct Spray {
  RelayState state;
  Room room;
  std::vector<Address> guessers;
  Clock::time_point t0 = Clock::time_point{} + 1h;
  int checked_guesses = 0;

  Spray() { room.password = "secret"; }

  bool ask(const Address& from, bool right, Clock::time_point now) {
    if (password_wait(state, from, room, now).count() > 0) return false;
    record_password_check(state, from, room, right, now);
    checked_guesses += !right;
    return true;
  }

  struct Player {
    Address from;
    std::chrono::milliseconds every;
    Clock::time_point first_ask;
    std::optional<Clock::time_point> in{};
  };
  // Every guesser asks every `guess_every`; the run lasts `length`.
  void run(std::vector<Player>& players, std::chrono::milliseconds guess_every, std::chrono::seconds length) {
    std::vector<Clock::time_point> next(players.size());
    for (std::size_t p = 0; p < players.size(); ++p) next[p] = players[p].first_ask;
    for (auto now = t0; now < t0 + length; now += guess_every) {
      for (const Address& g : guessers) ask(g, false, now);
      for (std::size_t p = 0; p < players.size(); ++p) {
        if (players[p].in || now < next[p]) continue;
        if (ask(players[p].from, true, now)) players[p].in = now;
        next[p] = now + players[p].every;
      }
    }
  }
};

TEST(Passwords, ARightPasswordGetsInWithinSecondsWhileManyAddressesGuess) {
  // Before, the room's one check a second went to whoever asked first: 16
  // guessers asking 800 times a second kept two players out for a minute.
  const struct {
    const char* what;
    int networks;  // the guessers' /24s and /48s, half each
    int per_network;
  } cases[] = {
      {"128 adresses de 4 réseaux", 4, 32},
      {"64 adresses de 16 réseaux", 16, 4},
      {"2 048 adresses de 16 réseaux", 16, 128},
  };
  for (const auto& c : cases) {
    Spray spray;
    for (int n = 0; n < c.networks; ++n) {
      for (int a = 0; a < c.per_network; ++a) {
        spray.guessers.push_back(n % 2 ? ip("2001:db8:" + std::to_string(n) + ":" + std::to_string(a) + "::1")
                                       : ip("10." + std::to_string(n) + ".0." + std::to_string(a + 1)));
      }
    }
    // The guessing has gone on for a while when the players come: a player
    // asking every second (as the unattended game does), one every two
    // seconds, one of each family.
    std::vector<Spray::Player> players = {
        {ip("192.0.2.7"), 1s, spray.t0 + 20s},
        {ip("2001:db8:ffff::7"), 2s, spray.t0 + 20s},
    };
    spray.run(players, 50ms, 40s);
    for (const auto& p : players) {
      ASSERT_TRUE(p.in) << c.what << " : " << p.from.to_string() << " jamais entré";
      EXPECT_LE(*p.in - p.first_ask, 5s) << c.what << " : " << p.from.to_string();
      std::cout << "[ mesure ] " << c.what << " : " << p.from.to_string() << " entré après "
                << std::chrono::duration<double>(*p.in - p.first_ask).count() << " s\n";
    }
    std::cout << "[ mesure ] " << c.what << " : " << spray.checked_guesses << " essais vérifiés en 40 s\n";
    // Thirty free tries, then about one a second (less while a player's
    // turn waits for it to ask again).
    EXPECT_LE(spray.checked_guesses, 30 + 40 + 1) << c.what;
    EXPECT_GE(spray.checked_guesses, 30 + 40 - 10) << c.what;
  }
}

TEST(Passwords, EachNetworksFirstTryComesBeforeAnySecond) {
  Spray spray;
  // Past the free tries, from one network.
  for (int i = 0; i < 31; ++i) spray.ask(ip("10.9.9." + std::to_string(i + 1)), false, spray.t0);
  // Five fresh networks, one address each, all asking again every 50 ms: the
  // next five checks go one to each, in the order they first asked.
  std::vector<Address> fresh;
  for (int n = 0; n < 5; ++n) fresh.push_back(ip("10.20." + std::to_string(n) + ".1"));
  std::vector<Address> order;
  for (auto now = spray.t0 + 10ms; order.size() < 10 && now < spray.t0 + 30s; now += 50ms) {
    for (const Address& a : fresh) {
      if (spray.ask(a, false, now)) order.push_back(a);
    }
  }
  ASSERT_EQ(order.size(), 10u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(order[i], fresh[i]) << i;
  // Each once, before any of them a second time.
  EXPECT_EQ(std::set<Address>(order.begin(), order.begin() + 5).size(), 5u);

  // An address that asks once and goes away holds the turn no longer than
  // the hold, and counts as served.
  Spray quiet;
  for (int i = 0; i < 31; ++i) quiet.ask(ip("10.9.9." + std::to_string(i + 1)), false, quiet.t0);
  const Address gone = ip("10.30.0.1");
  const Address player = ip("10.31.0.1");
  EXPECT_FALSE(quiet.ask(gone, false, quiet.t0 + 100ms));
  EXPECT_FALSE(quiet.ask(player, true, quiet.t0 + 200ms));
  const auto held_until = quiet.t0 + 100ms + quiet.state.limits.password_turn_hold;
  EXPECT_FALSE(quiet.ask(player, true, held_until));  // the turn is still the first asker's
  EXPECT_TRUE(quiet.ask(player, true, held_until + 1ms));
  EXPECT_EQ(quiet.room.password_queue.by_address.at(gone).checks, 1u);
}

TEST(Passwords, WaitsGrowFromTheEleventhAndAreForgotten) {
  RelayState state;
  Room room;
  const Address a = boost::asio::ip::make_address("10.0.0.1");
  const Address b = boost::asio::ip::make_address("10.0.0.2");
  const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
  auto wait = [&](const Address& ip, std::chrono::steady_clock::time_point now) {
    return password_wait(state, ip, room, now).count();
  };
  for (int i = 0; i < 10; ++i) record_password_check(state, a, room, false, t0);
  EXPECT_EQ(wait(a, t0), 0);  // ten are free
  // Then 1 s, 2 s, 4 s... up to five minutes.
  const std::int64_t expected[] = {1'000, 2'000, 4'000, 8'000, 16'000, 32'000, 64'000, 128'000, 256'000, 300'000, 300'000};
  for (std::int64_t ms : expected) {
    record_password_check(state, a, room, false, t0);
    EXPECT_EQ(wait(a, t0), ms);
  }
  EXPECT_EQ(wait(a, t0 + 299s), 1'000);
  // Forgotten after a quarter of an hour without a wrong password.
  EXPECT_EQ(wait(a, t0 + 15min), 0);
  EXPECT_TRUE(state.password_failures.empty());
  // The room, past thirty wrong passwords from anywhere, checks at most one
  // a second, whoever asks: addresses that never guessed wait too.
  const auto t1 = t0 + 16min;
  for (int i = 0; i < 30; ++i) {
    record_password_check(state, boost::asio::ip::make_address("10.1.0." + std::to_string(i)), room, false, t1);
  }
  EXPECT_EQ(wait(b, t1), 0);
  record_password_check(state, b, room, false, t1);
  for (const Address& ip : {b, a, boost::asio::ip::make_address("10.1.0.7")}) EXPECT_EQ(wait(ip, t1), 1'000);
  EXPECT_EQ(wait(a, t1 + 1s), 0);
  for (int i = 0; i < 100; ++i) record_password_check(state, a, room, false, t1 + 1s);
  EXPECT_EQ(wait(b, t1 + 1s), 1'000);  // one a second, not longer: a player who knows it is not kept out long
  // The room cools down after a quarter of an hour without a wrong password.
  EXPECT_EQ(wait(b, t1 + 1s + 15min), 0);
  record_password_check(state, b, room, false, t1 + 1s + 15min);
  EXPECT_EQ(wait(b, t1 + 1s + 15min), 0);
}

TEST(Passwords, AnIpv6SubscriberIsOneAddress) {
  RelayState state;
  Room room;
  const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
  // Eleven guesses, each from a new address of one /64.
  for (int i = 0; i < 11; ++i) {
    const Address ip = boost::asio::ip::make_address("2001:db8:0:7:" + std::to_string(i + 1) + "::9");
    ASSERT_EQ(password_wait(state, limit_key(ip), room, t0).count(), 0) << i;
    record_password_check(state, limit_key(ip), room, false, t0);
  }
  const Address next = limit_key(boost::asio::ip::make_address("2001:db8:0:7:ffff::1"));
  EXPECT_EQ(password_wait(state, next, room, t0).count(), 1'000);
  EXPECT_EQ(password_wait(state, limit_key(boost::asio::ip::make_address("2001:db8:0:8::1")), room, t0).count(), 0);
}

}  // namespace
}  // namespace relay
