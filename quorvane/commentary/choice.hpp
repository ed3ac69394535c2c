// What the commentator says: situation keys for shots, hole scores and the
// start of a hole, the choice of the candidate to voice and of the recorded
// line, and the list of round events handed over by the play code.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "quorvane/audio/bank.hpp"
#include "quorvane/commentary/script.hpp"
#include "quorvane/play/announce.hpp"
#include "quorvane/rules/events.hpp"
#include "quorvane/rules/round.hpp"

namespace quorvane::commentary {

// A proposal rule's outcome: the key (if any) with its priority and the
// probability of proposing it, and the crowd reaction to write first.
struct Proposal {
  std::optional<std::string> key;
  std::uint8_t priority = 0;
  float probability = 1.0f;
  std::optional<SfxKind> reaction;
};

// "debut_par3" .. "debut_par5": the par clamped into 3 to 5.
std::string opening_key(std::uint32_t par);

// A finished hole of M strokes on a par N (hole in one, eagle, ..., double bogey).
Proposal score_proposal(std::uint32_t strokes, std::uint32_t par);

// What a shot that came to rest in a round gives.
struct ShotFacts {
  std::uint8_t end = 0;  // 0 at rest, 1 holed, 2 water, 3 out of bounds
  bool putt = false;
  std::uint8_t club = 0;   // index into the 27 club codes (0 "DR", 1-4 "W2"-"W5")
  std::uint8_t lie = 0;    // Lie order
  double total = 0.0;      // m
  double to_cup_end = 0.0;    // d: from the final position to the cup
  double to_cup_start = 0.0;  // D: from the shot's start to the cup
  std::int32_t strokes = 0;   // of the ball in play, the reported shot not included
  std::uint32_t par = 4;
};
Proposal shot_proposal(const ShotFacts& shot);

// One of the key's lines, avoiding the last ones played; none without lines.
std::optional<std::size_t> choose_line(Commentary& commentary, std::string_view key, audio::AudioRng& rng);

// When the voice is free: the candidate to voice now (highest priority,
// the later one among equals; only priority >= 100 during a ball flight),
// removing every ready candidate. None while the 6 s spacing or the quiet
// time runs, or when nothing is ready.
std::optional<Candidate> take_candidate(Commentary& commentary, double now, bool ball_in_flight);

}  // namespace quorvane::commentary
