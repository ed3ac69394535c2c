/*
 * Exercises the shot record that travels as JSON: building it from a simulated flight, writing it,
 * reading it back, checking its ranges and turning it into a launch record again. Several tests
 * start from the same valid sample and change one thing before asking for an answer. Reading and
 * validity are separate gates: the reader refuses malformed text, while bounds and point counts
 * are judged on a record already in memory. Each test builds its own records, so none depends on
 * another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json/parse.hpp"
#include "json/write.hpp"
#include "quorvane/online/shot.hpp"

namespace quorvane::online {
namespace {

using ballflight::SimEnd;
using ballflight::SimResult;
using ballflight::TrajectoryPoint;

// These numbers are exact in binary, so text and float copies compare equal without a tolerance.
// The first point repeats from after its time, and water_entry and carry_lm stay unset to give the
// writer absent values.
NetShot sample_shot() {
  NetShot s;
  s.hole = 2;
  s.player = 1;
  s.from = {1.5, -2.0, 10.25};
  s.pts = {{0.0f, 1.5f, -2.0f, 10.25f, 0.0f}, {0.5f, 10.0f, 20.0f, 15.0f, 0.0f}, {1.5f, 40.0f, 80.0f, 10.0f, 2.0f}};
  s.final_pos = {40.0, 80.0, 10.0};
  s.first_landing = ballflight::Point3{30.0, 70.0, 10.0};
  s.carry = 75.5;
  s.total = 82.0;
  s.offline = -1.25;
  s.apex = 12.0;
  s.flight_time = 3.5;
  s.descent = 41.0;
  s.end = ballflight::RestEnd{{40.0, 80.0, 10.0}, ballflight::Lie::Fairway};
  s.label = "sur le fairway";
  s.club = "I7";
  s.launch = {45.0, 18.5, -1.0, 6500.0, 2.5};
  s.carry_raw = 77.0;
  s.device = "Moniteur";
  return s;
}

TEST(NetShot, RoundTripsAndWritesNullForAbsentValues) {
  NetShot s = sample_shot();
  const std::string text = json::write_compact(to_json(s));
  EXPECT_TRUE(text.starts_with(R"({"hole":2,"player":1,"from":[1.5,-2.0,10.25],"pts":[[0.0,1.5,-2.0,10.25,0.0],)"))
      << text;
  EXPECT_NE(text.find(R"("water_entry":null)"), std::string::npos);
  EXPECT_NE(text.find(R"("end":{"Rest":{"pos":[40.0,80.0,10.0],"lie":"Fairway"}})"), std::string::npos);
  EXPECT_TRUE(text.ends_with(R"("device":"Moniteur","carry_lm":null})")) << text;
  auto back = read_net_shot(*json::parse(text));
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(*back, s);

  // Swaps which optionals are filled: water_entry was absent and is now set, while device and
  // first_landing go the other way, so both states of these pass through text.
  s.end = ballflight::WaterEnd{{1.0, 2.0, 3.0}, ballflight::Lie::Rough};
  s.water_entry = ballflight::Point3{4.0, 5.0, 6.0};
  s.device.reset();
  s.first_landing.reset();
  auto again = read_net_shot(*json::parse(json::write_compact(to_json(s))));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, s);
}

TEST(NetShot, NonFiniteIsWrittenNullAndThenUnreadable) {
  NetShot s = sample_shot();
  s.carry = std::numeric_limits<double>::infinity();
  // JSON has no infinity, so the writer puts null. The text still parses, but a required number
  // refuses null and the whole record becomes unreadable.
  const std::string text = json::write_compact(to_json(s));
  EXPECT_NE(text.find(R"("carry":null)"), std::string::npos);
  EXPECT_FALSE(read_net_shot(*json::parse(text)));
}

TEST(NetShot, ReadingRules) {
  const std::string good = json::write_compact(to_json(sample_shot()));
  auto read = [](const std::string& t) { return read_net_shot(*json::parse(t)); };
  // Edits the first match in a good text. The expectation on the position catches a pattern that
  // no longer fits the writer's output, which would otherwise leave a case testing nothing.
  auto replace = [&](std::string from, std::string to) {
    std::string t = good;
    const auto at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    t.replace(at, from.size(), to);
    return t;
  };
  // Optional members may be left out; unknown members are skipped.
  EXPECT_TRUE(read(replace(R"("device":"Moniteur","carry_lm":null)", R"("extra":[1,{"a":2}])")));
  EXPECT_TRUE(read(replace(R"("carry":75.5)", R"("carry":75)")));  // integer where a float is due
  const char* broken[][2] = {
      {R"("label":"sur le fairway",)", ""},                            // missing required key
      {R"("hole":2,)", R"("hole":2,"hole":3,)"},                      // repeated key
      {R"("carry":75.5)", R"("carry":null)"},                         // null in a required number
      {R"("from":[1.5,-2.0,10.25])", R"("from":[1.5,-2.0])"},         // position of two numbers
      {R"("launch":[45.0,)", R"("launch":[)"},                        // launch of four numbers
      {R"([0.0,1.5,-2.0,10.25,0.0])", R"([0.0,1.5,-2.0,10.25])"},     // point of four numbers
      {R"("lie":"Fairway")", R"("lie":"fairway")"},                   // unknown lie
      {R"({"Rest":{"pos":[40.0,80.0,10.0],"lie":"Fairway"}})", R"("Rest")"},  // bare Rest
      {R"({"Rest":{"pos":[40.0,80.0,10.0],"lie":"Fairway"}})", R"({"Rest":{"pos":[1,2,3],"lie":"Tee"},"Holed":null})"},
      {R"("putt":false)", R"("putt":0)"},
  };
  // The case with both Rest and Holed uses a known lie, and integers pass where floats are due, so
  // the second tag is what gets it refused.
  for (const auto& b : broken) EXPECT_FALSE(read(replace(b[0], b[1]))) << b[1];
  // An end without data is a bare string, while Rest needs its object.
  EXPECT_TRUE(read(replace(R"({"Rest":{"pos":[40.0,80.0,10.0],"lie":"Fairway"}})", R"("OutOfBounds")")));
}

TEST(NetShot, ThinsTheTrajectory) {
  const ShotLaunch launch;
  // Only the trajectory varies. The kept points come back with the time at index 0 and the phase
  // at index 4.
  auto thin = [&](std::vector<TrajectoryPoint> pts) {
    SimResult sim;
    sim.trajectory = std::move(pts);
    return net_shot_from_flight(0, 0, sim, {}, launch, ballflight::HoledEnd{}, "").pts;
  };
  EXPECT_EQ(thin({{0.0, 1, 2, 3, 0}}).size(), 1u);
  // Both ends are kept even 0.001 s apart, so the spacing rule does not thin out the last point.
  EXPECT_EQ(thin({{0.0, 1, 2, 3, 0}, {0.001, 1, 2, 3, 0}}).size(), 2u);
  // Times 0, 0.02 ... 0.12, falling, all flight: the ends and 0.06 (0.05 s after 0).
  auto times = [&](std::vector<TrajectoryPoint> pts) {
    std::vector<float> t;
    for (const auto& p : thin(std::move(pts))) t.push_back(p[0]);
    return t;
  };
  std::vector<TrajectoryPoint> pts;
  for (int i = 0; i <= 6; ++i) pts.push_back({i * 0.02, 0.0, 0.0, 10.0 - i, 0});
  // i * 0.02 is rounded in double and then narrowed to float, hence the tolerance.
  auto near = [](const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (std::fabs(a[i] - b[i]) > 1e-6f) return false;
    }
    return true;
  };
  EXPECT_TRUE(near(times(pts), {0.0f, 0.06f, 0.12f}));
  // A phase change at 0.04 and a bounce (strict local minimum) at 0.08.
  for (int i = 2; i <= 6; ++i) pts[i].phase = 1;
  pts[4].z = -20.0;
  const auto kept = thin(pts);
  std::vector<float> t;
  for (const auto& p : kept) t.push_back(p[0]);
  // 0.04 stays for its new phase, and 0.08 because -20 lies below its neighbours 7 and 5. The
  // points at 0.06 and 0.10 each come 0.02 s after a kept one and go.
  EXPECT_TRUE(near(t, {0.0f, 0.04f, 0.08f, 0.12f}));
  EXPECT_EQ(kept[1][4], 1.0f);
  EXPECT_EQ(kept[0][4], 0.0f);
  // Equal heights are not a local minimum.
  auto flat = thin({{0.0, 0, 0, 1, 0}, {0.01, 0, 0, 0, 0}, {0.02, 0, 0, 0, 0}, {0.03, 0, 0, 1, 0}});
  EXPECT_EQ(flat.size(), 2u);
}

TEST(NetShot, BuildsFromTheFlightAndLaunch) {
  SimResult sim;
  sim.end = SimEnd::Water;
  sim.end_point = {5, 6, 7};
  sim.final_position = {8, 9, 10};
  sim.carry = 100;
  ShotLaunch launch;
  launch.club = 26;
  launch.putt = true;
  launch.launch = {2.0, 0, 0.5, 0, 0};
  launch.lm = LmDetails{"Radar", std::nullopt};
  const std::string label(100, 'e');
  std::string accented;
  for (int i = 0; i < 90; ++i) accented += "é";
  auto s = net_shot_from_flight(3, 4, sim, {1, 2, 3}, launch, ballflight::WaterEnd{{1, 1, 1}, ballflight::Lie::Rough},
                                label);
  // Three positions are in play: the water entry comes from end_point, while final_position is {8,
  // 9, 10} and WaterEnd holds {1, 1, 1}.
  EXPECT_EQ(s.water_entry, (ballflight::Point3{5, 6, 7}));
  EXPECT_FALSE(s.first_landing);
  EXPECT_EQ(s.label.size(), 80u);
  EXPECT_EQ(s.club, "PT");
  EXPECT_EQ(s.device, "Radar");
  EXPECT_FALSE(s.carry_lm);
  EXPECT_EQ(s.launch[0], 2.0);
  auto s2 = net_shot_from_flight(0, 0, SimResult{}, {}, ShotLaunch{}, ballflight::HoledEnd{}, accented);
  EXPECT_EQ(s2.label.size(), 160u);  // 80 two-byte characters, none cut
  EXPECT_FALSE(s2.water_entry);
  EXPECT_FALSE(s2.device);
}

TEST(NetShot, Validity) {
  EXPECT_TRUE(net_shot_valid(sample_shot()));
  // Starts from a fresh valid sample each time, so the one change decides the answer.
  auto with = [](auto change) {
    NetShot s = sample_shot();
    change(s);
    return net_shot_valid(s);
  };
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(with([](NetShot& s) { s.from[0] = 1'000'000.0; }));
  EXPECT_TRUE(with([](NetShot& s) { s.from[0] = 999'999.9; }));
  // carry may exceed the coordinate limit: 2,000,000 passes here, while a coordinate of exactly
  // 1,000,000 fails and 999,999.9 passes.
  EXPECT_TRUE(with([](NetShot& s) { s.carry = 2'000'000.0; }));
  EXPECT_FALSE(with([&](NetShot& s) { s.carry_raw = inf; }));
  EXPECT_FALSE(with([&](NetShot& s) { s.launch[4] = std::nan(""); }));
  EXPECT_FALSE(with([](NetShot& s) { s.end = ballflight::RestEnd{{0, 2e6, 0}, ballflight::Lie::Tee}; }));
  EXPECT_FALSE(with([&](NetShot& s) { s.water_entry = ballflight::Point3{0, 0, inf}; }));
  EXPECT_FALSE(with([](NetShot& s) { s.pts[1][2] = 1e6f; }));
  EXPECT_TRUE(with([](NetShot& s) { s.pts.assign(4000, NetPoint{}); }));
  EXPECT_FALSE(with([](NetShot& s) { s.pts.assign(4001, NetPoint{}); }));
  EXPECT_TRUE(with([](NetShot& s) { s.pts.clear(); }));
}

TEST(NetShot, RebuildsTheLaunchRecord) {
  NetShot s = sample_shot();
  s.device = std::string(50, 'd');
  s.carry_lm = 150.0;
  auto l = launch_from_net_shot(s, "Alice");
  EXPECT_EQ(l.player, "Alice");
  EXPECT_EQ(l.club, 13);  // I7
  ASSERT_TRUE(l.lm);
  EXPECT_EQ(l.lm->device.size(), 40u);
  EXPECT_EQ(l.lm->carry, 150.0);
  EXPECT_EQ(l.launch.total_spin, 6500.0);
  EXPECT_EQ(l.carry, 75.5);
  s.club = "zz";
  s.device.reset();
  l = launch_from_net_shot(s, "Bob");
  // An unknown club falls back to 0. carry_lm is still 150 at this point, but without a device no
  // lm is built.
  EXPECT_EQ(l.club, 0);
  EXPECT_FALSE(l.lm);
  s.club = "pw";
  EXPECT_EQ(launch_from_net_shot(s, "").club, 22);
}

TEST(NetShot, PointPhase) {
  EXPECT_EQ(point_phase(0.0f), 0);
  // Fractions are cut, so 1.9 gives 1, while -1 lands on 2. NaN needs an answer of its own, as
  // converting it to an integer is undefined in C++.
  EXPECT_EQ(point_phase(0.9f), 0);
  EXPECT_EQ(point_phase(1.9f), 1);
  EXPECT_EQ(point_phase(2.5f), 2);
  EXPECT_EQ(point_phase(-1.0f), 2);
  EXPECT_EQ(point_phase(std::nanf("")), 0);
}

}  // namespace
}  // namespace quorvane::online
