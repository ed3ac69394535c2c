// The configuration file as the game reads it at start. Two promises of its
// reader are checked on every input: reading the text and reading the parsed
// value accept the same documents, and a file the game writes always reads
// back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/parse.hpp"
#include "quorvane/settings/settings_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto config = quorvane::read_config_text(text);
  if (const auto value = json::parse(text)) {
    if (quorvane::read_config(*value).has_value() != config.has_value()) std::abort();
  }
  if (!config) return 0;
  if (!quorvane::read_config_text(quorvane::write_config_text(*config))) std::abort();
  return 0;
}
