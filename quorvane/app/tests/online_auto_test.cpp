// The unattended online run's phases on plain values: connect, room, and
// the host's launch once every member has announced its players.
#include <gtest/gtest.h>

#include "common/format.hpp"
#include "quorvane/app/online_auto.hpp"
#include "quorvane/online/tests/net_test_util.hpp"
#include "quorvane/online/tests/online_test_util.hpp"

namespace quorvane::app {
namespace {

struct AutoRun {
  OnlineAuto run;
  online::Net net;
  Settings settings;
  PendingStart pending;
  testing::SentLines sent = testing::online_fake_link(net);

  explicit AutoRun(bool host) {
    run.relay = "127.0.0.1:1";
    run.room = "Salon";
    run.host = host;
    run.course = "/parcours/lac";
    settings.game.players = {testing::net_player("Alice"), testing::net_player(" ")};
  }
  std::optional<std::filesystem::path> selected;
  OnlineAutoFrame step(float dt, AppState state = AppState::Menu) {
    return online_auto_step(run, net, settings, pending, state, dt, selected);
  }
};

TEST(OnlineAuto, HostConnectsCreatesTheRoomAndLaunchesWhenEveryoneIsKnown) {
  AutoRun r(true);
  r.net.link.reset();  // no connection under way
  EXPECT_TRUE(r.step(0.3f).lines.empty());
  EXPECT_FALSE(r.net.link);
  EXPECT_TRUE(r.step(0.3f).acted);  // 0.6 s: connecting
  EXPECT_TRUE(r.net.link);
  r.net.connected = true;
  EXPECT_TRUE(r.step(0.1f).lines.empty());  // no id from the relay yet
  r.net.my_id = 4;
  EXPECT_EQ(r.step(0.1f).lines, (std::vector<std::string>{"ONLINE connecté (id 4)"}));
  EXPECT_EQ(r.run.phase, 1u);

  r.step(0.6f);
  EXPECT_TRUE(r.net.room_input.empty());
  r.step(0.6f);  // 1.2 s: the room is asked for
  EXPECT_EQ(r.net.room_input, "Salon");
  r.net.room = "Salon";
  EXPECT_EQ(r.step(0.1f).lines, (std::vector<std::string>{"ONLINE dans le salon Salon"}));

  r.net.peers = {{4, "Alice"}, {9, "Bruno"}};
  EXPECT_FALSE(r.step(0.1f).play);  // Bruno has announced nothing yet
  EXPECT_FALSE(r.step(0.1f, AppState::Playing).play);
  r.net.remote_players[9] = {testing::net_player("Bruno")};
  const Settings own = r.settings;
  const auto frame = r.step(0.1f);
  EXPECT_TRUE(frame.play);
  EXPECT_EQ(frame.lines, (std::vector<std::string>{"ONLINE lancement : 2 joueurs, propriétaires [4, 9]"}));
  EXPECT_EQ(r.net.saved_settings, own);
  ASSERT_EQ(r.settings.game.players.size(), 2u);
  EXPECT_EQ(r.settings.game.players[1].name, "Bruno");
  ASSERT_TRUE(r.net.host_launch);
  EXPECT_EQ(r.net.host_launch->first, r.settings.game);
  EXPECT_EQ(r.net.host_launch->second, (std::vector<online::PeerId>{4, 9}));
  EXPECT_EQ(r.pending.request, PendingStart{PendingStart::CourseFolder{"/parcours/lac"}}.request);
  EXPECT_EQ(r.run.phase, 3u);
  EXPECT_FALSE(r.step(5.0f).play);  // once
}

// A relay that cannot be reached is tried again after 1, 2, 4 … 30 s, and
// each wait shows on the online page and in the run's output.
TEST(OnlineAuto, AnUnreachableRelayIsTriedAgainWithAGrowingWait) {
  AutoRun r(false);
  r.net.link.reset();
  r.step(0.6f);
  ASSERT_TRUE(r.net.link);  // the first attempt
  const std::string why = "connexion impossible à 127.0.0.1:1 : Connection refused";
  for (const int wait : {1, 2, 4, 8, 16, 30, 30}) {
    r.net.link.reset();  // the attempt failed
    r.net.status = why;
    const auto frame = r.step(0.0f);
    const std::string text = common::format("Relais injoignable : {} ; nouvel essai dans {} s", why, wait);
    EXPECT_EQ(frame.lines, (std::vector<std::string>{"ONLINE " + text}));
    EXPECT_EQ(r.net.status, text);
    r.step(static_cast<float>(wait) - 0.6f);
    EXPECT_FALSE(r.net.link) << wait;
    if (wait > 1) EXPECT_EQ(r.net.status, common::format("Relais injoignable : {} ; nouvel essai dans 1 s", why));
    EXPECT_TRUE(r.step(0.7f).acted);
    ASSERT_TRUE(r.net.link) << wait;  // the next attempt
  }
  // Once connected, a later failure starts from 1 s again.
  r.net.connected = true;
  r.net.my_id = 3;
  r.step(0.1f);
  EXPECT_EQ(r.run.failures, 0u);
}

// Without --course the host plays the course selected in the library: an
// online start on the range would leave the room waiting.
TEST(OnlineAuto, WithoutACourseTheLibrarysSelectionIsPlayed) {
  AutoRun r(true);
  r.run.course.reset();
  r.run.phase = 2;
  r.net.connected = true;
  r.net.my_id = 1;
  r.net.room = "Salon";
  r.net.peers = {{1, "Alice"}, {2, "Bruno"}};
  r.net.remote_players[2] = {testing::net_player("Bruno")};
  r.selected = "/parcours/pins";
  ASSERT_TRUE(r.step(0.1f).play);
  EXPECT_EQ(r.pending.request, PendingStart{PendingStart::CourseFolder{"/parcours/pins"}}.request);

  menu::library::Library lib;
  lib.courses = {{"Lac", "/parcours/lac"}, {"Pins", "/parcours/pins"}};
  Settings s;
  s.course = 1;
  EXPECT_EQ(selected_course(lib, s), std::filesystem::path("/parcours/pins"));
  s.course = 2;
  EXPECT_FALSE(selected_course(lib, s));
  s.course.reset();
  EXPECT_FALSE(selected_course(lib, s));
}

TEST(OnlineAuto, GuestJoinsAndWaitsForTheHost) {
  AutoRun r(false);
  r.net.connected = true;
  r.net.my_id = 2;
  r.step(0.1f);
  r.step(1.1f);
  const auto lines = r.sent.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "{\"t\":\"join\",\"room\":\"Salon\",\"password\":null}\n");
  r.net.room = "Salon";
  r.net.peers = {{1, "Hôte"}, {2, "Alice"}};
  r.net.my_id = 2;
  r.net.remote_players[1] = {testing::net_player("Hôte")};
  r.step(0.1f);
  EXPECT_FALSE(r.step(0.1f).play);
  EXPECT_EQ(r.run.phase, 2u);
  EXPECT_FALSE(r.net.host_launch);
}

}  // namespace
}  // namespace quorvane::app
