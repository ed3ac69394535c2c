// The online round's ends: the host's start record and its sending, a
// guest's round caught up from the log, and leaving the round.
#include <gtest/gtest.h>

#include <fstream>

#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/online/authority.hpp"
#include "quorvane/online/entry.hpp"
#include "quorvane/online/tests/net_test_util.hpp"
#include "quorvane/online/tests/online_test_util.hpp"
#include "quorvane/rules/tests/round_test_util.hpp"

namespace quorvane::online {
namespace {

using testing::net_player;

RoundRes two_player_round() {
  return testing::make_round(testing::holes_n(2), testing::setup_with(Format::StrokePlay,
                                                                      {net_player("Ana"), net_player("Bob")}));
}

TEST(OnlineEntry, HostSendsTheStartRecordOfItsRound) {
  testing::ScratchDir dir;
  std::ofstream(dir.path / "course.json") << "{}";
  Course course;
  course.folder = dir.path;
  course.package.course.name = "Golf du Lac — Les Pins";
  course.package.course.facility_name = "Golf du Lac";
  course.package.course.osm_ref = "way/42";
  const RoundRes round = two_player_round();
  Settings settings;
  settings.hour = 9.5f;

  Net net;
  auto sent = testing::online_fake_link(net);
  host_online_round(net, course, round, {1, 2}, settings);
  ASSERT_TRUE(net.game);
  const StartMsg& start = net.game->start;
  EXPECT_EQ(start.course, "Golf du Lac — Les Pins");
  EXPECT_EQ(start.osm_ref, "way/42");
  EXPECT_EQ(start.osm_course, "Les Pins");
  EXPECT_EQ(start.fingerprint, course_fingerprint(dir.path));
  EXPECT_EQ(start.holes, round.holes);
  EXPECT_EQ(start.game, round.setup);
  EXPECT_EQ(start.settings.hour, 9.5f);
  EXPECT_EQ(net.game->owners, (std::vector<PeerId>{1, 2}));
  EXPECT_TRUE(net.game->active);
  EXPECT_FALSE(net.game->confirmed);  // until the relay's echo
  EXPECT_EQ(net.game->seq, 0u);
  const auto lines = sent.take();
  ASSERT_EQ(lines.size(), 1u);
  auto relayed = relay::ClientMsg::parse(lines[0]);
  ASSERT_TRUE(relayed);
  const auto& m = std::get<relay::ClientMsg::Msg>(relayed->kind);
  EXPECT_FALSE(m.to);  // the whole room
  auto game = NetMsg::parse(m.data);
  ASSERT_TRUE(game);
  EXPECT_EQ(std::get<msg::Start>(game->kind).start, start);
}

// A start record longer than the relay's line would get the host cut: it is
// not sent, the round stays local and the host is told why.
TEST(OnlineEntry, AStartLongerThanARelayLineIsNotSent) {
  testing::ScratchDir dir;
  Course course;
  course.folder = dir.path;
  course.package.course.name = "Golf du Lac";
  RoundRes round = two_player_round();
  for (int i = 0; i < 60'000; ++i) round.holes[0].green.push_back({1000.0 / 7.0 + i, 2000.0 / 7.0 - i});
  Net net;
  auto sent = testing::online_fake_link(net);
  const auto hosted = host_online_round(net, course, round, {1, 2}, Settings{});
  ASSERT_FALSE(hosted);
  EXPECT_TRUE(hosted.error().starts_with("Partie en ligne non lancée : son départ fait ")) << hosted.error();
  EXPECT_TRUE(hosted.error().ends_with(" Kio, le relais en transmet 1024 au plus. La partie se joue ici seule."))
      << hosted.error();
  EXPECT_EQ(net.status, hosted.error());
  EXPECT_FALSE(net.game);
  EXPECT_TRUE(sent.take().empty());
  ASSERT_EQ(net.log_lines.size(), 1u);
  EXPECT_TRUE(net.log_lines[0].starts_with("message « start » non envoyé : ")) << net.log_lines[0];
}

// A late joiner's round stands where the host's stands once the log is
// replayed: the same moves, the same owners, the same move number.
TEST(OnlineEntry, GuestCatchesUpFromTheLog) {
  StartMsg start = testing::sample_start(2, {1, 2});
  start.holes = testing::holes_n(2);
  start.game = two_player_round().setup;
  Net net;
  net.game = OnlineGame::from_start(start);
  // Ana (peer 1) then Bob (peer 2) drive; Bob's shot sent by peer 1 is refused.
  auto shot = [](std::uint32_t seq, std::uint64_t player) {
    return NetMsg{msg::Shot{seq, testing::online_shot(0, player)}};
  };
  net.game->log = {LogEntry{1, shot(0, 0)}, LogEntry{1, shot(1, 1)}, LogEntry{2, shot(1, 1)}};
  net.queue.push_back(LogEntry{2, NetMsg{msg::Chat{"x"}}});
  auto round = join_online_round(net);
  ASSERT_TRUE(round) << round.error();
  EXPECT_TRUE(net.game->active);
  EXPECT_TRUE(net.queue.empty());
  EXPECT_EQ(net.game->seq, 2u);
  EXPECT_EQ(net.game->last_mover, PeerId{2});
  EXPECT_EQ(round->players[0].strokes, 1);
  EXPECT_EQ(round->players[1].strokes, 1);
  EXPECT_EQ(round->players[0].ball, (ballflight::Point3{0.0, 150.0, 0.2}));
  EXPECT_EQ(round->setup, start.game);
}

TEST(OnlineEntry, LeavingKeepsTheRoomOnlyAfterAFinishedRound) {
  for (bool over : {true, false}) {
    Net net;
    auto sent = testing::online_fake_link(net);
    net.room = "salon";
    net.game = OnlineGame::from_start(testing::sample_start(1));
    net.game->active = true;
    net.queue.push_back(LogEntry{1, NetMsg{msg::Chat{"x"}}});
    Toasts toasts;
    leave_online_round(net, over, toasts);
    EXPECT_FALSE(net.game);
    EXPECT_TRUE(net.queue.empty());
    EXPECT_EQ(net.room.has_value(), over);
    EXPECT_EQ(sent.take().size(), over ? 0u : 2u);  // leave, then list
    EXPECT_EQ(toasts.list.size(), over ? 0u : 1u);
    if (!over) {
      EXPECT_EQ(toasts.list[0].text, left_online_round_text);
    }
  }
}

}  // namespace
}  // namespace quorvane::online
