// JSON readers and writers of the extension layer, and the deep merge that
// puts the layer into the package's value. The layer's writers leave out
// absent values and empty lists, so its value holds only keys with data.
#pragma once

#include <string_view>
#include <type_traits>

#include "json/build.hpp"
#include "json/read.hpp"
#include "vask/extensions.hpp"
#include "vask/json_rules.hpp"

namespace vask {

json::Result<TeeSet> from_json(const json::Value& v, std::type_identity<TeeSet>);
json::Result<Recommended> from_json(const json::Value& v, std::type_identity<Recommended>);
json::Result<CourseExtensions> from_json(const json::Value& v, std::type_identity<CourseExtensions>);
json::Result<TeeExtensions> from_json(const json::Value& v, std::type_identity<TeeExtensions>);
json::Result<HoleExtensions> from_json(const json::Value& v, std::type_identity<HoleExtensions>);
json::Result<Extensions> from_json(const json::Value& v, std::type_identity<Extensions>);

json::Value to_json(const TeeSet& t);
json::Value to_json(const Recommended& r);
json::Value to_json(const CourseExtensions& c);
json::Value to_json(const TeeExtensions& t);
json::Value to_json(const HoleExtensions& h);
json::Value to_json(const Extensions& e);

// Reads the layer out of a whole course.json text; errors carry line and column.
json::Result<Extensions> read_extensions_text(std::string_view text);

// Deep merge of `overlay` into `base`: arrays element by element (extra
// overlay elements appended), objects key by key (new keys added), anything
// else replaced whole by the overlay.
void merge_json(json::Value& base, json::Value overlay);

}  // namespace vask
