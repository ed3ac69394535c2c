// What a launch monitor sends, as the Open Connect server reads it: the
// stream cut into objects by the framer (in pieces of the sizes the input's
// first byte chooses, since TCP may split anywhere), each object read as a
// shot message and answered.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "openconnect/framer.hpp"
#include "openconnect/messages.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  openconnect::JsonFramer framer;
  while (!stream.empty()) {
    const std::size_t n = std::min(piece, stream.size());
    for (const openconnect::FramedItem& item : framer.push(stream.substr(0, n))) {
      if (!item) {
        (void)openconnect::invalid_json_response(item.error()).to_json();
        continue;
      }
      const auto message = openconnect::ShotMessage::parse(*item);
      (void)(message ? openconnect::shot_response() : openconnect::invalid_shot_response(message.error())).to_json();
    }
    stream.remove_prefix(n);
  }
  return 0;
}
