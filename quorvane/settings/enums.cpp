/*
 * Builds the message from_name returns when no name matches; names keep the order given, and an
 * empty list adds nothing after the prefix.
 */
#include "quorvane/settings/enums.hpp"

namespace quorvane::inline settings {

std::string unknown_variant_error(std::string_view text, std::span<const std::string_view> names) {
  std::string out = "unknown variant `";
  out += text;
  out += "`, expected one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += '`';
    out += names[i];
    out += '`';
  }
  return out;
}

}  // namespace quorvane::settings
