// The assembled application on the headless engine: the menu, a round on
// the range or a course, leaving it, and the cycle test.
#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/format.hpp"
#include "engine/gfx/camera.hpp"
#include "engine/gfx/gizmo.hpp"
#include "engine/gfx/gui_pointer.hpp"
#include "engine/gfx/screenshot.hpp"
#include "engine/gfx/window.hpp"
#include "quorvane/app/build.hpp"
#include "quorvane/app/round.hpp"
#include "quorvane/divots/divots.hpp"
#include "quorvane/app/unattended.hpp"
#include "quorvane/course/range.hpp"
#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/gfxshots/gfxshots.hpp"
#include "quorvane/history/save.hpp"
#include "quorvane/impacts/capture.hpp"
#include "quorvane/online/session.hpp"
#include "quorvane/play/playback.hpp"
#include "quorvane/practice/plugin.hpp"
#include "quorvane/view/camera.hpp"
#include "quorvane/view/green_aids.hpp"

namespace quorvane::app {
namespace {

// The map is captured by value, so the returned lookup stays valid after the argument is gone. A
// name that is not in the map reads as unset, whatever the environment of the machine holds.
EnvLookup env_of(std::map<std::string, std::string> env) {
  return [env](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

// Builds the app for the arguments; the launch-monitor server takes an
// ephemeral port.
std::unique_ptr<engine::App> make_app(std::vector<std::string> args, std::map<std::string, std::string> env = {},
                                      std::vector<engine::LogRecord>* log = nullptr) {
  const auto scan = scan_command_line(args);
  // The configuration comes from this lambda instead of a file. Its two players let the tests tell
  // a range start, which keeps one, from a course start, which keeps both.
  auto prepared = prepare_startup(scan.options, env_of(env), std::nullopt, [] {
    Config c;
    c.settings.game.players = {PlayerSetup{.name = "Alice"}, PlayerSetup{.name = "Bruno"}};
    return c;
  });
  auto startup = std::get<Startup>(std::move(prepared));
  // Port 0 asks the system for a free port, so several applications alive in one test do not
  // compete for the same one.
  startup.config.settings.port = 0;
  auto app = std::make_unique<engine::App>();
  build_app(*app, std::move(startup), AppPlatform::Headless, env_of(env));
  // Each frame advances the clock by exactly half a second. The frame counts in the tests below
  // are therefore durations: 10 frames are 5 s, however fast the machine is.
  app->insert_resource(engine::TimeUpdate::fixed(0.5));
  if (log) {
    // The sink keeps a bare pointer, so the caller's vector has to outlive the application. It is
    // attached after the build, so what the build itself logged is not recorded.
    app->world().resource_mut<engine::Log>().set_sink([log](const engine::LogRecord& r) { log->push_back(r); });
  }
  return app;
}

AppState state_of(engine::App& app) { return app.world().resource<engine::State<AppState>>().current; }

TEST(AppBuild, StaysInTheMenuWithTheStartUpResources) {
  auto app = make_app({});
  // The frames return an exit code once the application asks to quit, so a false result here means
  // that it is still running.
  EXPECT_FALSE(app->run_frames(5));
  auto& w = app->world();
  EXPECT_EQ(state_of(*app), AppState::Menu);
  EXPECT_FALSE(w.has_resource<RoundRes>());
  const auto& clubs = w.resource<ClubTable>().rows;
  ASSERT_EQ(clubs.size(), 13u);
  EXPECT_EQ(clubs.front().club, 0);   // driver first
  EXPECT_EQ(clubs.back().club, 25);   // lob wedge last, no putter
  EXPECT_GT(clubs.front().carry, clubs.back().carry);
  const auto& oc = w.resource<Oc>();
  // The launch-monitor server and the error text exclude each other: start-up fills one of them.
  EXPECT_TRUE(oc.server.has_value());
  EXPECT_FALSE(oc.last_error.has_value());
  EXPECT_EQ(w.resource<Settings>().game.players.size(), 2u);
  // No seed was given on the command line, so the generator must not claim a fixed one.
  EXPECT_FALSE(w.resource<Rng>().seeded);
}

TEST(AppBuild, RangeStartPlaysTheRangeAndEscapeLeadsBackToTheMenu) {
  auto app = make_app({"--range", "--seed", "7"});
  // Checked before the first frame: the seed is applied while the application is built, not when
  // the round begins.
  EXPECT_TRUE(app->world().resource<Rng>().seeded);
  EXPECT_FALSE(app->run_frames(3));
  auto& w = app->world();
  ASSERT_EQ(state_of(*app), AppState::Playing);
  ASSERT_TRUE(w.has_resource<RoundRes>());
  // Entering the round consumed the request. If it stayed, returning to the menu could start the
  // range again.
  EXPECT_TRUE(w.resource<PendingStart>().empty());
  EXPECT_TRUE(w.resource<Mode>().range());
  EXPECT_EQ(w.resource<Course>().package.generator.name, "quorvane");
  const auto& round = w.resource<RoundRes>();
  ASSERT_EQ(round.players.size(), 1u);  // the range keeps the first player only
  EXPECT_EQ(round.setup.format, Format::StrokePlay);
  EXPECT_EQ(round.setup.gimme_m, 0.0);
  ASSERT_FALSE(w.resource<Toasts>().list.empty());
  // The expected text is made by the same function as the toast, so this checks that the toast was
  // shown with the right course and count. Its wording has a test of its own.
  EXPECT_EQ(w.resource<Toasts>().list.back().text,
            round_toast(w.resource<Course>(), round.holes.size()));
  EXPECT_TRUE(w.has_resource<Origin>() && w.has_resource<Aim>() && w.has_resource<history::RoundLog>());

  // The range's target circles: 5 targets, two circles of 32 segments each,
  // every frame (nothing clears the lines without a renderer); the pin
  // marker and aim line are drawn beside them in their own colours.
  const auto& lines = w.resource<engine::Gizmos>().segments;
  // Counting by the two circle colours leaves out the lines that other systems add to the same
  // list.
  const auto targets = std::count_if(lines.begin(), lines.end(), [](const engine::GizmoSegment& s) {
    return s.color == glm::vec4(1.0f, 1.0f, 1.0f, 1.0f) || s.color == glm::vec4(1.0f, 0.9f, 0.2f, 1.0f);
  });
  EXPECT_GT(targets, 0);
  // Five targets of two circles with 32 segments make 5 x 2 x 32 = 320 lines per frame. The lines
  // pile up over the frames, so the total is a multiple of 320 rather than 320 itself.
  EXPECT_EQ(targets % 320, 0);
  // Settings kept aside while a host's settings were played with come back.
  Settings own = w.resource<Settings>();
  // Flipping one setting makes the saved copy differ from the one in use. Without a difference the
  // comparison after leaving would pass even if nothing were restored.
  own.metric = !own.metric;
  w.resource_mut<online::Net>().saved_settings = own;
  app->world().resource_mut<engine::ButtonInput<engine::KeyCode>>().press(engine::KeyCode::Escape);
  EXPECT_FALSE(app->run_frames(2));
  EXPECT_EQ(state_of(*app), AppState::Menu);
  EXPECT_EQ(w.resource<Settings>(), own);
  // The saved copy must also be gone, or leaving a later round would bring these old settings back
  // over newer ones.
  EXPECT_FALSE(w.resource<online::Net>().saved_settings);
  EXPECT_FALSE(w.has_resource<RoundRes>());
  EXPECT_FALSE(w.has_resource<Course>());
  EXPECT_FALSE(w.has_resource<Aim>());
  EXPECT_FALSE(w.has_resource<Origin>());
  EXPECT_TRUE(w.has_resource<ClubTable>());  // replaced by the next round
}

// Leaving a round leaves nothing of it behind for the next one: the results
// window is closed and the divots cut on its tees are gone.
// The toast at a round's start counts its holes in good French: the range
// plays a single one.
TEST(AppBuild, RoundToastAgreesTheNumberOfHoles) {
  Course course;
  course.package.course.name = "Practice";
  // The number changes the noun as well as the figure: 1 takes the singular, and 2 is the first
  // count that takes the plural.
  const std::vector<std::pair<std::size_t, std::string>> cases = {
      {1, "Practice — 1 trou"}, {2, "Practice — 2 trous"}, {18, "Practice — 18 trous"}};
  for (const auto& [holes, text] : cases) EXPECT_EQ(round_toast(course, holes), text);
}

TEST(AppBuild, LeavingARoundClosesTheResultsWindowAndClearsItsDivots) {
  auto app = make_app({"--range"});
  EXPECT_FALSE(app->run_frames(3));
  auto& w = app->world();
  ASSERT_EQ(state_of(*app), AppState::Playing);
  w.resource_mut<UiFlags>().scorecard = true;
  // The divots are spawned by hand, so the test does not depend on a shot being played and cutting
  // them.
  w.spawn(divots::Divot{1});
  w.spawn(divots::Divot{2});
  ASSERT_EQ(w.query<const divots::Divot>().count(), 2u);
  // The state is changed directly instead of through the Escape key, which shows that the cleaning
  // belongs to leaving the round and not to the key.
  w.resource_mut<engine::NextState<AppState>>().set(AppState::Menu);
  EXPECT_FALSE(app->run_frames(2));
  ASSERT_EQ(state_of(*app), AppState::Menu);
  EXPECT_FALSE(w.resource<UiFlags>().scorecard);
  EXPECT_EQ(w.query<const divots::Divot>().count(), 0u);
}

TEST(AppBuild, CourseStartLoadsTheFolderAndAnUnreadableOneReturnsToTheMenu) {
  auto app = make_app({"--course", testing::fixture_course().string()});
  EXPECT_FALSE(app->run_frames(3));
  auto& w = app->world();
  ASSERT_EQ(state_of(*app), AppState::Playing);
  EXPECT_FALSE(w.resource<Mode>().range());
  // Both configured players are kept, unlike on the range.
  EXPECT_EQ(w.resource<RoundRes>().players.size(), 2u);
  EXPECT_EQ(w.resource<Course>().folder, testing::fixture_course());

  // A folder below the fixture that does not exist makes the loader fail on the first file it
  // reads, course.json.
  const auto absent = testing::fixture_course() / "absent";
  auto bad = make_app({"--course", absent.string()});
  EXPECT_FALSE(bad->run_frames(4));
  EXPECT_EQ(state_of(*bad), AppState::Menu);
  EXPECT_FALSE(bad->world().has_resource<RoundRes>());
  // The request is consumed even though the start failed. Otherwise the menu would try the same
  // unreadable folder again and again.
  EXPECT_TRUE(bad->world().resource<PendingStart>().empty());
  const auto& toasts = bad->world().resource<Toasts>().list;
  ASSERT_FALSE(toasts.empty());
  // The loader's message, then its cause after ": ".
  const std::string head = "Parcours illisible : lecture de " + (absent / "course.json").string() + ": E/S : ";
  // Finding the text at position 0 is a test for a prefix. On failure it prints the whole toast,
  // which tells a wrong path from a wrong cause.
  EXPECT_EQ(toasts.front().text.rfind(head, 0), 0u) << toasts.front().text;
  EXPECT_EQ(toasts.front().text, head + "fichier ou dossier introuvable");  // the error number stays in the log
  // The home page's course block keeps the reason after the toast is gone,
  // until a round starts.
  const std::string told = toasts.front().text;
  // Emptying the toasts by hand stands for their expiry. The reason has to survive in the menu's
  // own state.
  bad->world().resource_mut<Toasts>().list.clear();
  EXPECT_FALSE(bad->run_frames(2));
  EXPECT_EQ(bad->world().resource<menu::MenuState>().start_failure, told);
  // Writing the request is enough to leave the menu: no click or other call is needed. The same
  // application is used, so the start also has to recover from the earlier failure.
  bad->world().resource_mut<PendingStart>().request = PendingStart::CourseFolder{testing::fixture_course()};
  EXPECT_FALSE(bad->run_frames(3));
  ASSERT_EQ(state_of(*bad), AppState::Playing);
  EXPECT_FALSE(bad->world().resource<menu::MenuState>().start_failure.has_value());
}

TEST(AppBuild, PracticeStartsPlayTheirModeOnTheRangeOrTheOperation36Course) {
  auto drill = make_app({});
  // A practice mode without a course, so the built-in range is the place to play.
  drill->world().resource_mut<PendingStart>().request = PendingStart::Practice{PlaygroundMode{}};
  EXPECT_FALSE(drill->run_frames(3));
  auto& w = drill->world();
  ASSERT_EQ(state_of(*drill), AppState::Playing);
  EXPECT_TRUE(w.resource<Mode>().range());
  EXPECT_EQ(w.resource<Course>().package.generator.name, "quorvane");
  EXPECT_EQ(w.resource<RoundRes>().players.size(), 1u);
  ASSERT_TRUE(w.has_resource<practice::ActiveDrill>());  // the mode became the drill
  EXPECT_TRUE(std::holds_alternative<PlaygroundMode>(w.resource<practice::ActiveDrill>().mode));

  Op36Mode op36;
  op36.course = CourseChoice{"Trois Chênes", testing::fixture_course(), 0};
  auto course = make_app({});
  course->world().resource_mut<PendingStart>().request = PendingStart::Practice{op36};
  EXPECT_FALSE(course->run_frames(3));
  ASSERT_EQ(state_of(*course), AppState::Playing);
  // The course is the one named by the mode, yet range rules hold: the two checks together
  // separate the place from the way it is played.
  EXPECT_TRUE(course->world().resource<Mode>().range());
  EXPECT_EQ(course->world().resource<Course>().folder, testing::fixture_course());

  // The same mode with a missing folder takes the failure path of a practice start.
  op36.course->folder = testing::fixture_course() / "absent";
  auto bad = make_app({});
  bad->world().resource_mut<PendingStart>().request = PendingStart::Practice{op36};
  EXPECT_FALSE(bad->run_frames(4));
  EXPECT_EQ(state_of(*bad), AppState::Menu);
  // The failed start returns before the drill is inserted, so no drill is left waiting for a later
  // round to pick up.
  EXPECT_FALSE(bad->world().has_resource<practice::PendingDrill>());
  EXPECT_EQ(bad->world().resource<Toasts>().list.front().text.rfind("Parcours illisible : ", 0), 0u);
}

TEST(AppBuild, InGameNeedsPlayingAndARound) {
  engine::App app;
  app.insert_state(AppState::Menu);
  auto check = [&] {
    // The system parameters are built by hand from plain pointers, so the condition can be called
    // without a schedule. The lookups are made anew at each call: a resource that is absent gives
    // a null pointer, and one inserted later is found.
    return in_game(engine::OptRes<engine::State<AppState>>(app.world().try_resource<engine::State<AppState>>(), nullptr, {}),
                   engine::OptRes<RoundRes>(app.world().try_resource<RoundRes>(), nullptr, {}));
  };
  // The round is built early but inserted later, so the checks can pass through the combinations
  // one by one: neither condition, the state alone, both, and the round alone.
  auto round = new_round(course::range_course().build_holes(0, PinDay::Thursday), {});
  ASSERT_TRUE(round.has_value());
  EXPECT_FALSE(check());
  app.world().resource_mut<engine::State<AppState>>().current = AppState::Playing;
  EXPECT_FALSE(check());  // no round yet
  app.insert_resource(std::move(*round));
  EXPECT_TRUE(check());
  app.world().resource_mut<engine::State<AppState>>().current = AppState::Menu;
  EXPECT_FALSE(check());  // a round left behind does not count in the menu
}

// Compares whole messages, so a line with a different number or course name does not count.
bool logged(const std::vector<engine::LogRecord>& log, const std::string& line) {
  for (const auto& r : log) {
    if (r.message == line) return true;
  }
  return false;
}

TEST(AppBuild, CycleTestPlaysEachLibraryCourseThenExits) {
  const std::string root = testing::fixture_course().parent_path().string();
  std::vector<engine::LogRecord> log;
  // A count of zero ends the run at once. The range asked for on the same command line does not
  // get its turn first.
  auto none = make_app({"--range", "--courses", root}, {{"QUORVANE_CYCLE_TEST", "0"}}, &log);
  auto exit = none->run_frames(1);  // the first frame is in the menu
  ASSERT_TRUE(exit.has_value());
  EXPECT_TRUE(logged(log, "[cycle] 0 cycles terminés"));

  log.clear();
  auto one = make_app({"--courses", root}, {{"QUORVANE_CYCLE_TEST", "1"}}, &log);
  const auto& library = one->world().resource<menu::library::Library>();
  ASSERT_FALSE(library.courses.empty());
  // Ten frames of 0.5 s reach 5 s, which is still short of the 8 s that the menu lasts.
  EXPECT_FALSE(one->run_frames(10));  // 5 s of menu
  EXPECT_EQ(state_of(*one), AppState::Menu);
  // The expected line is built from the library itself, so the test does not depend on the order
  // in which folders are listed on disk.
  const std::string line = "[cycle] 1 / 1 : menu, parcours " + library.courses[0].first;
  // The line is counted rather than searched for: a cycle that logged it on each of the ten menu
  // frames would also contain it.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const engine::LogRecord& r) { return r.message == line; }), 1)
      << "la ligne du menu est écrite une seule fois";
  // The cycle selects the course in the settings as a player would, by its index in the library.
  EXPECT_EQ(one->world().resource<Settings>().course, 0u);
  // The clock now stands at 20 x 0.5 = 10 s, past the 8 s in the menu and well inside the round.
  EXPECT_FALSE(one->run_frames(10));  // past 8 s: the round
  EXPECT_EQ(state_of(*one), AppState::Playing);
  EXPECT_FALSE(one->world().resource<Mode>().range());
  // Forty frames are 20 s, more than the 15 s of the round, so the return to the menu and the exit
  // both fit in.
  exit = one->run_frames(40);  // 15 s of round, then the menu ends the run
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(*exit, engine::AppExit::success());
  EXPECT_EQ(one->world().resource<CycleTest>().done, 1u);
  EXPECT_TRUE(logged(log, "[cycle] 1 cycles terminés"));
}

// Runs frames until the application asks to exit; none after `limit`.
std::optional<engine::AppExit> run_until_exit(engine::App& app, std::size_t limit) {
  // Running one frame at a time stops at the frame that asks to exit, so the world can be
  // inspected as it was then. Callers have to test the result, since running out of frames gives
  // an empty value.
  for (std::size_t i = 0; i < limit; ++i) {
    if (auto e = app.run_frames(1)) return e;
  }
  return std::nullopt;
}

// A round on the fixture course with the flyover off, ready to aim.
std::unique_ptr<engine::App> course_round() {
  auto app = make_app({"--course", testing::fixture_course().string()});
  // Switched off before the first frame, so that the flyover is already disabled when the round
  // begins.
  app->world().resource_mut<Settings>().auto_flyover = false;
  EXPECT_FALSE(app->run_frames(3));
  EXPECT_EQ(state_of(*app), AppState::Playing);
  return app;
}

// Puts the one 3-D camera at `eye` looking at `target` (scene points).
void place_camera(engine::World& w, glm::vec3 eye, glm::vec3 target) {
  int cameras = 0;
  for (auto [cam, tr, gt] : w.query<const engine::Camera3d, engine::Transform, engine::GlobalTransform>()) {
    (void)cam;
    *tr = engine::Transform::looking_at(eye, target);
    // The world matrix is written along with the local transform, so a system that reads either
    // one finds this pose and not the old one.
    gt->matrix = tr.read().matrix();
    ++cameras;
  }
  // More than one camera would make the tests ambiguous, and none would make them meaningless. A
  // failed ASSERT leaves this helper but not the test that called it.
  ASSERT_EQ(cameras, 1);
}

void click(engine::App& app, glm::vec2 cursor) {
  auto& w = app.world();
  // The cursor is placed before the button goes down, so the frame that sees the press also sees
  // where it happened. The release comes after the frame, so that the next click is a new press.
  w.resource_mut<engine::Window>().cursor = cursor;
  w.resource_mut<engine::ButtonInput<engine::MouseButton>>().press(engine::MouseButton::Left);
  EXPECT_FALSE(app.run_frames(1));
  w.resource_mut<engine::ButtonInput<engine::MouseButton>>().release(engine::MouseButton::Left);
}

TEST(AppBuild, ClickOnTheGroundAimsThere) {
  auto app = course_round();
  auto& w = app->world();
  // The origin is copied, while the course and the round are references into the world and stay
  // current as frames run.
  const Origin origin = w.resource<Origin>();
  const Course& course = w.resource<Course>();
  const RoundRes& round = w.resource<RoundRes>();
  // A ground point 25 m east of the pin, seen from above and behind.
  const double x = round.holes[round.hole].pin[0] + 25.0;
  const double y = round.holes[round.hole].pin[1];
  // The same conversion as for the range circles: the point's course y becomes negative z relative
  // to the origin, and its height is taken from the terrain.
  const glm::vec3 ground(static_cast<float>(x - origin.x), static_cast<float>(course.height_at(x, y) - origin.z),
                         static_cast<float>(origin.y - y));
  // The camera looks straight at the point, so the ray through the middle of the window meets the
  // ground exactly there. That is why clicking the centre has a known answer.
  place_camera(w, ground + glm::vec3(0.0f, 40.0f, 40.0f), ground);
  const auto& window = w.resource<engine::Window>();
  const glm::vec2 centre(window.width / 2.0f, window.height / 2.0f);

  // Over a window of the interface (one that the last GUI frame left under
  // the pointer) the click is the interface's.
  w.resource_mut<engine::GuiPointerAreas>().windows.push_back({centre - glm::vec2(50.0f), centre + glm::vec2(50.0f)});
  // A copy, not a reference: a reference would show the changed aim and compare equal to itself.
  const Aim before = w.resource<Aim>();
  click(*app, centre);
  EXPECT_EQ(w.resource<Aim>(), before);

  // That window gone (the GUI frame just drawn has none there), it aims.
  click(*app, centre);
  const Aim& aim = w.resource<Aim>();
  // The point passes through single-precision scene coordinates and a search along the ray, so a
  // few centimetres of difference are accepted.
  EXPECT_NEAR(aim.target[0], x, 0.05);
  EXPECT_NEAR(aim.target[1], y, 0.05);
  // The height is compared much more strictly, because it must be the terrain height at the point
  // found, not the height where the ray stopped.
  EXPECT_DOUBLE_EQ(aim.target[2], course.height_at(aim.target[0], aim.target[1]));

  // The sky holds no ground: the aim stays.
  place_camera(w, ground + glm::vec3(0.0f, 40.0f, 40.0f), ground + glm::vec3(0.0f, 80.0f, -10.0f));
  // Taken before the sky click. The camera sits 40 above the point and looks towards a place 80
  // above it, so its central ray climbs and never meets the ground.
  const Aim at_ground = w.resource<Aim>();
  click(*app, centre);
  EXPECT_EQ(w.resource<Aim>(), at_ground);
}

TEST(AppBuild, PAfterAShotReplaysItThenTheReplayEnds) {
  auto app = course_round();
  auto& w = app->world();
  // The test supplies its own ball, whose transform shows where the flight and the replay have put
  // it.
  const engine::Entity ball = w.spawn(engine::Transform{}, Ball{});
  // P before any shot does nothing.
  w.resource_mut<engine::ButtonInput<engine::KeyCode>>().press(engine::KeyCode::KeyP);
  EXPECT_FALSE(app->run_frames(1));
  w.resource_mut<engine::ButtonInput<engine::KeyCode>>().release(engine::KeyCode::KeyP);
  EXPECT_FALSE(w.resource<CamState>().replay);

  // The launch is placed directly in the shot state, so no launch monitor and no key is involved
  // in starting the flight.
  w.resource_mut<ShotState>().pending = PendingLaunch{ballflight::Launch{40.0, 25.0, 0.0, 7000.0, 0.0}, std::nullopt};
  // Both parts are needed. Until the waiting launch is taken up the shot still counts as idle, so
  // testing idleness alone would end the loop before the ball had left.
  auto busy = [&] { return w.resource<ShotState>().pending || !w.resource<ShotState>().idle(); };
  // Sixty frames are 30 s of game time. The bound turns a shot that never ends into a failed
  // assertion instead of a hanging test.
  for (int i = 0; i < 60 && busy(); ++i) EXPECT_FALSE(app->run_frames(1));
  ASSERT_FALSE(busy());
  const auto& last = w.resource<CamState>().last_shot;
  ASSERT_TRUE(last);
  // The last trajectory point gives the length of the flight, from which the end of the replay is
  // worked out below.
  const double flight = last->result.trajectory.back().time;
  // Copied now, since the replay is about to move the same entity.
  const glm::vec3 rest = w.get<engine::Transform>(ball)->translation;

  w.resource_mut<engine::ButtonInput<engine::KeyCode>>().press(engine::KeyCode::KeyP);
  EXPECT_FALSE(app->run_frames(1));
  w.resource_mut<engine::ButtonInput<engine::KeyCode>>().release(engine::KeyCode::KeyP);
  ASSERT_TRUE(w.resource<CamState>().replay);
  // Half a second of replay clock (speed 1, 0.5 s frames): the ball is up
  // in the air again, away from where it rests.
  const glm::vec3 replayed = w.get<engine::Transform>(ball)->translation;
  EXPECT_GT(glm::distance(replayed, rest), 5.0f);
  // It ends one second of replay clock after the last point.
  const int frames = static_cast<int>(std::ceil((flight + 1.0) / 0.5));
  // One replay frame has already run. In the example 13 more make 14, or 7.0 s, just before the
  // end at 7.2 s. The two frames that follow reach 8.0 s, with one to spare.
  EXPECT_FALSE(app->run_frames(frames - 2));
  EXPECT_TRUE(w.resource<CamState>().replay);
  EXPECT_FALSE(app->run_frames(2));
  EXPECT_FALSE(w.resource<CamState>().replay);
}

TEST(AppBuild, HeatMapFollowsTheSettingAndTheHole) {
  auto app = course_round();
  auto& w = app->world();
  // Returns the hole of each heat map in the world. Comparing the whole list checks the number as
  // well, so a map left over from the previous hole makes the test fail.
  auto heats = [&] {
    std::vector<std::uint64_t> holes;
    for (const view::GreenHeat& heat : w.query<const view::GreenHeat>()) holes.push_back(heat.hole);
    return holes;
  };
  w.resource_mut<Settings>().green_heatmap = true;
  EXPECT_FALSE(app->run_frames(2));
  EXPECT_EQ(heats(), (std::vector<std::uint64_t>{0}));
  // The hole is advanced by hand. The old map has to go and the new one has to appear, with the
  // setting left untouched.
  w.resource_mut<RoundRes>().hole = 1;
  EXPECT_FALSE(app->run_frames(2));
  EXPECT_EQ(heats(), (std::vector<std::uint64_t>{1}));
  w.resource_mut<Settings>().green_heatmap = false;
  // Switching the setting off takes a single frame to show, whereas the two cases above are given
  // two.
  EXPECT_FALSE(app->run_frames(1));
  EXPECT_TRUE(heats().empty());
}

TEST(AppBuild, F5StartsTheFreeCameraWhereTheViewIs) {
  auto app = course_round();
  auto& w = app->world();
  // A pose far from any the game would choose, so a free camera starting from its own default
  // could not match it by chance.
  place_camera(w, {10.0f, 30.0f, 50.0f}, {0.0f, 0.0f, 0.0f});
  w.resource_mut<engine::ButtonInput<engine::KeyCode>>().press(engine::KeyCode::F5);
  EXPECT_FALSE(app->run_frames(1));
  EXPECT_EQ(w.resource<CamMode>(), CamMode::Free);
  const CamState& cam = w.resource<CamState>();
  // Exact equality is intended: the position is copied from the view, not computed.
  EXPECT_EQ(cam.free_pos, glm::vec3(10.0f, 30.0f, 50.0f));
  const glm::quat want = engine::Transform::looking_at({10.0f, 30.0f, 50.0f}, {0.0f, 0.0f, 0.0f}).rotation;
  // The rotation is stored as yaw and pitch, so it is rebuilt before comparing. The dot product of
  // two unit quaternions is 1 when they describe the same rotation with the same sign, and
  // rounding accounts for the small tolerance.
  EXPECT_NEAR(glm::dot(view::free_rotation(cam.free_yaw, cam.free_pitch), want), 1.0f, 1e-4f);
}

TEST(AppBuild, AutoplayPlaysTheHolePhotographsItAndEnds) {
  // The process id in the name keeps test processes running side by side out of each other's
  // folder.
  const auto shots = std::filesystem::temp_directory_path() / ("quorvane-autoplay-" + std::to_string(::getpid()));
  std::filesystem::remove_all(shots);
  auto app = make_app({"--course", testing::fixture_course().string(), "--autoplay", "1", "--shots-dir",
                       shots.string(), "--seed", "3"});
  app->world().spawn(engine::Transform{}, Ball{});  // the camera follows it (and ends the flyover)
  ::testing::internal::CaptureStdout();
  // At most 2000 frames, which is 1000 s of game time. Normally the run ends earlier by its own
  // exit.
  const auto exit = run_until_exit(*app, 2000);
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(*exit, engine::AppExit::success());
  auto& w = app->world();
  const RoundRes& round = w.resource<RoundRes>();
  // Holes are counted from 0, so the index 1 means that the first hole is finished and the run
  // stopped on arriving at the next.
  EXPECT_EQ(round.hole, 1u);  // the second hole reached: one hole played
  ASSERT_TRUE(round.players[0].scores[0]);
  // The whole output is compared, so any other line printed on the way would fail. With 4 strokes
  // on the first hole it reads "SCORES Joueur 1=[Some(4), None, None]": the two holes not played
  // have no score, which is different from a score of zero.
  EXPECT_EQ(out, "SCORES Joueur 1=[Some(" + std::to_string(*round.players[0].scores[0]) + "), None, None]\n");
  EXPECT_TRUE(w.resource<UiFlags>().scorecard);
  EXPECT_EQ(w.resource<Settings>().anim_speed, 2.0f);
  EXPECT_TRUE(std::filesystem::is_directory(shots));

  // The pictures asked for, numbered in order: the tee, each full shot in
  // flight, the green, and the scorecard last.
  std::vector<std::string> names;
  // The requests are still listed as pending when the run ends, so their names and order can be
  // checked without any picture file.
  for (const auto& p : w.resource<engine::Screenshots>().pending) {
    EXPECT_EQ(p.parent_path(), shots);
    names.push_back(p.filename().string());
  }
  // The least possible set is the tee, one shot in flight, the green and the scorecard. Longer
  // play adds more pictures in flight.
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names.front(), "000_trou1_depart_j1.png");
  EXPECT_EQ(names[1], "001_trou1_coup1_vol.png");
  // Numbering starts at 0, so the last picture carries the count less one: with six names it is
  // 005_carte_de_score.png.
  EXPECT_EQ(names.back(), common::format("{:03}_carte_de_score.png", names.size() - 1));
  // The number of the green picture depends on how many shots came before it, so it is looked for
  // by its ending.
  EXPECT_NE(std::find_if(names.begin(), names.end(),
                         [](const std::string& n) { return n.ends_with("_trou1_green.png"); }),
            names.end());
  std::filesystem::remove_all(shots);
}

TEST(AppBuild, ToursAndImpactPicturesGoToTheShotsFolder) {
  // The three variables are set but empty, and that is enough to switch their features on. They
  // share the folder given on the command line.
  auto app = make_app({"--range", "--autoplay", "1", "--shots-dir", "sortie"},
                      {{"QUORVANE_GFX_SHOTS", ""}, {"QUORVANE_GFX_BENCH", ""}, {"QUORVANE_IMPACT_SHOTS", ""}});
  auto& w = app->world();
  EXPECT_EQ(w.resource<Autoplay>().folder, std::filesystem::path("sortie"));
  EXPECT_EQ(w.resource<impacts::ImpactCapture>().folder, std::filesystem::path("sortie"));
  EXPECT_EQ(w.resource<gfxshots::GfxShots>().folder, std::filesystem::path("sortie"));
  EXPECT_TRUE(w.resource<gfxshots::GfxShots>().bench);
  // The tour places the camera before the automatic play looks at it.
  EXPECT_FALSE(app->run_frames(1));
  // The order is taken from the schedule as it really runs, by the qualified names of the systems.
  const auto order = app->system_order(engine::Update);
  // A name that is not found gives the length of the list, which is greater than any real
  // position.
  const auto at = [&](std::string_view name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
  EXPECT_LT(at("quorvane::view::camera"), at("quorvane::gfxshots::run"));
  EXPECT_LT(at("quorvane::gfxshots::run"), at("quorvane::app::run_autoplay"));
  // This check closes the chain: the last system is really present, and as the others come
  // strictly before it, they are present too. Without it, a missing automatic play would satisfy
  // the comparison above.
  EXPECT_LT(at("quorvane::app::run_autoplay"), static_cast<std::ptrdiff_t>(order.size()));
}

TEST(AppBuild, AutoplayOnTheRangeEndsAfterSixShots) {
  auto app = make_app({"--range", "--autoplay", "3", "--seed", "5"});
  app->world().spawn(engine::Transform{}, Ball{});
  ::testing::internal::CaptureStdout();
  const auto exit = run_until_exit(*app, 2000);
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(*exit, engine::AppExit::success());
  // On the range the run ends by shots and not by holes: it stops after six although three holes
  // were asked for.
  EXPECT_EQ(app->world().resource<Autoplay>().shots, 6u);
  // The scores depend on where the balls came to rest, so just the beginning of the line is fixed
  // here.
  EXPECT_EQ(out.rfind("SCORES Joueur 1=[", 0), 0u) << out;
}

TEST(AppBuild, UnattendedRunsThatCannotDoTheirJobExitWithAnError) {
  // An automatic play whose course cannot be read.
  auto bad = make_app({"--course", (testing::fixture_course() / "absent").string(), "--autoplay", "1"});
  // Ten frames are plenty for a failed start. A run that stayed in the menu waiting for a player
  // would return nothing and fail the next assertion.
  const auto exit = run_until_exit(*bad, 10);
  ASSERT_TRUE(exit.has_value());
  // The exit code is what tells a script that the job was not done, since no one is there to read
  // the toast.
  EXPECT_EQ(exit->code, 1);

  // A cycle test with no course in the library.
  std::vector<engine::LogRecord> log;
  auto cycle = make_app({}, {{"QUORVANE_CYCLE_TEST", "2"}}, &log);
  auto& library = cycle->world().resource_mut<menu::library::Library>();
  // Both lists are emptied by hand, so the result does not depend on the courses found on the
  // machine that runs the test.
  library.courses.clear();
  library.entries.clear();
  const auto none = cycle->run_frames(1);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->code, 1);
  EXPECT_TRUE(logged(log, "[cycle] aucun parcours dans la bibliothèque : test impossible"));
}

TEST(AppBuild, SmallPieces) {
  // No notice is due when no backend was asked for, nor for one that can be used.
  EXPECT_EQ(backend_notice(std::nullopt), std::nullopt);
  EXPECT_EQ(backend_notice(std::string("vulkan")), std::nullopt);
  // A known name that does not work on this platform and an unknown name get different texts, but
  // both fall back to the automatic choice.
  EXPECT_EQ(backend_notice(std::string("dx12")),
            std::string("--backend dx12 indisponible sur cette plate-forme : choix automatique"));
  EXPECT_EQ(backend_notice(std::string("metal")), std::string("--backend metal inconnu (dx12 ou vulkan) : choix automatique"));
  // A leading plus sign is accepted as part of the number. A negative count gives no value at all,
  // just like a variable that is not set.
  EXPECT_EQ(cycle_test_count(std::string("+3")), 3u);
  EXPECT_EQ(cycle_test_count(std::string("-1")), std::nullopt);
  EXPECT_EQ(cycle_test_count(std::nullopt), std::nullopt);
  // Three digits are a minimum width: 7 is padded to 007, while 1234 is written in full, so long
  // sessions do not reuse names.
  EXPECT_EQ(capture_file_path(7, "vol"), std::filesystem::path("screenshots/lm_007_vol.png"));
  EXPECT_EQ(capture_file_path(1234, "repos"), std::filesystem::path("screenshots/lm_1234_repos.png"));
  EXPECT_EQ(launch_monitor_address(921), "127.0.0.1:921");
}

}  // namespace
}  // namespace quorvane::app
