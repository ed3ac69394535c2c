// The game as the command line builds it, on the headless engine: the
// settings start with one player, Alice, the launch-monitor server takes any
// free port, the configuration may be saved (into the test's own home), and
// the clock steps half a second a frame.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvane/app/build.hpp"

namespace quorvane::testing {

// `env` stands for the process's environment (none by default).
inline std::unique_ptr<engine::App> headless_game(const std::vector<std::string>& args,
                                                  const EnvLookup& env = [](const char*) -> std::optional<std::string> {
                                                    return std::nullopt;
                                                  }) {
  using namespace quorvane::app;
  auto prepared = prepare_startup(scan_command_line(args).options, env, std::nullopt, [] {
    Config c;
    c.settings.game.players = {PlayerSetup{.name = "Alice"}};
    return c;
  });
  auto startup = std::get<Startup>(std::move(prepared));
  startup.config.settings.port = 0;
  startup.access.may_save = true;
  auto app = std::make_unique<engine::App>();
  build_app(*app, std::move(startup), AppPlatform::Headless, env);
  app->insert_resource(engine::TimeUpdate::fixed(0.5));
  app->run_frames(3);  // the first menu frame installs the fonts
  return app;
}

}  // namespace quorvane::testing
