#pragma once
// Cuts a TCP byte stream into whole top-level JSON objects.
//
// Launch monitors send bare JSON objects with no length prefix and no
// required separator. The framer only tracks braces, brackets and strings to
// find where an object ends; the JSON reader parses the object's bytes.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.hpp"

namespace openconnect {

// Largest object the framer collects, in bytes.
inline constexpr std::size_t max_object_bytes = 1048576;
// Longest excerpt of stray data quoted in an error.
inline constexpr std::size_t stray_excerpt_bytes = 40;

// One thing found in the stream: a parsed JSON object or an error text.
using FramedItem = std::expected<json::Value, std::string>;

struct JsonFramer {
    std::string object;        // bytes of the object being collected
    std::string stray_excerpt; // beginning of the current stray run
    std::size_t depth = 0;     // brackets and braces open in the object
    std::size_t stray_count = 0;
    bool in_string = false;
    bool escape = false;
    bool stray_open = false;
    bool stray_reported = false;

    // Feeds received bytes; returns what they completed, in stream order.
    // State is kept between calls, so an object may span any number of them.
    std::vector<FramedItem> push(std::string_view bytes);
};

}  // namespace openconnect
