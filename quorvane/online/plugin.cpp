#include "quorvane/online/plugin.hpp"

#include "quorvane/online/hud.hpp"
#include "quorvane/play/actions.hpp"
#include "quorvane/play/keyboard.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/start.hpp"

namespace quorvane::online {

bool round_present(engine::OptRes<RoundRes> round) { return static_cast<bool>(round); }

void OnlinePlugin::build(engine::App& app) {
  app.init_resource<online::Net>();
  app.init_resource<PlayOnline>();
  const engine::Condition round_cond = in_round ? *in_round : engine::Condition(&round_present);
  const engine::Condition hud_cond = hud_shown ? round_cond && *hud_shown : round_cond;

  app.add_systems(engine::Update, &net_poll);
  // The shot sources and the shot start read the session's view; it is
  // refreshed once the relay's events are in.
  app.add_systems(engine::Update, engine::SystemConfig(&sync_play_online)
                                      .after(&net_poll)
                                      .before(&play::poll_launch_monitor)
                                      .before(&play::keyboard)
                                      .before(&play::run_actions)
                                      .before(&play::start_shot));
  if (start_system) app.add_systems(engine::Update, *start_system);
  // Received moves are judged after the local actions went out and before a
  // new local shot may start.
  app.add_systems(engine::Update, engine::SystemConfig(&net_process)
                                      .run_if(round_cond)
                                      .after(&sync_play_online)
                                      .after(&play::run_actions)
                                      .before(&play::start_shot));
  app.add_systems(engine::GuiPass, engine::SystemConfig(&net_hud).run_if(hud_cond));
}

}  // namespace quorvane::online
