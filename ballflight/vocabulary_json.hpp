#pragma once

#include <type_traits>

#include "ballflight/vocabulary.hpp"
#include "json/error.hpp"
#include "json/value.hpp"

namespace ballflight {

// JSON forms of the round-play vocabulary. Enumerations are their variant
// names; ShotEnd is "Holed" / "OutOfBounds" or {"Rest":{"pos":[x,y,z],"lie":..}}
// / {"Water":{"drop":[x,y,z],"lie":..}}; HoleSetup is an object with its nine
// keys in declared order (read also from an array of its fields).
json::Value to_json(Format f);
json::Value to_json(Rotation r);
json::Value to_json(Lie l);
json::Value to_json(const ShotEnd& e);
json::Value to_json(const HoleSetup& h);

json::Result<Format> from_json(const json::Value& v, std::type_identity<Format>);
json::Result<Rotation> from_json(const json::Value& v, std::type_identity<Rotation>);
json::Result<Lie> from_json(const json::Value& v, std::type_identity<Lie>);
json::Result<ShotEnd> from_json(const json::Value& v, std::type_identity<ShotEnd>);
// `handicap` may be absent or null; `lengths` (empty) and `length` (0.0) may
// be absent; the other keys are required.
json::Result<HoleSetup> from_json(const json::Value& v, std::type_identity<HoleSetup>);

}  // namespace ballflight
