/*
 * Defines the JSON forms of the small value types that the course records are built from, and
 * finds numbers JSON cannot express. Points become arrays, named enums go through their text
 * tables and a surface code is a plain byte. The search walks a finished value depth first and
 * yields the path of the first NaN or infinity, ready for the refusal message.
 */
#include "vask/json_rules.hpp"

#include <cmath>
#include <cstddef>
#include <string_view>
#include <utility>

namespace vask {

json::Result<Point2> from_json(const json::Value& v, std::type_identity<Point2>) {
  auto p = json::read_point2(v);
  if (!p) return std::unexpected(std::move(p.error()));
  return Point2{(*p)[0], (*p)[1]};
}

json::Result<Point3> from_json(const json::Value& v, std::type_identity<Point3>) {
  auto p = json::read_point3(v);
  if (!p) return std::unexpected(std::move(p.error()));
  return Point3{(*p)[0], (*p)[1], (*p)[2]};
}

json::Result<Provenance> from_json(const json::Value& v, std::type_identity<Provenance>) {
  // The table is in enumerator order, so the position of a text gives the value: "lidar" at index
  // 1 is Provenance::Lidar. The same holds for the two tables below.
  return json::read_enum<Provenance>(v, provenance_texts);
}

json::Result<PinDay> from_json(const json::Value& v, std::type_identity<PinDay>) {
  return json::read_enum<PinDay>(v, pin_day_texts);
}

json::Result<HazardKind> from_json(const json::Value& v, std::type_identity<HazardKind>) {
  return json::read_enum<HazardKind>(v, hazard_kind_texts);
}

json::Result<SurfaceCode> from_json(const json::Value& v, std::type_identity<SurfaceCode>) {
  auto n = json::read_u8(v);
  if (!n) return std::unexpected(std::move(n.error()));
  // Codes 12..255 have no enumerator, but the enum's fixed byte type holds them, so they survive
  // reading and writing.
  return static_cast<SurfaceCode>(*n);
}

// Coordinates stay floating values even when not finite (printed as null), so
// that a save can find and refuse them.
json::Value to_json(const Point2& p) { return json::Value(json::Array{json::Value(p.x), json::Value(p.y)}); }
json::Value to_json(const Point3& p) {
  return json::Value(json::Array{json::Value(p.x), json::Value(p.y), json::Value(p.z)});
}
json::Value to_json(Provenance p) { return json::Value(provenance_name(p)); }
json::Value to_json(PinDay d) { return json::Value(pin_day_text(d)); }
json::Value to_json(HazardKind k) {
  return json::Value(hazard_kind_texts[static_cast<std::size_t>(k)]);
}
json::Value to_json(SurfaceCode c) { return json::Value(static_cast<std::uint8_t>(c)); }

namespace {

// One string serves as the stack of the walk: each step appends its part and cuts it off again
// after a miss. A hit returns at once and leaves the path standing, such as holes[2].layups[0][1].
bool scan(const json::Value& v, std::string& path) {
  switch (v.kind()) {
    case json::Kind::floating:
      return !std::isfinite(v.as_double());
    case json::Kind::array: {
      const json::Array& a = v.as_array();
      for (std::size_t i = 0; i < a.size(); ++i) {
        const std::size_t keep = path.size();
        path += '[' + std::to_string(i) + ']';
        if (scan(a[i], path)) return true;
        path.resize(keep);
      }
      return false;
    }
    case json::Kind::object:
      for (const json::Member& m : v.as_object()) {
        const std::size_t keep = path.size();
        if (!path.empty()) path += '.';
        path += m.key;
        if (scan(m.value, path)) return true;
        path.resize(keep);
      }
      return false;
    default:
      return false;
  }
}

}  // namespace

std::optional<std::string> find_non_finite(const json::Value& v) {
  std::string path;
  // A bare non-finite number gives an empty path, which still counts as found.
  if (scan(v, path)) return path;
  return std::nullopt;
}

std::string non_finite_message(const std::string& path) {
  return "valeur non finie pour `" + path + "` : rien n'a été écrit";
}

}  // namespace vask
