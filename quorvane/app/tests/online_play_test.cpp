// Online play end to end: the relay program on a free loopback port and
// headless games started from their command lines with the automatic online
// run (--relay, --host-room / --join-room, --autoplay). The host and a guest
// meet in one room and start the same round; a launch-monitor shot sent to
// the host's port is played by the host and replayed by the guest to the
// same bits; turns pass; a late joiner catches up from the move log; the
// host leaves and the room is handed over; the two games left end with the
// same scores. Once over raw TCP, once over WebSocket.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/format.hpp"
#include "engine/gfx/window.hpp"
#include "quorvane/menu/leave_round.hpp"
#include "quorvane/app/build.hpp"
#include "quorvane/app/tests/online_games.hpp"
#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/menu/state.hpp"
#include "relay/server.hpp"
#include "quorvane/online/session.hpp"
#include "quorvane/play/camera.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/state.hpp"

namespace quorvane::app {
namespace {

using namespace std::chrono_literals;
using namespace online_games;


struct OnlinePlay : ::testing::TestWithParam<bool> {
  testing::ScratchDir home;
  RelayProgram relay;
  std::vector<Game*> games;

  void SetUp() override {
    ::setenv("HOME", home.path.string().c_str(), 1);
    ::unsetenv("APPDATA");
    ASSERT_NE(relay.tcp, 0);
    ASSERT_NE(relay.ws, 0);
  }
  std::string relay_address() const {
    return GetParam() ? common::format("ws://127.0.0.1:{}/", relay.ws) : common::format("127.0.0.1:{}", relay.tcp);
  }
  std::vector<std::string> args(const std::string& player, const std::string& room_flag, std::uint64_t seed) {
    std::vector<std::string> a = {"--courses", courses.string(), "--player", player, "--relay", relay_address(),
                                  room_flag, "Salon", "--autoplay", "2", "--seed", std::to_string(seed),
                                  "--shots-dir", (home.path / ("shots-" + player)).string()};
    return a;
  }
  std::string describe() {
    std::string out;
    for (Game* g : games) out += "\n  " + g->describe();
    return out;
  }
  // Runs the games' frames until `done` holds (false after 90 s).
  bool until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      for (Game* g : games) g->frame();
      if (done()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
};

TEST_P(OnlinePlay, TwoGamesAndALateJoinerThroughARealRelay) {
  std::vector<std::string> host_args = args("Alice", "--host-room", 1);
  host_args.insert(host_args.end(), {"--course", (courses / "trois-chenes").string()});
  Game host(host_args);
  Game guest(args("Bruno", "--join-room", 2));
  games = {&host, &guest};

  // One room, one round: the same course and holes, one player each. The
  // host waits in its first frame of the round (its automatic play would
  // shoot otherwise) until the guest is in too.
  ASSERT_TRUE(until([&] { return host.playing(); })) << describe();
  games = {&guest};
  ASSERT_TRUE(until([&] { return guest.playing(); })) << describe();
  games = {&host, &guest};
  const online::PeerId host_id = host.net().my_id, guest_id = guest.net().my_id;
  EXPECT_EQ(guest.net().host_id, host_id);
  EXPECT_EQ(host.w().resource<Course>().package.course.name, guest.w().resource<Course>().package.course.name);
  EXPECT_EQ(host.round()->holes, guest.round()->holes);
  ASSERT_EQ(host.round()->players.size(), 2u);
  EXPECT_EQ(host.round()->players[0].name, "Alice");
  EXPECT_EQ(guest.round()->players[1].name, "Bruno");
  EXPECT_EQ(guest.net().game->owners, (std::vector<online::PeerId>{host_id, guest_id}));
  ASSERT_EQ(host.round()->player, 0u);

  // Alice's tee shot comes from the host's launch monitor.
  ASSERT_TRUE(send_monitor_shot(host.launch_monitor_port()));
  ASSERT_TRUE(until([&] { return host.round()->players[0].strokes == 1 && guest.round()->players[0].strokes == 1 &&
                                 host.settled() && guest.settled(); })) << describe();
  const auto& first = guest.net().game->log.front();
  const auto* shot = std::get_if<online::msg::Shot>(&first.msg.kind);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(first.from, host_id);
  EXPECT_EQ(shot->shot.device, "LM-essai");
  EXPECT_EQ(standing(*host.round()).balls[0], standing(*guest.round()).balls[0]);

  // Bruno's turn comes and goes: the guest plays, the host replays.
  ASSERT_TRUE(until([&] { return host.round()->players[1].strokes >= 1 && guest.round()->players[1].strokes >= 1 &&
                                 host.settled() && guest.settled() &&
                                 host.net().game->seq == guest.net().game->seq; })) << describe();
  EXPECT_EQ(standing(*host.round()), standing(*guest.round()));

  // A late joiner catches up from the log and only watches.
  Game late(args("Chloé", "--join-room", 3));
  games.push_back(&late);
  ASSERT_TRUE(until([&] { return late.playing(); })) << describe();
  EXPECT_EQ(late.round()->players.size(), 2u);
  ASSERT_TRUE(until([&] {
    return host.settled() && guest.settled() && late.settled() && host.net().game->seq == late.net().game->seq &&
           guest.net().game->seq == late.net().game->seq;
  })) << describe();
  EXPECT_EQ(standing(*late.round()), standing(*host.round()));

  // Once the first hole is played out, the host leaves the round (Escape):
  // the guest becomes the room's host and plays Alice too.
  ASSERT_TRUE(until([&] { return host.round() && host.round()->hole == 1 && host.settled(); })) << describe();
  const std::vector<std::optional<std::uint32_t>> alice_first = host.round()->players[0].scores;
  // Escape asks first, naming the room that will be left; Right and Enter
  // confirm.
  host.press(engine::KeyCode::Escape);
  host.frame();
  ASSERT_TRUE(host.w().resource<LeaveDialog>().open);
  ASSERT_TRUE(host.net().room);
  EXPECT_EQ(menu::leave_round_text(host.w().resource<menu::OnlineStatus>()),
            "Vous quitterez aussi le salon « " + *host.net().room + " ».");
  host.press(engine::KeyCode::ArrowRight);
  host.press(engine::KeyCode::Enter);
  ASSERT_TRUE(until([&] { return host.w().resource<engine::State<AppState>>().current == AppState::Menu; }))
      << describe();
  games = {&guest, &late};
  ASSERT_TRUE(until([&] { return guest.net().host_id == guest_id && late.net().host_id == guest_id; })) << describe();
  EXPECT_FALSE(host.net().room);
  EXPECT_EQ(host.w().resource<Toasts>().list.back().text, "Vous avez quitté la partie en ligne");
  EXPECT_EQ(host.w().resource<Settings>().game.players.size(), 1u);  // the player's own set-up is back
  // The new host hands Alice over to itself; the watcher learns it from the
  // relay a moment later.
  const std::vector<online::PeerId> guest_owns_both{guest_id, guest_id};
  ASSERT_TRUE(until([&] { return guest.net().game->owners == guest_owns_both && late.net().game->owners == guest_owns_both; }))
      << describe();

  // Both games left play the second hole out and end with the same scores.
  ASSERT_TRUE(until([&] { return guest.exit && late.exit; })) << describe();
  EXPECT_EQ(*guest.exit, engine::AppExit::success());
  EXPECT_EQ(*late.exit, engine::AppExit::success());
  EXPECT_EQ(standing(*guest.round()), standing(*late.round()));
  for (const RoundRes* r : {guest.round(), late.round()}) {
    EXPECT_TRUE(r->players[0].scores[0] && r->players[0].scores[1] && r->players[1].scores[1]);
    EXPECT_EQ(r->players[0].scores[0], alice_first[0]);
  }
}

// The online page is on the menu: from the home page the player reaches it
// with the keyboard and connects to a relay with its button.
TEST(OnlinePage, ReachedFromTheHomePageItConnects) {
  testing::ScratchDir home;
  ::setenv("HOME", home.path.string().c_str(), 1);
  auto relay = relay::start_tcp("127.0.0.1:0");
  ASSERT_TRUE(relay);
  Game game({"--courses", courses.string()});
  game.w().resource_mut<Settings>().relay = common::format("127.0.0.1:{}", relay->port());
  for (int i = 0; i < 3; ++i) game.frame();  // the first menu frame installs the fonts
  game.tap(engine::KeyCode::ArrowDown);
  game.tap(engine::KeyCode::ArrowDown);
  game.tap(engine::KeyCode::Enter);  // "En ligne"
  ASSERT_EQ(game.w().resource<menu::MenuState>().screen, menu::MenuScreen::Online);
  ASSERT_TRUE(game.click_button("online_tab", "Se connecter"));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!game.net().connected && std::chrono::steady_clock::now() < deadline) {
    game.frame();
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(game.net().connected) << game.net().status.value_or("");
  // The connected layout: its own button leaves the relay.
  ASSERT_TRUE(game.click_button("online_tab", "Se déconnecter"));
  EXPECT_FALSE(game.net().link);
  EXPECT_EQ(game.net().status, "déconnecté");
}

INSTANTIATE_TEST_SUITE_P(Transports, OnlinePlay, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WebSocket" : "Tcp"; });

}  // namespace
}  // namespace quorvane::app
