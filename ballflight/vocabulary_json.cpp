/*
 * Converts the vocabulary types to JSON values and back. Writers return a plain value; readers
 * return a Result and hand a failure up with its error moved out. Enumerations go through the
 * header's name tables, and records through an object writer or a record reader whose outcome is
 * checked once, at finish(). A ShotEnd is matched by position, so the two tables here, the variant
 * type and the switch in its reader must share one order.
 */
#include "ballflight/vocabulary_json.hpp"

#include <array>
#include <utility>

#include "json/build.hpp"
#include "json/read.hpp"

namespace ballflight {
namespace {

constexpr std::array<std::string_view, 4> SHOT_END_NAMES = {"Rest", "Holed", "Water", "OutOfBounds"};
// Same order as SHOT_END_NAMES and the ShotEnd alternatives, because the index read_tagged returns
// picks the case in from_json. Structure variants carry a payload of named fields, unit variants
// are a bare name.
constexpr std::array<json::VariantSpec, 4> SHOT_END_VARIANTS = {{
    {"Rest", json::Shape::structure},
    {"Holed", json::Shape::unit},
    {"Water", json::Shape::structure},
    {"OutOfBounds", json::Shape::unit},
}};

json::Result<Point3> read_point(const json::Value& v) { return json::read_point3(v); }
json::Result<Point2> read_point_2(const json::Value& v) { return json::read_point2(v); }
json::Result<Lie> read_lie(const json::Value& v) { return json::read_enum<Lie>(v, LIE_NAMES); }

// Shared by Rest and Water, which differ only in the key of the point: "pos" or "drop".
json::Value placed(std::string_view point_key, const Point3& p, Lie lie) {
    return json::ObjectWriter{2}.add(point_key, json::point3(p)).add("lie", to_json(lie)).finish();
}

// The payload of Rest or Water: {point_key: [x, y, z], "lie": ...}.
json::Result<std::pair<Point3, Lie>> read_placed(const json::Value& payload, std::string_view variant,
                                                 std::string_view point_key) {
    auto r = json::RecordReader::with_expecting(payload, "struct variant ShotEnd::" + std::string(variant), 2);
    Point3 p{};
    Lie lie = Lie::Other;
    r.required(point_key, p, read_point);
    r.required("lie", lie, read_lie);
    // The reads above are not checked singly; finish() reports a failure, and p and lie are
    // returned only when it reports none.
    if (auto e = r.finish()) return std::unexpected(std::move(*e));
    return std::pair{p, lie};
}

}  // namespace

json::Value to_json(Format f) { return json::enum_value(static_cast<std::size_t>(f), FORMAT_NAMES); }
json::Value to_json(Rotation r) { return json::enum_value(static_cast<std::size_t>(r), ROTATION_NAMES); }
json::Value to_json(Lie l) { return json::enum_value(static_cast<std::size_t>(l), LIE_NAMES); }

json::Value to_json(const ShotEnd& e) {
    // The alternative's position selects its name: a WaterEnd has index 2, hence "Water".
    const auto name = SHOT_END_NAMES[e.index()];
    if (const auto* rest = std::get_if<RestEnd>(&e)) return json::tagged_value(name, placed("pos", rest->pos, rest->lie));
    if (const auto* water = std::get_if<WaterEnd>(&e)) {
        return json::tagged_value(name, placed("drop", water->drop, water->lie));
    }
    // Holed and OutOfBounds hold no data, so the name alone is the whole value.
    return json::Value(name);
}

json::Value to_json(const HoleSetup& h) {
    json::Array tees;
    tees.reserve(h.tees.size());
    for (const auto& t : h.tees) tees.push_back(json::point3(t));
    json::Array green;
    green.reserve(h.green.size());
    for (const auto& g : h.green) green.push_back(json::point2(g));
    // field() takes a plain member, add() a value already built as JSON. The 9 matches the number
    // of keys below and the count given to the reader.
    return json::ObjectWriter{9}
        .field("number", h.number)
        .field("par", h.par)
        .field("handicap", h.handicap)
        .add("tee", json::point3(h.tee))
        .add("tees", json::Value(std::move(tees)))
        .add("pin", json::point3(h.pin))
        .add("green", json::Value(std::move(green)))
        .field("lengths", h.lengths)
        .field("length", h.length)
        .finish();
}

json::Result<Format> from_json(const json::Value& v, std::type_identity<Format>) {
    return json::read_enum<Format>(v, FORMAT_NAMES);
}
json::Result<Rotation> from_json(const json::Value& v, std::type_identity<Rotation>) {
    return json::read_enum<Rotation>(v, ROTATION_NAMES);
}
json::Result<Lie> from_json(const json::Value& v, std::type_identity<Lie>) { return read_lie(v); }

json::Result<ShotEnd> from_json(const json::Value& v, std::type_identity<ShotEnd>) {
    auto tagged = json::read_tagged(v, SHOT_END_VARIANTS);
    if (!tagged) return std::unexpected(std::move(tagged.error()));
    switch (tagged->index) {
        case 0: {
            // Only the two structure variants dereference the payload; the unit cases do not touch
            // it.
            auto p = read_placed(*tagged->payload, "Rest", "pos");
            if (!p) return std::unexpected(std::move(p.error()));
            return ShotEnd{RestEnd{p->first, p->second}};
        }
        case 1: return ShotEnd{HoledEnd{}};
        case 2: {
            auto p = read_placed(*tagged->payload, "Water", "drop");
            if (!p) return std::unexpected(std::move(p.error()));
            return ShotEnd{WaterEnd{p->first, p->second}};
        }
        default: return ShotEnd{OutOfBoundsEnd{}};
    }
}

json::Result<HoleSetup> from_json(const json::Value& v, std::type_identity<HoleSetup>) {
    json::RecordReader r(v, "HoleSetup", 9);
    HoleSetup h;
    h.lengths.clear();
    h.length = 0.0;
    r.required("number", h.number);
    r.required("par", h.par);
    r.nullable("handicap", h.handicap);
    r.required("tee", h.tee, read_point);
    r.required("tees", h.tees, json::list_of(read_point));
    r.required("pin", h.pin, read_point);
    r.required("green", h.green, json::list_of(read_point_2));
    // The two optional trailing keys: when absent, a hole has an empty list and a length of 0.0.
    r.defaulted("lengths", h.lengths);
    r.defaulted("length", h.length);
    if (auto e = r.finish()) return std::unexpected(std::move(*e));
    return h;
}

}  // namespace ballflight
