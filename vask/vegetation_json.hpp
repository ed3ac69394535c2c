// JSON form of the vegetation file: read like the other records, printed
// straight from the records as one compact line with keys in declared order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "json/read.hpp"
#include "vask/json_rules.hpp"
#include "vask/vegetation.hpp"

namespace vask {

json::Result<TreeInstance> from_json(const json::Value& v, std::type_identity<TreeInstance>);
json::Result<VegetationFile> from_json(const json::Value& v, std::type_identity<VegetationFile>);

// Reads a whole vegetation file text; errors carry line and column.
json::Result<VegetationFile> read_vegetation_text(std::string_view text);

// Appends {"position":[x,y,z],"height":..,"crown_radius":..,"kind":..,"source":..}.
// A number that is not finite is printed as null.
void write_tree(std::string& out, const TreeInstance& tree);
// The whole file: {"format":..,"format_version":..,"instances":[..]}, no final line break.
std::string write_vegetation_text(const VegetationFile& file);

// Path of the first number that is not finite ("instances[3].height"), if any.
std::optional<std::string> find_non_finite(const VegetationFile& file);

}  // namespace vask
