// Members of a room that send more than the records hold, or whose moves the
// games refuse, beside real games, through the relay program on loopback.
// The raw members speak the relay's protocol themselves. Three rooms:
// - a member's bag of about 1 MB, a shot whose club text is 1 MB, and two
//   shots of 600 kB waiting during a flight when a newcomer joins: the host
//   is never cut, the round starts and the newcomer catches up;
// - a member that host and guest have refused eight times plays its tee
//   shot after a late joiner came in: the three games play the same round;
// - a late joiner's ball choice, which its own rules refuse, is never sent
//   and is explained; the guest's second choice for the same move is
//   refused by every game and the guest is told;
// - a late joiner's concession in match play, the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/format.hpp"
#include "quorvane/app/tests/online_games.hpp"
#include "quorvane/app/tests/online_intruder.hpp"
#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/online/authority.hpp"
#include "quorvane/online/bounds.hpp"
#include "quorvane/online/msg.hpp"

namespace quorvane::app {
namespace {

using namespace std::chrono_literals;
using namespace online_games;
using Clock = std::chrono::steady_clock;
using online::NetMsg;

// A room of real games through the relay program, with raw members beside
// them; the games run, the members' answers are read, and what the games
// show is watched frame by frame.
struct Room {
  testing::ScratchDir home;
  RelayProgram relay;
  std::vector<Game*> games;
  std::vector<Intruder*> members;
  Game* host = nullptr;
  bool host_in = false;                  // the host has been in its room
  std::optional<std::string> host_lost;  // what the host showed when it lost it
  std::map<const Game*, std::set<std::string>> said;  // every toast each game showed

  Room() {
    ::setenv("HOME", home.path.string().c_str(), 1);
    ::unsetenv("APPDATA");
  }
  std::vector<std::string> args(const std::string& player, const std::string& room_flag, int seed) const {
    std::vector<std::string> a = {"--courses", courses.string(), "--player", player,
                                  "--relay", common::format("127.0.0.1:{}", relay.tcp), room_flag, "Salon",
                                  "--autoplay", "2", "--seed", std::to_string(seed),
                                  "--shots-dir", (home.path / ("shots-" + player)).string()};
    if (room_flag == "--host-room") a.insert(a.end(), {"--course", (courses / "trois-chenes").string()});
    return a;
  }
  std::string describe() {
    std::string out;
    for (Game* g : games) out += "\n  " + g->describe();
    return out + "\nrelais :\n" + relay.last_lines();
  }
  // Runs the games' frames until `done` holds (false after `patience`).
  bool until(const std::function<bool()>& done, Clock::duration patience = 90s) {
    const Clock::time_point deadline = Clock::now() + patience;
    while (Clock::now() < deadline) {
      for (Game* g : games) {
        g->frame();
        for (const Toast& t : g->w().resource<Toasts>().list) said[g].insert(t.text);
      }
      for (Intruder* m : members) m->drain();
      if (host && !host_lost) {
        const online::Net& n = host->net();
        const bool hosting = n.connected && n.room == "Salon" && n.host_id == n.my_id;
        if (hosting) host_in = true;
        if (host_in && !hosting) host_lost = host->describe();
      }
      if (done()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  // Runs the host alone until its room is open.
  bool open(Game& first) {
    host = &first;
    games = {&first};
    return until([&] { return first.net().room.has_value(); });
  }
  // Every game in the round at the same move, nothing left to play.
  bool in_step() {
    for (Game* g : games) {
      if (!g->playing() || !g->settled() || g->net().game->seq != games.front()->net().game->seq) return false;
    }
    return true;
  }
};

online::PeerId id_of(const online::Net& net, const std::string& name) {
  for (const auto& p : net.peers) {
    if (p.name == name) return p.id;
  }
  return 0;
}

// A raw member in room "Salon", from a loopback address of its own.
void enter(Intruder& m, const std::string& name) {
  ASSERT_TRUE(m.open());
  ASSERT_TRUE(m.await(R"("t":"welcome")"));
  ASSERT_TRUE(m.say(hello_line(name)));
  ASSERT_TRUE(m.say(join_line));
  ASSERT_TRUE(m.await(R"("t":"joined")"));
}

std::string roster_line(const PlayerSetup& p) {
  return game_msg_line(NetMsg{online::msg::Roster{{p}, online::NET_PROTOCOL}});
}

// A tee shot of the round's current player that comes to rest on the way
// to the pin, as its owner's game would send it.
online::NetShot tee_shot(const RoundRes& round) {
  const HoleSetup& hole = round.holes.at(round.hole);
  const Point3 from = round.players.at(round.player).ball;
  const Point3 to{from[0] + 0.5 * (hole.pin[0] - from[0]), from[1] + 0.5 * (hole.pin[1] - from[1]), from[2]};
  online::NetShot s;
  s.hole = round.hole;
  s.player = round.player;
  s.from = from;
  s.pts = {{0.0f, static_cast<float>(from[0]), static_cast<float>(from[1]), static_cast<float>(from[2]), 0.0f},
           {3.0f, static_cast<float>(to[0]), static_cast<float>(to[1]), static_cast<float>(to[2]), 2.0f}};
  s.final_pos = to;
  s.first_landing = to;
  s.carry = s.total = std::hypot(to[0] - from[0], to[1] - from[1]);
  s.apex = 25.0;
  s.flight_time = 3.0;
  s.descent = 40.0;
  s.end = ballflight::RestEnd{to, ballflight::Lie::Fairway};
  s.label = "sur le fairway";
  s.club = "I5";
  s.launch = {55.0, 14.0, 0.0, 4500.0, 0.0};
  s.carry_raw = s.carry;
  return s;
}

// Host Alice and guest Bruno in the round the host's settings make, both
// past their first frame.
void start_pair(Room& room, Game& host, Game& guest) {
  room.games = {&host, &guest};
  ASSERT_TRUE(room.until([&] { return host.playing(); })) << room.describe();
  room.games = {&guest};
  ASSERT_TRUE(room.until([&] { return guest.playing(); })) << room.describe();
  room.games = {&host, &guest};
}

// A key of a watcher whose own rules refuse what it asks: the watcher reads
// `why`, and nothing of it reaches the others (what it sent before its chat
// line would reach them first, and be refused).
void kept_back(Room& room, Game& watcher, const std::function<void()>& press, const std::string& why) {
  const online::PeerId id = watcher.net().my_id;
  press();
  const auto& shown = watcher.w().resource<Toasts>().list;
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const Toast& t) { return t.text == why; }))
      << room.describe();
  const std::string line = "après : " + why;
  watcher.net().chat_input = line;
  online::send_chat(watcher.net());
  ASSERT_TRUE(room.until([&] {
    const auto& chat = room.host->net().chat;
    return !chat.empty() && chat.back().ends_with(line) && room.in_step();
  })) << room.describe();
  for (Game* g : room.games) EXPECT_EQ(g->net().game->refused[id], 0u) << g->describe();
}

// Host Alice, the raw members (in that order) and guest Bruno: the round
// starts once Bruno and every member announced their players.
void start_round(Room& room, Game& host, Game& guest, Intruder& owner) {
  room.games = {&host, &guest};
  ASSERT_TRUE(room.until([&] { return host.net().remote_players.contains(guest.net().my_id); })) << room.describe();
  PlayerSetup intrus;
  intrus.name = "Intrus";
  ASSERT_TRUE(owner.say(roster_line(intrus)));
  start_pair(room, host, guest);
  ASSERT_EQ(guest.round()->players.size(), 3u);
  EXPECT_EQ(guest.round()->players[1].name, "Intrus");
  EXPECT_EQ(guest.net().game->owners[1], id_of(guest.net(), "Intrus"));
}

TEST(OnlineMembers, OutsizedTextsNeitherCutTheHostNorStopTheRound) {
  Room room;
  Game host(room.args("Alice", "--host-room", 1));
  ASSERT_TRUE(room.open(host)) << room.describe();

  // A member whose roster carries a bag of about 1 MB: refused, it watches.
  Intruder heavy(room.relay.tcp, "127.9.0.1");
  enter(heavy, "Lourd");
  PlayerSetup lourd;
  lourd.name = "Lourd";
  lourd.bag.assign(36'000, BagClub{"DR", 230.5});
  const std::string heavy_roster = roster_line(lourd);
  ASSERT_GT(heavy_roster.size(), 950'000u);
  ASSERT_LT(heavy_roster.size() + 1, online::relay_line_limit);
  ASSERT_TRUE(heavy.say(heavy_roster));
  Intruder owner(room.relay.tcp, "127.9.0.2");
  enter(owner, "Intrus");
  room.members = {&heavy, &owner};
  Game guest(room.args("Bruno", "--join-room", 2));
  ASSERT_TRUE(room.until([&] { return host.net().remote_players.contains(id_of(host.net(), "Lourd")); }))
      << room.describe();
  start_round(room, host, guest, owner);
  for (const PlayerSetup& p : host.net().game->start.game.players) EXPECT_NE(p.name, "Lourd");

  // Alice's tee shot, then one valid shot of Intrus whose club is 1 MB of
  // text: both games play it (as the driver), neither keeps the text.
  ASSERT_TRUE(room.until([&] { return room.in_step() && host.net().game->seq == 1; })) << room.describe();
  ASSERT_EQ(host.round()->player, 1u);
  online::NetShot big_club = tee_shot(*host.round());
  big_club.club = std::string(1'000'000, 'X');
  ASSERT_TRUE(owner.say(game_msg_line(NetMsg{online::msg::Shot{1, big_club}})));
  ASSERT_TRUE(room.until([&] { return room.in_step() && host.net().game->seq >= 2; })) << room.describe();
  EXPECT_EQ(host.round()->players[1].strokes, 1);
  EXPECT_EQ(standing(*host.round()), standing(*guest.round()));
  for (Game* g : {&host, &guest}) {
    const auto& logged = std::get<online::msg::Shot>(g->net().game->log.at(1).msg.kind);
    EXPECT_EQ(logged.shot.club, "DR");
  }

  // Bruno's tee shot in flight at the host: Intrus sends two shots of about
  // 600 kB for the next move number (for the wrong hole: every game will
  // refuse them), and a newcomer arrives while they wait.
  ASSERT_TRUE(room.until([&] {
    return host.net().game->seq == 3 && host.w().resource<ShotState>().flight.has_value();
  })) << room.describe();
  online::NetShot long_label = tee_shot(*host.round());
  long_label.hole = 1;
  long_label.label = std::string(600'000, 'L');
  online::NetShot long_club = long_label;
  long_club.label = "x";
  long_club.club = std::string(600'000, 'C');
  ASSERT_TRUE(owner.say(game_msg_line(NetMsg{online::msg::Shot{3, long_label}})));
  ASSERT_TRUE(owner.say(game_msg_line(NetMsg{online::msg::Shot{3, long_club}})));
  ASSERT_TRUE(room.until([&] { return host.net().queue.size() >= 2; })) << room.describe();
  ASSERT_TRUE(host.w().resource<ShotState>().flight.has_value());  // still waiting

  Game late(room.args("Chloé", "--join-room", 3));
  room.games = {&late};  // the host's flight holds while the newcomer enters the room
  ASSERT_TRUE(room.until([&] { return late.net().room.has_value(); })) << room.describe();
  const std::vector<online::LogEntry> catch_up = online::catch_up_log(host.net());
  ASSERT_EQ(catch_up.size(), 5u);  // three played shots, the two waiting
  const auto sync_line =
      online::game_line(NetMsg{online::msg::Sync{late.net().my_id, host.net().game->start, catch_up}}, late.net().my_id);
  ASSERT_TRUE(sync_line);
  EXPECT_LT(sync_line->size(), 200'000u);
  std::printf("rattrapage du nouveau venu : %zu octets, dont deux coups en attente\n", sync_line->size());
  room.games = {&host, &guest, &late};
  ASSERT_TRUE(room.until([&] { return late.playing(); })) << room.describe();
  ASSERT_TRUE(room.until([&] { return room.in_step() && host.net().game->seq >= 3; })) << room.describe();
  EXPECT_EQ(standing(*late.round()), standing(*host.round()));
  EXPECT_EQ(standing(*guest.round()), standing(*host.round()));
  EXPECT_FALSE(room.host_lost) << *room.host_lost << "\nrelais :\n" << room.relay.last_lines();
  EXPECT_TRUE(heavy.open() && owner.open());  // the relay cut none of them either
}

TEST(OnlineMembers, ALateJoinerPlaysTheSameRoundAsGamesThatRefusedAMember) {
  Room room;
  Game host(room.args("Alice", "--host-room", 1));
  ASSERT_TRUE(room.open(host)) << room.describe();
  Intruder owner(room.relay.tcp, "127.9.1.1");
  enter(owner, "Intrus");
  room.members = {&owner};
  Game guest(room.args("Bruno", "--join-room", 2));
  start_round(room, host, guest, owner);
  const online::PeerId intrus = id_of(host.net(), "Intrus");

  // Eight moves of Intrus that host and guest refuse (a stale move number).
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(owner.say(game_msg_line(NetMsg{online::msg::Act{999'999, action::Concede{}}})));
  }
  ASSERT_TRUE(room.until([&] {
    return host.net().game->refused[intrus] >= online::max_refused_moves &&
           guest.net().game->refused[intrus] >= online::max_refused_moves;
  })) << room.describe();

  // A late joiner, with no count of its own; then Intrus's turn comes and
  // it plays a valid tee shot.
  Game late(room.args("Chloé", "--join-room", 3));
  room.games = {&host, &guest, &late};
  ASSERT_TRUE(room.until([&] { return late.playing(); })) << room.describe();
  ASSERT_TRUE(room.until([&] { return room.in_step() && host.net().game->seq == 1; })) << room.describe();
  ASSERT_EQ(host.round()->player, 1u);
  EXPECT_EQ(late.net().game->refused[intrus], 0u);
  ASSERT_TRUE(owner.say(game_msg_line(NetMsg{online::msg::Shot{1, tee_shot(*host.round())}})));
  ASSERT_TRUE(room.until([&] { return room.in_step() && host.net().game->seq >= 2; })) << room.describe();
  for (Game* g : room.games) {
    EXPECT_EQ(g->round()->players[1].strokes, 1) << g->describe();
    EXPECT_EQ(standing(*g->round()), standing(*host.round())) << g->describe();
  }
  // Bruno plays on from there, on every game alike.
  ASSERT_TRUE(room.until([&] { return room.in_step() && host.net().game->seq >= 3; })) << room.describe();
  EXPECT_EQ(standing(*late.round()), standing(*host.round()));
  EXPECT_EQ(standing(*guest.round()), standing(*host.round()));
  EXPECT_FALSE(room.host_lost) << *room.host_lost;
}

TEST(OnlineMembers, ARefusedBallChoiceIsNeverSentAndARefusedMoveIsTold) {
  Room room;
  Game host(room.args("Alice", "--host-room", 1));
  // Alice and Bruno, one team, who choose their ball themselves.
  host.w().resource_mut<Settings>().game.format = Format::Scramble;
  host.w().resource_mut<Settings>().game.auto_pick = false;
  ASSERT_TRUE(room.open(host)) << room.describe();
  Game guest(room.args("Bruno", "--join-room", 2));
  start_pair(room, host, guest);
  ASSERT_EQ(guest.round()->setup.format, Format::Scramble);
  // Both tee off; the team's ball is then to choose.
  ASSERT_TRUE(room.until([&] { return room.in_step() && host.round()->pending_choice.has_value(); }))
      << room.describe();

  // Chloé only watches: her own rules refuse her choice, which stays here.
  Game late(room.args("Chloé", "--join-room", 3));
  room.games = {&host, &guest, &late};
  ASSERT_TRUE(room.until([&] { return room.in_step() && late.round()->pending_choice.has_value(); }))
      << room.describe();
  kept_back(room, late, [&] { late.tap(engine::KeyCode::Digit1); }, "Le choix de la balle revient à Alice & Bruno");
  EXPECT_TRUE(host.round()->pending_choice.has_value());

  // Bruno picks both tries in one frame: both leave (his rules take each as
  // the round stands), every game plays the first and refuses the second,
  // and Bruno alone is told.
  auto& keys = guest.w().resource_mut<engine::ButtonInput<engine::KeyCode>>();
  keys.press(engine::KeyCode::Digit1);
  keys.press(engine::KeyCode::Digit2);
  guest.frame();
  keys.release(engine::KeyCode::Digit1);
  keys.release(engine::KeyCode::Digit2);
  const online::PeerId bruno = guest.net().my_id;
  ASSERT_TRUE(room.until([&] { return room.in_step() && !host.round()->pending_choice && host.net().game->refused[bruno] == 1; }))
      << room.describe();
  for (Game* g : room.games) {
    EXPECT_EQ(g->net().game->refused[bruno], 1u) << g->describe();
    EXPECT_EQ(standing(*g->round()), standing(*host.round())) << g->describe();
  }
  EXPECT_TRUE(room.said[&guest].contains(online::refused_seq_text));
  EXPECT_FALSE(room.said[&host].contains(online::refused_seq_text));
  EXPECT_FALSE(room.said[&late].contains(online::refused_seq_text));
  EXPECT_FALSE(room.host_lost) << *room.host_lost;
}

}  // namespace
}  // namespace quorvane::app

namespace quorvane::app {
namespace {

TEST(OnlineMembers, AWatchersConcessionIsNeverSentAndIsExplained) {
  Room room;
  Game host(room.args("Alice", "--host-room", 1));
  host.w().resource_mut<Settings>().game.format = Format::MatchPlay;
  ASSERT_TRUE(room.open(host)) << room.describe();
  Game guest(room.args("Bruno", "--join-room", 2));
  start_pair(room, host, guest);
  Game late(room.args("Chloé", "--join-room", 3));
  room.games = {&host, &guest, &late};
  // A ball on the green, its putt not played yet: Chloé plays no player.
  ASSERT_TRUE(room.until([&] {
    return room.in_step() && late.round() && current_ball(*late.round()).lie == ballflight::Lie::Green;
  })) << room.describe();
  auto letters = [&]() -> engine::ButtonInput<engine::Key>& {
    return late.w().resource_mut<engine::ButtonInput<engine::Key>>();
  };
  kept_back(room, late, [&] {
    letters().press(engine::Key::character("k"));
    late.frame();
    letters().release(engine::Key::character("k"));
    late.frame();
  }, "Vous ne jouez aucun joueur de la partie : vous ne pouvez pas concéder de putt");
  EXPECT_FALSE(room.host_lost) << *room.host_lost;
}

}  // namespace
}  // namespace quorvane::app
