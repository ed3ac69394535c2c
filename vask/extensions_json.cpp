/*
 * Converts the extension layer between its structs and JSON values, and folds one JSON value into
 * another. Readers fill a local record field by field, and finish_record then yields the record or
 * an error; the readers of lists and nested records rely on those of the smaller types. Writers
 * use the same keys as the readers, so a key renamed on one side must be renamed on the other. The
 * merge lets the layer share a document with the package.
 */
#include "vask/extensions_json.hpp"

#include <cstddef>
#include <utility>

namespace vask {

// The type_identity argument carries no data; it selects the overload, since functions cannot
// differ by return type alone.
json::Result<TeeSet> from_json(const json::Value& v, std::type_identity<TeeSet>) {
  TeeSet t;
  // Here and in the readers below, the number equals the count of fields read, so it changes when
  // a field is added.
  json::RecordReader r(v, "TeeSet", 4);
  r.required("name", t.name)
      .nullable("color", t.color)
      .required("holes", t.holes)
      .required("total_length_m", t.total_length_m);
  return json::finish_record(r, std::move(t));
}

json::Result<Recommended> from_json(const json::Value& v, std::type_identity<Recommended>) {
  Recommended c;
  json::RecordReader r(v, "Recommended", 5);
  r.required("stimp", c.stimp)
      .required("green_firmness", c.green_firmness)
      .required("fairway_firmness", c.fairway_firmness)
      .required("elevation_m", c.elevation_m)
      .required("source", c.source);
  return json::finish_record(r, std::move(c));
}

json::Result<CourseExtensions> from_json(const json::Value& v,
                                         std::type_identity<CourseExtensions>) {
  CourseExtensions c;
  json::RecordReader r(v, "CourseExtensions", 1);
  r.optional("recommended", c.recommended);
  return json::finish_record(r, std::move(c));
}

json::Result<TeeExtensions> from_json(const json::Value& v, std::type_identity<TeeExtensions>) {
  TeeExtensions t;
  json::RecordReader r(v, "TeeExtensions", 1);
  r.optional("color", t.color);
  return json::finish_record(r, std::move(t));
}

json::Result<HoleExtensions> from_json(const json::Value& v, std::type_identity<HoleExtensions>) {
  HoleExtensions h;
  json::RecordReader r(v, "HoleExtensions", 4);
  r.optional("green_front", h.green_front)
      .optional("green_back", h.green_back)
      .defaulted("layups", h.layups)
      .defaulted("tees", h.tees);
  return json::finish_record(r, std::move(h));
}

json::Result<Extensions> from_json(const json::Value& v, std::type_identity<Extensions>) {
  Extensions e;
  json::RecordReader r(v, "Extensions", 3);
  r.defaulted("tee_sets", e.tee_sets).defaulted("course", e.course).defaulted("holes", e.holes);
  return json::finish_record(r, std::move(e));
}

json::Value to_json(const TeeSet& t) {
  return json::ObjectWriter(4)
      .field("name", t.name)
      .field_if("color", t.color)
      .field("holes", t.holes)
      .field("total_length_m", t.total_length_m)
      .finish();
}

json::Value to_json(const Recommended& c) {
  return json::ObjectWriter(5)
      .field("stimp", c.stimp)
      .field("green_firmness", c.green_firmness)
      .field("fairway_firmness", c.fairway_firmness)
      .field("elevation_m", c.elevation_m)
      .field("source", c.source)
      .finish();
}

json::Value to_json(const CourseExtensions& c) {
  return json::ObjectWriter(1).field_if("recommended", c.recommended).finish();
}

json::Value to_json(const TeeExtensions& t) {
  return json::ObjectWriter(1).field_if("color", t.color).finish();
}

// A hole without extensions becomes an empty object, which still takes its place in the array and
// so keeps later holes at their index.
json::Value to_json(const HoleExtensions& h) {
  return json::ObjectWriter(4)
      .field_if("green_front", h.green_front)
      .field_if("green_back", h.green_back)
      .field_unless_empty("layups", h.layups)
      .field_unless_empty("tees", h.tees)
      .finish();
}

json::Value to_json(const Extensions& e) {
  json::ObjectWriter w(3);
  w.field_unless_empty("tee_sets", e.tee_sets);
  // The course part is a struct, not a list, so its single field decides; otherwise an empty
  // object would be written.
  if (e.course.recommended) w.field("course", e.course);
  w.field_unless_empty("holes", e.holes);
  return w.finish();
}

json::Result<Extensions> read_extensions_text(std::string_view text) {
  return json::read_text(text, json::Reads<Extensions>{});
}

void merge_json(json::Value& base, json::Value overlay) {
  if (base.is_array() && overlay.is_array()) {
    json::Array& into = base.as_array();
    json::Array& from = overlay.as_array();
    // Elements pair up by position, and a shorter overlay leaves the tail of the base alone: [1,
    // 2] with [9] gives [9, 2], [1] with [9, 8] gives [9, 8].
    for (std::size_t i = 0; i < from.size(); ++i) {
      if (i < into.size()) merge_json(into[i], std::move(from[i]));
      else into.push_back(std::move(from[i]));
    }
    return;
  }
  if (base.is_object() && overlay.is_object()) {
    for (json::Member& m : overlay.as_object()) {
      // The key is looked up anew for each member, because appending may move the base's members
      // in memory.
      if (json::Value* existing = base.find(m.key)) merge_json(*existing, std::move(m.value));
      else base.as_object().emplace_back(std::move(m.key), std::move(m.value));
    }
    return;
  }
  // Also reached when the kinds differ, so a number or null in the overlay replaces a whole object
  // or array.
  base = std::move(overlay);
}

}  // namespace vask
