// What happened during a rule operation on the round, for the callers to
// announce (toasts, score words, commentary).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quorvane::inline rules {
namespace event {

// A shot was played. `number` leaves the penalty stroke out.
struct Stroke {
  std::int32_t number = 0;
  bool penalty = false;
  std::size_t player = 0;
  friend bool operator==(const Stroke&, const Stroke&) = default;
};
// A player's ball was holed by the shot or by automatic putts.
struct HoledOut {
  std::int32_t strokes = 0;
  std::size_t player = 0;
  friend bool operator==(const HoledOut&, const HoledOut&) = default;
};
// A player's ball was within the gimme distance, or its putt was conceded.
struct Given {
  std::int32_t strokes = 0;
  std::size_t player = 0;
  friend bool operator==(const Given&, const Given&) = default;
};
// A player's ball reached the maximum score or was picked up.
struct PickedUp {
  std::int32_t strokes = 0;
  std::size_t player = 0;
  friend bool operator==(const PickedUp&, const PickedUp&) = default;
};
// A team ball finished the hole, in any way.
struct TeamDone {
  std::int32_t strokes = 0;
  std::size_t team = 0;
  friend bool operator==(const TeamDone&, const TeamDone&) = default;
};
// Every member of a team has hit; the team must choose its shot.
struct ChoicePending {
  std::size_t team = 0;
  friend bool operator==(const ChoicePending&, const ChoicePending&) = default;
};
// A team kept the shot of this player.
struct TeamChose {
  std::size_t team = 0;
  std::size_t player = 0;
  friend bool operator==(const TeamChose&, const TeamChose&) = default;
};
struct SkinWon {
  std::int32_t skins = 0;
  std::size_t winner = 0;
  std::size_t hole = 0;
  friend bool operator==(const SkinWon&, const SkinWon&) = default;
};
struct MatchDecided {
  std::string text;
  friend bool operator==(const MatchDecided&, const MatchDecided&) = default;
};
struct HoleDone {
  std::size_t hole = 0;
  friend bool operator==(const HoleDone&, const HoleDone&) = default;
};
struct RoundOver {
  friend bool operator==(const RoundOver&, const RoundOver&) = default;
};

}  // namespace event

// One thing that happened; the variant index is the event's kind number.
using RoundEvent = std::variant<event::Stroke, event::HoledOut, event::Given, event::PickedUp, event::TeamDone,
                                event::ChoicePending, event::TeamChose, event::SkinWon, event::MatchDecided,
                                event::HoleDone, event::RoundOver>;
using RoundEvents = std::vector<RoundEvent>;

// Appends one event (built in place).
template <class E>
void emit(RoundEvents& events, E e) {
  events.emplace_back(std::in_place_type<E>, std::move(e));
}

}  // namespace quorvane::rules
