// What the end-to-end online tests share: the relay program on free loopback
// ports, a game built from its command line on the headless platform, and
// what two games in step must agree on.
#pragma once

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/format.hpp"
#include "engine/gfx/window.hpp"
#include "quorvane/app/build.hpp"
#include "quorvane/online/session.hpp"
#include "quorvane/play/camera.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/state.hpp"

namespace quorvane::app::online_games {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

inline const fs::path courses = fs::path(QUORVANE_SOURCE_DIR) / "assets" / "courses";

// quorvane-relay on free loopback ports, read from its first log lines.
// Its log is read on to the end (a relay whose output pipe is full would
// stop in the middle of a line), and its last lines kept to show a fault.
struct RelayProgram {
  pid_t pid = -1;
  FILE* out = nullptr;
  std::uint16_t tcp = 0;
  std::uint16_t ws = 0;
  std::thread reader;
  std::mutex m;
  std::deque<std::string> tail;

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
    reader = std::thread([this] {
      char buf[512];
      while (std::fgets(buf, sizeof buf, out)) {
        std::lock_guard g(m);
        tail.emplace_back(buf);
        if (tail.size() > 40) tail.pop_front();
      }
    });
  }
  ~RelayProgram() {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    reader.join();
    std::fclose(out);
  }
  // The relay's last log lines.
  std::string last_lines() {
    std::lock_guard g(m);
    std::string text;
    for (const std::string& line : tail) text += line;
    return text;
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
    out += common::format("id {} hôte {} salon {} relais « {} » ; ", n.my_id, n.host_id, n.room.value_or("-"),
                          n.status.value_or("-"));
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

inline void PrintTo(const Standing& s, std::ostream* os) {
  *os << "trou " << s.hole << " joueur " << s.player;
  for (std::size_t i = 0; i < s.balls.size(); ++i) {
    *os << " | balle";
    for (std::uint64_t b : s.balls[i]) *os << " " << std::bit_cast<double>(b);
    *os << " coups " << s.strokes[i] << " scores";
    for (const auto& sc : s.scores[i]) *os << " " << (sc ? std::to_string(*sc) : std::string("-"));
  }
}

inline Standing standing(const RoundRes& round) {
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
inline bool send_monitor_shot(std::uint16_t port) {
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

}  // namespace quorvane::app::online_games
