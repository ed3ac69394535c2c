/*
 * Builds fixed-length JSON arrays from coordinates, keeping the order of their elements.
 */
#include "json/build.hpp"

namespace json {

Value point2(const std::array<double, 2>& p) { return Value(Array{Value(p[0]), Value(p[1])}); }

Value point3(const std::array<double, 3>& p) { return Value(Array{Value(p[0]), Value(p[1]), Value(p[2])}); }

}  // namespace json
