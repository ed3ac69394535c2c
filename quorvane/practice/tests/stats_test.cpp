/*
 * Checks the per-club figures computed from a list of practice shots: the order in which clubs
 * come out, and the count, mean, range and spread of each measured value. Shots are built by a
 * small helper, passed to the statistics functions and compared with numbers worked out by hand.
 * Nothing is shared between the tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quorvane/practice/stats.hpp"

namespace quorvane::practice {
namespace {

// The total follows the carry, so a NaN or infinite carry spoils both. Club data exists only when
// a speed is given.
PracticeShot shot(std::string club, double carry, std::optional<double> club_mph = std::nullopt) {
  PracticeShot s;
  s.club = std::move(club);
  s.carry = carry;
  s.total = carry + 10;
  s.ball_speed = 60;
  if (club_mph) {
    s.club_data = ClubData{};
    s.club_data->Speed = club_mph;
  }
  return s;
}

std::vector<std::string> clubs(const std::vector<ClubStats>& st) {
  std::vector<std::string> out;
  for (const auto& c : st) out.push_back(c.club);
  return out;
}

TEST(PracticeStats, OrderOfClubs) {
  EXPECT_TRUE(club_stats({}).empty());
  const std::vector<PracticeShot> log{shot("I7", 1), shot("DR", 1), shot("I7", 1), shot("PW", 1)};
  EXPECT_EQ(clubs(club_stats(log)), (std::vector<std::string>{"DR", "I7", "PW"}));
  // DR and dr stay separate entries, and AB and XX come last in alphabetical order, whatever the
  // log order was.
  const std::vector<PracticeShot> odd{shot("XX", 1), shot("W2", 1), shot("dr", 1), shot("AB", 1), shot("DR", 1),
                                      shot("PT", 1)};
  EXPECT_EQ(clubs(club_stats(odd)), (std::vector<std::string>{"DR", "dr", "W2", "PT", "AB", "XX"}));
}

TEST(PracticeStats, Values) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<PracticeShot> log{shot("I7", 140, 80), shot("I7", 150, 70), shot("I7", 160, 2), shot("I7", nan),
                                shot("I7", std::numeric_limits<double>::infinity())};
  const auto st = practice_stats("I7", log);
  EXPECT_EQ(st.shots, 5u);
  EXPECT_EQ(st.carry.n, 3u);
  EXPECT_EQ(st.carry.mean, 150);
  EXPECT_EQ(st.carry.min, 140);
  EXPECT_EQ(st.carry.max, 160);
  // The spread divides by n, not n - 1: deviations of -10, 0 and 10 give 200 / 3.
  EXPECT_NEAR(st.carry.sd, std::sqrt(200.0 / 3.0), 1e-12);
  EXPECT_EQ(st.total.n, 3u);  // total of NaN + 10 is NaN too
  EXPECT_EQ(st.ball_speed.n, 5u);
  EXPECT_EQ(st.club_speed.n, 3u);
  EXPECT_EQ(st.smash.n, 2u);  // 2 mph is below 1 m/s
  EXPECT_NEAR(st.club_speed.max, 80 * 0.44704, 1e-12);
  // The slower valid swing gives the higher ratio: 60 / 31.29 is about 1.92, against 1.68 at 80
  // mph.
  EXPECT_NEAR(st.smash.max, 60 / (70 * 0.44704), 1e-12);

  const auto one = practice_stats("DR", std::vector<PracticeShot>{shot("DR", 230)});
  EXPECT_EQ(one.carry, (ValueStats{1, 230, 230, 230, 0}));
  EXPECT_EQ(one.club_speed, ValueStats{});
}

}  // namespace
}  // namespace quorvane::practice
