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
#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/online/msg.hpp"
#include "relay/tests/loopback_connect.hpp"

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

// A raw connection to the relay from a loopback address of its own (the
// relay caps connections per address).
class Intruder {
 public:
  Intruder(std::uint16_t port, const std::string& from) {
    fd_ = relay::testing::connect_from(port, from);
    if (fd_ < 0) return;
    timeval patience{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  }
  Intruder(const Intruder&) = delete;
  Intruder& operator=(const Intruder&) = delete;
  ~Intruder() { close(); }

  bool open() const { return fd_ >= 0; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool say(const std::string& line) {
    const std::string wire = line + "\n";
    std::size_t sent = 0;
    while (fd_ >= 0 && sent < wire.size()) {
      const ssize_t n = ::send(fd_, wire.data() + sent, wire.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) {
        close();
        return false;
      }
      sent += static_cast<std::size_t>(n);
    }
    return fd_ >= 0;
  }
  // Reads what has arrived without waiting; false once the relay closed.
  bool drain() {
    char buf[65536];
    for (;;) {
      const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        take(buf, n);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      close();
      return false;
    }
  }
  // Waits (at most five seconds) for an answer holding `wanted`; false on
  // an error answer, a time-out or a closed connection.
  bool await(std::string_view wanted) {
    for (;;) {
      for (std::size_t lf; (lf = in_.find('\n')) != std::string::npos;) {
        const std::string line = in_.substr(0, lf);
        in_.erase(0, lf + 1);
        if (line.find(wanted) != std::string::npos) return true;
        if (line.find(R"("t":"error")") != std::string::npos) return false;
      }
      char buf[65536];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        close();
        return false;
      }
      in_.append(buf, static_cast<std::size_t>(n));
    }
  }
  // Ends the sending side and waits (at most five seconds) for the relay to
  // close: it has then handled every line sent. Closing at once would
  // reset the connection and could lose the last lines.
  void finish() {
    if (fd_ < 0) return;
    ::shutdown(fd_, SHUT_WR);
    char buf[65536];
    while (::recv(fd_, buf, sizeof buf, 0) > 0) {
    }
    close();
  }
  // Rooms entered, counted from the relay's answers.
  int joins() const { return joins_; }

 private:
  void take(const char* data, ssize_t n) {
    in_.append(data, static_cast<std::size_t>(n));
    for (std::size_t at; (at = in_.find(R"({"t":"joined")")) != std::string::npos;) {
      ++joins_;
      in_.erase(0, at + 1);
    }
    const std::size_t lf = in_.rfind('\n');
    if (lf != std::string::npos) in_.erase(0, lf + 1);
  }

  int fd_ = -1;
  std::string in_;
  int joins_ = 0;
};

const std::string join_line = R"({"t":"join","room":"Salon","password":null})";

std::string hello_line(const std::string& name) { return R"({"t":"hello","name":")" + name + R"("})"; }

// What every game refuses: a shot or an act out of sequence, from a member
// who owns no player.
std::vector<std::string> junk_lines() {
  const online::NetShot shot;
  const std::string as_shot = online::NetMsg{online::msg::Shot{junk_seq, shot}}.serialize();
  const std::string as_act = online::NetMsg{online::msg::Act{junk_seq, action::Concede{}}}.serialize();
  return {R"({"t":"msg","data":)" + as_shot + "}", R"({"t":"msg","data":)" + as_act + "}"};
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

