// The shot pipeline's shared state: the aim, what is being played, the launch
// waiting to be played, the shot in flight and the record of every finished
// shot, and the message sent when a shot comes to rest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ballflight/aero.hpp"
#include "ballflight/launch_adjust.hpp"
#include "ballflight/simulate.hpp"
#include "ballflight/vocabulary.hpp"
#include "openconnect/messages.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/rules/shot.hpp"
#include "quorvane/shell/app_state.hpp"

namespace quorvane::inline play {

using ballflight::Point3;
using ballflight::ShotEnd;

inline constexpr std::uint8_t putter_club = 26;
inline constexpr std::size_t max_round_shots = 1000;
inline constexpr float shot_pause_seconds = 1.6f;

// Aim of the next shot (resource): unit horizontal direction (x east, y
// north), aimed point with its height, and the selected club (0 DR .. 26 PT).
struct Aim {
  std::array<double, 2> dir{0.0, 1.0};
  Point3 target{};
  std::uint8_t club = 0;
  bool manual_club = false;  // chosen by hand: suggestions leave the club alone
  friend bool operator==(const Aim&, const Aim&) = default;
};

struct PendingLaunch {
  ballflight::Launch launch;
  std::optional<LaunchMonitorData> lm;  // only for measured shots
};

// The shot being played back.
struct Flight {
  ballflight::SimResult result;
  ShotInfo shot;
  ShotEnd end;
  std::string end_text;
  double clock = 0.0;  // simulated seconds
  Point3 from{};
  bool landed = false;
};

struct Placement {
  bool set = false;
  Point3 pos{};
};

struct PendingEnd {
  ShotEnd end;
  std::string text;
};

// The shot cycle (resource): pending launch -> flight -> pause -> next.
struct ShotState {
  std::optional<PendingLaunch> pending;
  Placement placement;
  std::optional<Flight> flight;
  std::optional<ShotInfo> last;
  std::vector<std::array<float, 3>> trace;  // scene coordinates
  std::vector<ShotInfo> shots;  // at most 1000, oldest dropped
  std::optional<PendingEnd> pending_end;
  float pause = 0.0f;  // seconds; no new shot while above 0

  // Between shots: no flight and no pause.
  bool idle() const { return !flight && !(pause > 0.0f); }
};

// French name of a lie, as end texts and drop messages show it.
std::string_view lie_name_fr(ballflight::Lie lie);

// The course's altitude above sea level (m), from its package conditions.
double course_elevation(const Course& course);

}  // namespace quorvane::play
