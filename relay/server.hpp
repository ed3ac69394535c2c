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

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "relay/event_log.hpp"
#include "relay/outbox.hpp"
#include "relay/protocol.hpp"
#include "relay/rooms.hpp"

namespace relay {

using Address = boost::asio::ip::address;
using Endpoint = boost::asio::ip::tcp::endpoint;

// Growing waits after wrong room passwords: the first `free_tries` cost
// nothing, then each one closes the door for `first`, twice as long each
// time, up to `longest`. Forgotten after `forget` without a wrong password.
struct PasswordBackoff {
  std::uint32_t free_tries = 10;
  std::chrono::milliseconds first{1'000};
  std::chrono::milliseconds longest{300'000};
  std::chrono::milliseconds forget{900'000};
};

// Connection limits and time-outs. The defaults are the relay's figures;
// tests shorten the time-outs.
struct Limits {
  std::size_t max_peers = 256;
  // Connections per client address (IPv6: per /64), counted from their first
  // byte: admitted ones and those still in their WebSocket handshake alike.
  std::uint32_t max_per_address = 16;
  // Connections accepted and not yet admitted, per listener. A handshake
  // takes milliseconds; the cap keeps silent ones from holding a descriptor
  // and a thread each until every new player is locked out.
  std::size_t max_pending = 128;
  // Of those, per client address: a game opens one connection at a time, so
  // a few are plenty, and a handful of addresses cannot take every place.
  std::uint32_t max_pending_per_address = 4;
  // And per network (`network_key`), whose addresses one holder may use in
  // turn.
  std::uint32_t max_pending_per_network = 16;
  // When a WebSocket listener's places are all taken, a newcomer gets the
  // place of the oldest handshake still unfinished after this (a game's takes
  // milliseconds), unless its own address lately let a handshake drop: silent
  // handshakes re-opened from many addresses then cannot keep every newcomer
  // out. Such an address is remembered for `failed_handshake_memory`.
  std::chrono::milliseconds evict_after{250};
  std::chrono::milliseconds failed_handshake_memory{60'000};
  // Answers waiting for one peer. The members of a room may each spend
  // their burst at the same moment, and a member may come back for a new
  // burst: the count must hold many such bursts, and the bytes decide when
  // a peer that does not read is cut.
  std::size_t queue_messages = 8192;
  std::uint64_t queue_bytes = 4 * 1024 * 1024;
  std::size_t max_line = 1024 * 1024;  // line feed included; WebSocket message and frame size
  std::size_t read_buffer = 8192;
  std::chrono::milliseconds write_timeout{15'000};
  // Longest wait for a whole raw-TCP line (from the end of the previous one),
  // however its bytes trickle in.
  std::chrono::milliseconds tcp_read_timeout{60'000};
  std::chrono::milliseconds ws_handshake_timeout{10'000};
  std::chrono::milliseconds ws_poll{40};
  std::chrono::milliseconds ws_silence{60'000};
  // An admitted peer that neither said hello nor entered a room within this
  // is cut: games say hello at once, and a seat kept by a silent connection
  // is one a player cannot have.
  std::chrono::milliseconds greeting_grace{10'000};
  std::chrono::milliseconds accept_pause{50};
  // How long a connection that the relay ends after its last answer still
  // takes in (and drops) what its peer sends, so that the close does not
  // reset the connection before the answer is read; for a WebSocket, how long
  // it waits for the peer's answer to its close message.
  std::chrono::milliseconds close_linger{1'000};
  // Per client address (surviving reconnects) and per room, whoever guesses:
  // once a room's free tries are spent, it checks at most one password a
  // second, from any address, until it has had none wrong for `forget`.
  PasswordBackoff address_passwords{};
  PasswordBackoff room_passwords{30, std::chrono::milliseconds{1'000}, std::chrono::milliseconds{1'000},
                                 std::chrono::milliseconds{900'000}};
  // A join held back for its room's once-a-second check keeps its turn in
  // the room's queue for as long as it asks again within this.
  std::chrono::milliseconds password_turn_hold{3'000};
  // How often the operator's log counts the events it did not write one by one.
  std::chrono::milliseconds log_window{10'000};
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

// The peer's socket as seen from other threads, used only to shut the
// connection down. It is the connection's own descriptor, not a copy (a copy
// per peer is what ran the relay out of descriptors): the connection thread
// closes that descriptor only after it removed the peer record under the
// lock, and every shutdown happens under that lock, so none can reach a
// reused descriptor.
struct ControlHandle {
  int fd = -1;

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
  Address ip;  // as counted: `limit_key` of the client address
};

// One connection accepted and not yet admitted.
struct PendingEntry {
  int fd = -1;  // shut down when its place goes to a newcomer; closed only after the entry is gone
  Address address;  // `limit_key` of the socket address
  Address network;  // `network_key` of it
  std::chrono::steady_clock::time_point since;
  bool trusted = false;        // from a trusted proxy: no limit of its own, never dropped nor remembered
  bool remember_drop = true;   // dropped unadmitted: its address is remembered (not a refused peer's goodbye)
  bool dropped = false;        // shut down for a newcomer; no longer counted
};

// The connections of one listener that are accepted and not yet admitted.
struct PendingPlaces {
  std::size_t total = 0;  // those not dropped
  std::size_t dropping = 0;  // dropped, their threads not yet ended
  std::map<Address, std::uint32_t> by_address;  // by `limit_key` of the socket address
  std::map<Address, std::uint32_t> by_network;  // by `network_key`
  std::map<std::uint64_t, PendingEntry> entries;  // in order of arrival
  std::uint64_t next_entry = 0;
};

enum class Listener { tcp, ws };

struct RelayState {
  std::unordered_map<PeerId, Peer> peers_by_id;
  std::unordered_map<std::string, Room> rooms_by_name;
  std::map<Address, std::uint32_t> ip_counts;  // admitted connections, by `limit_key`
  // Each listener has its own places: silent WebSocket handshakes, however
  // many, never keep a raw-TCP player out.
  PendingPlaces pending_tcp;
  PendingPlaces pending_ws;
  // Wrong room passwords by `limit_key` of the client address, kept across
  // reconnects.
  std::map<Address, PasswordFailures> password_failures;
  // Addresses (`handshake_key`) whose WebSocket handshake lately ended
  // unfinished, and until when they are remembered.
  std::map<Address, std::chrono::steady_clock::time_point> failed_handshakes;
  PeerId next_id = 0;
  Limits limits;

  PendingPlaces& pending(Listener l) { return l == Listener::ws ? pending_ws : pending_tcp; }
  const PendingPlaces& pending(Listener l) const { return l == Listener::ws ? pending_ws : pending_tcp; }
};

struct Relay {
  explicit Relay(Settings s) : settings(std::move(s)) {
    state.limits = settings.limits;
    init_event_log(log, settings.log, settings.limits.log_window);
  }

  bool is_trusted_proxy(const Address& ip) const;

  const Settings settings;
  std::mutex lock;
  RelayState state;  // guarded by `lock`
  EventLog log;      // has a lock of its own
  // The WebSocket layer gives every stream a timer bound to an I/O context;
  // the relay's WebSocket peers are served with blocking calls and never use
  // it, so one context, never run, serves them all (a context of their own
  // would cost each peer three more descriptors).
  boost::asio::io_context ws_timers;
};

// A connection counted from its first byte until it is admitted or ends: it
// holds one of its listener's pending places. Given back under the lock at
// admission, else when it goes (before its socket is closed).
class PendingSlot {
 public:
  PendingSlot() = default;
  PendingSlot(Relay& relay, Listener listener, std::uint64_t entry)
      : relay_(&relay), listener_(listener), entry_(entry) {}
  PendingSlot(PendingSlot&& o) noexcept
      : relay_(std::exchange(o.relay_, nullptr)), listener_(o.listener_), entry_(o.entry_) {}
  PendingSlot& operator=(PendingSlot&&) = delete;
  PendingSlot(const PendingSlot&) = delete;
  ~PendingSlot();

  // With the lock held, at admission. False when the place went to a
  // newcomer meanwhile: the connection is to end unadmitted.
  bool release(RelayState& state);
  // With the lock held, after `release`: counts the connection again, over
  // the limits, while the relay says goodbye to a peer it refused (a peer
  // that never answers must not hold a thread uncounted).
  void hold_again(Relay& relay, RelayState& state, int fd, const Address& ip);

 private:
  Relay* relay_ = nullptr;
  Listener listener_ = Listener::tcp;
  std::uint64_t entry_ = 0;
};

// At accept, with the lock held: takes a pending place of `listener` for the
// connection `fd` from `ip`, or refuses (none). `trusted` for a trusted
// proxy, whose clients are only known after their handshake. A WebSocket
// newcomer turned away by its network's or its listener's limit takes the
// place of the oldest handshake left unfinished past `evict_after` (of its
// network, or of a network holding more places than its own), whose socket is
// shut down; `dropped` then names that handshake's address. Never for an
// address whose own handshakes lately failed, so that silent handshakes do not
// push each other out for ever.
struct PendingTake {
  std::optional<std::uint64_t> entry;
  std::optional<Address> dropped;
};
PendingTake take_pending_place(RelayState& relay, Listener listener, const Address& ip, bool trusted, int fd,
                               std::chrono::steady_clock::time_point now);

// Raises the process's open-descriptor limit to its hard limit; returns the
// limits before and after (equal when nothing could change).
std::pair<std::uint64_t, std::uint64_t> raise_descriptor_limit();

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

// Admission, with the lock held. On refusal nothing changes. The address's
// other connections still in their handshake count against its limit.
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

// What the per-address limits count: an IPv4 address as it is, an IPv6
// address by its /64 network (one subscriber usually holds a whole /64, so
// counting addresses one by one would give it endless fresh ones).
Address limit_key(const Address& a);

// The network an address belongs to, for limits that one holder of many
// addresses must not escape: an IPv4 /24, an IPv6 /48 (a site's usual
// allocation).
Address network_key(const Address& a);

// Whose failed handshakes are remembered together: an IPv4 address, an IPv6
// /48 (whose /64s a holder has by the thousand).
Address handshake_key(const Address& a);

}  // namespace relay
