// A round played through the relay program while hostile members attack the
// room, over raw connections that speak the relay's protocol: first eight of
// them join and leave in a loop for twelve seconds (about 150 joins a
// second together), then five at a time send 20 000 moves that every game
// refuses (sequence number 999999), each one staying until the relay's burst
// is spent and coming back under a new id. The two honest games must stay
// connected and in the room through it all, and end the round with the same
// scores.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/format.hpp"
#include "quorvane/app/tests/online_games.hpp"
#include "quorvane/app/tests/online_intruder.hpp"
#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/online/msg.hpp"

namespace quorvane::app {
namespace {

using namespace std::chrono_literals;
using namespace online_games;
using Clock = std::chrono::steady_clock;

constexpr auto churn_time = 12s;
constexpr int churners = 8;
constexpr auto churn_pause = 55ms;  // a join and a leave: 36 messages a second, under the relay's 40
constexpr int flooders = 5;
constexpr int junk_moves = 20'000;
constexpr int moves_per_visit = 76;  // with hello and join, within the relay's burst of 80
constexpr std::uint32_t junk_seq = 999'999;

// What every game refuses: a shot or an act out of sequence, from a member
// who owns no player.
std::vector<std::string> junk_lines() {
  const online::NetShot shot;
  return {game_msg_line(online::NetMsg{online::msg::Shot{junk_seq, shot}}),
          game_msg_line(online::NetMsg{online::msg::Act{junk_seq, action::Concede{}}})};
}

// Joins and leaves the room in a loop until `end`, coming back when the
// relay cuts it; returns the rooms entered.
int churn(std::uint16_t port, int index, Clock::time_point end) {
  const std::string from = common::format("127.7.0.{}", index + 1);
  int joins = 0;
  while (Clock::now() < end) {
    Intruder c(port, from);
    if (!c.open() || !c.say(hello_line(common::format("Passant {}", index)))) {
      std::this_thread::sleep_for(churn_pause);
      continue;
    }
    while (Clock::now() < end && c.say(join_line) && c.say(R"({"t":"leave"})") && c.drain()) {
      std::this_thread::sleep_for(churn_pause);
    }
    c.drain();
    joins += c.joins();
  }
  return joins;
}

// Enters the room, spends the relay's burst on refused moves, leaves by
// closing, and comes back, until `left` moves remain to send; returns the
// moves sent from inside the room.
int flood(std::uint16_t port, int index, std::atomic<int>& left) {
  const std::string from = common::format("127.8.0.{}", index + 1);
  const std::vector<std::string> junk = junk_lines();
  int sent = 0;
  const Clock::time_point give_up = Clock::now() + 60s;
  while (left.load() > 0 && Clock::now() < give_up) {
    Intruder c(port, from);
    if (!c.open() || !c.await(R"("t":"welcome")") || !c.say(hello_line(common::format("Brouilleur {}", index))) ||
        !c.say(join_line) || !c.await(R"("t":"joined")")) {
      std::this_thread::sleep_for(20ms);
      continue;
    }
    for (int k = 0; k < moves_per_visit && left.fetch_sub(1) > 0; ++k) {
      if (!c.say(junk[static_cast<std::size_t>(k) % junk.size()])) break;
      ++sent;
    }
    c.finish();
  }
  return sent;
}

TEST(OnlineUnderAttack, TwoGamesFinishTheirRoundThroughChurnAndRefusedMoves) {
  testing::ScratchDir home;
  ::setenv("HOME", home.path.string().c_str(), 1);
  ::unsetenv("APPDATA");
  RelayProgram relay;
  ASSERT_NE(relay.tcp, 0);
  const std::string address = common::format("127.0.0.1:{}", relay.tcp);
  auto args = [&](const std::string& player, const std::string& room_flag, int seed) {
    return std::vector<std::string>{"--courses", courses.string(), "--player", player, "--relay", address,
                                    room_flag, "Salon", "--autoplay", "2", "--seed", std::to_string(seed),
                                    "--shots-dir", (home.path / ("shots-" + player)).string()};
  };
  std::vector<std::string> host_args = args("Alice", "--host-room", 1);
  host_args.insert(host_args.end(), {"--course", (courses / "trois-chenes").string()});
  Game host(host_args);
  Game guest(args("Bruno", "--join-room", 2));
  std::vector<Game*> games = {&host, &guest};
  auto describe = [&] {
    std::string out;
    for (Game* g : games) out += "\n  " + g->describe();
    return out;
  };
  // Runs the games' frames, one every `pace`, until `done` holds (false
  // after `patience`).
  auto until = [&](const std::function<bool()>& done, Clock::duration patience, Clock::duration pace) {
    const Clock::time_point deadline = Clock::now() + patience;
    while (Clock::now() < deadline) {
      const Clock::time_point next = Clock::now() + pace;
      for (Game* g : games) g->frame();
      if (done()) return true;
      std::this_thread::sleep_until(next);
    }
    return false;
  };

  ASSERT_TRUE(until([&] { return host.playing(); }, 30s, 1ms)) << describe();
  games = {&guest};
  ASSERT_TRUE(until([&] { return guest.playing(); }, 30s, 1ms)) << describe();
  games = {&host, &guest};

  // The attack, on threads of its own, while the games play on at about
  // thirty frames a second (three seconds of play for each one of real
  // time): the round is still on when it ends.
  int joins = 0;
  std::atomic<int> junk_left = junk_moves;
  std::atomic<int> junk_sent = 0;
  std::atomic<bool> attack_over = false;
  std::thread attack([&] {
    const Clock::time_point end = Clock::now() + churn_time;
    std::vector<std::thread> threads;
    std::vector<int> entered(churners, 0);
    for (int i = 0; i < churners; ++i) threads.emplace_back([&, i] { entered[static_cast<std::size_t>(i)] = churn(relay.tcp, i, end); });
    for (auto& t : threads) t.join();
    threads.clear();
    for (int n : entered) joins += n;
    for (int i = 0; i < flooders; ++i) threads.emplace_back([&, i] { junk_sent += flood(relay.tcp, i, junk_left); });
    for (auto& t : threads) t.join();
    attack_over = true;
  });
  std::optional<std::string> fault;
  const bool survived = until(
      [&] {
        for (Game* g : games) {
          const online::Net& n = g->net();
          if (!fault && (!n.connected || n.room != "Salon" || !g->playing())) fault = g->describe();
        }
        return attack_over.load();
      },
      120s, 33ms);
  attack.join();
  ASSERT_TRUE(survived) << "l'attaque n'a pas fini à temps" << describe();
  ASSERT_FALSE(fault) << "une partie a perdu le salon pendant l'attaque : " << *fault << "\nrelais :\n"
                      << relay.last_lines();
  EXPECT_GE(joins, 1200) << "trop peu d'entrées dans le salon pour une attaque";
  EXPECT_EQ(junk_sent.load(), junk_moves);

  // The moves were refused and nothing of them was kept.
  for (Game* g : games) {
    for (const online::LogEntry& e : g->net().game->log) {
      EXPECT_TRUE(e.from == 0 || e.from == host.net().my_id || e.from == guest.net().my_id) << e.from;
    }
  }

  ASSERT_TRUE(until([&] { return host.exit && guest.exit; }, 120s, 0ms)) << describe();
  EXPECT_EQ(*host.exit, engine::AppExit::success());
  EXPECT_EQ(*guest.exit, engine::AppExit::success());
  EXPECT_EQ(standing(*host.round()), standing(*guest.round()));
  for (const RoundRes* r : {host.round(), guest.round()}) {
    for (const RoundPlayer& p : r->players) EXPECT_TRUE(p.scores[0] && p.scores[1]) << p.name;
  }
}

}  // namespace
}  // namespace quorvane::app

