// Shared pieces of the round history tests: HOME pointed at a fresh
// temporary folder, file helpers and a small saved round.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>

#include "quorvane/history/records.hpp"
#include "quorvane/settings/tests/temp_home.hpp"

namespace quorvane::testing {

inline ShotLog shot_log(std::uint64_t hole, std::uint64_t player, std::string club, Lie before,
                        std::optional<Lie> after, bool holed = false, std::uint32_t penalty = 0) {
  ShotLog s;
  s.hole = hole;
  s.player = player;
  s.club = std::move(club);
  s.lie_before = before;
  s.lie_after = after;
  s.putt = s.club == "PT";
  s.holed = holed;
  s.penalty = penalty;
  s.from = HistoryPoint{0.0, 0.0, 0.0};
  s.to = HistoryPoint{0.0, 0.0, 0.0};
  return s;
}

}  // namespace quorvane::testing
