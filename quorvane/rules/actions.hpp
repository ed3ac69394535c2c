// In-round requests (undo, pick up, re-hit, concede, team choice, drop), the
// queue that holds them until the in-round actions apply them, and their JSON
// form as online messages carry it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ballflight/vocabulary.hpp"
#include "json/error.hpp"
#include "json/value.hpp"

namespace quorvane::inline rules {
namespace action {

// Undo the last shot, no penalty.
struct Quorvane {
  friend bool operator==(const Quorvane&, const Quorvane&) = default;
};
// Pick the current ball up.
struct PickUp {
  friend bool operator==(const PickUp&, const PickUp&) = default;
};
// Replay the last shot with one penalty stroke.
struct Rehit {
  friend bool operator==(const Rehit&, const Rehit&) = default;
};
// Concede the current putt (match play).
struct Concede {
  friend bool operator==(const Concede&, const Concede&) = default;
};
// Keep the team try with this index (from 0).
struct Choose {
  std::uint64_t index = 0;
  friend bool operator==(const Choose&, const Choose&) = default;
};
// Move the current ball to a drop point (x, y, height) with a lie and
// penalty strokes.
struct Drop {
  ballflight::Point3 pos{};
  ballflight::Lie lie = ballflight::Lie::Other;
  std::uint32_t penalty = 0;
  friend bool operator==(const Drop&, const Drop&) = default;
};

}  // namespace action

using GameAction = std::variant<action::Quorvane, action::PickUp, action::Rehit, action::Concede, action::Choose,
                                action::Drop>;

// The actions waiting, in arrival order.
struct ActionQueue {
  std::vector<GameAction> list;
  friend bool operator==(const ActionQueue&, const ActionQueue&) = default;
};

// JSON form: "Quorvane", "PickUp", "Rehit", "Concede"; {"Choose":2};
// {"Drop":{"pos":[x,y,z],"lie":"Rough","penalty":1}}.
json::Value action_to_json(const GameAction& action);
// Compact text of the JSON form.
std::string write_action(const GameAction& action);

// Reads exactly the variant names above (case-sensitive); the unit variants
// also as {"PickUp":null} or {"PickUp":{}}. Anything else is an error.
json::Result<GameAction> action_from_json(const json::Value& v);
json::Result<GameAction> read_action(std::string_view text);

}  // namespace quorvane::rules
