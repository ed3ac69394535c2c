// JSON forms shared by every record of a package: points, the enumerations
// (provenance, pin day, hazard kind), surface codes, and the check that a
// value about to be written holds only finite numbers.
#pragma once

#include <optional>
#include <string>
#include <type_traits>

#include "json/build.hpp"
#include "json/read.hpp"
#include "vask/conditions.hpp"
#include "vask/holes.hpp"
#include "vask/point.hpp"

namespace vask {

// Readers found by json::read_as<T> (argument-dependent lookup).
json::Result<Point2> from_json(const json::Value& v, std::type_identity<Point2>);
json::Result<Point3> from_json(const json::Value& v, std::type_identity<Point3>);
// The text, or {"text": null}; other texts fail with the unknown-variant error.
json::Result<Provenance> from_json(const json::Value& v, std::type_identity<Provenance>);
json::Result<PinDay> from_json(const json::Value& v, std::type_identity<PinDay>);
json::Result<HazardKind> from_json(const json::Value& v, std::type_identity<HazardKind>);
// An unsigned 8-bit integer.
json::Result<SurfaceCode> from_json(const json::Value& v, std::type_identity<SurfaceCode>);

// Writers found by json::to_value. Points are arrays of numbers (null for a
// value that is not finite); enumerations their text.
json::Value to_json(const Point2& p);
json::Value to_json(const Point3& p);
json::Value to_json(Provenance p);
json::Value to_json(PinDay d);
json::Value to_json(HazardKind k);
json::Value to_json(SurfaceCode c);

inline json::Value write_point2(const Point2& p) { return to_json(p); }
inline json::Value write_point3(const Point3& p) { return to_json(p); }
inline json::Value provenance_text(Provenance p) { return to_json(p); }

// Path of the first floating number that is not finite, in the form
// "holes[0].tees[1].length_m"; none when every number is finite.
std::optional<std::string> find_non_finite(const json::Value& v);

// Error text for a value that cannot be written because it is not finite.
std::string non_finite_message(const std::string& path);

}  // namespace vask
