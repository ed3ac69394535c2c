// The unattended online run (--relay with --host-room or --join-room): it
// connects to the relay, creates or joins the room, and the host launches
// the round once every other member has announced its players: on the
// --course folder, else on the course selected in the library (an online
// round is always played on a course). Its progress goes to standard
// output as lines beginning "ONLINE ".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/ecs.hpp"
#include "engine/log.hpp"
#include "quorvane/menu/library.hpp"
#include "quorvane/online/session.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/shell/app_state.hpp"
#include "quorvane/shell/start.hpp"

namespace quorvane::app {

struct OnlineAutoFrame {
  std::vector<std::string> lines;  // progress lines to print
  bool play = false;               // the round is to start
  bool acted = false;              // the session or the settings were written
};

// One frame of the run, `dt` seconds after the last. The host plays the
// --course folder, else `selected` (the library's selected course).
OnlineAutoFrame online_auto_step(OnlineAuto& run, online::Net& net, Settings& settings, PendingStart& pending,
                                 AppState state, float dt,
                                 const std::optional<std::filesystem::path>& selected = std::nullopt);

// "Relais injoignable : … ; nouvel essai dans N s", N the seconds left before
// the next attempt.
std::string unreachable_text(const OnlineAuto& run);

// The folder of the library's entry that the settings select, if any.
std::optional<std::filesystem::path> selected_course(const menu::library::Library& library, const Settings& settings);

void run_online_auto(engine::Res<engine::Time> time, engine::Res<engine::State<AppState>> state,
                     engine::ResMut<OnlineAuto> run, engine::ResMut<online::Net> net,
                     engine::ResMut<Settings> settings, engine::ResMut<PendingStart> pending,
                     engine::ResMut<engine::NextState<AppState>> next, engine::Res<menu::library::Library> library,
                     engine::OptRes<engine::Log> log);

}  // namespace quorvane::app
