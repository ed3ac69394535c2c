// The JSON reader under every option the modules use, the validator, and the
// writers: whatever the reader accepts, the compact writer gives back text
// that reads as the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/parse.hpp"
#include "json/write.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)json::validate(text);

  json::ParseOptions lenient;
  lenient.duplicates = json::DuplicateKeys::last_wins;
  lenient.sort_keys = true;
  lenient.lossy_utf8 = true;
  lenient.only_members = std::vector<std::string>{"BallData", "ClubData"};
  (void)json::parse(text, lenient);

  json::ParseOptions raw;
  raw.raw_members = {"data", "game"};
  (void)json::parse(text, raw);

  const auto value = json::parse(text);
  if (!value) return 0;
  (void)json::write_pretty(*value, json::KeyOrder::sorted);
  const auto again = json::parse(json::write_compact(*value));
  if (!again || !(*again == *value)) std::abort();
  return 0;
}
