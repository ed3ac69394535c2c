// The application: the engine app with its window, plugins, shared
// resources, the state machine `AppState` and every system the game root
// registers, with the root's run conditions `in_game` and `hud_shown`.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ecs.hpp"
#include "quorvane/app/cli.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/shell/app_state.hpp"

namespace quorvane::app {

// Where frames go: the SDL window (the game), or no renderer at all (tests
// run the game's logic on the headless engine).
enum class AppPlatform : std::uint8_t { Window, Headless };

inline constexpr std::string_view window_title = "Quorvane 0.4.0 — simulateur de golf libre";

// The message for a --backend word other than "dx12" or "vulkan"; none for
// those two or when no word was given. This renderer has Vulkan only, so
// "dx12" gets the notice that the automatic choice is made.
std::optional<std::string> backend_notice(const std::optional<std::string>& backend);

// Builds the whole application into `app` (an engine app cannot be moved).
// `env` reads the environment switches of the assembly (QUORVANE_CYCLE_TEST,
// QUORVANE_IMPACT_SHOTS, QUORVANE_GFX_SHOTS, QUORVANE_GFX_BENCH,
// QUORVANE_MENU_SCRIPT).
void build_app(engine::App& app, Startup&& startup, AppPlatform platform,
               const EnvLookup& env = process_environment());

}  // namespace quorvane::app
