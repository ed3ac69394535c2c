/*
 * Runs the impact, divot and ghost systems inside a headless engine app, to check what they do to
 * a world rather than the formulas beneath them. Each app registers the one system under test,
 * gets the resources that system works on, is updated, and is then searched for the entities or
 * resources left. The clock is fixed at 0.02 s a frame, so lifetimes and movement do not depend on
 * the machine's speed.
 */
#include "quorvane/impacts/systems.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "quorvane/history/file.hpp"

#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/divots/systems.hpp"
#include "quorvane/ghost/systems.hpp"

namespace quorvane {
namespace {

void headless(engine::App& app) {
  app.add_plugins(engine::HeadlessPlugins{});
  app.world().insert_resource(engine::TimeUpdate::fixed(0.02));
}

std::size_t divot_count(engine::App& app) {
  return app.world().query<engine::Entity, const divots::Divot>().count();
}

TEST(ImpactSystems, ParticlesMoveAndExpire) {
  engine::App app;
  headless(app);
  app.add_systems(engine::Update, impacts::update_particles);
  // A lifetime of 0.01 s is shorter than one 0.02 s frame, so a single full step ends it.
  const engine::Entity quick =
      app.world().spawn(engine::Transform{}, impacts::Particle{{}, {}, 0.0f, 0.01f, 0.0f, 0.0f, 0.1f, false, false});
  const engine::Entity slow = app.world().spawn(
      engine::Transform{}, impacts::Particle{{1.0f, 0.0f, 0.0f}, {}, 0.0f, 10.0f, 0.0f, 0.0f, 0.1f, false, false});
  app.update();
  app.update();
  EXPECT_FALSE(app.world().alive(quick));
  ASSERT_TRUE(app.world().alive(slow));
  EXPECT_GT(app.world().get<engine::Transform>(slow)->translation.x, 0.0f);
}

TEST(ImpactSystems, DetectMarksAndKeepsSixty) {
  engine::App app;
  headless(app);
  app.add_systems(engine::Update, impacts::detect);
  app.world().insert_resource(impacts::ImpactAssets{});
  app.world().insert_resource(testing::flat_course(100, 100, 1.0, -50.0, 50.0, 2));
  app.world().insert_resource(Origin{});
  // The world starts full, with sixty marks numbered far above the system's own counter.
  for (std::uint64_t seq = 101; seq <= 160; ++seq) app.world().spawn(impacts::ImpactMark{seq});
  ShotState shots;
  Flight flight;
  // The contact sample is already a roll (2), but a first contact counts all the same: 5 m in 0.1
  // s is 50 m/s down.
  flight.result.trajectory = {{0.0, 0, 0, 10, 0}, {0.1, 1, 0, 5, 0}, {0.2, 2, 0, 0, 2}};
  flight.clock = 1.0;
  flight.shot.club = 0;
  shots.flight = flight;
  app.world().insert_resource(std::move(shots));
  app.update();
  std::vector<std::uint64_t> seqs;
  app.world().query<engine::Entity, const impacts::ImpactMark>().each(
      [&](engine::Entity, const impacts::ImpactMark& m) { seqs.push_back(m.seq); });
  std::sort(seqs.begin(), seqs.end());
  // The new mark is not a candidate for eviction: 101, the lowest already present, goes. Choosing
  // the lowest after adding it would remove the new mark 1 instead.
  ASSERT_EQ(seqs.size(), 60u);
  EXPECT_EQ(seqs[0], 1u);    // the new mark: the system's counter starts at 1
  EXPECT_EQ(seqs[1], 102u);  // the oldest went
}

TEST(DivotSystems, OneDivotPerQualifyingShot) {
  engine::App app;
  headless(app);
  app.add_message<ShotFinished>();
  app.add_systems(engine::Update, divots::spawn_divots);
  app.world().insert_resource(testing::flat_course(100, 100, 1.0, -50.0, 50.0, 2));
  app.world().insert_resource(Origin{});
  ShotFinished iron;
  iron.shot.club = 10;
  iron.from = {0.0, 0.0, 0.0};
  iron.final_pos = {0.0, 40.0, 0.0};
  ShotFinished putt = iron;
  putt.shot.putt = true;
  // Without the assets the messages are read and dropped.
  app.world().resource_mut<engine::Messages<ShotFinished>>().write(iron);
  app.update();
  // The assets arrive after the first iron was read; still no divot after this update shows that
  // the message was not kept for later.
  app.world().insert_resource(divots::DivotAssets{});
  app.update();
  EXPECT_EQ(divot_count(app), 0u);
  // The same strike twice, differing only in the putt flag, so the single divot is the iron's.
  app.world().resource_mut<engine::Messages<ShotFinished>>().write(iron);
  app.world().resource_mut<engine::Messages<ShotFinished>>().write(putt);
  app.update();
  EXPECT_EQ(divot_count(app), 1u);
}

TEST(GhostSystems, SetupReadsTheChoiceAndCleanupRemoves) {
  const auto dir = std::filesystem::temp_directory_path() / ("quorvane-ghost-sys-" + std::to_string(::getpid()));
  RoundRecord rec;
  rec.date = "2026-03-01 14:05";
  rec.course = "Parcours";
  // A default player record holds no trajectories, which raises the notice checked below while the
  // ghost is still created.
  rec.players = {PlayerRecord{}};
  rec.players[0].name = "Alice";
  ASSERT_TRUE(write_round_file(dir / "r.json", rec));
  engine::App app;
  headless(app);
  app.add_systems(engine::Update, ghost::setup);
  Course course = testing::flat_course(10, 10, 1.0, 0.0, 10.0, 2);
  course.package.course.name = "Parcours";
  app.world().insert_resource(std::move(course));
  app.world().insert_resource(Toasts{});
  app.world().insert_resource(ghost::GhostChoice{dir / "r.json", 0});
  app.update();
  ASSERT_NE(app.world().try_resource<ghost::Ghost>(), nullptr);
  // The label keeps the date and drops the time of day.
  EXPECT_EQ(app.world().try_resource<ghost::Ghost>()->label, "Alice (2026-03-01)");
  ASSERT_EQ(app.world().try_resource<Toasts>()->list.size(), 1u);
  EXPECT_EQ(app.world().try_resource<Toasts>()->list[0].text,
            "Fantôme sans trajectoires (partie ancienne) : seule sa carte de score est affichée");
  std::filesystem::remove_all(dir);

  engine::App other;
  headless(other);
  other.add_systems(engine::Update, ghost::cleanup);
  other.world().insert_resource(ghost::Ghost{});
  other.update();
  EXPECT_EQ(other.world().try_resource<ghost::Ghost>(), nullptr);
}

}  // namespace
}  // namespace quorvane
