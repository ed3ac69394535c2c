/*
 * Applies the link's parse settings to one framed object and reduces a parse failure to its text,
 * which JsonFramer::push puts in its error item.
 */
#include "openconnect/json_read.hpp"

#include "json/parse.hpp"

namespace openconnect {

std::expected<json::Value, std::string> read_json_object(std::string_view bytes) {
    json::ParseOptions options;
    options.recursion_limit = 128;
    options.duplicates = json::DuplicateKeys::last_wins;
    options.sort_keys = true;
    auto value = json::parse(bytes, options);
    if (!value) return std::unexpected(value.error().text());
    return std::move(*value);
}

}  // namespace openconnect
