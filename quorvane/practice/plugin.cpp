/*
 * Carries a practice session from start-up to its end, with the systems exchanging data through
 * shared resources. Stored results are loaded once, the menu's course choice is copied into the
 * set-up, and entering play clears what the last session left. During play a waiting mode is built
 * into the running drill, the flight's landing is cached, and finished shots are then recorded
 * against both, so that order matters. Leaving play drops the drill. Environment switches can add
 * a drill request at start-up and systems for unattended runs.
 */
#include "quorvane/practice/plugin.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/number_parse.hpp"
#include "common/unicode_case.hpp"
#include "common/unicode_space.hpp"
#include "common/utf8.hpp"
#include "openconnect/club_code.hpp"
#include "quorvane/practice/automation.hpp"
#include "quorvane/practice/custom_tests.hpp"
#include "quorvane/practice/drill_setup.hpp"
#include "quorvane/practice/gizmos.hpp"
#include "quorvane/practice/keys.hpp"
#include "quorvane/practice/modes.hpp"
#include "quorvane/practice/page.hpp"
#include "quorvane/practice/store.hpp"
#include "quorvane/practice/view_windows.hpp"
#include "quorvane/settings/config.hpp"
#include "quorvane/ui/hud.hpp"

namespace quorvane::practice {

namespace {

// Lengths are in metres but chosen as round yards: 45.72 is 50 yd and 137.16 is 150 yd. Only
// `builder` differs between the two keywords that use this; 91.44 there is 100 yd.
DynamicSetup env_dynamic(std::optional<double> builder) {
  DynamicSetup d;
  d.builder = builder;
  d.min_m = 45.72;
  d.max_m = 137.16;
  d.seed = 0;
  d.shots_per_target = 2;
  d.targets = 3;
  d.yards = true;
  return d;
}

// Here too the metre values are round yards: a first target of 50 yd, steps of 10 yd, and random
// targets between 40 and 150 yd.
SixtySetup env_sixty(bool random) {
  SixtySetup s;
  s.first = 45.72;
  s.step = 9.144;
  s.random_min = 36.576;
  s.random_max = 137.16;
  s.seed = 0;
  s.random = random;
  s.measure = ShotMeasure::Total;
  s.yards = true;
  return s;
}

BagMode env_bag() {
  BagMode b;
  // A code that does not parse is left out without an error, so the list may come out shorter. The
  // order written here is the order of the clubs in the mode.
  for (std::string_view code : {"DR", "W3", "W5", "H4", "I5", "I6", "I7", "I8", "I9", "PW", "GW", "SW", "LW"}) {
    if (auto c = openconnect::ClubCode::parse(code)) b.clubs.push_back(c->index);
  }
  b.shots = 2;
  return b;
}

}  // namespace

std::optional<std::string> env_drill_keyword(std::string_view value) {
  // Checked before trimming and lower-casing, so those two work on well-formed text only. " Ladder
  // " then becomes "ladder".
  if (!common::is_valid_utf8(value)) return std::nullopt;
  return common::to_lower(common::trim(value));
}

// Keywords are compared exactly, so " Ladder" or "LADDER" finds nothing unless `env_drill_keyword`
// has normalised it first. A keyword that matches no branch falls through to the empty result, and
// the plugin then registers no automatic start.
std::optional<PracticeMode> env_drill_mode(std::string_view k, const std::optional<std::string>& drill_course) {
  if (k == "range") return RangeMode{};
  if (k == "dynamic") return env_dynamic(std::nullopt);
  if (k == "builder") return env_dynamic(91.44);
  if (k == "playground") return PlaygroundMode{1};
  if (k == "ladder") return ladder_preset_builtin(0, true);
  if (k == "ladder-full") return ladder_preset_builtin(1, true);
  if (k == "ladder-bridge") return ladder_preset_builtin(2, true);
  if (k == "sixty") return env_sixty(false);
  if (k == "sixty-random") return env_sixty(true);
  if (k == "distance") return DistanceChallengesMode{{}, 1};
  if (k == "longdrive") return LongDriveSetup{45.72, 3, 150};
  if (k == "op36") {
    Op36Mode m;
    // The path is taken as given and not looked up here. Without one, the mode keeps its default
    // course.
    if (drill_course) m.course = CourseChoice{"parcours", std::filesystem::path(*drill_course), 1};
    return m;
  }
  if (k == "bag") return env_bag();
  if (k == "custom") {
    const auto samples = sample_custom_tests();
    // The second sample is the one used, so at least two must exist before it is indexed.
    if (samples.size() < 2) return std::nullopt;
    auto test = parse_custom_test(samples[1].second);
    if (!test) return std::nullopt;
    return CustomMode{"custom:petit-jeu", std::move(*test)};
  }
  return std::nullopt;
}

std::optional<std::uint32_t> env_auto_shots(std::string_view value) {
  auto n = common::parse_uint<std::uint32_t>(value);
  if (!n) return std::nullopt;
  return std::max<std::uint32_t>(*n, 1);
}

bool is_builtin_range(const Course& course) {
  // Both tests are needed: a course loaded from a folder may also be named "Practice", and it must
  // not pass for the built-in one.
  return course.folder.empty() && course.package.course.name == "Practice";
}

bool run_finished(const DrillRun& run) {
  return std::visit(
      [](const auto& r) -> bool {
        using T = std::decay_t<decltype(r)>;
        // A ladder run reports its end through `completed`, the other run types through
        // `finished`. The choice is made at compile time, so a new run type needs a `finished`
        // member or a branch of its own.
        if constexpr (std::is_same_v<T, LadderRun>) return r.completed;
        else return r.finished;
      },
      run);
}

FinishedShot practice_shot_of(const ShotFinished& m) {
  FinishedShot f;
  f.player = m.shot.player;
  f.outcome = m.shot.label;
  f.to_pin = m.shot.to_pin_after;
  // Without launch monitor data these three fields keep their defaults, while the launch values
  // below come from the shot itself in either case.
  if (m.shot.lm) {
    f.monitor = m.shot.lm->device;
    f.monitor_carry = m.shot.lm->carry_lm;
    f.club_data = m.shot.lm->club;
  }
  f.ball_speed = m.shot.launch.ball_speed;
  f.launch_angle = m.shot.launch.vla;
  f.direction = m.shot.launch.hla;
  f.total_spin = m.shot.launch.total_spin;
  f.spin_axis = m.shot.launch.spin_axis;
  f.carry = m.shot.carry;
  f.total = m.shot.total;
  f.offline = m.shot.offline;
  f.apex = m.shot.apex;
  f.descent = m.shot.descent;
  f.carry_raw = m.shot.carry_raw;
  f.putt = m.shot.putt;
  f.club = m.shot.club;
  f.end = m.end;
  f.rest = {m.final_pos[0], m.final_pos[1], m.final_pos[2]};
  f.start = {m.from[0], m.from[1]};
  return f;
}

std::uint64_t unix_now() {
  const auto d = std::chrono::system_clock::now().time_since_epoch();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  // A negative count cast to unsigned would turn into an enormous time, hence the floor at 0.
  return s > 0 ? static_cast<std::uint64_t>(s) : 0;
}

// --- systems -----------------------------------------------------------------------

bool practice_on(engine::OptRes<engine::State<AppState>> state, engine::OptRes<RoundRes> round,
                 engine::OptRes<Mode> mode) {
  // The order matters: each optional resource is tested before it is dereferenced.
  return state && state->current == AppState::Playing && round && mode && mode->range();
}

void load_store(engine::ResMut<PracticeSetup> setup) {
  const std::filesystem::path dir = config_dir();
  StoreRead read = read_store(dir / "challenges.json");
  setup->store = std::move(read.store);
  setup->store_damaged = read.damaged;
  ensure_custom_tests(dir / "custom-tests");
}

void sync_menu_course(engine::Res<Settings> settings, engine::Res<menu::library::Library> library,
                      engine::ResMut<PracticeSetup> setup) {
  // Stays empty when no course is chosen or when the saved index lies beyond the library's list;
  // the set-up's course is then cleared as well.
  std::optional<CourseChoice> want;
  if (settings->course && *settings->course < library->entries.size()) {
    const auto& entry = library->entries[static_cast<std::size_t>(*settings->course)];
    CourseChoice c;
    c.name = entry.name;
    // The first copy supplies the folder; an entry without copies leaves it empty.
    if (!entry.copies.empty()) c.folder = entry.copies.front().folder;
    // The library keeps no flag of its own: a chosen entry carries 0.
    c.flag = 0;
    want = std::move(c);
  }
  const auto& have = setup.read().course;
  // Compares through `read()` and returns early, so the set-up is written only when the choice has
  // really changed, although this system keeps running while the menu is open.
  if (have == want) return;  // paths compare component by component
  setup->course = std::move(want);
}

void env_autostart(engine::Res<EnvStart> env, engine::ResMut<PendingStart> pending) {
  // Only an empty request or the plain range may be replaced. A start already asked for by
  // something else keeps its place.
  const bool free = pending->empty() || std::holds_alternative<PendingStart::PracticeRange>(pending->request);
  if (!free) return;
  // The round's start turns the mode into the drill waiting for the first
  // practice frame.
  if (std::holds_alternative<RangeMode>(env->mode)) {
    pending->request = PendingStart::PracticeRange{};
  } else {
    pending->request = PendingStart::Practice{env->mode};
  }
}

void reset_session(engine::ResMut<PracticeLog> log, engine::ResMut<RangeCanvas> canvas,
                   engine::ResMut<PracticeView> view, engine::ResMut<LandingCache> cache) {
  log->shots.clear();
  log->marks.clear();
  *canvas = RangeCanvas{};
  // Of the view, only the waiting requests are dropped; its other fields carry over, whereas the
  // canvas and the landing cache are replaced whole.
  view->requests.clear();
  *cache = LandingCache{};
}

// The pending drill goes too, otherwise a mode not yet built would start in the next session.
void end_session(engine::Commands commands) {
  commands.remove_resource<ActiveDrill>();
  commands.remove_resource<PendingDrill>();
}

void track_landing(engine::Res<ShotState> state, engine::ResMut<LandingCache> cache) {
  const auto& flight = state->flight;
  // Without a flight the cache is left alone, so the last landing is still there for
  // `record_shots`, which runs later in the chain.
  if (!flight) return;
  // Starts from a fresh cache each time, so a ball still in the air does not show the previous
  // shot's landing point.
  LandingCache c;
  c.has_shot = true;
  c.start = {flight->from[0], flight->from[1]};
  c.landed = flight->landed;
  if (flight->landed && flight->result.first_landing) {
    c.landing = {flight->result.first_landing->x, flight->result.first_landing->y};
  }
  *cache = c;
}

void init_drill(engine::Commands commands, engine::OptRes<PendingDrill> pending, engine::Res<Settings> settings,
                engine::Res<PracticeSetup> setup, engine::Res<Course> course, engine::Res<RoundRes> round,
                engine::ResMut<Toasts> toasts, engine::ResMut<PracticeView> view) {
  if (!pending) return;
  // The request is removed before the build is tried, so a mode that cannot be built is not tried
  // again on every frame, and the old drill is gone in that case too. `pending` is still read
  // below, which relies on commands being applied after the system has run.
  commands.remove_resource<PendingDrill>();
  commands.remove_resource<ActiveDrill>();
  view->results_dismissed = false;
  DrillContext ctx;
  ctx.players = settings->game.players;
  // Points into the set-up, so the context must not outlive this call.
  ctx.store = &setup->store;
  ctx.course_id = is_builtin_range(*course) ? "Practice" : course->package.course.name;
  ctx.course_name = course->package.course.name;
  ctx.round_holes = round->holes.size();
  auto drill = build_drill(pending->mode, ctx);
  if (!drill) return;
  // The title is read from the run before the next statement moves the drill away.
  push_toast_owned(*toasts, practice_mode_title(drill->run));
  commands.insert_resource(std::move(*drill));
}

void record_shots(engine::MessageReader<ShotFinished> shots, engine::ResMut<PracticeLog> log,
                  engine::OptResMut<ActiveDrill> drill, engine::Res<LandingCache> cache,
                  engine::ResMut<PracticeSetup> setup, engine::ResMut<Profiles> profiles,
                  engine::ResMut<Toasts> toasts, engine::Res<Settings> settings, engine::Res<RoundRes> round,
                  engine::Res<Aim> aim, engine::ResMut<PracticeControl> control,
                  engine::OptRes<ConfigAccess> access) {
  if (shots.is_empty()) return;
  const RoundRes& r = *round;
  RecordContext ctx;
  ctx.aim = aim->dir;
  // The pin is set only while the hole index is within the round; past the last hole the context
  // keeps its default.
  if (r.hole < r.holes.size()) ctx.pin = {r.holes[r.hole].pin[0], r.holes[r.hole].pin[1]};
  ctx.settings = &*settings;
  // Built once for the batch with a time of 0; the loop puts in the current time before each shot
  // is recorded.
  ctx.save = records_save_context(*settings, *profiles, access ? &*access : nullptr, *setup, 0);
  ActiveDrill* d = drill ? &*drill : nullptr;
  for (const ShotFinished& m : shots.read()) {
    ctx.save.now = unix_now();
    const RecordEffects fx = record_shot(*log, d, practice_shot_of(m), *cache, setup->store, *profiles, *toasts, ctx);
    // Passed on only when the drill asks for a new ball position. With several shots in one batch,
    // the last such request stands.
    if (fx.place_ball) control->ball = std::array<double, 2>{(*fx.place_ball)[0], (*fx.place_ball)[1]};
  }
}

// --- plugin -----------------------------------------------------------------------

namespace {
// The same pointer registers the system and is named in `after` below, so both refer to one
// function; the cast fixes its signature.
constexpr auto load_store_system = static_cast<void (*)(engine::ResMut<PracticeSetup>)>(&load_store);
}  // namespace

void PracticePlugin::build(engine::App& app) {
  using namespace engine;
  app.init_resource<PracticeLog>();
  app.init_resource<LandingCache>();
  app.init_resource<RangeCanvas>();
  app.init_resource<PracticeView>();
  app.init_resource<PracticeSetup>();

  app.add_systems(engine::Startup, load_store_system);
  app.add_systems(Update, SystemConfig(sync_menu_course).run_if(in_state(AppState::Menu)));
  app.add_systems(OnEnter(AppState::Playing), reset_session);
  app.add_systems(OnExit(AppState::Playing), end_session);
  // Chained so that a new drill exists and the landing is up to date before shots are recorded,
  // and requested actions see the result of that recording.
  app.add_systems(Update, chain(init_drill, track_landing, record_shots, handle_actions, apply_setup, rebuild_terrain)
                              .run_if(practice_on));
  app.add_systems(Update, SystemConfig(drill_gizmos).run_if(practice_on));
  // The keys post the windows' requests, carried out in the same frame.
  app.add_systems(Update, SystemConfig(practice_keys).before(handle_actions).run_if(practice_on));
  app.add_systems(GuiPass, SystemConfig(view::windows).run_if(practice_on));
  app.add_systems(engine::Startup, register_practice_page);

  std::optional<std::string> drill_value;
  if (env) drill_value = env("QUORVANE_DRILL");
  if (drill_value) {
    if (auto keyword = env_drill_keyword(*drill_value)) {
      if (auto mode = env_drill_mode(*keyword, env("QUORVANE_DRILL_COURSE"))) {
        // `env_autostart` needs this resource, so the two are added together and only for a
        // recognised keyword. It runs after the store has loaded.
        app.insert_resource(EnvStart{std::move(*mode)});
        app.add_systems(engine::Startup, SystemConfig(env_autostart).after(load_store_system));
      }
    }
  }
  if (auto value = env ? env("QUORVANE_DRILL_AUTO") : std::nullopt) {
    if (auto n = env_auto_shots(*value)) {
      AutoDriver driver;
      // The keyword names the screenshot files: never a path of its own.
      driver.drill_keyword = file_safe_keyword(drill_value ? *drill_value : std::string("range"));
      driver.shots = *n;
      driver.folder = shots_dir;
      app.insert_resource(std::move(driver));
      // Placed after the recording so the driver sees the shots logged in the same frame.
      app.add_systems(Update, SystemConfig(auto_driver).after(record_shots).run_if(practice_on));
    }
  }
  if (auto value = env ? env("QUORVANE_PRACTICE_MENU") : std::nullopt) {
    // The content does not matter beyond being valid UTF-8; the variable's presence is the switch.
    if (common::is_valid_utf8(*value)) {
      app.insert_resource(MenuShots{});
      app.add_systems(Update, SystemConfig(menu_shots).run_if(in_state(AppState::Menu)));
    }
  }
}

}  // namespace quorvane::practice
