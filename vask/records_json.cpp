/*
 * Maps the package records to and from JSON, with one from_json and one to_json per type. A reader
 * starts from a default record, gives its name and field count to a RecordReader, binds keys to
 * members in a chain, and passes both to finish_record, which yields the record or an error.
 * Members that are records go through the overload for their own type, so a CoursePackage is
 * handled as a tree. The chain order is the element order of the array form, and the two functions
 * of a type must agree on keys for a package to read back equal.
 */
#include "vask/records_json.hpp"

#include <utility>

namespace vask {

// ---- Holes, hazards and boundaries ------------------------------------------------

json::Result<Tee> from_json(const json::Value& v, std::type_identity<Tee>) {
  Tee t;
  // The number counts the chained calls and must change with them; for the array form it is the
  // length named in the error, as in "invalid length 3, expected struct TeeSet with 4 elements".
  json::RecordReader r(v, "Tee", 4);
  r.required("name", t.name)
      .required("position", t.position)
      .required("length_m", t.length_m)
      .required("source", t.source);
  return json::finish_record(r, std::move(t));
}

json::Result<Green> from_json(const json::Value& v, std::type_identity<Green>) {
  Green g;
  json::RecordReader r(v, "Green", 3);
  r.required("centroid", g.centroid).required("polygon", g.polygon).required("source", g.source);
  return json::finish_record(r, std::move(g));
}

json::Result<Pin> from_json(const json::Value& v, std::type_identity<Pin>) {
  Pin p;
  json::RecordReader r(v, "Pin", 3);
  r.required("day", p.day).required("position", p.position).required("source", p.source);
  return json::finish_record(r, std::move(p));
}

json::Result<Hole> from_json(const json::Value& v, std::type_identity<Hole>) {
  Hole h;
  json::RecordReader r(v, "Hole", 13);
  // In the array form a nullable field still holds its place: a hole without a handicap needs null
  // as fifth element, or handicap_source and what follows would shift by one.
  r.required("number", h.number)
      .nullable("name", h.name)
      .required("par", h.par)
      .required("par_source", h.par_source)
      .nullable("handicap", h.handicap)
      .required("handicap_source", h.handicap_source)
      .required("tees", h.tees)
      .required("green", h.green)
      .required("pins", h.pins)
      .required("aim_points", h.aim_points)
      .required("path", h.path)
      .required("path_source", h.path_source)
      .required("hazards", h.hazards);
  return json::finish_record(r, std::move(h));
}

json::Result<Hazard> from_json(const json::Value& v, std::type_identity<Hazard>) {
  Hazard h;
  json::RecordReader r(v, "Hazard", 6);
  // drop_zone is nullable because the writer puts null for it, water_level optional because the
  // writer drops its key when there is no value.
  r.required("id", h.id)
      .required("kind", h.kind)
      .required("polygon", h.polygon)
      .nullable("drop_zone", h.drop_zone)
      .required("source", h.source)
      .optional("water_level", h.water_level);
  return json::finish_record(r, std::move(h));
}

json::Result<BoundaryLine> from_json(const json::Value& v, std::type_identity<BoundaryLine>) {
  BoundaryLine b;
  json::RecordReader r(v, "BoundaryLine", 3);
  r.required("points", b.points).required("kind", b.kind).required("source", b.source);
  return json::finish_record(r, std::move(b));
}

json::Result<OutOfBounds> from_json(const json::Value& v, std::type_identity<OutOfBounds>) {
  OutOfBounds o;
  json::RecordReader r(v, "OutOfBounds", 4);
  // The two lists are defaulted, since the writer leaves them out when empty; with required, a
  // block written without exclusions could not be read back.
  r.required("polygon", o.polygon)
      .required("source", o.source)
      .defaulted("exclusions", o.exclusions)
      .defaulted("lines", o.lines);
  return json::finish_record(r, std::move(o));
}

// Keys keep the order of these calls unless the text is written with sorted keys, so reordering
// the calls changes unsorted output.
json::Value to_json(const Tee& t) {
  return json::ObjectWriter(4)
      .field("name", t.name)
      .field("position", t.position)
      .field("length_m", t.length_m)
      .field("source", t.source)
      .finish();
}

json::Value to_json(const Green& g) {
  return json::ObjectWriter(3)
      .field("centroid", g.centroid)
      .field("polygon", g.polygon)
      .field("source", g.source)
      .finish();
}

json::Value to_json(const Pin& p) {
  return json::ObjectWriter(3)
      .field("day", p.day)
      .field("position", p.position)
      .field("source", p.source)
      .finish();
}

// name and handicap go through field even without a value and come out as null, so the object
// holds thirteen keys in each case. merge_json joins arrays by position, so the tees must keep the
// vector's order for an extension to land in the right tee.
json::Value to_json(const Hole& h) {
  return json::ObjectWriter(13)
      .field("number", h.number)
      .field("name", h.name)
      .field("par", h.par)
      .field("par_source", h.par_source)
      .field("handicap", h.handicap)
      .field("handicap_source", h.handicap_source)
      .field("tees", h.tees)
      .field("green", h.green)
      .field("pins", h.pins)
      .field("aim_points", h.aim_points)
      .field("path", h.path)
      .field("path_source", h.path_source)
      .field("hazards", h.hazards)
      .finish();
}

// The 6 includes water_level, which field_if leaves out when it has no value, so the object has
// five or six keys; an empty drop_zone stays as null.
json::Value to_json(const Hazard& h) {
  return json::ObjectWriter(6)
      .field("id", h.id)
      .field("kind", h.kind)
      .field("polygon", h.polygon)
      .field("drop_zone", h.drop_zone)
      .field("source", h.source)
      .field_if("water_level", h.water_level)
      .finish();
}

json::Value to_json(const BoundaryLine& b) {
  return json::ObjectWriter(3)
      .field("points", b.points)
      .field("kind", b.kind)
      .field("source", b.source)
      .finish();
}

// Two to four keys: with no exclusions and one line, the object holds polygon, source and lines.
json::Value to_json(const OutOfBounds& o) {
  return json::ObjectWriter(4)
      .field("polygon", o.polygon)
      .field("source", o.source)
      .field_unless_empty("exclusions", o.exclusions)
      .field_unless_empty("lines", o.lines)
      .finish();
}

// ---- Terrain, surfaces and conditions -------------------------------------------------

json::Result<Terrain> from_json(const json::Value& v, std::type_identity<Terrain>) {
  Terrain t;
  json::RecordReader r(v, "Terrain", 11);
  // Of the four edges, min_x and max_y are stored, and terrain_rect works out the other two. No
  // range is checked here: a zero width or cell_size reads, and cell_at then finds no cell.
  r.required("heightmap", t.heightmap)
      .required("surface_map", t.surface_map)
      .nullable("ortho", t.ortho)
      .nullable("mesh", t.mesh)
      .required("width", t.width)
      .required("height", t.height)
      .required("cell_size", t.cell_size)
      .required("min_x", t.min_x)
      .required("max_y", t.max_y)
      .required("min_z", t.min_z)
      .required("max_z", t.max_z);
  return json::finish_record(r, std::move(t));
}

json::Result<SurfacePhysics> from_json(const json::Value& v, std::type_identity<SurfacePhysics>) {
  SurfacePhysics p;
  json::RecordReader r(v, "SurfacePhysics", 5);
  // In the array form [0.25, 0.55, 0.25, 0.4, false] yields the same values as
  // fallback_surface_physics, because both follow the member order.
  r.required("restitution", p.restitution)
      .required("friction", p.friction)
      .required("rolling_resistance", p.rolling_resistance)
      .required("spin_retention", p.spin_retention)
      .required("calibrated", p.calibrated);
  return json::finish_record(r, std::move(p));
}

json::Result<SurfaceDef> from_json(const json::Value& v, std::type_identity<SurfaceDef>) {
  // The member default SurfaceCode::Outside does not survive a successful read, as id is required;
  // its reader takes an unsigned 8-bit integer, so 256 fails.
  SurfaceDef s;
  json::RecordReader r(v, "SurfaceDef", 3);
  r.required("id", s.id).required("name", s.name).required("physics", s.physics);
  return json::finish_record(r, std::move(s));
}

json::Result<Conditions> from_json(const json::Value& v, std::type_identity<Conditions>) {
  Conditions c;
  json::RecordReader r(v, "Conditions", 6);
  // Both firmness members are plain strings, so the reader takes any text for them and matches it
  // against no list of words.
  r.required("stimp", c.stimp)
      .required("green_firmness", c.green_firmness)
      .required("fairway_firmness", c.fairway_firmness)
      .required("wind_speed_mps", c.wind_speed_mps)
      .required("wind_direction_deg", c.wind_direction_deg)
      .required("altitude_m", c.altitude_m);
  return json::finish_record(r, std::move(c));
}

json::Value to_json(const Terrain& t) {
  return json::ObjectWriter(11)
      .field("heightmap", t.heightmap)
      .field("surface_map", t.surface_map)
      .field("ortho", t.ortho)
      .field("mesh", t.mesh)
      .field("width", t.width)
      .field("height", t.height)
      .field("cell_size", t.cell_size)
      .field("min_x", t.min_x)
      .field("max_y", t.max_y)
      .field("min_z", t.min_z)
      .field("max_z", t.max_z)
      .finish();
}

json::Value to_json(const SurfacePhysics& p) {
  return json::ObjectWriter(5)
      .field("restitution", p.restitution)
      .field("friction", p.friction)
      .field("rolling_resistance", p.rolling_resistance)
      .field("spin_retention", p.spin_retention)
      .field("calibrated", p.calibrated)
      .finish();
}

json::Value to_json(const SurfaceDef& s) {
  return json::ObjectWriter(3)
      .field("id", s.id)
      .field("name", s.name)
      .field("physics", s.physics)
      .finish();
}

json::Value to_json(const Conditions& c) {
  return json::ObjectWriter(6)
      .field("stimp", c.stimp)
      .field("green_firmness", c.green_firmness)
      .field("fairway_firmness", c.fairway_firmness)
      .field("wind_speed_mps", c.wind_speed_mps)
      .field("wind_direction_deg", c.wind_direction_deg)
      .field("altitude_m", c.altitude_m)
      .finish();
}

// ---- Root and header records ------------------------------------------------------

json::Result<Generator> from_json(const json::Value& v, std::type_identity<Generator>) {
  Generator g;
  json::RecordReader r(v, "Generator", 3);
  // generated_at stays text: its date form is not checked here, and it is written back as it was
  // read.
  r.required("name", g.name).required("version", g.version).required("generated_at", g.generated_at);
  return json::finish_record(r, std::move(g));
}

json::Result<TeeRating> from_json(const json::Value& v, std::type_identity<TeeRating>) {
  TeeRating t;
  json::RecordReader r(v, "TeeRating", 3);
  // Either rating may be null without the other: {"tee":"red","course_rating":71.2,"slope":null}
  // gives a course rating and no slope.
  r.required("tee", t.tee).nullable("course_rating", t.course_rating).nullable("slope", t.slope);
  return json::finish_record(r, std::move(t));
}

json::Result<CourseInfo> from_json(const json::Value& v, std::type_identity<CourseInfo>) {
  CourseInfo c;
  json::RecordReader r(v, "CourseInfo", 9);
  // ratings is defaulted, so a course object without that key still reads, with an empty list.
  // Keys of the extension layer such as recommended are unknown here and skipped.
  r.required("name", c.name)
      .required("public_name", c.public_name)
      .nullable("facility_name", c.facility_name)
      .nullable("osm_ref", c.osm_ref)
      .nullable("country", c.country)
      .nullable("architect", c.architect)
      .required("holes_count", c.holes_count)
      .required("par_total", c.par_total)
      .defaulted("ratings", c.ratings);
  return json::finish_record(r, std::move(c));
}

json::Result<Frame> from_json(const json::Value& v, std::type_identity<Frame>) {
  Frame f;
  json::RecordReader r(v, "Frame", 6);
  // Latitude comes before longitude in the array form; both are doubles, so a swap would go
  // unnoticed by the compiler and move the origin.
  r.required("origin_lat", f.origin_lat)
      .required("origin_lon", f.origin_lon)
      .required("projection", f.projection)
      .required("axes", f.axes)
      .required("units", f.units)
      .required("vertical_datum", f.vertical_datum);
  return json::finish_record(r, std::move(f));
}

json::Result<DataSource> from_json(const json::Value& v, std::type_identity<DataSource>) {
  DataSource d;
  json::RecordReader r(v, "DataSource", 5);
  r.required("name", d.name)
      .required("provider", d.provider)
      .required("license", d.license)
      .required("attribution", d.attribution)
      .required("url", d.url);
  return json::finish_record(r, std::move(d));
}

json::Result<Legal> from_json(const json::Value& v, std::type_identity<Legal>) {
  Legal l;
  json::RecordReader r(v, "Legal", 3);
  // unofficial is required though its member starts as false, so a text without the key fails
  // instead of quietly counting as false.
  r.required("unofficial", l.unofficial)
      .required("notice", l.notice)
      .required("data_license", l.data_license);
  return json::finish_record(r, std::move(l));
}

json::Result<Quality> from_json(const json::Value& v, std::type_identity<Quality>) {
  Quality q;
  json::RecordReader r(v, "Quality", 2);
  // warnings is required, unlike the ratings of a course: a package with none needs an empty list,
  // which the writer gives.
  r.required("tier", q.tier).required("warnings", q.warnings);
  return json::finish_record(r, std::move(q));
}

json::Result<CoursePackage> from_json(const json::Value& v, std::type_identity<CoursePackage>) {
  CoursePackage p;
  // Keys outside these fifteen are skipped, here and in the nested readers. That is what lets a
  // text with the extension layer merged in (recommended in the course, layups in a hole, color in
  // a tee) read back as an equal package.
  json::RecordReader r(v, "CoursePackage", 15);
  r.required("format", p.format)
      .required("format_version", p.format_version)
      .required("generator", p.generator)
      .required("course", p.course)
      .required("frame", p.frame)
      .required("terrain", p.terrain)
      .required("surfaces", p.surfaces)
      .required("holes", p.holes)
      .required("hazards", p.hazards)
      .nullable("out_of_bounds", p.out_of_bounds)
      .required("conditions", p.conditions)
      .nullable("vegetation", p.vegetation)
      .required("sources", p.sources)
      .required("legal", p.legal)
      .required("quality", p.quality);
  return json::finish_record(r, std::move(p));
}

json::Value to_json(const Generator& g) {
  return json::ObjectWriter(3)
      .field("name", g.name)
      .field("version", g.version)
      .field("generated_at", g.generated_at)
      .finish();
}

json::Value to_json(const TeeRating& t) {
  return json::ObjectWriter(3)
      .field("tee", t.tee)
      .field("course_rating", t.course_rating)
      .field("slope", t.slope)
      .finish();
}

json::Value to_json(const CourseInfo& c) {
  return json::ObjectWriter(9)
      .field("name", c.name)
      .field("public_name", c.public_name)
      .field("facility_name", c.facility_name)
      .field("osm_ref", c.osm_ref)
      .field("country", c.country)
      .field("architect", c.architect)
      .field("holes_count", c.holes_count)
      .field("par_total", c.par_total)
      .field("ratings", c.ratings)
      .finish();
}

json::Value to_json(const Frame& f) {
  return json::ObjectWriter(6)
      .field("origin_lat", f.origin_lat)
      .field("origin_lon", f.origin_lon)
      .field("projection", f.projection)
      .field("axes", f.axes)
      .field("units", f.units)
      .field("vertical_datum", f.vertical_datum)
      .finish();
}

json::Value to_json(const DataSource& d) {
  return json::ObjectWriter(5)
      .field("name", d.name)
      .field("provider", d.provider)
      .field("license", d.license)
      .field("attribution", d.attribution)
      .field("url", d.url)
      .finish();
}

json::Value to_json(const Legal& l) {
  return json::ObjectWriter(3)
      .field("unofficial", l.unofficial)
      .field("notice", l.notice)
      .field("data_license", l.data_license)
      .finish();
}

json::Value to_json(const Quality& q) {
  return json::ObjectWriter(2).field("tier", q.tier).field("warnings", q.warnings).finish();
}

// Gives the package without its extension layer, which merge_json adds to this Value afterwards.
// The merge pairs holes by position, so their order here must be the order the layer was built
// for.
json::Value to_json(const CoursePackage& p) {
  return json::ObjectWriter(15)
      .field("format", p.format)
      .field("format_version", p.format_version)
      .field("generator", p.generator)
      .field("course", p.course)
      .field("frame", p.frame)
      .field("terrain", p.terrain)
      .field("surfaces", p.surfaces)
      .field("holes", p.holes)
      .field("hazards", p.hazards)
      .field("out_of_bounds", p.out_of_bounds)
      .field("conditions", p.conditions)
      .field("vegetation", p.vegetation)
      .field("sources", p.sources)
      .field("legal", p.legal)
      .field("quality", p.quality)
      .finish();
}

// Reads straight from text so that an error can be given a line and column; for a Value already in
// memory, such as a merged one, use json::read_as<CoursePackage>.
json::Result<CoursePackage> read_package_text(std::string_view text) {
  return json::read_text(text, json::Reads<CoursePackage>{});
}

}  // namespace vask
