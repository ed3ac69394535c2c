// Builders shared by the online session tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quorvane/online/msg.hpp"
#include "quorvane/online/start.hpp"

namespace quorvane::testing {

// The figures agree with each other: the second tee lies 20 m behind the first, hence lengths of
// 300 and 320, and the green is a triangle around the pin. Keep them in step when changing one.
inline ballflight::HoleSetup net_hole(std::uint32_t number) {
  ballflight::HoleSetup h;
  h.number = number;
  h.par = 4;
  h.handicap = number;
  h.tee = {0.0, 0.0, 0.0};
  h.tees = {h.tee, {0.0, -20.0, 0.5}};
  h.pin = {0.0, 300.0, 1.0};
  h.green = {{-5.0, 295.0}, {5.0, 295.0}, {0.0, 310.0}};
  h.lengths = {300.0, 320.0};
  h.length = 300.0;
  return h;
}

inline PlayerSetup net_player(std::string name) {
  PlayerSetup p;
  p.name = std::move(name);
  return p;
}

// A playable start record of `holes` holes with one player owned by peer 1.
inline online::StartMsg sample_start(std::uint32_t holes, std::vector<std::uint64_t> owners = {1}) {
  online::StartMsg s;
  s.course = "Golf du Lac";
  // Lies above the signed 64-bit range, so it has to be carried as unsigned.
  s.fingerprint = 0xfedcba9876543210ull;
  for (std::uint32_t i = 1; i <= holes; ++i) s.holes.push_back(net_hole(i));
  // Drops any default players, so that players and owners end up with equal counts and matching
  // indexes.
  s.game.players.clear();
  for (std::size_t i = 0; i < owners.size(); ++i) s.game.players.push_back(net_player("Joueur " + std::to_string(i + 1)));
  s.owners = std::move(owners);
  return s;
}

}  // namespace quorvane::testing
