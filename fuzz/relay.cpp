// What peers send to the room relay, as its reader takes it: lines of at
// most the relay's line limit, valid UTF-8 only, each handled by a fresh
// relay. Lines alternate between two peers, so that rooms, passwords and
// forwarding between members are reached.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

#include "common/utf8.hpp"
#include "relay/rooms.hpp"
#include "relay/server.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  relay::Relay relay{relay::Settings{}};
  std::array<relay::PeerId, 2> ids{};
  {
    std::lock_guard lock(relay.lock);
    const auto ip = boost::asio::ip::make_address("192.0.2.1");
    for (auto& id : ids) {
      const auto registered = relay::register_peer(relay.state, ip, relay::ControlHandle{});
      if (!registered) return 0;
      id = registered->id;
    }
  }
  std::array<relay::Session, 2> sessions;
  std::array<bool, 2> open{true, true};
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (std::size_t turn = 0; !input.empty() && (open[0] || open[1]); ++turn) {
    const std::size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end == std::string_view::npos ? input.size() : end + 1);
    input.remove_prefix(line.size());
    const std::size_t who = turn % 2;
    if (!open[who]) continue;
    open[who] = line.size() <= relay.settings.limits.max_line && common::is_valid_utf8(line) &&
                relay::handle_line(relay, ids[who], line, sessions[who]);
  }
  std::lock_guard lock(relay.lock);
  for (const auto id : ids) relay::unregister_peer(relay.state, id);
  return 0;
}
