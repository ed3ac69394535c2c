/*
 * Prepares what the game needs at start-up, then builds a round on entering Playing and takes it
 * apart on leaving. Entering consumes the pending start, obtains a course from the backdrop's
 * hand-over, the disk or the built-in range, and derives the round, the club table and the aim
 * from it before inserting them as resources. A course or round that fails returns to the menu
 * before those inserts. Leaving ends an unfinished online game, restores settings set aside for it
 * and queues the removal of the course entities and the main round resources. The small helper
 * functions hold the choices that need no engine.
 */
#include "quorvane/app/round.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "ballflight/launch_adjust.hpp"
#include "common/unicode_space.hpp"
#include "quorvane/course/range.hpp"
#include "quorvane/history/save.hpp"
#include "quorvane/online/entry.hpp"
#include "quorvane/online/session.hpp"
#include "quorvane/practice/plugin.hpp"
#include "quorvane/rules/wind.hpp"
#include "quorvane/scene/course_entity.hpp"
#include "quorvane/scene/gfx_assets.hpp"
#include "quorvane/scene/sky.hpp"
#include "quorvane/scene/spawn.hpp"

namespace quorvane::app {

std::vector<ballflight::ClubRow> carry_table(const ballflight::Environment& air) {
  return ballflight::default_club_table(air);
}

std::string launch_monitor_address(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

void setup(engine::Commands commands, engine::OptResMut<engine::RenderDevice> device,
           engine::Res<Settings> settings) {
  scene::sky::spawn(commands);
  // The shared assets need a renderer to be created on, so a headless run goes without them.
  if (device && device->renderer) scene::setup_scene_assets(commands, *device->renderer);
  // A table for the default air exists from the start. Entering a round replaces it with one
  // computed for the altitude and temperature of that round.
  commands.insert_resource(ClubTable{carry_table(ballflight::Environment{})});
  const std::string address = launch_monitor_address(settings->port);
  Oc oc;
  // A server that cannot start does not stop the game: the error is kept as text, and the Oc
  // resource is inserted in both cases.
  if (auto server = openconnect::Server::start(address)) {
    oc.server.emplace(std::move(*server));
  } else {
    oc.last_error = address + " : " + server.error();
  }
  // The server handle moves; the command queue holds copyable operations.
  auto held = std::make_shared<Oc>(std::move(oc));
  // The operation moves the value out of the shared holder, so it is good for a single run.
  commands.queue([held](engine::World& w) { w.insert_resource(std::move(*held)); });
}

std::expected<RoundCourse, course::LoadError> load_fresh_course(const std::filesystem::path& folder) {
  auto course = course::load_course(folder);
  if (!course) return std::unexpected(course.error());
  return RoundCourse{std::move(*course), false};
}

std::expected<RoundCourse, course::LoadError> load_round_course(menu::Backdrop& backdrop,
                                                                const std::filesystem::path& folder) {
  // The slot is emptied whatever happens: a later start loads afresh.
  std::optional<menu::BackdropCourse> slot = std::move(backdrop.handover);
  // A moved-from optional still counts as holding a value, so this reset is what really empties
  // the slot.
  backdrop.handover.reset();
  // A handed-over course for another folder is dropped here and the requested one is read from
  // disk.
  if (slot && slot->folder == folder) return RoundCourse{std::move(slot->course), true};
  return load_fresh_course(folder);
}

std::vector<HoleSetup> round_holes(const Course& course, const Settings& settings) {
  auto all = course.build_holes(settings.tee_rank, settings.pin_day);
  auto kept = select_holes(all, settings.holes);
  return kept.empty() ? all : kept;
}

// Works on a copy, so the restrictions of the range and the removal of players with blank names do
// not reach the player's stored settings.
Settings round_settings(const Settings& settings, bool range) {
  Settings s = settings;
  if (range) {
    s.game.auto_putt = AutoPutt{};
    s.game.gimme_m = 0.0;
    s.game.format = Format::StrokePlay;
    if (s.game.players.size() > 1) s.game.players.resize(1);
  }
  std::erase_if(s.game.players, [](const PlayerSetup& p) { return common::trim(p.name).empty(); });
  return s;
}

std::string round_toast(const Course& course, std::size_t holes) {
  return course.package.course.name + " — " + std::to_string(holes) + (holes > 1 ? " trous" : " trou");
}

namespace {

// The defaults describe a plain range start: no folder and no practice mode. A folder together
// with the Range kind means a practice on a real course.
struct Requested {
  enum class Kind { Range, Course, Online } kind = Kind::Range;
  std::filesystem::path folder;            // the course, or an Operation 36 course
  std::optional<PracticeMode> practice;    // a practice start's mode
};

// Flattens the variant into one record and empties the request, so the same start cannot be taken
// twice. An empty request falls through the tests and yields the default, the range.
Requested take_request(PendingStart& pending) {
  Requested r;
  if (auto* c = std::get_if<PendingStart::CourseFolder>(&pending.request)) {
    r = {Requested::Kind::Course, c->folder, std::nullopt};
  } else if (auto* o = std::get_if<PendingStart::OnlineFolder>(&pending.request)) {
    r = {Requested::Kind::Online, o->folder, std::nullopt};
  } else if (auto* p = std::get_if<PendingStart::Practice>(&pending.request)) {
    r.practice = std::move(p->mode);
    // The mode has just been moved, so it is looked up in its new place. The pointer refers into
    // the record being filled.
    if (const auto* op36 = std::get_if<Op36Mode>(&*r.practice); op36 && op36->course) {
      r.folder = op36->course->folder;
    }
  }
  pending.request = std::monostate{};
  return r;
}

}  // namespace

// The order matters. Everything that can send the player back to the menu comes before the course
// is spawned and before the round's resources are inserted, so a failed start leaves no half-built
// round. The course and round are moved into the world last, because the aim, the toast and the
// hosting call still read them.
void enter_playing(engine::Commands commands, engine::ResMut<PendingStart> pending,
                   engine::OptResMut<engine::RenderDevice> device, engine::ResMut<Oc> oc,
                   engine::ResMut<ShotState> shot, engine::ResMut<Toasts> toasts,
                   engine::ResMut<engine::NextState<AppState>> next, engine::ResMut<CamState> cam,
                   engine::ResMut<PracticeControl> control, engine::Res<Settings> settings,
                   engine::OptRes<Profiles> /*profiles*/, engine::Res<engine::Log> log,
                   engine::OptRes<scene::gfx::GfxAssets> gfx_assets, engine::ResMut<menu::Backdrop> backdrop,
                   engine::OptResMut<online::Net> net, engine::OptResMut<menu::MenuState> menu_state) {
  *cam = CamState{};
  *control = PracticeControl{};

  Requested request = take_request(*pending);
  // Practice plays as on the range (its mode, one player) even on the
  // course that an Operation 36 mode names.
  const bool range = request.kind == Requested::Kind::Range;
  Course course;
  bool reused = false;
  if (range && request.folder.empty()) {
    course = course::range_course();
  } else {
    // An Operation 36 course is loaded afresh: the menu backdrop hands over
    // only the course a round is started on.
    auto loaded = range ? load_fresh_course(request.folder) : load_round_course(*backdrop, request.folder);
    if (!loaded) {
      const std::string text = "Parcours illisible : " + loaded.error().shown();
      log->error("Parcours illisible : " + loaded.error().detailed());  // also seen where no window shows the toast
      push_toast_owned(*toasts, text);
      if (menu_state) menu_state->start_failure = text;  // the toast alone goes by too soon
      next->set(AppState::Menu);
      // The launch belonged to the course that could not be read. Left in place, it would be
      // picked up by a later course start.
      if (net && request.kind == Requested::Kind::Course) net->host_launch.reset();
      return;
    }
    course = std::move(loaded->course);
    reused = loaded->reused;
    if (menu_state) menu_state->start_failure.reset();
  }

  const Settings working = round_settings(*settings, range);
  const Origin origin = scene::course_origin(course);

  // The speed and firmness settings are written into the course before the round is built and
  // before it is handed to the scene and to the hosting call, so each of them works from the same
  // values.
  course.stimp = working.stimp;
  course.green_firmness = ballflight::firmness_level(working.green_firmness);
  course.fairway_firmness = ballflight::firmness_level(working.fairway_firmness);

  // An elevation set by the player wins over the one derived from the course. The air at that
  // altitude decides the carries in the table.
  const double altitude = working.elevation_override ? *working.elevation_override : course_elevation(course);
  ClubTable clubs{carry_table(ballflight::make_environment(altitude, working.temperature_c, 0.5))};

  // An online start plays the host's holes and game set-up, caught up with
  // the moves already made; without an online game it is a local round.
  const bool guest = request.kind == Requested::Kind::Online && net && net.read().game;
  auto round = guest ? online::join_online_round(*net) : new_round(round_holes(course, working), working.game);
  if (!round) {
    log->error("Parcours illisible : " + round.error());
    push_toast_owned(*toasts, "Parcours illisible : " + round.error());
    next->set(AppState::Menu);
    if (net && request.kind == Requested::Kind::Course) net->host_launch.reset();
    return;
  }

  // The backdrop has already spawned this course's scene, so spawning it again would put a second
  // copy in the world.
  if (reused) {
    log->info("parcours repris du fond du menu (déjà chargé)");
  } else if (device && device->renderer) {
    std::uint8_t quality = scene::gfx::level_of(working.graphics);
    scene::spawn_course(commands, *device->renderer, course, origin, quality, gfx_assets ? &*gfx_assets : nullptr);
  }
  // The host's pending launch (from the online page or the unattended
  // host) starts the online round on a course; any other start drops it.
  if (net && request.kind != Requested::Kind::Online && net.read().host_launch) {
    // Taken out whatever kind of start this is, so a range start also clears it and a later course
    // start cannot host by surprise.
    auto launch = std::exchange(net->host_launch, std::nullopt);
    if (request.kind == Requested::Kind::Course) {
      // A failed hosting call is reported as a toast and nothing more: the round built above goes
      // on being set up.
      if (auto hosted = online::host_online_round(*net, course, *round, std::move(launch->second), working); !hosted) {
        push_toast_owned(*toasts, std::move(hosted.error()));
      }
    }
  }

  Aim aim;
  aim.dir = {0.0, 1.0};
  // The hole index comes from the round rather than being assumed zero, since a guest may join a
  // game that is already past its first hole.
  aim.target = round->holes[round->hole].pin;
  aim.club = 0;
  // Needs the course, the round and the club rows together, so it has to run before they are moved
  // into the commands below.
  shot_target_distance(course, *round, clubs.rows, aim, *oc);

  // The count is read now because the round is moved away before the function ends.
  const std::size_t holes = round->holes.size();
  if (request.practice) commands.insert_resource(practice::PendingDrill{std::move(*request.practice)});
  commands.insert_resource(std::move(clubs));
  *shot = ShotState{};
  push_toast_owned(*toasts, round_toast(course, holes));
  commands.insert_resource(Origin(origin));
  commands.insert_resource(Mode{static_cast<std::uint8_t>(range ? 1 : 0)});
  commands.insert_resource(std::move(aim));
  commands.insert_resource(std::move(*round));
  commands.insert_resource(std::move(course));
  commands.insert_resource(Wind{});
  commands.insert_resource(history::RoundLog{});
}

void exit_playing(engine::Commands commands, engine::Query<engine::Entity, engine::With<scene::CourseEntity>> entities,
                  engine::ResMut<ShotState> shot, engine::ResMut<History> history, engine::OptResMut<online::Net> net,
                  engine::ResMut<Settings> settings, engine::OptRes<RoundRes> round, engine::ResMut<Toasts> toasts,
                  engine::ResMut<UiFlags> flags) {
  // Makes the history count as not loaded, so the round just left is not hidden by what was read
  // earlier.
  history->loaded = false;
  flags->scorecard = false;  // the next round or drill starts without its results window
  // A finished online round keeps the room; an abandoned one leaves it. The
  // host's settings served the online round only: the player's own come
  // back.
  if (net && net.read().game && net.read().game->active) {
    // A round that is missing counts as not over, so the session treats it as abandoned.
    online::leave_online_round(*net, round && round->over, *toasts);
  }
  if (net && net.read().saved_settings) {
    *settings = std::move(*net->saved_settings);
    net->saved_settings.reset();
  }
  for (auto e : entities) commands.despawn(e);
  // Removal is queued like the despawns, not done on the spot. The club table is left in place
  // until the next round replaces it.
  commands.queue([](engine::World& w) {
    w.remove_resource<RoundRes>();
    w.remove_resource<Course>();
    w.remove_resource<Aim>();
    w.remove_resource<Origin>();
  });
  *shot = ShotState{};
}

void range_gizmos(engine::ResMut<engine::Gizmos> gizmos, engine::Res<Mode> mode, engine::Res<Origin> origin,
                  engine::Res<Course> course) {
  // Range mode alone is not enough: an Operation 36 practice also has it while playing on a real
  // course, where these fixed targets would make no sense.
  if (!mode->range() || course->package.generator.name != "quorvane") return;
  static constexpr std::array<std::array<double, 2>, 5> targets{
      {{-12.0, 45.72}, {12.0, 91.44}, {-12.0, 137.16}, {12.0, 182.88}, {-12.0, 228.6}}};
  // Circles lie flat: their axis is the scene's vertical.
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  for (const auto& t : targets) {
    // Course coordinates become scene coordinates: x stays x, height becomes the vertical, and
    // course y becomes negative scene z. With an origin of zero the target {12, 91.44} lands at
    // (12, 0.05, -91.44), just above the ground so that the turf does not hide the circle.
    const glm::vec3 c(static_cast<float>(t[0] - origin->x), static_cast<float>(0.05 - origin->z),
                      static_cast<float>(origin->y - t[1]));
    gizmos->circle(c, up, 11.0f, glm::vec4(1.0f, 1.0f, 1.0f, 1.0f), 0.0f, 32);
    gizmos->circle(c, up, 5.0f, glm::vec4(1.0f, 0.9f, 0.2f, 1.0f), 0.0f, 32);
  }
}

}  // namespace quorvane::app
