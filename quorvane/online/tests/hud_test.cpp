/*
 * Checks the turn line, the take-over wait, offer and click, the UI flags and the drawn overlay of
 * an online game. Apart from the flags test, the tests start from one two-player session seen from
 * the host's PC, then change the ids, the turn or the sequence number to reach a case. Time is
 * passed in as an argument, so a twenty-second wait is played out without sleeping.
 */
#include <gtest/gtest.h>

#include "quorvane/online/hud.hpp"
#include "quorvane/online/page.hpp"
#include "quorvane/online/tests/net_test_util.hpp"
#include "quorvane/online/tests/online_test_util.hpp"
#include "quorvane/rules/tests/round_test_util.hpp"

namespace quorvane::online {
namespace {

using namespace std::chrono_literals;
using testing::net_player;

// Client 1 is both this PC and the host. Player names (Alice, Bruno) differ from member names
// (Hôte, Invité), so a test can tell which of the two a text was built from.
struct Overlay {
  online::Net net;
  RoundRes round = testing::make_round(testing::holes_n(2),
                                       testing::setup_with(Format::StrokePlay, {net_player("Alice"), net_player("Bruno")}));
  Overlay() {
    net.connected = true;
    net.room = "salon";
    net.my_id = 1;
    net.host_id = 1;
    net.peers = {{1, "Hôte"}, {2, "Invité"}};
    // Owners follow player order: player 0 belongs to client 1 and player 1 to client 2.
    net.game = online::OnlineGame::from_start(testing::sample_start(2, {1, 2}));
    net.game->active = true;
  }
  // Makes `player` the one to play.
  void to_play(std::size_t player) { round.player = player; }
};

TEST(OnlineHud, TurnLines) {
  Overlay o;
  o.to_play(0);
  EXPECT_EQ(turn_line(o.net, o.round), (TurnLine{TurnLine::Kind::Mine, "À vous : Alice"}));
  o.to_play(1);
  EXPECT_EQ(turn_line(o.net, o.round), (TurnLine{TurnLine::Kind::Other, "Au tour de Bruno (Invité)"}));
  o.net.peers.pop_back();  // the owner left the member list
  // Without a member entry for id 2 the line falls back to the number, while the player's name
  // still comes from the round.
  EXPECT_EQ(turn_line(o.net, o.round).text, "Au tour de Bruno (client 2)");
  o.net.my_id = 9;  // plays nobody
  EXPECT_EQ(turn_line(o.net, o.round), (TurnLine{TurnLine::Kind::Spectator, "Spectateur · au tour de Bruno"}));
  // Owning no player decides the spectator line, so it holds whichever player is up.
  o.to_play(0);
  EXPECT_EQ(turn_line(o.net, o.round).kind, TurnLine::Kind::Spectator);
  // The finished line wins over the spectator one: my_id is still 9 here.
  o.round.over = true;
  EXPECT_EQ(turn_line(o.net, o.round), (TurnLine{TurnLine::Kind::Finished, "Partie terminée"}));
}

TEST(OnlineHud, TakeoverAfterTwentySecondsOfTheSameTurn) {
  Overlay o;
  o.to_play(1);
  TakeoverClock clock;
  const auto t0 = online::Clock::now();
  EXPECT_FALSE(tick_takeover(clock, o.net, o.round, t0));
  // The limit is inclusive: 19 s is too early, 20 s is enough.
  EXPECT_FALSE(tick_takeover(clock, o.net, o.round, t0 + 19s));
  EXPECT_FALSE(takeover_offer(o.net, o.round, false).has_value());
  ASSERT_TRUE(tick_takeover(clock, o.net, o.round, t0 + 20s));
  // The offer names the member who owns the player, not the player.
  EXPECT_EQ(takeover_offer(o.net, o.round, true), "Invité");

  // A move in the meantime restarts the wait.
  o.net.game->seq = 1;
  // The wait restarts at the tick that first sees the new seq, here t0 + 25 s, so 44 s is 19 s in
  // and 45 s is the full 20.
  EXPECT_FALSE(tick_takeover(clock, o.net, o.round, t0 + 25s));
  EXPECT_FALSE(tick_takeover(clock, o.net, o.round, t0 + 44s));
  EXPECT_TRUE(tick_takeover(clock, o.net, o.round, t0 + 45s));

  // Never for the host's own player, never for a guest, never when finished.
  o.to_play(0);
  EXPECT_FALSE(takeover_offer(o.net, o.round, true).has_value());
  o.to_play(1);
  o.net.host_id = 2;
  EXPECT_FALSE(takeover_offer(o.net, o.round, true).has_value());
  o.net.host_id = 1;
  o.round.over = true;
  EXPECT_FALSE(takeover_offer(o.net, o.round, true).has_value());
}

TEST(OnlineHud, TakeoverClickSendsReassignOnlyForTheHost) {
  Overlay o;
  auto sent = testing::online_fake_link(o.net);
  o.to_play(0);
  EXPECT_FALSE(takeover_clicked(o.net, o.round));  // already this PC's player
  o.to_play(1);
  o.net.host_id = 2;
  EXPECT_FALSE(takeover_clicked(o.net, o.round));
  EXPECT_TRUE(sent.take().empty());
  o.net.host_id = 1;
  EXPECT_TRUE(takeover_clicked(o.net, o.round));
  const auto lines = sent.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"k\":\"reassign\",\"owner\":2,\"to\":1"), std::string::npos);
  // First and last match coincide, so the closing target field is not written twice.
  EXPECT_EQ(lines[0].find("\"to\":1}"), lines[0].rfind("\"to\":1}"));
}

TEST(OnlineHud, UiFlags) {
  UiFlags flags;
  flags.scorecard = true;
  set_ui_flags(flags, true, false);
  EXPECT_TRUE(flags.keyboard_captured);
  EXPECT_FALSE(flags.pointer_over_ui);
  EXPECT_TRUE(flags.scorecard);
  set_ui_flags(flags, false, true);
  EXPECT_FALSE(flags.keyboard_captured);
  EXPECT_TRUE(flags.pointer_over_ui);
}

TEST(OnlineHud, DrawsOpenAndClosedAndNothingOffline) {
  testing::GuiContext gui;
  Overlay o;
  for (int i = 1; i <= 45; ++i) o.net.chat.push_back("ligne " + std::to_string(i));
  const auto lines = last_lines(o.net.chat, overlay_chat_lines);
  EXPECT_EQ(lines.front(), "ligne 16");
  EXPECT_EQ(lines.back(), "ligne 45");
  TakeoverClock clock;
  const auto t0 = online::Clock::now();
  o.to_play(1);
  gui.frame([&] { draw_net_hud(o.net, o.round, clock, t0); }, false);
  gui.frame([&] { draw_net_hud(o.net, o.round, clock, t0 + 30s); }, false);  // with the take-over offer
  EXPECT_TRUE(o.net.window_open);
  o.net.window_open = false;
  gui.frame([&] { draw_net_hud(o.net, o.round, clock, t0 + 31s); }, false);
  EXPECT_FALSE(o.net.window_open);  // the reopen panel only
  o.net.connected = false;
  gui.frame([&] { draw_net_hud(o.net, o.round, clock, t0 + 32s); }, false);
}

}  // namespace
}  // namespace quorvane::online
