/*
 * Turns vegetation records into JSON text and back. Reading goes from the text to the
 * VegetationFile overload of from_json, whose instances are read by the TreeInstance one; writing
 * appends straight to one string. Both directions spell out the keys, so renaming one means
 * changing the reader and the writer together.
 */
#include "vask/vegetation_json.hpp"

#include <cmath>
#include <cstddef>
#include <utility>

#include "json/write.hpp"

namespace vask {

json::Result<TreeInstance> from_json(const json::Value& v, std::type_identity<TreeInstance>) {
  TreeInstance t;
  // The 5 is the length quoted in the error for a tree given as an array, and the required calls
  // follow the order of that array's elements, so both must follow a change of fields.
  json::RecordReader r(v, "TreeInstance", 5);
  r.required("position", t.position)
      .required("height", t.height)
      .required("crown_radius", t.crown_radius)
      .required("kind", t.kind)
      .required("source", t.source);
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return t;
}

json::Result<VegetationFile> from_json(const json::Value& v, std::type_identity<VegetationFile>) {
  VegetationFile f;
  json::RecordReader r(v, "VegetationFile", 3);
  r.required("format", f.format)
      .required("format_version", f.format_version)
      .required("instances", f.instances);
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return f;
}

json::Result<VegetationFile> read_vegetation_text(std::string_view text) {
  return json::read_text(text, json::Reads<VegetationFile>{});
}

void write_tree(std::string& out, const TreeInstance& tree) {
  out += "{\"position\":[";
  json::append_double(out, tree.position.x);
  out += ',';
  json::append_double(out, tree.position.y);
  out += ',';
  json::append_double(out, tree.position.z);
  out += "],\"height\":";
  json::append_double(out, tree.height);
  out += ",\"crown_radius\":";
  json::append_double(out, tree.crown_radius);
  out += ",\"kind\":";
  json::append_string(out, tree.kind);
  out += ",\"source\":";
  json::append_string(out, provenance_name(tree.source));
  out += '}';
}

std::string write_vegetation_text(const VegetationFile& file) {
  std::string out;
  // Only an estimate to save regrowth: two trees reserve 64 + 2 * 110 = 284 bytes, and longer text
  // makes the string grow.
  out.reserve(64 + file.instances.size() * 110);
  out += "{\"format\":";
  json::append_string(out, file.format);
  out += ",\"format_version\":";
  json::append_string(out, file.format_version);
  out += ",\"instances\":[";
  for (std::size_t i = 0; i < file.instances.size(); ++i) {
    if (i > 0) out += ',';
    write_tree(out, file.instances[i]);
  }
  out += "]}";
  return out;
}

// Stops at the first such number in file order, so a NaN height in the second tree gives
// "instances[1].height". write_tree would print that height as null, which the reader refuses.
std::optional<std::string> find_non_finite(const VegetationFile& file) {
  for (std::size_t i = 0; i < file.instances.size(); ++i) {
    const TreeInstance& t = file.instances[i];
    const std::string at = "instances[" + std::to_string(i) + "]";
    if (!std::isfinite(t.position.x)) return at + ".position[0]";
    if (!std::isfinite(t.position.y)) return at + ".position[1]";
    if (!std::isfinite(t.position.z)) return at + ".position[2]";
    if (!std::isfinite(t.height)) return at + ".height";
    if (!std::isfinite(t.crown_radius)) return at + ".crown_radius";
  }
  return std::nullopt;
}

}  // namespace vask
