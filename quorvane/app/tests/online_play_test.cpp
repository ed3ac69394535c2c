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
namespace fs = std::filesystem;

const fs::path courses = fs::path(QUORVANE_SOURCE_DIR) / "assets" / "courses";

// quorvane-relay on free loopback ports, read from its first log lines.
struct RelayProgram {
  pid_t pid = -1;
  FILE* out = nullptr;
  std::uint16_t tcp = 0;
  std::uint16_t ws = 0;

  RelayProgram() {
    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::close(fds[0]);
      ::close(fds[1]);
      ::execl(QUORVANE_RELAY_EXE, QUORVANE_RELAY_EXE, "--tcp", "127.0.0.1:0", "--ws", "127.0.0.1:0",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    out = ::fdopen(fds[0], "r");
    tcp = port_after("écoute TCP sur ");
    ws = port_after("écoute WebSocket sur ");
  }
  ~RelayProgram() {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    std::fclose(out);
  }
  std::uint16_t port_after(std::string_view marker) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, out)) {
      const std::string line = buf;
      if (line.find(marker) != std::string::npos) {
        return static_cast<std::uint16_t>(std::stoi(line.substr(line.rfind(':') + 1)));
      }
    }
    return 0;
  }
};

// One game, built as `main` builds it from its command line, on the
// headless platform; every frame lasts 0.1 s of game time.
struct Game {
  std::unique_ptr<engine::App> app;
  std::optional<engine::AppExit> exit;

  explicit Game(std::vector<std::string> args) {
    const auto scan = scan_command_line(args);
    auto no_env = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    auto prepared = prepare_startup(scan.options, no_env, std::nullopt);
    auto startup = std::get<Startup>(std::move(prepared));
    startup.config.settings.port = 0;  // a launch-monitor port of its own
    // Without a renderer there is no camera to fly over the hole: the
    // automatic play would wait for the flyover's end for ever.
    startup.config.settings.auto_flyover = false;
    app = std::make_unique<engine::App>();
    build_app(*app, std::move(startup), AppPlatform::Headless, no_env);
    app->insert_resource(engine::TimeUpdate::fixed(0.1));
  }
  void frame() {
    if (!exit) exit = app->run_frames(1);
  }
  engine::World& w() { return app->world(); }
  online::Net& net() { return w().resource_mut<online::Net>(); }
  const RoundRes* round() { return w().try_resource<RoundRes>(); }
  bool playing() {
    return w().resource<engine::State<AppState>>().current == AppState::Playing && round() && net().game &&
           net().game->active;
  }
  // No shot flying or resting (its end is applied after the rest), none
  // waiting for its echo, no move left to play.
  bool settled() {
    const ShotState& s = w().resource<ShotState>();
    return !s.flight && !(s.pause > 0.0f) && !s.pending && !net().shot_pending && net().queue.empty();
  }
  std::uint16_t launch_monitor_port() { return w().resource<Oc>().server->local_address().port; }
  // What a failing step shows of this game.
  std::string describe() {
    std::string out = common::format("état {} ; ", static_cast<int>(w().resource<engine::State<AppState>>().current));
    const online::Net& n = net();
    out += common::format("id {} hôte {} salon {} ; ", n.my_id, n.host_id, n.room.value_or("-"));
    if (n.game) {
      out += common::format("partie seq {} active {} file {} journal {} tir en attente {} ; ", n.game->seq,
                            n.game->active, n.queue.size(), n.game->log.size(), n.shot_pending);
    }
    if (const RoundRes* r = round()) {
      out += common::format("trou {} joueur {} ; ", r->hole, r->player);
      for (const RoundPlayer& p : r->players) out += common::format("{} {} coups ; ", p.name, p.strokes);
    }
    const ShotState& s = w().resource<ShotState>();
    out += common::format("vol {} lancer {} pause {}", s.flight.has_value(), s.pending.has_value(), s.pause);
    const CamState& cam = w().resource<CamState>();
    out += common::format(" ; caméra replay {} survol {} trajet {} visite {}", cam.replay.has_value(),
                          cam.flyover.has_value(), cam.travel_active, cam.tour_active);
    if (const Autoplay* a = w().try_resource<Autoplay>()) {
      out += common::format(" ; auto prêt {} tirs {} fin {}", a->ready, a->shots, a->end_timer);
    }
    for (const auto& t : w().resource<Toasts>().list) out += " [" + t.text + "]";
    return out;
  }
  void press(engine::KeyCode key) {
    w().resource_mut<engine::ButtonInput<engine::KeyCode>>().press(key);
    frame();
    w().resource_mut<engine::ButtonInput<engine::KeyCode>>().release(key);
  }
  void tap(engine::KeyCode key) {
    press(key);
    frame();
  }
  // Moves the pointer over the GUI window whose name holds `window` until
  // the toolkit's button `label` is hovered, then clicks it; false when it
  // is not found.
  bool click_button(const std::string& window, const char* label) {
    frame();
    ImGuiWindow* found = nullptr;
    for (ImGuiWindow* win : ImGui::GetCurrentContext()->Windows) {
      if (std::string(win->Name).find(window) != std::string::npos) found = win;
    }
    if (!found) return false;
    const ImGuiID id = ImHashStr(label, 0, found->ID);
    for (float y = found->Pos.y; y < found->Pos.y + found->Size.y; y += 6) {
      for (float x = found->Pos.x + 10; x < found->Pos.x + found->Size.x; x += 40) {
        w().resource_mut<engine::Window>().cursor = glm::vec2(x, y);
        frame();
        if (ImGui::GetCurrentContext()->HoveredId != id) continue;
        auto& mouse = w().resource_mut<engine::ButtonInput<engine::MouseButton>>();
        mouse.press(engine::MouseButton::Left);
        frame();
        w().resource_mut<engine::ButtonInput<engine::MouseButton>>().release(engine::MouseButton::Left);
        frame();
        return true;
      }
    }
    return false;
  }
};

// The bits of every player's ball, strokes and scores: what two games in
// step must agree on.
struct Standing {
  std::vector<std::array<std::uint64_t, 3>> balls;
  std::vector<std::int32_t> strokes;
  std::vector<std::vector<std::optional<std::uint32_t>>> scores;
  std::size_t hole = 0;
  std::size_t player = 0;
  friend bool operator==(const Standing&, const Standing&) = default;
};

void PrintTo(const Standing& s, std::ostream* os) {
  *os << "trou " << s.hole << " joueur " << s.player;
  for (std::size_t i = 0; i < s.balls.size(); ++i) {
    *os << " | balle";
    for (std::uint64_t b : s.balls[i]) *os << " " << std::bit_cast<double>(b);
    *os << " coups " << s.strokes[i] << " scores";
    for (const auto& sc : s.scores[i]) *os << " " << (sc ? std::to_string(*sc) : std::string("-"));
  }
}

Standing standing(const RoundRes& round) {
  Standing s;
  for (const RoundPlayer& p : round.players) {
    s.balls.push_back({std::bit_cast<std::uint64_t>(p.ball[0]), std::bit_cast<std::uint64_t>(p.ball[1]),
                       std::bit_cast<std::uint64_t>(p.ball[2])});
    s.strokes.push_back(p.strokes);
    s.scores.push_back(p.scores);
  }
  s.hole = round.hole;
  s.player = round.player;
  return s;
}

// One shot from a launch monitor, as the Open Connect protocol sends it;
// true once the game's server acknowledged it.
bool send_monitor_shot(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return false;
  }
  const std::string shot =
      R"({"DeviceID":"LM-essai","Units":"Metric","ShotNumber":1,"ShotDataOptions":{"ContainsBallData":true},)"
      R"("BallData":{"Speed":62.0,"HLA":1.0,"VLA":13.0,"TotalSpin":2800,"SpinAxis":-3.0}})";
  (void)::send(fd, shot.data(), shot.size(), MSG_NOSIGNAL);
  std::string reply;
  pollfd p{fd, POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (reply.find("Shot received") == std::string::npos && std::chrono::steady_clock::now() < deadline &&
         ::poll(&p, 1, 100) >= 0) {
    char buf[1024];
    if (!(p.revents & POLLIN)) continue;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    reply.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return reply.find("Shot received") != std::string::npos;
}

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
