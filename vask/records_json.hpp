// JSON readers and writers of the package records (course.json without its
// extension layer). Readers accept the object form (unknown keys skipped, a
// repeated field refused) and the array form of the fields in declared order;
// writers give objects holding every key (null for an absent value), except
// water_level of a hazard and the empty exclusions and lines of the
// out-of-bounds block, which are left out.
#pragma once

#include <string_view>
#include <type_traits>

#include "json/build.hpp"
#include "json/read.hpp"
#include "vask/json_rules.hpp"
#include "vask/package.hpp"

namespace vask {

json::Result<Tee> from_json(const json::Value& v, std::type_identity<Tee>);
json::Result<Green> from_json(const json::Value& v, std::type_identity<Green>);
json::Result<Pin> from_json(const json::Value& v, std::type_identity<Pin>);
json::Result<Hole> from_json(const json::Value& v, std::type_identity<Hole>);
json::Result<Hazard> from_json(const json::Value& v, std::type_identity<Hazard>);
json::Result<BoundaryLine> from_json(const json::Value& v, std::type_identity<BoundaryLine>);
json::Result<OutOfBounds> from_json(const json::Value& v, std::type_identity<OutOfBounds>);
json::Result<Terrain> from_json(const json::Value& v, std::type_identity<Terrain>);
json::Result<SurfacePhysics> from_json(const json::Value& v, std::type_identity<SurfacePhysics>);
json::Result<SurfaceDef> from_json(const json::Value& v, std::type_identity<SurfaceDef>);
json::Result<Conditions> from_json(const json::Value& v, std::type_identity<Conditions>);
json::Result<Generator> from_json(const json::Value& v, std::type_identity<Generator>);
json::Result<TeeRating> from_json(const json::Value& v, std::type_identity<TeeRating>);
json::Result<CourseInfo> from_json(const json::Value& v, std::type_identity<CourseInfo>);
json::Result<Frame> from_json(const json::Value& v, std::type_identity<Frame>);
json::Result<DataSource> from_json(const json::Value& v, std::type_identity<DataSource>);
json::Result<Legal> from_json(const json::Value& v, std::type_identity<Legal>);
json::Result<Quality> from_json(const json::Value& v, std::type_identity<Quality>);
json::Result<CoursePackage> from_json(const json::Value& v, std::type_identity<CoursePackage>);

json::Value to_json(const Tee& t);
json::Value to_json(const Green& g);
json::Value to_json(const Pin& p);
json::Value to_json(const Hole& h);
json::Value to_json(const Hazard& h);
json::Value to_json(const BoundaryLine& b);
json::Value to_json(const OutOfBounds& o);
json::Value to_json(const Terrain& t);
json::Value to_json(const SurfacePhysics& p);
json::Value to_json(const SurfaceDef& s);
json::Value to_json(const Conditions& c);
json::Value to_json(const Generator& g);
json::Value to_json(const TeeRating& r);
json::Value to_json(const CourseInfo& c);
json::Value to_json(const Frame& f);
json::Value to_json(const DataSource& d);
json::Value to_json(const Legal& l);
json::Value to_json(const Quality& q);
json::Value to_json(const CoursePackage& p);

// Reads a whole course.json text as the package; errors carry line and column.
json::Result<CoursePackage> read_package_text(std::string_view text);

}  // namespace vask
