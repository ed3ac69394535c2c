/*
 * Checks how the practice plugin turns environment settings, menu choices and finished shots into
 * the resources that practice mode works from. The first tests call the parsers directly. The
 * others build a RangeApp, change its resources by hand and run app.update(), because the systems
 * act only during a frame; whatever a test writes must therefore be in place before the update
 * whose effect it checks.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "quorvane/practice/automation.hpp"
#include "quorvane/practice/canvas.hpp"
#include "quorvane/practice/plugin.hpp"
#include "quorvane/practice/tests/sys_fixture.hpp"

namespace quorvane::practice {
namespace {

using testing::env_of;
using testing::RangeApp;

// Runs both parsing stages with no course folder: the raw text becomes a keyword, and the keyword
// a mode. An empty result can come from either stage, so a refusal does not tell which one made
// it.
std::optional<PracticeMode> mode_of(std::string_view raw) {
  auto k = env_drill_keyword(raw);
  if (!k) return std::nullopt;
  return env_drill_mode(*k, std::nullopt);
}

TEST(PracticeSysPlugin, DrillKeywords) {
  // Surrounding blanks are trimmed and case is ignored, but the hyphen is part of the keyword: the
  // same words parted by a space are refused below.
  auto sixty = mode_of("  SIXTY-RANDOM \t");
  ASSERT_TRUE(sixty);
  ASSERT_TRUE(std::holds_alternative<SixtySetup>(*sixty));
  EXPECT_TRUE(std::get<SixtySetup>(*sixty).random);
  EXPECT_DOUBLE_EQ(std::get<SixtySetup>(*sixty).random_min, 36.576);
  EXPECT_FALSE(mode_of("sixty random"));
  EXPECT_FALSE(mode_of("golf"));
  EXPECT_FALSE(mode_of("\xff\xfe"));
  EXPECT_TRUE(std::holds_alternative<RangeMode>(*mode_of("Range")));

  // std::get throws if the variant holds another mode, which fails the test, so these lines check
  // the kind of mode as well as its values.
  const auto bridge = std::get<LadderSetup>(*mode_of("ladder-bridge"));
  EXPECT_EQ(bridge.name, "Bridge");
  EXPECT_EQ(bridge.start, 75);
  EXPECT_EQ(bridge.end, 225);
  EXPECT_EQ(bridge.step, 25);
  EXPECT_EQ(bridge.attempts, 3u);
  EXPECT_EQ(bridge.successes, 2u);
  EXPECT_TRUE(bridge.yards);
  // The window is 10 percent but at least 2.7432 m, which is 3 yd.
  EXPECT_EQ(std::get<LadderPercent>(bridge.window), (LadderPercent{10.0, 2.7432}));

  const auto builder = std::get<DynamicSetup>(*mode_of("builder"));
  EXPECT_EQ(builder.builder, 91.44);
  EXPECT_EQ(builder.targets, 3u);
  EXPECT_EQ(builder.shots_per_target, 2u);
  EXPECT_EQ(std::get<LongDriveSetup>(*mode_of("longdrive")), (LongDriveSetup{45.72, 3, 150}));

  const auto bag = std::get<BagMode>(*mode_of("bag"));
  // Club indices, compared in order. In these tests 0 is the driver and 13 the I7.
  EXPECT_EQ(bag.clubs, (std::vector<std::uint8_t>{0, 2, 4, 18, 11, 12, 13, 14, 15, 22, 23, 24, 25}));
  EXPECT_EQ(bag.shots, 2u);

  const auto custom = std::get<CustomMode>(*mode_of("custom"));
  EXPECT_EQ(custom.key, "custom:petit-jeu");
  EXPECT_FALSE(custom.test.shots.empty());

  // The course name is fixed and does not come from the folder, whose last part is "x". Without a
  // folder the mode is still valid but carries no course.
  const auto op36 = std::get<Op36Mode>(*env_drill_mode("op36", std::string("/courses/x")));
  ASSERT_TRUE(op36.course);
  EXPECT_EQ(op36.course->name, "parcours");
  EXPECT_EQ(op36.course->folder, std::filesystem::path("/courses/x"));
  EXPECT_EQ(op36.course->flag, 1);
  EXPECT_FALSE(std::get<Op36Mode>(*env_drill_mode("op36", std::nullopt)).course);
}

TEST(PracticeSysPlugin, AutoShotCount) {
  // Zero is raised to one shot. The largest 32-bit value is accepted and the next one refused
  // instead of wrapping round. A leading plus is allowed, but a minus, a leading space or empty
  // text gives no count.
  EXPECT_EQ(env_auto_shots("0"), 1u);
  EXPECT_EQ(env_auto_shots("+5"), 5u);
  EXPECT_EQ(env_auto_shots("4294967295"), 4294967295u);
  EXPECT_FALSE(env_auto_shots("4294967296"));
  EXPECT_FALSE(env_auto_shots("-3"));
  EXPECT_FALSE(env_auto_shots(""));
  EXPECT_FALSE(env_auto_shots(" 5"));
}

TEST(PracticeSysPlugin, EnvironmentStartsAndDriver) {
  {  // an unset drill with the driver: the plain range, keyword "range"
    RangeApp a("envauto", env_of({{"QUORVANE_DRILL_AUTO", "0"}}));
    a.app.update();
    const auto& d = a.res<AutoDriver>();
    EXPECT_EQ(d.drill_keyword, "range");
    EXPECT_EQ(d.shots, 1u);
    EXPECT_EQ(d.end_timer, -1.0f);
    EXPECT_TRUE(d.shot_taken);
    // The start request is used up by the first update, so later frames have nothing left to
    // apply.
    EXPECT_FALSE(a.world().has_resource<EnvStart>());
  }
  {  // a keyword that is no file name is cut down to one
    RangeApp a("envpath", env_of({{"QUORVANE_DRILL", "../../tmp/x y"}, {"QUORVANE_DRILL_AUTO", "2"}}));
    a.app.update();
    // Dots, slashes and the space are dropped, leaving "tmpxy". The driver is set up even though
    // this keyword names no drill.
    EXPECT_EQ(a.res<AutoDriver>().drill_keyword, "tmpxy");
  }
  {  // a course from the command line stays
    // env_auto_shots refuses "-3", so no driver is created although the variable is set.
    RangeApp a("envcourse", env_of({{"QUORVANE_DRILL", "op36"}, {"QUORVANE_DRILL_AUTO", "-3"}}));
    a.res<PendingStart>().request = PendingStart::CourseFolder{"/some/course"};
    a.app.update();
    EXPECT_TRUE(std::holds_alternative<PendingStart::CourseFolder>(a.res<PendingStart>().request));
    EXPECT_FALSE(a.world().has_resource<AutoDriver>());
  }
  {  // a drill start: the range plus the drill's mode
    RangeApp a("envdrill", env_of({{"QUORVANE_DRILL", " Playground "}}));
    a.app.update();
    // get_if returns null when the request is of another kind, so the assertion has to come before
    // start is used.
    const auto* start = std::get_if<PendingStart::Practice>(&a.res<PendingStart>().request);
    ASSERT_TRUE(start);
    EXPECT_TRUE(std::holds_alternative<PlaygroundMode>(start->mode));
    // The records were read and the sample tests written.
    EXPECT_TRUE(std::filesystem::exists(a.data / "custom-tests" / "petit-jeu.json"));
    EXPECT_TRUE(std::filesystem::exists(a.data / "custom-tests" / "wedges-40-100yd.json"));

    // Entering the range uses up the pending drill and leaves it running as ActiveDrill.
    a.enter_range();
    EXPECT_FALSE(a.world().has_resource<PendingDrill>());
    ASSERT_TRUE(a.world().has_resource<ActiveDrill>());
    const auto& drill = a.res<ActiveDrill>();
    EXPECT_EQ(std::get<StationDrill>(drill.run).title, "The Playground");
    EXPECT_EQ(a.res<Toasts>().list.back().text, "The Playground");
    // Laid out in the same frame: the first situation is a 10 ft putt.
    EXPECT_EQ(drill.applied, setup_key(drill.run));
    ASSERT_TRUE(a.res<PracticeControl>().ball);
    EXPECT_EQ(*a.res<PracticeControl>().ball, (std::array<double, 2>{0.0, 10.0}));
    EXPECT_TRUE(a.res<RangeCanvas>().base);
    EXPECT_FALSE(a.res<RangeCanvas>().dirty);  // taken up by the rebuild after the layout
  }
}

TEST(PracticeSysPlugin, RunCondition) {
  RangeApp a("cond");
  a.enter_range(0);  // a round on a course: no practice frame
  // The request stays queued while the mode is 0 and is handled by the first update after the mode
  // becomes 1, so it is delayed, not lost.
  a.res<PracticeView>().requests.push_back({RequestKind::ClearSession});
  a.app.update();
  EXPECT_EQ(a.res<PracticeView>().requests.size(), 1u);
  a.res<Mode>().value = 1;
  a.app.update();
  EXPECT_TRUE(a.res<PracticeView>().requests.empty());
}

// Builds the message of a finished shot. Only the resting place varies; carry and total are fixed
// and need not agree with it. The first landing is not set here, so a test has to supply it
// through ShotState's flight.
ShotFinished finished_at(double x, double y) {
  ShotFinished m;
  m.shot.player = "Joueur 1";
  m.shot.club = 13;
  m.shot.carry = 140.0;
  m.shot.total = 150.0;
  m.shot.label = "Repos";
  m.from = {0.0, 0.0, 0.0};
  m.final_pos = {x, y, 0.0};
  return m;
}

TEST(PracticeSysPlugin, SessionLogsShotsWithTheirLanding) {
  RangeApp a("session");
  a.enter_range();
  EXPECT_FALSE(a.world().has_resource<ActiveDrill>());

  // A shot lands and finishes in the same frame: the cache is filled first.
  auto& state = a.res<ShotState>();
  state.flight.emplace();
  state.flight->from = {0.0, 0.0, 0.0};
  state.flight->landed = true;
  state.flight->result.first_landing = ballflight::Vec3{3.0, 140.0, 0.0};
  a.world().resource_mut<engine::Messages<ShotFinished>>().write(finished_at(4.0, 150.0));
  a.app.update();
  const auto& log = a.res<PracticeLog>();
  ASSERT_EQ(log.shots.size(), 1u);
  EXPECT_EQ(log.shots[0].club, "I7");
  // The logged landing is (3, 140), taken from the flight, and not the resting place (4, 150) that
  // the message carries.
  EXPECT_NEAR(log.shots[0].landing.first, 3.0, 1e-9);
  EXPECT_NEAR(log.shots[0].landing.second, 140.0, 1e-9);
  EXPECT_EQ(log.marks.size(), 1u);

  // Leaving keeps the log; entering again resets it.
  a.res<ShotState>().flight.reset();
  // Queued just before leaving so that the checks after re-entry can show that an old request does
  // not survive into the new session.
  a.res<PracticeView>().requests.push_back({RequestKind::RestartDrill});
  a.res<engine::NextState<AppState>>().set(AppState::Menu);
  a.app.update();
  EXPECT_EQ(a.res<PracticeLog>().shots.size(), 1u);
  a.res<engine::NextState<AppState>>().set(AppState::Playing);
  a.app.update();
  EXPECT_TRUE(a.res<PracticeLog>().shots.empty());
  EXPECT_TRUE(a.res<PracticeView>().requests.empty());
  EXPECT_FALSE(a.res<LandingCache>().has_shot);
}

TEST(PracticeSysPlugin, MenuCourseChoiceIsMirrored) {
  RangeApp a("menucourse");
  auto& lib = a.res<menu::library::Library>();
  menu::library::CourseEntry e;
  e.name = "Les Pins";
  e.copies.push_back({"/c/pins", "c", std::nullopt});
  lib.entries.push_back(e);
  // Settings::course is an index into the library's entries. The mirrored course takes the entry's
  // name and the folder of its copy.
  a.res<Settings>().course = 0;
  a.app.update();
  ASSERT_TRUE(a.res<PracticeSetup>().course);
  EXPECT_EQ(a.res<PracticeSetup>().course->name, "Les Pins");
  EXPECT_EQ(a.res<PracticeSetup>().course->folder, std::filesystem::path("/c/pins"));
  a.res<Settings>().course = 3;  // past the last entry
  a.app.update();
  // An index without an entry clears the mirrored course instead of keeping the earlier choice.
  EXPECT_FALSE(a.res<PracticeSetup>().course);
}

}  // namespace
}  // namespace quorvane::practice
