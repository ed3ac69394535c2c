// The root systems around a round: the start-up system (sky, shared scene
// assets, the default carry table, the launch-monitor server), entering and
// leaving `Playing`, and the target circles of the practice range.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ballflight/aero.hpp"
#include "ballflight/clubs.hpp"
#include "engine/ecs.hpp"
#include "engine/gfx/gizmo.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "quorvane/app/build.hpp"
#include "quorvane/app/cli.hpp"
#include "quorvane/scene/gfx_assets.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/history/load.hpp"
#include "quorvane/menu/backdrop.hpp"
#include "quorvane/menu/state.hpp"
#include "quorvane/online/session.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/scene/course_entity.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/view/camera.hpp"

namespace quorvane::app {

// The 13 default launches flown on flat ground in the given air.
std::vector<ballflight::ClubRow> carry_table(const ballflight::Environment& air);

// "127.0.0.1:" and the port.
std::string launch_monitor_address(std::uint16_t port);

// Start-up: sky and lighting, the shared scene assets (with a renderer),
// `ClubTable` for sea-level air and `Oc` with the launch-monitor server (or
// the failure text "<address> : <error>").
void setup(engine::Commands commands, engine::OptResMut<engine::RenderDevice> device,
           engine::Res<Settings> settings);

// What a round start obtains from a course folder.
struct RoundCourse {
  Course course;
  bool reused = false;  // taken over from the menu backdrop
};
// The course of a folder: the one the menu backdrop handed over when it is
// the same folder (its scene is then already spawned), else loaded from
// disk. The hand-over slot is emptied either way.
std::expected<RoundCourse, course::LoadError> load_round_course(menu::Backdrop& backdrop,
                                                                const std::filesystem::path& folder);

// A course folder loaded from disk (an Operation 36 practice's course never
// comes from the backdrop).
std::expected<RoundCourse, course::LoadError> load_fresh_course(const std::filesystem::path& folder);

// The holes of a round: the course's holes kept by the selection, or every
// hole when the selection keeps none.
std::vector<HoleSetup> round_holes(const Course& course, const Settings& settings);

// The settings a round plays with: for the range, stroke play without
// gimme nor automatic putts, and only the first player.
Settings round_settings(const Settings& settings, bool range);

// The toast of a new round: "<course> — <n> trous".
std::string round_toast(const Course& course, std::size_t holes);

// On entering `Playing`: takes `PendingStart`, loads the course, builds the
// round (a guest's online round from the host's start record, caught up;
// the host's pending launch sends the start record to the room) and inserts `ClubTable`, `Origin`, `Mode`, `Aim`, `RoundRes`,
// `Course`, `Wind` and `RoundLog`. A course that cannot be read sends the
// player back to the menu with "Parcours illisible : …".
void enter_playing(engine::Commands commands, engine::ResMut<PendingStart> pending,
                   engine::OptResMut<engine::RenderDevice> device, engine::ResMut<Oc> oc,
                   engine::ResMut<ShotState> shot, engine::ResMut<Toasts> toasts,
                   engine::ResMut<engine::NextState<AppState>> next, engine::ResMut<CamState> cam,
                   engine::ResMut<PracticeControl> control, engine::Res<Settings> settings,
                   engine::OptRes<Profiles> profiles, engine::Res<engine::Log> log,
                   engine::OptRes<scene::gfx::GfxAssets> gfx_assets, engine::ResMut<menu::Backdrop> backdrop,
                   engine::OptResMut<online::Net> net, engine::OptResMut<menu::MenuState> menu_state);

// On leaving `Playing`: leaves the online room when an online round is
// abandoned unfinished, puts back the player's own settings kept during an
// online round, closes the results window, despawns the course's entities and removes `RoundRes`,
// `Course`, `Aim` and `Origin`.
void exit_playing(engine::Commands commands, engine::Query<engine::Entity, engine::With<scene::CourseEntity>> entities,
                  engine::ResMut<ShotState> shot, engine::ResMut<History> history, engine::OptResMut<online::Net> net,
                  engine::ResMut<Settings> settings, engine::OptRes<RoundRes> round, engine::ResMut<Toasts> toasts,
                  engine::ResMut<UiFlags> flags);

// The practice range's target circles (built-in range only).
void range_gizmos(engine::ResMut<engine::Gizmos> gizmos, engine::Res<Mode> mode, engine::Res<Origin> origin,
                  engine::Res<Course> course);

}  // namespace quorvane::app
