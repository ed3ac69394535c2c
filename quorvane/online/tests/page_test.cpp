/*
 * Covers the online page: its labels, the conditions that enable its buttons, the actions behind
 * them and the drawing of its layouts. Most tests build a session by hand, call one page function
 * and look at the returned value and the changed session. Where an action sends something, an
 * in-memory link is installed first and its lines are read back afterwards. The last test draws
 * whole panels and expects no start request, since nothing is clicked.
 */
#include <gtest/gtest.h>

#include "quorvane/online/page.hpp"
#include "quorvane/online/rows.hpp"
#include "quorvane/online/tests/net_test_util.hpp"
#include "quorvane/online/tests/online_test_util.hpp"

namespace quorvane::online {
namespace {

using testing::net_player;

// The caller picks which of the three members is this PC and which is the host. No link is
// installed, so tests that read sent lines add one themselves.
online::Net room_session(online::PeerId me, online::PeerId host) {
  online::Net net;
  net.connected = true;
  net.my_id = me;
  net.host_id = host;
  net.room = "salon";
  net.peers = {{1, "Alice"}, {2, "Bruno"}, {3, "Chloé"}};
  return net;
}

TEST(OnlinePage, Labels) {
  const std::vector<std::pair<HoleSelection, std::string>> holes = {
      {HoleSelection{}, "Tous les trous"},
      {HoleSelection{HoleSelectionKind::Front, 0, 0}, "Aller (1 à 9)"},
      {HoleSelection{HoleSelectionKind::Back, 0, 0}, "Retour (10 à 18)"},
      {HoleSelection::range(12, 4), "Trous 12 à 4"},
  };
  for (const auto& [sel, text] : holes) EXPECT_EQ(holes_label(sel), text);

  EXPECT_EQ(format_display_name(Format::StrokePlay), "Stroke play");
  EXPECT_EQ(format_display_name(Format::AlternateShot), "Alternate shot (foursome)");
  EXPECT_EQ(format_display_name(Format::BestBall), "Best ball");
  for (Format f : {Format::MatchPlay, Format::Scramble, Format::BestBall, Format::AlternateShot, Format::Shamble})
    EXPECT_TRUE(shows_teams_column(f));
  for (Format f : {Format::StrokePlay, Format::Stableford, Format::Skins}) EXPECT_FALSE(shows_teams_column(f));
}

TEST(OnlinePage, MembersAndOwnName) {
  online::Net lobby;
  lobby.connected = true;
  lobby.my_id = 7;
  EXPECT_EQ(connected_line(lobby), "Connecté au relais · vous : client 7");

  online::Net net = room_session(1, 1);
  EXPECT_EQ(member_label(net, net.peers[0]), "Alice (hôte, vous)");
  EXPECT_EQ(member_label(net, net.peers[1]), "Bruno");
  // Only the viewer changes: "vous" follows my_id while "hôte" stays with host_id.
  net.my_id = 2;
  EXPECT_EQ(member_label(net, net.peers[0]), "Alice (hôte)");
  EXPECT_EQ(member_label(net, net.peers[1]), "Bruno (vous)");
  EXPECT_FALSE(is_room_host(net));
  net.my_id = 1;
  EXPECT_TRUE(is_room_host(net));
  // Matching ids are not enough, since being host also requires a room.
  net.room.reset();
  EXPECT_FALSE(is_room_host(net));
}

TEST(OnlinePage, RoomsNamesAndChatLines) {
  // Both sides of the limit: a count of 7 can be joined, 8 cannot.
  EXPECT_TRUE(can_join_listed({"a", 7, false}));
  EXPECT_FALSE(can_join_listed({"a", 8, false}));
  EXPECT_FALSE(can_join_listed({"a", 9, true}));
  EXPECT_EQ(typed_room_name("   "), std::nullopt);
  EXPECT_EQ(typed_room_name(""), std::nullopt);
  EXPECT_EQ(typed_room_name("  Mon salon \t"), "Mon salon");
  EXPECT_EQ(typed_room_name("\u200B\u202E \u2028"), std::nullopt);  // nothing visible
  // Invisible characters are removed inside the name as well as at its ends, while the ordinary
  // space between the words stays.
  EXPECT_EQ(typed_room_name("\uFEFFMon\u200B salon\u2069"), "Mon salon");

  std::vector<std::string> chat;
  for (int i = 1; i <= 70; ++i) chat.push_back(std::to_string(i));
  const auto page = last_lines(chat, page_chat_lines);
  ASSERT_EQ(page.size(), 60u);
  // The last 60 of 70 lines start at 70 - 60 + 1 = 11.
  EXPECT_EQ(page.front(), "11");
  EXPECT_EQ(page.back(), "70");
  // Asking for more lines than exist returns them all.
  EXPECT_EQ(last_lines(chat, 100).size(), 70u);
}

TEST(OnlinePage, OutdatedMembersBlockTheLaunch) {
  online::Net net = room_session(1, 1);
  // Keyed by member id: Bruno announces version 1, below the 2 that the start record carries, and
  // Alice announces 2.
  net.protocols[2] = 1;
  net.protocols[1] = 2;
  // Chloé has announced nothing: she does not block.
  EXPECT_EQ(collect_listed_names(net.peers, net), (std::vector<std::string>{"Bruno"}));
  // The refusals each differ in one condition from the accepted call on the next line: the last
  // flag, the second argument, a count of zero and, at the end, a game already held by the
  // session.
  EXPECT_FALSE(can_launch(net, true, 2, true));
  EXPECT_TRUE(can_launch(net, true, 2, false));
  EXPECT_FALSE(can_launch(net, false, 2, false));
  EXPECT_FALSE(can_launch(net, true, 0, false));
  net.game = online::OnlineGame::from_start(testing::sample_start(1));
  EXPECT_FALSE(can_launch(net, true, 2, false));
}

TEST(OnlinePage, LobbyLineSentOnlyOnChange) {
  online::Net net = room_session(1, 1);
  auto sent = testing::online_fake_link(net);
  EXPECT_TRUE(update_lobby(net, "Golf du Lac", "Stroke play"));
  // The same pair again returns false and sends nothing, which is why only two lines are found for
  // three calls.
  EXPECT_FALSE(update_lobby(net, "Golf du Lac", "Stroke play"));
  EXPECT_TRUE(update_lobby(net, "Golf du Lac", "Match play"));
  const auto lines = sent.take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\"k\":\"lobby\""), std::string::npos);
  EXPECT_EQ(net.lobby, (std::pair<std::string, std::string>{"Golf du Lac", "Match play"}));
}

TEST(OnlinePage, LaunchKeepsTheFirstSavedCopy) {
  online::Net net = room_session(1, 1);
  Settings settings;
  // The hour serves as a marker that shows later which copy of the settings was saved.
  settings.hour = 7.0f;
  settings.game.players = {net_player("Moi")};
  const SelectedCourse course{"Lac", "/parcours/lac", 3};
  const StartRequest r = launch_online(net, settings, course, {net_player("Moi"), net_player("Bruno")}, {1, 2});
  EXPECT_EQ(r, (StartRequest{"/parcours/lac", 3}));
  ASSERT_TRUE(net.saved_settings.has_value());
  // The copy is taken before the launch writes its players into the settings: it still has one
  // player while the live settings have two.
  EXPECT_EQ(net.saved_settings->game.players.size(), 1u);
  EXPECT_EQ(settings.game.players.size(), 2u);
  ASSERT_TRUE(net.host_launch.has_value());
  EXPECT_EQ(net.host_launch->first, settings.game);
  EXPECT_EQ(net.host_launch->second, (std::vector<online::PeerId>{1, 2}));

  // The second launch runs with changed settings and must not replace the saved copy, otherwise
  // the state from before the first launch would be lost.
  settings.hour = 12.0f;
  launch_online(net, settings, course, {net_player("Moi")}, {1});
  EXPECT_EQ(net.saved_settings->hour, 7.0f);
}

TEST(OnlinePage, ChatOfSpacesIsNotSent) {
  online::Net net = room_session(1, 1);
  auto sent = testing::online_fake_link(net);
  net.chat_input = "   ";
  EXPECT_FALSE(send_chat_if_any(net));
  // A refused text stays in the input; only a sent one clears it.
  EXPECT_EQ(net.chat_input, "   ");
  net.chat_input = "";
  EXPECT_FALSE(send_chat_if_any(net));
  net.chat_input = "  salut ";
  EXPECT_TRUE(send_chat_if_any(net));
  EXPECT_TRUE(net.chat_input.empty());
  const auto lines = sent.take();
  // One line for four calls: the refused ones sent nothing.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("salut"), std::string::npos);
}

TEST(OnlinePage, GuestLinesAndLeaving) {
  online::Net net = room_session(2, 1);
  auto sent = testing::online_fake_link(net);
  EXPECT_EQ(guest_waiting_line(net), "En attente de l'hôte…");
  net.lobby = std::pair{std::string("Lac"), std::string("Skins")};
  EXPECT_EQ(guest_waiting_line(net), "L'hôte prépare : Lac · Skins");
  EXPECT_FALSE(game_in_progress_elsewhere(net));
  net.game = online::OnlineGame::from_start(testing::sample_start(1));
  // A game that is held but not active counts as played elsewhere; setting active ends that.
  EXPECT_TRUE(game_in_progress_elsewhere(net));
  net.game->active = true;
  EXPECT_FALSE(game_in_progress_elsewhere(net));

  leave_room_clicked(net);
  EXPECT_FALSE(net.room.has_value());
  EXPECT_FALSE(net.game.has_value());
  const auto lines = sent.take();
  ASSERT_EQ(lines.size(), 2u);
  // Order matters: the leave goes out first, then the request for the room list.
  EXPECT_NE(lines[0].find("\"t\":\"leave\""), std::string::npos);
  EXPECT_NE(lines[1].find("\"t\":\"list\""), std::string::npos);
}

TEST(OnlinePage, ConnectAndHostEnabling) {
  online::Net net;
  EXPECT_TRUE(net.public_room);
  EXPECT_TRUE(can_connect(net));
  EXPECT_TRUE(can_host_relay(net));
  // Installing a link is enough to block both buttons, even though connected is still false. The
  // returned receiver is not needed here.
  testing::online_fake_link(net);
  EXPECT_FALSE(can_connect(net));
  EXPECT_FALSE(can_host_relay(net));
}

// Every layout draws inside a GUI context without a renderer.
TEST(OnlinePage, DrawsEveryLayout) {
  testing::GuiContext gui;
  Settings settings;
  settings.game.format = Format::Scramble;
  settings.game.players = {net_player("Moi"), net_player("Toi")};
  generate::GenState gen;
  const generate::Backend backend;  // nothing is generated
  const std::optional<SelectedCourse> course = SelectedCourse{"Lac", "/parcours/lac", 0};

  online::Net offline;
  offline.status = "déconnecté";
  offline.local_relay = relay::Endpoint(boost::asio::ip::make_address("127.0.0.1"), 7921);  // with its notice
  // The expectation sits inside the lambda because the panel can only be called between the start
  // and the end of a frame.
  gui.frame([&] { EXPECT_FALSE(online_panel(offline, settings, course, gen, backend)); });

  online::Net lobby;
  lobby.connected = true;
  lobby.my_id = 4;
  lobby.rooms = {{"ouvert", 2, false}, {"plein", 8, true}};
  gui.frame([&] { EXPECT_FALSE(online_panel(lobby, settings, course, gen, backend)); });

  online::Net host = room_session(1, 1);
  // Drawing the host layout sends the lobby line, so this session needs a link, and the receiver
  // is kept for the frames below.
  auto sent = testing::online_fake_link(host);
  host.remote_players[2] = {net_player("Bruno")};
  host.protocols[3] = 1;
  // More than the 60 lines the page shows, so the cut is exercised while drawing.
  host.chat = std::vector<std::string>(80, "ligne");
  gui.frame([&] { EXPECT_FALSE(online_panel(host, settings, course, gen, backend)); });
  gui.frame([&] { EXPECT_FALSE(online_panel(host, settings, std::nullopt, gen, backend)); });
  EXPECT_TRUE(host.lobby.has_value());  // sent the first time a course showed

  online::Net guest = room_session(2, 1);
  online::StartMsg start = testing::sample_start(1);
  start.osm_ref = "relation/123";
  // The game is left inactive, so the guest is drawn with a game in progress elsewhere.
  guest.game = online::OnlineGame::from_start(start);
  gen.status = "génération du parcours de la partie… 30 s à 2 min";
  gui.frame([&] { EXPECT_FALSE(online_panel(guest, settings, course, gen, backend)); });
}

}  // namespace
}  // namespace quorvane::online
