#pragma once
// How the launch-monitor link reads one framed object: nesting limited to 128
// levels, a repeated key keeps its last value, members in byte order of keys.

#include <expected>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace openconnect {

// The reader's description of the failure on error (with line and column).
std::expected<json::Value, std::string> read_json_object(std::string_view bytes);

}  // namespace openconnect
