// Logging a finished practice shot and scoring it for the running drill.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "ballflight/vocabulary.hpp"
#include "quorvane/practice/results.hpp"
#include "quorvane/practice/types.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::practice {

// What the range reads of a finished shot. Points are course (x, y).
struct FinishedShot {
  std::string player;
  std::string outcome;
  std::optional<double> to_pin;
  std::optional<std::string> monitor;  // launch monitor name
  std::optional<double> monitor_carry;
  std::optional<ClubData> club_data;
  double ball_speed = 0.0;
  double launch_angle = 0.0;
  double direction = 0.0;
  double total_spin = 0.0;
  double spin_axis = 0.0;
  double carry = 0.0;
  double total = 0.0;
  double offline = 0.0;
  double apex = 0.0;
  double descent = 0.0;
  double carry_raw = 0.0;
  bool putt = false;
  std::uint8_t club = 0;  // club code index
  ballflight::ShotEnd end = ballflight::RestEnd{};
  std::array<double, 3> rest{};  // x, y, height
  std::array<double, 2> start{};
};

// What the shot asks of the rest of the game.
struct RecordEffects {
  std::optional<std::array<double, 3>> place_ball;  // next Operation 36 stroke
};

struct RecordContext {
  std::array<double, 2> aim{0.0, 1.0};  // horizontal aim direction (x, y)
  std::array<double, 2> pin{};          // pin of the current hole
  const Settings* settings = nullptr;
  SaveContext save;                     // records path, config saving, clock
};

// First landing point (x, y) of the shot.
std::array<double, 2> first_landing(const FinishedShot& shot, const LandingCache& cache);
// A point as (lateral, distance) from `start` along the aim.
std::pair<double, double> aim_frame(std::array<double, 2> aim, std::array<double, 2> start, std::array<double, 2> p);

// Logs the shot and scores it for the drill (when any); saves the results
// when the drill finishes.
RecordEffects record_shot(PracticeLog& log, ActiveDrill* drill, const FinishedShot& shot, const LandingCache& cache,
                          ChallengeStore& store, Profiles& profiles, Toasts& toasts, const RecordContext& ctx);

}  // namespace quorvane::practice
