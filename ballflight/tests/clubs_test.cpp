/*
 * Checks the club table, the player's bag, club choice and the solvers for launch and putt speed.
 * Solver results are fed back into simulate_shot or simulate_roll, so they are judged by the
 * distance the simulated ball covers. Several tests share one standard table, in which row 0 is
 * the driver and row 6 the I7, and they read it without changing it.
 */
#include "ballflight/clubs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "ballflight/simulate.hpp"

namespace {

using namespace ballflight;
using openconnect::ClubCode;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Built on the first call and kept, so the table is computed once for the tests that share it.
const std::vector<ClubRow>& standard_table() {
    static const std::vector<ClubRow> table = default_club_table(Environment{});
    return table;
}

TEST(Clubs, DefaultTableThirteenRowsInOrder) {
    const auto& t = standard_table();
    const char* want[] = {"DR", "W3", "W5", "H4", "I5", "I6", "I7", "I8", "I9", "PW", "GW", "SW", "LW"};
    ASSERT_EQ(t.size(), 13u);
    for (std::size_t i = 0; i < 13; ++i) {
        EXPECT_EQ(ClubCode{t[i].club}.text(), want[i]);
        EXPECT_EQ(t[i].launch, default_launches()[i].launch);
        EXPECT_EQ(t[i].launch.hla, 0.0);
        EXPECT_EQ(t[i].launch.spin_axis, 0.0);
        if (i > 0) EXPECT_LT(t[i].carry, t[i - 1].carry);
    }
    // 158 mph is 70.63232 m/s.
    EXPECT_NEAR(t[0].launch.ball_speed, 158 * 0.44704, 1e-12);
    EXPECT_EQ(t[0].launch.vla, 11.5);
    EXPECT_EQ(t[12].launch.total_spin, 10200);
    EXPECT_GT(t[0].carry, 200);
    EXPECT_LT(t[12].carry, 90);
    // The table is exactly the carry of each launch over standard flat ground.
    const SimResult dr = simulate_shot({}, {0, 1, 0}, t[0].launch, Environment{}, standard_flat_ground(),
                                       std::nullopt, SimOptions{0.001, 40, 0.1, 0, 1});
    // Compared without a tolerance: the table must come from the same arithmetic as a direct shot
    // with these options.
    EXPECT_EQ(dr.carry, t[0].carry);
    // Thin air flies farther.
    EXPECT_GT(default_club_table(make_environment(1800, 15, 0.5))[0].carry, t[0].carry);
}

TEST(Clubs, BagEntries) {
    const auto& d = standard_table();
    // Empty and unusable bags give the defaults.
    const std::vector<std::vector<BagClub>> unusable = {
        {}, {{"XX", 200}, {"PT", 30}, {"I7", 1.0}, {"I8", NaN}, {"I9", -5}}};
    // The second bag fails entry by entry: an unknown code, the putter, a carry of 1.0, NaN and a
    // negative carry. With no usable entry left, the default table must come back whole.
    for (const auto& bag : unusable) EXPECT_EQ(bag_entries(d, bag), d);

    // Covers a lower-case code, a club without a default row, the putter and two equal carries.
    const std::vector<BagClub> bag = {{"i7", 160}, {"DR", 230}, {"W2", 215}, {"PT", 10}, {"I6", 160}};
    const auto by_code = club_carries_by_code(bag, d);
    // The putter is dropped, which leaves four of five. This list keeps the bag order, so I7 comes
    // first, whereas bag_entries sorts by falling carry: 230, 215, 160, 160.
    ASSERT_EQ(by_code.size(), 4u);
    EXPECT_EQ(by_code[0].club, ClubCode::I7.index);
    const auto rows = bag_entries(d, bag);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].club, ClubCode::DR.index);
    EXPECT_EQ(rows[1].club, ClubCode::W2.index);
    EXPECT_EQ(rows[2].club, ClubCode::I7.index);  // equal carries keep the bag order
    EXPECT_EQ(rows[3].club, ClubCode::I6.index);
    EXPECT_EQ(rows[2].carry, 160);
    EXPECT_EQ(rows[2].launch, d[6].launch);  // the default I7 launch
    EXPECT_EQ(rows[1].launch, d[0].launch);  // no W2 in the defaults: the driver's
}

TEST(Clubs, SuggestClub) {
    auto row = [](double carry, const ClubCode c) { return ClubRow{Launch{}, carry, c.index}; };
    // Deliberately unsorted, so the choice can't rest on row order.
    const std::vector<ClubRow> rows = {row(170, ClubCode::I5), row(150, ClubCode::I7), row(160, ClubCode::I6)};
    // The shortest club that reaches 97 % of the distance wins: 160 needs 155.2, which 160 and 170
    // reach, so I6 is chosen.
    EXPECT_EQ(suggest_club(rows, 160, true), ClubCode::I6.index);
    EXPECT_EQ(suggest_club(rows, 154, true), ClubCode::I7.index);  // 150 >= 0.97 × 154
    // No club reaches 194, so the longest one is taken.
    EXPECT_EQ(suggest_club(rows, 200, true), ClubCode::I5.index);
    // Without rows the answer is I7.
    EXPECT_EQ(suggest_club({}, 100, true), ClubCode::I7.index);
    const auto& d = standard_table();
    EXPECT_EQ(suggest_club(d, 300, true), ClubCode::DR.index);
    // The false flag rules out the driver, so the next longest club is taken.
    EXPECT_EQ(suggest_club(d, 300, false), ClubCode::W3.index);
    EXPECT_EQ(suggest_club(d, 1, true), ClubCode::LW.index);
    const std::vector<ClubRow> only_driver = {row(230, ClubCode::DR)};
    // With the driver ruled out no row is left, which gives the same I7 as an empty table.
    EXPECT_EQ(suggest_club(only_driver, 100, false), ClubCode::I7.index);
}

TEST(Clubs, LaunchForDistance) {
    const auto& d = standard_table();
    const Environment air{};
    // A distance beyond the club's carry gives its full launch, unchanged.
    EXPECT_EQ(launch_for_distance(d, ClubCode::I7.index, d[6].carry + 1, air), d[6].launch);
    EXPECT_EQ(launch_for_distance(d, ClubCode::PT.index, 500, air), d[0].launch);  // no such row: the first

    const Launch l = launch_for_distance(d, ClubCode::I7.index, 100, air);
    // Spin falls more slowly than speed: at g = 0.8 the spin factor is 0.6 + 0.32 = 0.92. The
    // launch angle stays the same.
    const double g = l.ball_speed / d[6].launch.ball_speed;
    EXPECT_NEAR(l.total_spin, d[6].launch.total_spin * (0.6 + 0.4 * g), 1e-6);
    EXPECT_EQ(l.vla, d[6].launch.vla);
    const SimResult r = simulate_shot({}, {0, 1, 0}, l, air, standard_flat_ground(), std::nullopt, SimOptions{});
    EXPECT_NEAR(r.carry, 100, 0.5);

    // Half a metre would need less speed than the solver permits, so the result stops at a fifth
    // of the full ball speed.
    const Launch tiny = launch_for_distance(d, ClubCode::I7.index, 0.5, air);
    EXPECT_NEAR(tiny.ball_speed / d[6].launch.ball_speed, 0.2, 1e-5);
}

TEST(ClubsDeathTest, LaunchForDistanceNeedsRows) {
    // The call runs in a child process, and its error output must contain this text, so the
    // message and the test have to change together.
    EXPECT_DEATH(launch_for_distance({}, 0, 100, Environment{}), "table des clubs vide");
}

TEST(Clubs, PuttSpeedInverseRelation) {
    const Environment air = make_environment(0, 20, 0.5);
    // Starting at 0 makes the first check demand a positive speed even for a distance of 0.
    double last = 0;
    for (const double distance : {0.0, 1.0, 3.0, 10.0, 25.0}) {
        const double v = solve_putt_speed(distance, 10, air);
        EXPECT_GT(v, last);
        last = v;
        const FlatTerrain green = standard_flat_ground(putt_green_sample(10));
        const SimResult r = simulate_roll({}, {0, 1, 0}, v, air, green, std::nullopt, SimOptions{0.001, 40, 0.2, 0, 1});
        // The solver aims 0.4 m past the distance, so a 3 m putt rolls 3.4 m. No cup is passed, as
        // it could end the roll early.
        EXPECT_NEAR(r.total, distance + 0.4, 0.01) << distance;
    }
    // Faster greens need less speed; a ball at 1.83 m/s rolls the stimp length.
    EXPECT_LT(solve_putt_speed(5, 13, air), solve_putt_speed(5, 8, air));
    const SimResult stimp = simulate_roll({}, {0, 1, 0}, 1.83, air, standard_flat_ground(putt_green_sample(10)),
                                          std::nullopt, SimOptions{});
    // 3.048 m is 10 feet, the stimp value given to the green.
    EXPECT_NEAR(stimp.total, 3.048, 0.01);
    // A stimp of 0 or NaN still gives a finite speed, 15 m/s.
    EXPECT_NEAR(solve_putt_speed(3, 0, air), 15.0, 1e-5);
    EXPECT_NEAR(solve_putt_speed(3, NaN, air), 15.0, 1e-5);
}

TEST(Clubs, BagFromHistory) {
    // Two driver shots are too few for a bag entry; the three H4 shots below are enough.
    std::vector<CarrySample> shots = {{"DR", 250}, {"DR", 240}};
    for (int i = 0; i < 10; ++i) shots.push_back({"I7", 200.0 + 5 * i});  // 200 .. 245
    shots.push_back({"I7", 0.5});                                         // not a usable carry
    shots.push_back({"i7", 300});                                         // not exactly the code
    shots.push_back({"H4", 180});
    shots.push_back({"H4", 182});
    shots.push_back({"H4", 184});
    const auto bag = bag_from_history(shots);
    ASSERT_EQ(bag.size(), 2u);
    EXPECT_EQ(bag[0].club, "H4");  // hybrids before irons
    EXPECT_NEAR(bag[0].carry, 182, 1e-12);
    EXPECT_EQ(bag[1].club, "I7");
    // The seven longest of the ten usable carries, 215 to 245, average 230. The shorter 200, 205
    // and 210 are left out.
    EXPECT_NEAR(bag[1].carry, (245 + 240 + 235 + 230 + 225 + 220 + 215) / 7.0, 1e-12);
    // This list has no minimum count: the two driver carries come back in shot order.
    EXPECT_EQ(club_carries_by_kind(shots, ClubCode::DR), (std::vector<double>{250, 240}));
    EXPECT_TRUE(bag_from_history({}).empty());
}

TEST(Clubs, BagShownFromTableAndOrder) {
    const auto bag = bag_default_clubs(standard_table());
    ASSERT_EQ(bag.size(), 13u);
    EXPECT_EQ(bag[0].club, "DR");
    EXPECT_EQ(bag[0].carry, standard_table()[0].carry);
    EXPECT_EQ(bag[12].club, "LW");

    // Both carries are 0, so the text alone decides the order.
    auto less = [](const char* a, const char* b) { return club_order_less({a, 0}, {b, 0}); };
    EXPECT_TRUE(less("DR", "W3"));
    EXPECT_TRUE(less("W3", "I7"));
    EXPECT_FALSE(less("I7", "W3"));
    EXPECT_TRUE(less("I7", "i7"));   // same club: by bytes
    EXPECT_TRUE(less(" I7", "I7"));  // same club, a space sorts first
    EXPECT_TRUE(less("PT", "ZZ"));   // no club code: last
    EXPECT_TRUE(less("AB", "ZZ"));
    EXPECT_TRUE(less("X", "XX"));    // a prefix first
    // An entry must not sort before itself, or std::stable_sort could not use this comparison.
    EXPECT_FALSE(less("DR", "DR"));
    std::vector<BagClub> mixed = {{"zz", 0}, {"PW", 0}, {"i7", 0}, {"DR", 0}, {"I7", 0}};
    std::stable_sort(mixed.begin(), mixed.end(), club_order_less);
    std::vector<std::string> names;
    for (const auto& b : mixed) names.push_back(b.club);
    EXPECT_EQ(names, (std::vector<std::string>{"DR", "I7", "i7", "PW", "zz"}));
}

}  // namespace
