// The session's handling of relay events and game messages, fed through a
// link whose thread side the test holds.
#include <gtest/gtest.h>

#include <string>

#include "common/format.hpp"
#include "json/parse.hpp"
#include "quorvane/online/authority.hpp"
#include "quorvane/online/bounds.hpp"
#include "quorvane/online/session.hpp"
#include "quorvane/online/tests/net_test_util.hpp"

namespace quorvane::online {
namespace {

using namespace std::chrono_literals;
using SM = relay::ServerMsg;
using testing::net_player;

struct FakeThread {
  ChanSender<RelayEvent> events;
  ChanReceiver<std::string> lines;

  void server(SM::Kind k) { events.send(RelayEvent{RelayEvent::Server{SM{std::move(k)}}}); }
  void game(PeerId from, const NetMsg& m) { server(SM::Msg{from, m.serialize()}); }
  std::vector<std::string> sent() { return lines.drain(); }
};

FakeThread fake_link(Net& net) {
  auto [otx, orx] = make_chan<std::string>();
  auto [itx, irx] = make_chan<RelayEvent>();
  RelayLink link;
  link.tx = std::move(otx);
  link.socket = std::make_shared<SocketSlotState>();
  link.rx = std::make_shared<ChanReceiver<RelayEvent>>(std::move(irx));
  net.link = std::move(link);
  return {std::move(itx), std::move(orx)};
}

// A session in room "salon" with members 1 (host), 2, 3; this peer is `me`.
struct Room {
  Net net;
  FakeThread thread = fake_link(net);
  Toasts toasts;
  std::vector<PlayerSetup> players = {net_player("Alice")};
  Clock::time_point now = Clock::now();

  explicit Room(PeerId me = 2) {
    thread.events.send(RelayEvent{RelayEvent::Connected{}});
    thread.server(SM::Welcome{me});
    thread.server(SM::Joined{"salon", me, 1, {{1, "Hôte"}, {2, "Bea"}, {3, "Cid"}}});
    poll();
    thread.sent();
    toasts.list.clear();
  }
  void poll(Clock::duration later = 0s) {
    now += later;
    handle_incoming(net, players, toasts, now);
  }
  std::vector<std::string> toast_texts() const {
    std::vector<std::string> t;
    for (const auto& x : toasts.list) t.push_back(x.text);
    return t;
  }
};

std::optional<NetMsg> game_msg_of(const std::string& line, std::optional<PeerId>* to = nullptr) {
  auto m = relay::ClientMsg::parse(line);
  if (!m) return std::nullopt;
  const auto* msg = std::get_if<relay::ClientMsg::Msg>(&m->kind);
  if (!msg) return std::nullopt;
  if (to) *to = msg->to;
  auto g = NetMsg::parse(msg->data);
  if (!g) return std::nullopt;
  return *g;
}

TEST(NetHandle, ConnectedSendsHelloAndListThenPingsEvery15s) {
  Net net;
  auto thread = fake_link(net);
  Toasts toasts;
  // Names with nothing visible are passed over; the name is sent cleaned.
  const std::vector<PlayerSetup> players = {net_player("  "), net_player("\u200B\u202E"), net_player("Zoé\u200D ")};
  auto t0 = Clock::now();
  thread.events.send(RelayEvent{RelayEvent::Connected{}});
  handle_incoming(net, players, toasts, t0);
  EXPECT_TRUE(net.connected);
  EXPECT_EQ(net.status, "connecté au relais");
  EXPECT_EQ(thread.sent(), (std::vector<std::string>{"{\"t\":\"hello\",\"name\":\"Zoé\"}\n", "{\"t\":\"list\"}\n"}));
  handle_incoming(net, players, toasts, t0 + 14900ms);
  EXPECT_TRUE(thread.sent().empty());
  handle_incoming(net, players, toasts, t0 + 15s);
  EXPECT_EQ(thread.sent(), (std::vector<std::string>{"{\"t\":\"ping\"}\n"}));
  handle_incoming(net, players, toasts, t0 + 29s);
  EXPECT_TRUE(thread.sent().empty());
  handle_incoming(net, players, toasts, t0 + 30s);
  EXPECT_EQ(thread.sent().size(), 1u);

  Net nobody;
  auto t2 = fake_link(nobody);
  t2.events.send(RelayEvent{RelayEvent::Connected{}});
  handle_incoming(nobody, std::vector<PlayerSetup>{}, toasts, t0);
  EXPECT_EQ(t2.sent().front(), "{\"t\":\"hello\",\"name\":\"Golfeur\"}\n");
}

TEST(NetHandle, ClosedDropsTheLinkButTheBatchGoesOn) {
  Room r;
  r.net.game = OnlineGame::from_start(testing::sample_start(1));
  r.net.game->active = true;
  r.thread.events.send(RelayEvent{RelayEvent::Closed{"le relais a fermé la connexion"}});
  r.thread.server(SM::Rooms{{{"a", 2, true}}});
  r.poll();
  EXPECT_FALSE(r.net.link);
  EXPECT_FALSE(r.net.connected);
  EXPECT_FALSE(r.net.room);
  EXPECT_FALSE(r.net.game);
  EXPECT_EQ(r.net.status, "le relais a fermé la connexion");
  EXPECT_EQ(r.net.rooms.size(), 1u);
  EXPECT_EQ(r.toast_texts(), (std::vector<std::string>{"Connexion perdue : la partie continue hors ligne"}));
  // Without a link nothing happens, not even the timers.
  r.net.shot_pending = true;
  r.net.shot_sent_at = r.now;
  r.poll(20s);
  EXPECT_TRUE(r.net.shot_pending);
}

TEST(NetHandle, JoinedResetsTheRoomButKeepsLobbyAndTeams) {
  Room r;
  EXPECT_EQ(r.net.status, "dans le salon « salon »");
  EXPECT_EQ(r.net.my_id, 2u);
  EXPECT_EQ(r.net.host_id, 1u);
  r.net.chat = {"x"};
  r.net.remote_players[3] = {net_player("C")};
  r.net.lobby = std::pair{std::string("Lac"), std::string("Skins")};
  r.net.teams[{3, 0}] = 1;
  r.thread.server(SM::Joined{"autre", 2, 1, {{1, "Hôte"}, {2, "Bea"}}});
  r.poll();
  EXPECT_TRUE(r.net.chat.empty());
  EXPECT_TRUE(r.net.remote_players.empty());
  EXPECT_TRUE(r.net.lobby);
  EXPECT_EQ(r.net.teams.size(), 1u);
  const auto sent = r.thread.sent();
  ASSERT_EQ(sent.size(), 1u);
  auto roster = game_msg_of(sent[0]);
  ASSERT_TRUE(roster);
  EXPECT_EQ(std::get<msg::Roster>(roster->kind).players, r.players);
}

TEST(NetHandle, HostAnswersANewcomerWithRosterLobbyAndSync) {
  Room r(1);
  r.net.lobby = std::pair{std::string("Lac"), std::string("Stroke play")};
  r.net.game = OnlineGame::from_start(testing::sample_start(1));
  NetShot shot;
  shot.pts = {{0, 1, 2, 3, 0}};
  shot.club = "DR";
  r.net.game->log.push_back(LogEntry{1, NetMsg{msg::Shot{0, shot}}});
  r.thread.server(SM::PeerJoined{9, "Dan"});
  r.poll();
  EXPECT_EQ(r.net.chat.back(), "— Dan rejoint le salon");
  EXPECT_EQ(r.net.peers.back().name, "Dan");
  const auto sent = r.thread.sent();
  ASSERT_EQ(sent.size(), 3u);
  std::optional<PeerId> to;
  ASSERT_TRUE(game_msg_of(sent[0], &to));
  EXPECT_TRUE(std::holds_alternative<msg::Roster>(game_msg_of(sent[0])->kind));
  EXPECT_FALSE(to);
  auto lobby = game_msg_of(sent[1], &to);
  EXPECT_EQ(to, 9u);
  EXPECT_EQ(std::get<msg::Lobby>(lobby->kind).course, "Lac");
  auto sync = game_msg_of(sent[2], &to);
  ASSERT_TRUE(sync);
  EXPECT_EQ(to, 9u);
  const auto& s = std::get<msg::Sync>(sync->kind);
  EXPECT_EQ(s.to, 9u);
  ASSERT_EQ(s.log.size(), 1u);
  EXPECT_TRUE(std::get<msg::Shot>(s.log[0].msg.kind).shot.pts.empty());
  EXPECT_EQ(r.net.game->log.size(), 1u);
  EXPECT_EQ(std::get<msg::Shot>(r.net.game->log[0].msg.kind).shot.pts.size(), 1u);
}

// Members joining and leaving in a loop: the host's answers leave at most
// once per interval, after the burst, and only to newcomers still present;
// one that stays gets its lobby and sync.
TEST(NetHandle, AnswersToABurstOfJoinsAreCoalesced) {
  Room r(1);
  r.net.lobby = std::pair{std::string("Lac"), std::string("Stroke play")};
  r.net.game = OnlineGame::from_start(testing::sample_start(1));
  r.net.game->active = true;
  std::size_t sent = 0, rosters = 0, syncs = 0;
  std::optional<PeerId> lobby_to, sync_to;
  auto count = [&] {
    for (const auto& line : r.thread.sent()) {
      ++sent;
      std::optional<PeerId> to;
      auto m = game_msg_of(line, &to);
      ASSERT_TRUE(m);
      if (std::holds_alternative<msg::Roster>(m->kind)) ++rosters;
      if (std::holds_alternative<msg::Lobby>(m->kind)) lobby_to = to;
      if (std::holds_alternative<msg::Sync>(m->kind)) ++syncs, sync_to = to;
    }
  };
  // 2 s of churn, 100 joins and leaves a second, polled every 50 ms.
  PeerId next = 100;
  for (int tick = 0; tick < 40; ++tick) {
    for (int i = 0; i < 5; ++i, ++next) {
      r.thread.server(SM::PeerJoined{next, "Intrus"});
      r.thread.server(SM::PeerLeft{next});
    }
    if (tick == 20) r.thread.server(SM::PeerJoined{50, "Dan"});
    r.poll(50ms);
    count();
  }
  r.poll(1s);
  count();
  EXPECT_LE(sent, 8u);  // churners that left are owed nothing
  EXPECT_GE(rosters, 1u);
  EXPECT_EQ(lobby_to, 50u);
  EXPECT_EQ(syncs, 1u);
  EXPECT_EQ(sync_to, 50u);
  EXPECT_TRUE(r.net.game->log.empty());  // churners owned nothing

  // Two newcomers at once: one roster and one lobby for both, their syncs
  // one interval apart.
  r.thread.server(SM::PeerJoined{60, "Eve"});
  r.thread.server(SM::PeerJoined{61, "Fay"});
  r.poll();
  sent = rosters = syncs = 0;
  count();
  EXPECT_EQ(sent, 3u);
  EXPECT_EQ(lobby_to, std::nullopt);
  EXPECT_EQ(sync_to, 60u);
  r.poll(100ms);
  count();
  EXPECT_EQ(sent, 3u);
  r.poll(500ms);
  count();
  EXPECT_EQ(sent, 4u);
  EXPECT_EQ(sync_to, 61u);
}

// Once the room is left, nothing on the page says the player is still in it.
TEST(NetHandle, LeavingTheRoomClearsItsStatus) {
  Room r;
  ASSERT_EQ(r.net.status, "dans le salon « salon »");
  leave_room(r.net);
  EXPECT_FALSE(r.net.room);
  EXPECT_EQ(r.net.status, "connecté au relais");
}

TEST(NetHandle, DepartureDuringARoundAndBeforeOne) {
  Room r;
  r.thread.server(SM::PeerLeft{3});
  r.poll();
  EXPECT_EQ(r.net.chat.back(), "— Cid a quitté le salon");
  ASSERT_EQ(r.net.early_moves.size(), 1u);
  EXPECT_EQ(r.net.early_moves[0], (LogEntry{0, NetMsg{msg::Left{3, 1}}}));

  Room g;
  g.net.game = OnlineGame::from_start(testing::sample_start(1, {3}));
  g.net.game->active = true;
  g.thread.server(SM::PeerLeft{3});
  g.thread.server(SM::Host{2});
  g.poll();
  ASSERT_EQ(g.net.queue.size(), 1u);
  EXPECT_TRUE(g.net.game->log.empty());                     // logged once played
  EXPECT_EQ(g.net.game->owners, (std::vector<PeerId>{3}));  // changed only when played
  EXPECT_EQ(g.toast_texts(), (std::vector<std::string>{"Cid est parti : ses joueurs sont repris par Hôte"}));
  EXPECT_EQ(g.net.host_id, 2u);
  EXPECT_FALSE(g.net.peers.empty());
  // A `left` arriving from the relay changes nothing.
  g.thread.game(1, NetMsg{msg::Left{2, 1}});
  g.poll();
  EXPECT_EQ(g.net.queue.size(), 1u);
}

TEST(NetHandle, RostersLobbiesAndErrors) {
  Room r;
  std::vector<PlayerSetup> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(net_player("p" + std::to_string(i)));
  r.thread.game(3, NetMsg{msg::Roster{ten, 3}});
  r.thread.game(3, NetMsg{msg::Lobby{"X", "Y"}});
  r.thread.game(1, NetMsg{msg::Lobby{std::string(100, 'c'), std::string(50, 'f')}});
  r.thread.server(SM::Msg{1, R"({"k":"chat"})"});  // unreadable: dropped
  r.thread.server(SM::Error{"relais complet"});
  r.poll();
  EXPECT_EQ(r.net.remote_players[3].size(), 8u);
  EXPECT_EQ(r.net.protocols[3], 3u);
  EXPECT_EQ(r.net.chat.back(), "— Cid utilise une autre version de Quorvane (protocole 3, le vôtre 2)");
  ASSERT_TRUE(r.net.lobby);
  EXPECT_EQ(r.net.lobby->first.size(), 80u);
  EXPECT_EQ(r.net.lobby->second.size(), 40u);
  EXPECT_EQ(r.net.status, "relais complet");
  EXPECT_EQ(r.toast_texts(), (std::vector<std::string>{"relais complet"}));
}

TEST(NetHandle, StartReception) {
  Room r;
  StartMsg old = testing::sample_start(1, {1});
  old.protocol = 1;
  old.build = "0.3.9";
  r.thread.game(1, NetMsg{msg::Start{old}});
  r.thread.game(3, NetMsg{msg::Start{testing::sample_start(1, {1})}});  // not the host
  StartMsg bad = testing::sample_start(1, {1});
  bad.holes.clear();
  r.thread.game(1, NetMsg{msg::Start{bad}});
  r.poll();
  EXPECT_FALSE(r.net.game);
  const std::string version =
      "Partie lancée avec une autre version de Quorvane (0.3.9) : mettez à jour pour jouer ensemble.";
  EXPECT_EQ(r.net.status, version);
  EXPECT_EQ(r.toast_texts(), (std::vector<std::string>{version, "départ de partie invalide : nombre de trous"}));

  r.toasts.list.clear();
  r.net.early_moves.push_back(LogEntry{0, NetMsg{msg::Left{5, 1}}});
  r.thread.game(1, NetMsg{msg::Start{testing::sample_start(1, {1, 7})}});
  r.thread.game(1, NetMsg{msg::Start{testing::sample_start(1, {1})}});  // replaces the one not yet entered
  r.poll();
  ASSERT_TRUE(r.net.game);
  EXPECT_EQ(r.net.game->owners, (std::vector<PeerId>{1}));
  EXPECT_TRUE(r.net.game->confirmed);
  EXPECT_TRUE(r.net.start_pending);
  EXPECT_TRUE(r.net.early_moves.empty());
  EXPECT_EQ(r.toast_texts().back(), "L'hôte lance la partie");

  // An active, unfinished round ignores a new start; a finished one takes it.
  r.net.game->active = true;
  r.thread.game(1, NetMsg{msg::Start{testing::sample_start(2, {1, 7})}});
  r.poll();
  EXPECT_EQ(r.net.game->start.holes.size(), 1u);
  r.net.game->finished = true;
  r.thread.game(1, NetMsg{msg::Start{testing::sample_start(2, {1, 7})}});
  r.poll();
  EXPECT_EQ(r.net.game->start.holes.size(), 2u);
  EXPECT_EQ(r.net.game->owners, (std::vector<PeerId>{1, 1}));  // 7 is not in the room
}

TEST(NetHandle, HostsOwnStartEchoConfirms) {
  Room r(1);
  r.net.game = OnlineGame::from_start(testing::sample_start(1, {1, 3}));
  r.net.game->confirmed = false;
  r.thread.server(SM::PeerLeft{3});
  r.thread.game(1, NetMsg{msg::Start{r.net.game->start}});
  r.poll();
  EXPECT_TRUE(r.net.game->confirmed);
  EXPECT_EQ(r.net.game->owners, (std::vector<PeerId>{1, 1}));
  EXPECT_EQ(r.net.game->start.owners, (std::vector<PeerId>{1, 1}));
  EXPECT_TRUE(r.net.game->log.empty());  // the departure came before the confirmation
}

TEST(NetHandle, SyncReception) {
  Room r;
  const auto sync = msg::Sync{2, testing::sample_start(1, {1}), {LogEntry{1, NetMsg{msg::Chat{"x"}}}}};
  r.thread.game(1, NetMsg{msg::Sync{3, sync.start, {}}});  // for another peer
  r.thread.game(3, NetMsg{sync});                          // not from the host
  r.poll();
  EXPECT_FALSE(r.net.game);
  r.thread.server(SM::PeerLeft{3});
  r.thread.game(1, NetMsg{sync});
  r.poll();
  ASSERT_TRUE(r.net.game);
  ASSERT_EQ(r.net.game->log.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<msg::Left>(r.net.game->log[1].msg.kind));
  EXPECT_TRUE(r.net.start_pending);
  EXPECT_EQ(r.toast_texts().back(), "Partie en cours : vous la rejoignez en spectateur");
  r.thread.game(1, NetMsg{msg::Sync{2, testing::sample_start(3, {1}), {}}});  // a game exists
  r.poll();
  EXPECT_EQ(r.net.game->start.holes.size(), 1u);
}

TEST(NetHandle, MovesAndShotConfirmation) {
  Room r;
  NetShot shot;
  shot.club = "DR";
  ASSERT_TRUE(send_shot(r.net, shot, r.now));
  EXPECT_TRUE(r.net.shot_pending);
  auto sent = r.thread.sent();
  ASSERT_EQ(sent.size(), 1u);
  auto echo = game_msg_of(sent[0]);
  ASSERT_TRUE(echo);
  r.thread.game(2, *echo);  // the echo, before any game exists
  r.poll();
  EXPECT_FALSE(r.net.shot_pending);
  EXPECT_EQ(r.net.early_moves.size(), 1u);

  NetShot invalid = shot;
  invalid.carry = std::nan("");
  EXPECT_FALSE(send_shot(r.net, invalid, r.now));
  EXPECT_TRUE(r.thread.sent().empty());

  ASSERT_TRUE(send_shot(r.net, shot, r.now));
  r.poll(10s);
  EXPECT_TRUE(r.net.shot_pending);
  r.poll(1ms);
  EXPECT_FALSE(r.net.shot_pending);
  EXPECT_EQ(r.toast_texts(), (std::vector<std::string>{"Coup non confirmé par le relais : rejouez-le"}));

  // With a game not entered yet: logged, judged on entry. Once active:
  // queued, and logged only when played. Reassign only from the host.
  r.net.game = OnlineGame::from_start(testing::sample_start(1, {2}));
  r.thread.game(3, NetMsg{msg::Act{0, GameAction{action::PickUp{}}}});
  r.poll();
  EXPECT_EQ(r.net.game->log.size(), 1u);
  EXPECT_TRUE(r.net.queue.empty());
  r.net.game->active = true;
  r.thread.game(3, NetMsg{msg::Reassign{2, 3}});
  r.thread.game(1, NetMsg{msg::Reassign{2, 1}});
  r.poll();
  EXPECT_EQ(r.net.game->log.size(), 1u);
  ASSERT_EQ(r.net.queue.size(), 1u);
  EXPECT_EQ(r.net.queue.front().from, 1u);

  // Without a room, moves are dropped.
  clear_room(r.net);
  r.thread.game(3, NetMsg{msg::Act{0, GameAction{action::PickUp{}}}});
  r.poll();
  EXPECT_TRUE(r.net.early_moves.empty());
}

TEST(NetHandle, ChatLinesAndToasts) {
  Room r;
  for (int i = 0; i < 250; ++i) r.thread.game(3, NetMsg{msg::Chat{"l" + std::to_string(i)}});
  r.poll();
  EXPECT_EQ(r.net.chat.size(), 200u);
  EXPECT_EQ(r.net.chat.back(), "Cid : l249");
  EXPECT_TRUE(r.toasts.list.empty());  // the window is open
  r.net.window_open = false;
  r.thread.game(3, NetMsg{msg::Chat{std::string("a\x07") + "b" + std::string(400, 'z')}});
  r.thread.game(2, NetMsg{msg::Chat{"moi"}});
  r.thread.game(42, NetMsg{msg::Chat{"?"}});
  r.poll();
  EXPECT_EQ(r.net.chat[197], "Cid : ab" + std::string(298, 'z'));
  EXPECT_EQ(r.toast_texts(), (std::vector<std::string>{r.net.chat[197], "client 42 : ?"}));
}

TEST(NetSession, SendingOperations) {
  Room r;
  r.net.room_input = "  Salon ";
  r.net.password = "";
  r.net.public_room = false;
  create_room(r.net);
  r.net.password = "  ";
  join_room(r.net, "Salon");
  send_game(r.net, NetMsg{msg::Chat{"x"}}, PeerId{3});
  send_game(r.net, NetMsg{msg::Chat{"x"}});
  r.net.chat_input = " \x01\t ";
  send_chat(r.net);
  EXPECT_TRUE(r.net.chat_input.empty());
  r.net.chat_input = std::string(400, 'y');
  send_chat(r.net);
  auto sent = r.thread.sent();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0], "{\"t\":\"create\",\"room\":\"Salon\",\"password\":null,\"public\":false}\n");
  EXPECT_EQ(sent[1], "{\"t\":\"join\",\"room\":\"Salon\",\"password\":\"  \"}\n");
  EXPECT_EQ(sent[2], "{\"t\":\"msg\",\"data\":{\"k\":\"chat\",\"text\":\"x\"},\"to\":3}\n");
  EXPECT_EQ(sent[3], "{\"t\":\"msg\",\"data\":{\"k\":\"chat\",\"text\":\"x\"}}\n");
  EXPECT_EQ(std::get<msg::Chat>(game_msg_of(sent[4])->kind).text, std::string(300, 'y'));

  // The roster leaves blank names out and is sent again only when it changes.
  std::vector<PlayerSetup> players = {net_player("A"), net_player(" ")};
  send_roster(r.net, players);
  EXPECT_EQ(r.net.sent_roster.size(), 1u);
  r.thread.sent();
  sync_roster(r.net, players);
  EXPECT_TRUE(r.thread.sent().empty());
  players[1].name = "B";
  sync_roster(r.net, players);
  EXPECT_EQ(r.thread.sent().size(), 1u);
  players[0].handicap = std::nan("");
  sync_roster(r.net, players);
  sync_roster(r.net, players);  // NaN never compares equal
  EXPECT_EQ(r.thread.sent().size(), 2u);

  EXPECT_EQ(peer_name(r.net, 3), "Cid");
  EXPECT_EQ(peer_name(r.net, 77), "client 77");

  // A send after the thread has gone: dropped, status says so while connected.
  r.thread.lines.reset();
  send(r.net, relay::ClientMsg{relay::ClientMsg::List{}});
  EXPECT_EQ(r.net.status, "envoi impossible : connexion perdue");
}

TEST(NetSession, DisconnectForgetsTheRoomButKeepsChatAndStatus) {
  Room r;
  r.net.chat = {"a"};
  r.net.game = OnlineGame::from_start(testing::sample_start(1));
  r.net.start_pending = true;
  disconnect(r.net);
  EXPECT_FALSE(r.net.link);
  EXPECT_FALSE(r.net.connected);
  EXPECT_FALSE(r.net.room);
  EXPECT_FALSE(r.net.game);
  EXPECT_FALSE(r.net.start_pending);
  EXPECT_EQ(r.net.chat.size(), 1u);
  EXPECT_EQ(r.net.status, "dans le salon « salon »");
  EXPECT_EQ(r.net.my_id, 2u);
  // The old thread's events go nowhere.
  EXPECT_FALSE(r.thread.events.send(RelayEvent{RelayEvent::Connected{}}));
}

}  // namespace
}  // namespace quorvane::online

namespace quorvane::online {
namespace {

// What the relay and the peers send reaches the page, the HUD and the log
// only cleaned: control characters out, lengths cut as the relay cuts names.
TEST(NetHandle, TextsFromPeersAreCleaned) {
  Net net;
  auto thread = fake_link(net);
  Toasts toasts;
  const std::vector<PlayerSetup> players = {net_player("Alice")};
  const std::string bell = "\x07";
  thread.events.send(RelayEvent{RelayEvent::Connected{}});
  thread.server(SM::Rooms{{{"Sal\x1bon" + std::string(60, 'r'), 1, false}}});
  thread.server(SM::Joined{"sa\nlon", 2, 1, {{1, "Hô\ate" + std::string(40, 'h')}, {2, "Bea"}}});
  thread.server(SM::PeerJoined{3, "C\u0085id"});
  thread.server(SM::Error{"relais\r\n" + std::string(400, 'e')});
  handle_incoming(net, players, toasts);
  EXPECT_EQ(net.rooms[0].name, "Salon" + std::string(35, 'r'));
  EXPECT_EQ(net.room, "salon");
  EXPECT_EQ(net.peers[0].name, "Hôte" + std::string(28, 'h'));
  EXPECT_EQ(net.peers[2].name, "Cid");
  EXPECT_EQ(net.chat.back(), "— Cid rejoint le salon");
  EXPECT_EQ(net.status, "relais" + std::string(294, 'e'));

  PlayerSetup named = net_player("B" + bell + "ob" + std::string(30, 'b'));
  thread.game(3, NetMsg{msg::Roster{{named}, NET_PROTOCOL}});
  StartMsg start = testing::sample_start(1, {1});
  start.course = "Golf\tdu Lac";
  start.game.players[0].name = "Ana\x1b[31m";
  thread.game(1, NetMsg{msg::Start{start}});
  NetShot shot;
  shot.label = "dans\x07 le trou" + std::string(100, '!');
  shot.device = std::string("LM\n") + std::string(50, 'd');
  shot.club = std::string(1'000'000, 'x');
  thread.game(3, NetMsg{msg::Shot{0, shot}});
  handle_incoming(net, players, toasts);
  EXPECT_EQ(net.remote_players[3][0].name, "Bob" + std::string(21, 'b'));
  ASSERT_TRUE(net.game);
  EXPECT_EQ(net.game->start.course, "Golfdu Lac");
  EXPECT_EQ(net.game->start.game.players[0].name, "Ana[31m");
  ASSERT_EQ(net.game->log.size(), 1u);
  const NetShot& logged = std::get<msg::Shot>(net.game->log[0].msg.kind).shot;
  EXPECT_EQ(logged.label, "dans le trou" + std::string(68, '!'));
  EXPECT_EQ(logged.device, "LM" + std::string(38, 'd'));
  EXPECT_EQ(logged.club, "DR");  // no club code: played, and kept, as the driver
}

// Names are cleaned as the relay cleans them: bidirectional controls,
// zero-width characters and the byte order mark cannot make two names that
// look the same, and a name with nothing visible in it is no player's.
TEST(NetHandle, HiddenCharactersLeaveTheNamesOfPeersAndRooms) {
  Net net;
  auto thread = fake_link(net);
  Toasts toasts;
  const std::vector<PlayerSetup> players = {net_player("Alice")};
  thread.events.send(RelayEvent{RelayEvent::Connected{}});
  thread.server(SM::Rooms{{{"\uFEFFSa\u200Blon ", 1, false}}});
  thread.server(SM::Joined{"\u2066Salon\u2069", 2, 1, {{1, " Hô\u202Ete "}, {2, "Alice"}}});
  thread.server(SM::PeerJoined{3, "\u200EC\u2028id\u2060"});
  handle_incoming(net, players, toasts);
  EXPECT_EQ(net.rooms[0].name, "Salon");
  EXPECT_EQ(net.room, "Salon");
  EXPECT_EQ(net.peers[0].name, "Hôte");
  EXPECT_EQ(net.peers[2].name, "Cid");

  // A player of a roster whose name has nothing visible does not play.
  thread.game(3, NetMsg{msg::Roster{{net_player("\u200B\u202E "), net_player("Ca\u200Bmille")}, NET_PROTOCOL}});
  handle_incoming(net, players, toasts);
  ASSERT_EQ(net.remote_players[3].size(), 2u);
  EXPECT_EQ(net.remote_players[3][1].name, "Camille");
  const auto [started, owners] = start_players(net, players);
  std::vector<std::string> names;
  for (const auto& p : started) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Alice", "Camille"}));
}

// The round's log stops at 20,000 moves: past it this peer leaves the room
// with a French message instead of growing the log for ever.
TEST(NetHandle, AFullMoveLogDropsTheRoom) {
  Room r;
  r.net.game = OnlineGame::from_start(testing::sample_start(1, {1}));
  r.net.game->active = true;
  r.net.game->log.resize(max_log_entries - 1, LogEntry{1, NetMsg{msg::Chat{"x"}}});
  r.thread.game(1, NetMsg{msg::Act{0, action::Concede{}}});
  r.poll();
  EXPECT_EQ(r.net.game->log.size(), max_log_entries - 1);  // logged once accepted
  ASSERT_EQ(r.net.queue.size(), 1u);
  EXPECT_TRUE(record_move(r.net, r.net.queue.front(), r.toasts));
  EXPECT_EQ(r.net.game->log.size(), max_log_entries);
  EXPECT_FALSE(record_move(r.net, LogEntry{1, NetMsg{msg::Act{1, action::Concede{}}}}, r.toasts));
  EXPECT_FALSE(r.net.game);
  EXPECT_FALSE(r.net.room);
  EXPECT_TRUE(r.net.queue.empty());
  EXPECT_EQ(r.net.status, log_full_text);
  EXPECT_EQ(r.toast_texts(), (std::vector<std::string>{log_full_text}));
  const auto lines = r.thread.sent();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "{\"t\":\"leave\"}\n");
  EXPECT_EQ(lines[1], "{\"t\":\"list\"}\n");

  // A late joiner's catch-up that is already too long is refused the same way.
  Room late;
  std::vector<LogEntry> log(max_log_entries + 1, LogEntry{1, NetMsg{msg::Chat{"x"}}});
  late.thread.game(1, NetMsg{msg::Sync{2, testing::sample_start(1, {1}), std::move(log)}});
  late.poll();
  EXPECT_FALSE(late.net.game);
  EXPECT_FALSE(late.net.room);
  EXPECT_EQ(late.net.status, log_full_text);
}

// A newcomer's catch-up carries the accepted moves and, of those still
// waiting, only the ones that may yet be accepted: a flood of refused moves
// would otherwise make the host's sync longer than the relay carries.
TEST(NetHandle, CatchUpLeavesOutWaitingMovesThatCannotBeAccepted) {
  Net net;
  net.game = OnlineGame::from_start(testing::sample_start(1, {1, 2}));
  net.game->seq = 3;
  NetShot with_points;
  with_points.pts = {NetPoint{1, 2, 3, 4, 5}};
  net.game->log = {LogEntry{1, NetMsg{msg::Shot{2, with_points}}}};
  struct Case {
    LogEntry entry;
    bool kept;
  };
  const std::vector<Case> cases = {
      {{9, NetMsg{msg::Shot{999'999, with_points}}}, false},  // owns no player
      {{9, NetMsg{msg::Act{3, action::Concede{}}}}, false},   // owns no player, right number
      {{2, NetMsg{msg::Act{2, action::Concede{}}}}, false},   // a number already played
      {{2, NetMsg{msg::Shot{3, with_points}}}, true},         // the next move
      {{1, NetMsg{msg::Act{4, action::Concede{}}}}, true},    // the one after, if that one is accepted
      {{1, NetMsg{msg::Act{9, action::Concede{}}}}, false},   // too far ahead to be reached
      {{1, NetMsg{msg::Left{1, 9}}}, true},                   // departures always
      {{9, NetMsg{msg::Act{5, action::Concede{}}}}, true},    // 9 plays for 1 now
  };
  std::vector<LogEntry> expected = {LogEntry{1, NetMsg{msg::Shot{2, NetShot{}}}}};
  for (const Case& c : cases) {
    net.queue.push_back(c.entry);
    if (!c.kept) continue;
    expected.push_back(c.entry);
    if (auto* shot = std::get_if<msg::Shot>(&expected.back().msg.kind)) shot->shot.pts.clear();
  }
  EXPECT_EQ(catch_up_log(net), expected);
}

}  // namespace
}  // namespace quorvane::online

namespace quorvane::online {
namespace {

// A roster past what a player record holds is refused: its sender watches,
// said once in the game's log however many come; a sound one is taken, and
// a start carries its bags as every game takes them.
TEST(NetHandle, RostersPastThePlayerRecordAreRefused) {
  Room r;
  PlayerSetup big = net_player("Intrus");
  big.bag.assign(40'000, BagClub{"DR", 230.0});  // about 1 MB on the wire
  PlayerSetup odd = net_player("Intrus");
  odd.bag = {{std::string(1'000'000, 'D'), 230.0}};
  r.thread.game(3, NetMsg{msg::Roster{{big}, NET_PROTOCOL}});
  r.thread.game(3, NetMsg{msg::Roster{{odd}, NET_PROTOCOL}});
  r.poll();
  ASSERT_TRUE(r.net.remote_players.contains(3));
  EXPECT_TRUE(r.net.remote_players[3].empty());
  EXPECT_EQ(r.net.log_lines, (std::vector<std::string>{"roster de Cid (id 3) refusé : joueur 1 : 40000 clubs dans le sac "
                                                        "(au plus 27) ; ce membre regarde la partie"}));
  auto [players, owners] = start_players(r.net, r.players);
  EXPECT_EQ(owners, (std::vector<PeerId>{2}));

  PlayerSetup sound = net_player("Cid");
  sound.bag = {{" dr", 230.0}, {"pw", 110.0}};
  r.thread.game(3, NetMsg{msg::Roster{{sound}, NET_PROTOCOL}});
  r.poll();
  ASSERT_EQ(r.net.remote_players[3].size(), 1u);
  std::tie(players, owners) = start_players(r.net, r.players);
  EXPECT_EQ(owners, (std::vector<PeerId>{2, 3}));
  EXPECT_EQ(players[1].bag, (std::vector<BagClub>{{"DR", 230.0}, {"PW", 110.0}}));
  r.thread.game(3, NetMsg{msg::Roster{{big}, NET_PROTOCOL}});
  r.poll();
  EXPECT_EQ(r.net.log_lines.size(), 2u);  // refused again after a sound one: said again
}

// No line longer than the relay takes leaves this game (the relay would cut
// it for it): a line in the game's log says what stayed.
TEST(NetSession, ALineLongerThanTheRelayTakesIsNotSent) {
  Room r;
  const std::size_t envelope = game_line(NetMsg{msg::Chat{""}})->size();
  EXPECT_TRUE(send_game(r.net, NetMsg{msg::Chat{std::string(relay_line_limit - envelope, 'a')}}));
  EXPECT_FALSE(send_game(r.net, NetMsg{msg::Chat{std::string(relay_line_limit - envelope + 1, 'a')}}));
  const auto sent = r.thread.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].size(), relay_line_limit);
  EXPECT_EQ(r.net.log_lines, (std::vector<std::string>{common::format(
                                 "message « chat » non envoyé : {} octets, plus que la ligne du relais (1048576 octets)",
                                 relay_line_limit + 1)}));
}

// A newcomer's catch-up longer than a relay line because of moves still
// waiting is sent once they are judged; one too long even without them is
// not sent at all, and the game's log says so.
TEST(NetHandle, ACatchUpLongerThanARelayLineWaitsOrStaysUnsent) {
  Room r(1);
  r.net.game = OnlineGame::from_start(testing::sample_start(1, {1, 2}));
  r.net.game->active = true;
  NetShot shot;
  shot.club = "DR";
  shot.label = std::string(80, 'l');
  // Member 2 owns a player: every shot of its for the next move may be the
  // accepted one, so the catch-up carries them all while they wait.
  for (int i = 0; i < 4000; ++i) r.net.queue.push_back(LogEntry{2, NetMsg{msg::Shot{0, shot}}});
  ASSERT_GT(game_line(NetMsg{msg::Sync{9, r.net.game->start, catch_up_log(r.net)}}, PeerId{9})->size(),
            relay_line_limit);
  auto syncs_to = [&](PeerId id) {
    std::vector<msg::Sync> out;
    for (const std::string& line : r.thread.sent()) {
      auto m = game_msg_of(line);
      if (auto* s = m ? std::get_if<msg::Sync>(&m->kind) : nullptr; s && s->to == id) out.push_back(*s);
    }
    return out;
  };
  r.thread.server(SM::PeerJoined{9, "Dan"});
  r.poll();
  EXPECT_TRUE(syncs_to(9).empty());
  r.poll(1s);
  EXPECT_TRUE(syncs_to(9).empty());
  // Judged: the first is played and logged, the others refused.
  r.net.game->log.push_back(r.net.queue.front());
  r.net.queue.clear();
  r.net.game->seq = 1;
  r.poll(1s);
  const auto sent = syncs_to(9);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].log.size(), 1u);
  EXPECT_TRUE(r.net.log_lines.empty());

  r.net.game->log.assign(4000, r.net.game->log.front());
  r.thread.server(SM::PeerJoined{10, "Eve"});
  r.poll(1s);
  r.poll(1s);
  EXPECT_TRUE(syncs_to(10).empty());
  ASSERT_EQ(r.net.log_lines.size(), 1u);
  EXPECT_TRUE(r.net.log_lines[0].starts_with("message « sync » non envoyé : ")) << r.net.log_lines[0];
  EXPECT_TRUE(r.net.log_lines[0].ends_with(" ; Eve (id 10) ne rejoint pas la partie en cours")) << r.net.log_lines[0];
  EXPECT_TRUE(r.net.answers.sync_due.empty());
}

}  // namespace
}  // namespace quorvane::online
