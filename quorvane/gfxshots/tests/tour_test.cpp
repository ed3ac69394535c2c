#include "quorvane/gfxshots/gfxshots.hpp"
#include "quorvane/gfxshots/system.hpp"

#include <gtest/gtest.h>

#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/rules/tests/round_test_util.hpp"

namespace quorvane::gfxshots {
namespace {

// 200 m wide, 420 m long; fairway |x| < 15, rough elsewhere.
Course hole_course() {
  Course c = testing::flat_course(200, 420, 1.0, -100.0, 400.0, 1);
  testing::paint(c, 2, [](double x, double) { return std::abs(x) < 15.0; });
  vask::Hole h;
  h.number = 1;
  h.path = {{0.0, 50.0, 0.0}, {0.0, 130.0, 0.0}, {0.0, 250.0, 0.0}};
  c.package.holes.push_back(h);
  return c;
}

vask::TreeInstance tree(double x, double y, double height) {
  vask::TreeInstance t;
  t.position = {x, y, 0.0};
  t.height = height;
  return t;
}

RoundRes round1() {
  return testing::make_round({testing::straight_hole(1, 4, 300.0)},
                             testing::setup_with(Format::StrokePlay, {testing::player("A")}));
}

std::vector<std::string> view_names(const std::vector<GfxView>& v) {
  std::vector<std::string> out;
  for (const auto& x : v) out.push_back(x.name);
  return out;
}

TEST(GfxPlan, FourViewsAlongTheLine) {
  Course c = hole_course();
  c.trees = {tree(-25.0, 100.0, 10.0), tree(30.0, 120.0, 12.0), tree(-30.0, 140.0, 12.0), tree(-30.0, 90.0, 5.0)};
  const auto plan = plan_gfx_shots(c, round1(), Origin{});
  ASSERT_EQ(view_names(plan), (std::vector<std::string>{"adresse", "ensemble", "lisiere", "rough"}));
  EXPECT_NEAR(plan[0].transform.translation.z, 5.0f, 1e-5f);
  EXPECT_NEAR(plan[0].transform.translation.y, 1.7f, 1e-5f);
  const glm::vec3 look = plan[0].transform.rotation * glm::vec3(0, 0, -1);
  EXPECT_NEAR(look.z, -1.0f, 1e-3f);  // toward the north
  EXPECT_NEAR(plan[1].transform.translation.y, 45.0f, 1e-5f);
  // The tree at exactly 30 m on the right (x = 30) wins over the first one
  // (25 m) and is kept over the later equal one: 16 m toward the line, 8 m back.
  EXPECT_NEAR(plan[2].transform.translation.x, 14.0f, 1e-4f);
  EXPECT_NEAR(plan[2].transform.translation.z, -112.0f, 1e-4f);
  // Rough 4 m past the fairway's edge at 110 m, to the left.
  EXPECT_NEAR(plan[3].transform.translation.x, -20.0f, 1e-4f);
  EXPECT_NEAR(plan[3].transform.translation.z, -110.0f, 1e-4f);
  EXPECT_NEAR(plan[3].transform.translation.y, 0.55f, 1e-5f);
}

TEST(GfxPlan, FallbacksToThePinAndFewerViews) {
  Course c = testing::flat_course(200, 420, 1.0, -100.0, 400.0, 1);  // rough only, no path, no trees
  const RoundRes r = round1();
  const auto plan = plan_gfx_shots(c, r, Origin{});
  ASSERT_EQ(view_names(plan), (std::vector<std::string>{"adresse", "ensemble"}));
  // Aimed at the pin (north): the overview's eye is 70 m south of the tee.
  EXPECT_NEAR(plan[1].transform.translation.z, 70.0f, 1e-4f);
  vask::Hole near;
  near.number = 1;
  near.path = {{30.0, 100.0, 0.0}};  // within 120 m: the pin is the target
  c.package.holes.push_back(near);
  EXPECT_NEAR(plan_gfx_shots(c, r, Origin{})[1].transform.translation.x, 0.0f, 1e-4f);
}

std::vector<GfxView> two_views() {
  GfxView a;
  a.name = "adresse";
  a.transform.translation = {1.0f, 2.0f, 3.0f};
  GfxView b;
  b.name = "ensemble";
  return {a, b};
}

TEST(GfxTour, ViewsShotsAndEnd) {
  GfxShots s;
  s.folder = "shots";
  TourGate gate;
  std::vector<TourFrame> frames;
  for (int i = 0; i < 16; ++i) frames.push_back(tour_step(s, gate, 0, 7, 0.25f, false, two_views));
  EXPECT_TRUE(frames[0].active);
  EXPECT_EQ(frames[0].camera->translation, glm::vec3(1.0f, 2.0f, 3.0f));
  std::vector<std::string> shots;
  for (const auto& f : frames) {
    if (f.screenshot) shots.push_back(f.screenshot->string());
    EXPECT_FALSE(f.log);
  }
  EXPECT_EQ(shots, (std::vector<std::string>{"shots/gfx_00_trou7_adresse.png", "shots/gfx_01_trou7_ensemble.png"}));
  EXPECT_TRUE(frames[4].screenshot);  // timer 1.0 -> 1.25
  EXPECT_TRUE(frames[13].ended);      // 7 frames per view of 1.6 s
  EXPECT_FALSE(frames[14].active);    // hole already visited
  EXPECT_EQ(s.visited, (std::vector<std::uint64_t>{0}));
}

TEST(GfxTour, WaitsForTheTee) {
  GfxShots s;
  for (auto change : {+[](TourGate& g) { g.strokes = 1; }, +[](TourGate& g) { g.replay = true; },
                      +[](TourGate& g) { g.pause = 0.5f; }, +[](TourGate& g) { g.travel_active = true; },
                      +[](TourGate& g) { g.round_over = true; }, +[](TourGate& g) { g.shot_busy = true; }}) {
    TourGate gate;
    change(gate);
    EXPECT_FALSE(tour_step(s, gate, 0, 1, 0.1f, false, two_views).active);
  }
  EXPECT_TRUE(s.visited.empty());
}

TEST(GfxTour, BenchWarmUpAndLog) {
  GfxShots s;
  s.bench = true;
  TourGate gate;
  std::vector<std::string> logs;
  std::vector<std::string> shots;
  std::size_t frames = 0;
  for (; frames < 400; ++frames) {
    const TourFrame f = tour_step(s, gate, 0, 3, 0.25f, false, two_views);
    if (f.log) logs.push_back(*f.log);
    if (f.screenshot) shots.push_back(f.screenshot->filename().string());
    if (f.ended) break;
  }
  EXPECT_EQ(frames + 1, 81u + 21u + 21u);  // warm-up 20 s, then 5 s per view
  EXPECT_EQ(logs, (std::vector<std::string>{"BENCH trou3 adresse : 250.00 ms (4 i/s)",
                                            "BENCH trou3 ensemble : 250.00 ms (4 i/s)"}));
  EXPECT_EQ(shots, (std::vector<std::string>{"gfx_00_trou3_adresse.png", "gfx_01_trou3_ensemble.png"}));
  // The second hole gets no warm-up.
  const TourFrame next = tour_step(s, gate, 1, 4, 0.25f, false, two_views);
  EXPECT_TRUE(next.active);
  EXPECT_EQ(s.queue.back().name, "adresse");
}

TEST(GfxTour, NoShotKeepsTheCounter) {
  GfxShots s;
  TourGate gate;
  for (int i = 0; i < 16; ++i) EXPECT_FALSE(tour_step(s, gate, 0, 1, 0.25f, true, two_views).screenshot);
  EXPECT_EQ(s.counter, 0u);
}

// The tour system on hole 1 of a one-hole course, before any shot.
void add_tour_on_a_hole(engine::App& app) {
  app.add_systems(engine::Update, run);
  app.world().insert_resource(hole_course());
  app.world().insert_resource(round1());
  app.world().insert_resource(ShotState{});
  app.world().insert_resource(Origin{});
  app.world().insert_resource(CamState{});
}

TEST(GfxTour, SystemTakesTheCamera) {
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{});
  app.world().insert_resource(engine::TimeUpdate::fixed(0.25));
  add_tour_on_a_hole(app);
  app.world().insert_resource(GfxShots{});
  const engine::Entity camera = app.world().spawn(engine::Camera3d{}, engine::Transform{});
  app.update();
  EXPECT_TRUE(app.world().try_resource<CamState>()->tour_active);
  EXPECT_NEAR(app.world().get<engine::Transform>(camera)->translation.z, 5.0f, 1e-4f);
  for (int i = 0; i < 40; ++i) app.update();
  EXPECT_FALSE(app.world().try_resource<CamState>()->tour_active);
  EXPECT_TRUE(app.world().try_resource<CamState>()->snap);
}


// The game's clock moves at most a quarter of a second a frame; the tour
// times and measures the frames as they really lasted (480 ms here).
TEST(GfxTour, BenchLinesReadTheRealFrameTime) {
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{});
  app.world().insert_resource(engine::TimeUpdate::manual());
  std::vector<std::string> bench;
  app.world().resource_mut<engine::Log>().set_sink([&](const engine::LogRecord& r) {
    if (r.message.starts_with("BENCH")) bench.push_back(r.message);
  });
  add_tour_on_a_hole(app);
  GfxShots shots;
  shots.bench = true;
  app.world().insert_resource(std::move(shots));
  app.world().spawn(engine::Camera3d{}, engine::Transform{});
  int frames = 0;
  for (bool started = false; frames < 400; ++frames) {
    app.world().resource_mut<engine::Time>().advance(0.25, 0.48);
    app.update();
    const bool active = app.world().try_resource<CamState>()->tour_active;
    if (started && !active) break;
    started = started || active;
  }
  ASSERT_FALSE(bench.empty());
  EXPECT_EQ(bench.front(), "BENCH trou1 adresse : 480.00 ms (2 i/s)");
  for (const std::string& line : bench) EXPECT_NE(line.find(": 480.00 ms (2 i/s)"), std::string::npos) << line;
  // 20 s of warm-up and 5 s per view at 0.48 s a frame, not at 0.25.
  EXPECT_LT(frames, int((20.0 + 5.0 * double(bench.size())) / 0.48) + 2 * int(bench.size()) + 4);
}

}  // namespace
}  // namespace quorvane::gfxshots
