/*
 * Turns the tree manifest's JSON text into typed records, with one from_json overload per record
 * type, selected by its std::type_identity tag. read_manifest loads the file whole and passes the
 * text to parse_manifest, which asks the JSON reader for a Manifest. Failures come back as the
 * error side of the result at each stage.
 */
#include "quorvane/scene/treemodels_manifest.hpp"

#include "quorvane/files/plain_file.hpp"

namespace quorvane::scene::treemodels {

// The count given to the reader equals the number of fields read below it, here 3. A field added
// to the struct needs both its own read and a higher count.
json::Result<CardsDesc> from_json(const json::Value& v, std::type_identity<CardsDesc>) {
  json::RecordReader r(v, "CardsDesc", 3);
  CardsDesc d;
  r.required("color", d.color);
  r.required("normal", d.normal);
  r.required("alpha", d.alpha);
  return json::finish_record(r, std::move(d));
}

json::Result<ImpDesc> from_json(const json::Value& v, std::type_identity<ImpDesc>) {
  json::RecordReader r(v, "ImpDesc", 6);
  ImpDesc d;
  r.required("color", d.color);
  r.required("normal_depth", d.normal_depth);
  r.required("alpha", d.alpha);
  r.required("frames", d.frames);
  r.required("center", d.center);
  r.required("radius", d.radius);
  return json::finish_record(r, std::move(d));
}

json::Result<WoodDesc> from_json(const json::Value& v, std::type_identity<WoodDesc>) {
  json::RecordReader r(v, "WoodDesc", 2);
  WoodDesc d;
  r.required("color", d.color);
  // Read through nullable to match the std::optional member: a wood entry may have no normal
  // texture.
  r.nullable("normal", d.normal);
  return json::finish_record(r, std::move(d));
}

json::Result<ModelDesc> from_json(const json::Value& v, std::type_identity<ModelDesc>) {
  json::RecordReader r(v, "ModelDesc", 8);
  ModelDesc d;
  r.required("id", d.id);
  r.required("species", d.species);
  r.required("height", d.height);
  r.required("crown_radius", d.crown_radius);
  r.required("mesh", d.mesh);
  r.required("cards", d.cards);
  r.required("impostor", d.impostor);
  r.required("wood", d.wood);
  return json::finish_record(r, std::move(d));
}

json::Result<Manifest> from_json(const json::Value& v, std::type_identity<Manifest>) {
  // The array form of a one-field record is named in the singular.
  if (v.is_array() && v.as_array().empty()) {
    return std::unexpected(json::invalid_length(0, "struct Manifest with 1 element", v));
  }
  json::RecordReader r(v, "Manifest", 1);
  Manifest m;
  r.required("models", m.models);
  return json::finish_record(r, std::move(m));
}

std::expected<Manifest, std::string> parse_manifest(std::string_view text) {
  auto r = json::read_text(text, json::Reads<Manifest>{});
  // The reader's structured error is reduced to its text here, so callers of parse_manifest get
  // only a string.
  if (!r) return std::unexpected(r.error().text());
  return std::move(*r);
}

std::expected<Manifest, std::string> read_manifest(const std::filesystem::path& trees_dir) {
  auto text = files::read_file_whole(trees_dir / manifest_file_name);
  // The file error is passed on unchanged, with the same type as a parse error.
  if (!text) return std::unexpected(text.error());
  return parse_manifest(*text);
}

}  // namespace quorvane::scene::treemodels
