// Relay server: listeners, admission, the table of peers and their outbound
// queues. One lock guards the whole relay state; every function below that
// takes `RelayState&` expects that lock to be held by the caller.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "relay/outbox.hpp"
#include "relay/protocol.hpp"
#include "relay/rooms.hpp"

namespace relay {

using Address = boost::asio::ip::address;
using Endpoint = boost::asio::ip::tcp::endpoint;

// Connection limits and time-outs. The defaults are the relay's figures;
// tests shorten the time-outs.
struct Limits {
  std::size_t max_peers = 256;
  std::uint32_t max_per_address = 16;
  std::size_t queue_messages = 256;
  std::uint64_t queue_bytes = 4 * 1024 * 1024;
  std::size_t max_line = 1024 * 1024;  // line feed included; WebSocket message and frame size
  std::size_t read_buffer = 8192;
  std::chrono::milliseconds write_timeout{15'000};
  std::chrono::milliseconds tcp_read_timeout{60'000};
  std::chrono::milliseconds ws_handshake_timeout{10'000};
  std::chrono::milliseconds ws_poll{40};
  std::chrono::milliseconds ws_silence{60'000};
  std::chrono::milliseconds accept_pause{50};
};

struct Settings {
  // WebSocket connections from these addresses may name the real client in
  // their proxy headers; every other connection keeps its socket address.
  std::vector<Address> trusted_proxies;
  Limits limits;
  // Connection events for an operator's console; none by default (a relay
  // hosted inside the game says nothing).
  std::function<void(std::string_view)> log;
};

// A second descriptor on a peer's socket, used only to shut the connection
// down from another thread. Closed with the peer record.
struct ControlHandle {
  int fd = -1;

  ControlHandle() = default;
  explicit ControlHandle(int f) : fd(f) {}
  ControlHandle(ControlHandle&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
  ControlHandle& operator=(ControlHandle&& o) noexcept;
  ControlHandle(const ControlHandle&) = delete;
  ControlHandle& operator=(const ControlHandle&) = delete;
  ~ControlHandle();

  // Makes a new handle on the socket behind `socket_fd` (-1 inside on failure).
  static ControlHandle duplicate(int socket_fd);
  // Shuts the socket down in both directions; errors are ignored.
  void shutdown_both() const;
};

struct Peer {
  std::shared_ptr<Outbox> outbox;  // sending side
  std::string name;
  std::optional<std::string> room;
  std::shared_ptr<std::atomic<std::uint64_t>> pending;
  ControlHandle control;
  std::uint32_t bad_passwords = 0;
  Address ip;
};

struct RelayState {
  std::unordered_map<PeerId, Peer> peers_by_id;
  std::unordered_map<std::string, Room> rooms_by_name;
  std::map<Address, std::uint32_t> ip_counts;
  PeerId next_id = 0;
  Limits limits;
};

struct Relay {
  explicit Relay(Settings s) : settings(std::move(s)) { state.limits = settings.limits; }

  const Settings settings;
  std::mutex lock;
  RelayState state;  // guarded by `lock`
};

struct BoundAddresses {
  Endpoint tcp;
  std::optional<Endpoint> ws;
};

// Starts a relay: a raw-TCP listener and, when `ws_address` is given, a
// WebSocket listener ("host:port", "[v6]:port"; port 0 lets the system
// choose). The relay runs on its own threads until the process ends.
std::expected<BoundAddresses, std::error_code> start(std::string_view tcp_address,
                                                     std::optional<std::string_view> ws_address,
                                                     Settings settings = {});
// The game's entry: a raw-TCP listener only.
std::expected<Endpoint, std::error_code> start_tcp(std::string_view tcp_address);

// Admission, with the lock held. On refusal nothing changes and `control` is
// closed.
struct Registration {
  std::shared_ptr<Outbox> outbox;  // receiving side
  PeerId id = 0;
  std::shared_ptr<std::atomic<std::uint64_t>> pending;
};
std::optional<Registration> register_peer(RelayState& relay, const Address& ip,
                                          ControlHandle control);
void unregister_peer(RelayState& relay, PeerId id);

// Serialises once and queues for one peer.
void send_to(RelayState& relay, PeerId id, const ServerMsg& msg);
// Queues without ever waiting; a peer whose queue is full or whose byte
// budget is spent is shut down instead.
void enqueue(RelayState& relay, PeerId id, const SharedText& text);
void close_peer(RelayState& relay, PeerId id);
std::string peer_name(const RelayState& relay, PeerId id);

// The text sent to a refused connection, without line end.
inline constexpr std::string_view relay_full_text = R"({"t":"error","msg":"relais complet"})";

// Turns a v4-mapped IPv6 address into its IPv4 form.
Address normalize_address(const Address& a);

}  // namespace relay
