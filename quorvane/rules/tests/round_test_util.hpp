// Small builders shared by the round rules tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quorvane/rules/round.hpp"

namespace quorvane::testing {

using ballflight::HoledEnd;
using ballflight::Lie;
using ballflight::OutOfBoundsEnd;
using ballflight::RestEnd;
using ballflight::WaterEnd;

// A straight hole: tee at the origin, pin `length` metres north.
inline HoleSetup straight_hole(std::uint32_t number, std::uint32_t par, double length,
                               std::optional<std::uint32_t> stroke_index = std::nullopt) {
  HoleSetup h;
  h.number = number;
  h.par = par;
  h.handicap = stroke_index;
  h.tee = {0.0, 0.0, 0.0};
  h.tees = {h.tee, {0.0, -20.0, 0.0}};
  h.pin = {0.0, length, 0.0};
  h.length = length;
  return h;
}

inline PlayerSetup player(std::string name, std::uint64_t team = 0, double handicap = 0.0) {
  PlayerSetup p;
  p.name = std::move(name);
  p.team = team;
  p.handicap = handicap;
  return p;
}

inline GameSetup setup_with(Format format, std::vector<PlayerSetup> players) {
  GameSetup s;
  s.format = format;
  s.players = std::move(players);
  return s;
}

inline RoundRes make_round(std::vector<HoleSetup> holes, const GameSetup& setup) {
  auto r = new_round(std::move(holes), setup);
  if (!r) throw std::runtime_error(r.error());
  return std::move(*r);
}

// n par-4 holes of 300 m with stroke indexes 1..n in order.
inline std::vector<HoleSetup> holes_n(std::uint32_t n) {
  std::vector<HoleSetup> holes;
  for (std::uint32_t i = 1; i <= n; ++i) holes.push_back(straight_hole(i, 4, 300.0, i));
  return holes;
}

inline ShotEnd rest(double y, Lie lie, double x = 0.0) { return RestEnd{{x, y, 0.0}, lie}; }
inline ShotEnd water(double y, Lie lie) { return WaterEnd{{0.0, y, 0.0}, lie}; }
inline ShotEnd holed() { return HoledEnd{}; }
inline ShotEnd oob() { return OutOfBoundsEnd{}; }

// Records every player's scores on each hole directly.
inline void set_scores(RoundRes& r, std::size_t player, std::vector<std::optional<std::uint32_t>> scores) {
  scores.resize(r.holes.size());
  r.players[player].scores = std::move(scores);
}

}  // namespace quorvane::testing
