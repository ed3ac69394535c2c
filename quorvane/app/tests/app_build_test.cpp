// The assembled application on the headless engine: the menu, a round on
// the range or a course, leaving it, and the cycle test.
#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/gizmo.hpp"
#include "quorvane/app/build.hpp"
#include "quorvane/app/round.hpp"
#include "quorvane/app/unattended.hpp"
#include "quorvane/course/range.hpp"
#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/history/save.hpp"

namespace quorvane::app {
namespace {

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
  auto prepared = prepare_startup(scan.options, env_of(env), std::nullopt, [] {
    Config c;
    c.settings.game.players = {PlayerSetup{.name = "Alice"}, PlayerSetup{.name = "Bruno"}};
    return c;
  });
  auto startup = std::get<Startup>(std::move(prepared));
  startup.config.settings.port = 0;
  auto app = std::make_unique<engine::App>();
  build_app(*app, std::move(startup), AppPlatform::Headless, env_of(env));
  app->insert_resource(engine::TimeUpdate::fixed(0.5));
  if (log) {
    app->world().resource_mut<engine::Log>().set_sink([log](const engine::LogRecord& r) { log->push_back(r); });
  }
  return app;
}

AppState state_of(engine::App& app) { return app.world().resource<engine::State<AppState>>().current; }

TEST(AppBuild, StaysInTheMenuWithTheStartUpResources) {
  auto app = make_app({});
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
  EXPECT_TRUE(oc.server.has_value());
  EXPECT_FALSE(oc.last_error.has_value());
  EXPECT_EQ(w.resource<Settings>().game.players.size(), 2u);
  EXPECT_FALSE(w.resource<Rng>().seeded);
}

TEST(AppBuild, RangeStartPlaysTheRangeAndEscapeLeadsBackToTheMenu) {
  auto app = make_app({"--range", "--seed", "7"});
  EXPECT_TRUE(app->world().resource<Rng>().seeded);
  EXPECT_FALSE(app->run_frames(3));
  auto& w = app->world();
  ASSERT_EQ(state_of(*app), AppState::Playing);
  ASSERT_TRUE(w.has_resource<RoundRes>());
  EXPECT_TRUE(w.resource<PendingStart>().empty());
  EXPECT_TRUE(w.resource<Mode>().range());
  EXPECT_EQ(w.resource<Course>().package.generator.name, "quorvane");
  const auto& round = w.resource<RoundRes>();
  ASSERT_EQ(round.players.size(), 1u);  // the range keeps the first player only
  EXPECT_EQ(round.setup.format, Format::StrokePlay);
  EXPECT_EQ(round.setup.gimme_m, 0.0);
  ASSERT_FALSE(w.resource<Toasts>().list.empty());
  EXPECT_EQ(w.resource<Toasts>().list.back().text,
            round_toast(w.resource<Course>(), round.holes.size()));
  EXPECT_TRUE(w.has_resource<Origin>() && w.has_resource<Aim>() && w.has_resource<history::RoundLog>());

  // The range's target circles: 5 targets, two circles of 32 segments each,
  // every frame (nothing clears the lines without a renderer); the pin
  // marker and aim line are drawn beside them in their own colours.
  const auto& lines = w.resource<engine::Gizmos>().segments;
  const auto targets = std::count_if(lines.begin(), lines.end(), [](const engine::GizmoSegment& s) {
    return s.color == glm::vec4(1.0f, 1.0f, 1.0f, 1.0f) || s.color == glm::vec4(1.0f, 0.9f, 0.2f, 1.0f);
  });
  EXPECT_GT(targets, 0);
  EXPECT_EQ(targets % 320, 0);
  app->world().resource_mut<engine::ButtonInput<engine::KeyCode>>().press(engine::KeyCode::Escape);
  EXPECT_FALSE(app->run_frames(2));
  EXPECT_EQ(state_of(*app), AppState::Menu);
  EXPECT_FALSE(w.has_resource<RoundRes>());
  EXPECT_FALSE(w.has_resource<Course>());
  EXPECT_FALSE(w.has_resource<Aim>());
  EXPECT_FALSE(w.has_resource<Origin>());
  EXPECT_TRUE(w.has_resource<ClubTable>());  // replaced by the next round
}

TEST(AppBuild, CourseStartLoadsTheFolderAndAnUnreadableOneReturnsToTheMenu) {
  auto app = make_app({"--course", testing::fixture_course().string()});
  EXPECT_FALSE(app->run_frames(3));
  auto& w = app->world();
  ASSERT_EQ(state_of(*app), AppState::Playing);
  EXPECT_FALSE(w.resource<Mode>().range());
  EXPECT_EQ(w.resource<RoundRes>().players.size(), 2u);
  EXPECT_EQ(w.resource<Course>().folder, testing::fixture_course());

  auto bad = make_app({"--course", (testing::fixture_course() / "absent").string()});
  EXPECT_FALSE(bad->run_frames(4));
  EXPECT_EQ(state_of(*bad), AppState::Menu);
  EXPECT_FALSE(bad->world().has_resource<RoundRes>());
  EXPECT_TRUE(bad->world().resource<PendingStart>().empty());
  const auto& toasts = bad->world().resource<Toasts>().list;
  ASSERT_FALSE(toasts.empty());
  EXPECT_EQ(toasts.front().text.rfind("Parcours illisible : ", 0), 0u);
}

TEST(AppBuild, InGameNeedsPlayingAndARound) {
  engine::App app;
  app.insert_state(AppState::Menu);
  auto check = [&] {
    return in_game(engine::OptRes<engine::State<AppState>>(app.world().try_resource<engine::State<AppState>>(), nullptr, {}),
                   engine::OptRes<RoundRes>(app.world().try_resource<RoundRes>(), nullptr, {}));
  };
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

bool logged(const std::vector<engine::LogRecord>& log, const std::string& line) {
  for (const auto& r : log) {
    if (r.message == line) return true;
  }
  return false;
}

TEST(AppBuild, CycleTestPlaysEachLibraryCourseThenExits) {
  const std::string root = testing::fixture_course().parent_path().string();
  std::vector<engine::LogRecord> log;
  auto none = make_app({"--range", "--courses", root}, {{"QUORVANE_CYCLE_TEST", "0"}}, &log);
  auto exit = none->run_frames(1);  // the first frame is in the menu
  ASSERT_TRUE(exit.has_value());
  EXPECT_TRUE(logged(log, "[cycle] 0 cycles terminés"));

  log.clear();
  auto one = make_app({"--courses", root}, {{"QUORVANE_CYCLE_TEST", "1"}}, &log);
  const auto& library = one->world().resource<menu::library::Library>();
  ASSERT_FALSE(library.courses.empty());
  EXPECT_FALSE(one->run_frames(10));  // 5 s of menu
  EXPECT_EQ(state_of(*one), AppState::Menu);
  EXPECT_TRUE(logged(log, "[cycle] 1 / 1 : menu, parcours " + library.courses[0].first));
  EXPECT_EQ(one->world().resource<Settings>().course, 0u);
  EXPECT_FALSE(one->run_frames(10));  // past 8 s: the round
  EXPECT_EQ(state_of(*one), AppState::Playing);
  EXPECT_FALSE(one->world().resource<Mode>().range());
  exit = one->run_frames(40);  // 15 s of round, then the menu ends the run
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(*exit, engine::AppExit::success());
  EXPECT_EQ(one->world().resource<CycleTest>().done, 1u);
  EXPECT_TRUE(logged(log, "[cycle] 1 cycles terminés"));
}

TEST(AppBuild, SmallPieces) {
  EXPECT_EQ(backend_notice(std::nullopt), std::nullopt);
  EXPECT_EQ(backend_notice(std::string("vulkan")), std::nullopt);
  EXPECT_EQ(backend_notice(std::string("dx12")),
            std::string("--backend dx12 indisponible sur cette plate-forme : choix automatique"));
  EXPECT_EQ(backend_notice(std::string("metal")), std::string("--backend metal inconnu (dx12 ou vulkan) : choix automatique"));
  EXPECT_EQ(cycle_test_count(std::string("+3")), 3u);
  EXPECT_EQ(cycle_test_count(std::string("-1")), std::nullopt);
  EXPECT_EQ(cycle_test_count(std::nullopt), std::nullopt);
  EXPECT_EQ(capture_file_path(7, "vol"), std::filesystem::path("screenshots/lm_007_vol.png"));
  EXPECT_EQ(capture_file_path(1234, "repos"), std::filesystem::path("screenshots/lm_1234_repos.png"));
  EXPECT_EQ(launch_monitor_address(921), "127.0.0.1:921");
}

}  // namespace
}  // namespace quorvane::app
