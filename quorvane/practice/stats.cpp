/*
 * Turns the shot log into one line of figures per club text. club_stats builds the sorted list of
 * distinct texts and calls practice_stats for each, which gathers that club's values into separate
 * lists and reduces them through value_stats. The log is rescanned for each club.
 */
#include "quorvane/practice/stats.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "openconnect/club_code.hpp"

namespace quorvane::practice {

unsigned club_order_index(std::string_view club) {
  const auto c = openconnect::ClubCode::parse(club);
  return c ? c->index : 255u;
}

ValueStats value_stats(std::span<const double> values) {
  ValueStats s;
  if (values.empty()) return s;
  s.n = values.size();
  double sum = 0.0;
  // Infinite seeds let the first value set both bounds; the early return keeps them out of an
  // empty result.
  s.min = std::numeric_limits<double>::infinity();
  s.max = -std::numeric_limits<double>::infinity();
  for (double v : values) {
    sum += v;
    s.min = std::min(s.min, v);
    s.max = std::max(s.max, v);
  }
  const double n = static_cast<double>(s.n);
  s.mean = sum / n;
  double sq = 0.0;
  for (double v : values) sq += (v - s.mean) * (v - s.mean);
  // Divides by n, not n - 1: for 2, 4, 6 the squares sum to 8 and sd is about 1.63.
  s.sd = std::sqrt(sq / n);
  return s;
}

ClubStats practice_stats(std::string_view club, std::span<const PracticeShot> shots) {
  ClubStats c;
  c.club = std::string(club);
  std::vector<double> carry, total, offline, speed, launch, spin, apex, club_speed, smash;
  // Filters value by value, so a shot with one unusable figure still counts in shots and an n may
  // be smaller than shots.
  const auto keep = [](std::vector<double>& list, double v) {
    if (std::isfinite(v)) list.push_back(v);
  };
  for (const auto& s : shots) {
    if (s.club != club) continue;
    c.shots += 1;
    keep(carry, s.carry);
    keep(total, s.total);
    keep(offline, s.offline);
    keep(speed, s.ball_speed);
    keep(launch, s.launch_angle);
    keep(spin, s.total_spin);
    keep(apex, s.apex);
    if (s.club_data && s.club_data->Speed) {
      const double cs = *s.club_data->Speed * 0.44704;
      keep(club_speed, cs);
      // A club speed of 1 m/s or less would inflate the ratio or divide by zero.
      if (cs > 1.0) keep(smash, s.ball_speed / cs);
    }
  }
  c.carry = value_stats(carry);
  c.total = value_stats(total);
  c.offline = value_stats(offline);
  c.ball_speed = value_stats(speed);
  c.launch_angle = value_stats(launch);
  c.total_spin = value_stats(spin);
  c.apex = value_stats(apex);
  c.club_speed = value_stats(club_speed);
  c.smash = value_stats(smash);
  return c;
}

std::vector<ClubStats> club_stats(std::span<const PracticeShot> shots) {
  std::vector<std::string> clubs;
  clubs.reserve(shots.size());
  for (const auto& s : shots) clubs.push_back(s.club);
  // std::unique drops only neighbours, so texts with the same index need the byte comparison to
  // bring equal ones together.
  std::stable_sort(clubs.begin(), clubs.end(), [&](const std::string& a, const std::string& b) {
    const unsigned ia = club_order_index(a), ib = club_order_index(b);
    if (ia != ib) return ia < ib;
    return a < b;
  });
  clubs.erase(std::unique(clubs.begin(), clubs.end()), clubs.end());
  std::vector<ClubStats> out;
  for (const auto& c : clubs) out.push_back(practice_stats(c, shots));
  return out;
}

}  // namespace quorvane::practice
