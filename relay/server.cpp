/*
 * Opens the relay's listening sockets, decides which connections get in, and keeps the peer table
 * through which messages go out. For each address, start binds a socket and runs accept_loop on a
 * thread; the loop takes a pending place for an accepted socket and passes it, as a PendingSlot,
 * to a new thread running the serve function. At admission the slot must be released before
 * register_peer runs, since pending entries count against the same address limit. Messages then go
 * through send_to and enqueue into the peer's outbox. Cutting a peer only shuts its socket down;
 * its record and counts stay until unregister_peer.
 */
#include "relay/server.hpp"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "relay/connections.hpp"

namespace relay {

// ---------------------------------------------------------------- control handle

void ControlHandle::shutdown_both() const {
  // The default fd of -1 makes this a no-op. The descriptor stays open here: closing it is left to
  // the connection's own thread.
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

// Compares whole addresses, with no prefix match. It reads only the const settings, so it needs no
// lock.
bool Relay::is_trusted_proxy(const Address& ip) const {
  const auto& trusted = settings.trusted_proxies;
  return std::find(trusted.begin(), trusted.end(), ip) != trusted.end();
}

Address normalize_address(const Address& a) {
  if (a.is_v6() && a.to_v6().is_v4_mapped()) {
    return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, a.to_v6());
  }
  return a;
}

// Normalizing first matters: a v4-mapped client would otherwise be cut to its first 8 bytes, which
// are all zero, and every such client would share one key. Rebuilding from bytes also drops an
// IPv6 scope id.
Address limit_key(const Address& a) {
  const Address ip = normalize_address(a);
  if (!ip.is_v6()) return ip;
  auto bytes = ip.to_v6().to_bytes();
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return boost::asio::ip::address_v6(bytes);
}

// Keeps 3 of 4 bytes for IPv4, so 256 addresses share a key, and 6 of 16 for IPv6, so 65536 of the
// /64 keys made by limit_key do. Applied to a limit_key result, it gives the same network as the
// full address.
Address network_key(const Address& a) {
  const Address ip = normalize_address(a);
  if (ip.is_v4()) {
    auto bytes = ip.to_v4().to_bytes();
    bytes[3] = 0;
    return boost::asio::ip::address_v4(bytes);
  }
  auto bytes = ip.to_v6().to_bytes();
  std::fill(bytes.begin() + 6, bytes.end(), 0);
  return boost::asio::ip::address_v6(bytes);
}

Address handshake_key(const Address& a) {
  const Address ip = normalize_address(a);
  return ip.is_v4() ? ip : network_key(ip);
}

// ---------------------------------------------------------------- peer table

namespace {

using Clock = std::chrono::steady_clock;

std::uint32_t count_of(const std::map<Address, std::uint32_t>& counts, const Address& ip) {
  auto it = counts.find(ip);
  return it == counts.end() ? 0 : it->second;
}

// Erases a count that reaches zero, so these maps hold only addresses with something to count and
// do not grow with past visitors. An unknown address is ignored.
void lower(std::map<Address, std::uint32_t>& counts, const Address& ip) {
  auto it = counts.find(ip);
  if (it != counts.end() && --it->second == 0) counts.erase(it);
}

// Admitted connections from `key` and those still in their handshake.
std::uint32_t connections_from(const RelayState& relay, const Address& key) {
  return count_of(relay.ip_counts, key) + count_of(relay.pending_tcp.by_address, key) +
         count_of(relay.pending_ws.by_address, key);
}

// A trusted proxy's connections count against its own address (its clients
// are known only once admitted), never against its network.
void count_entry(PendingPlaces& places, const PendingEntry& e) {
  places.total += 1;
  places.by_address[e.address] += 1;
  if (!e.trusted) places.by_network[e.network] += 1;
}

// Exact reverse of count_entry, to be run once per entry: total is unsigned and a second run could
// wrap it. The entry's dropped flag tells release whether this was already done.
void uncount_entry(PendingPlaces& places, const PendingEntry& e) {
  places.total -= 1;
  lower(places.by_address, e.address);
  if (!e.trusted) lower(places.by_network, e.network);
}

// Ids start at 1 and only rise, so walking the entries map by key is walking it by arrival. The
// search for the oldest handshake in take_pending_place depends on that.
std::uint64_t add_entry(PendingPlaces& places, PendingEntry e) {
  count_entry(places, e);
  const std::uint64_t id = ++places.next_entry;
  places.entries.emplace(id, std::move(e));
  return id;
}

// Addresses are remembered until they are this many; past it, forgotten
// ones are dropped first, and new ones go unremembered rather than letting
// the table grow without end.
constexpr std::size_t prune_failed_at = 4096;
constexpr std::size_t max_failed = 65536;

void remember_failed_handshake(RelayState& relay, const Address& address, Clock::time_point now) {
  auto& table = relay.failed_handshakes;
  const Address key = handshake_key(address);
  // The purge of expired records runs only for a new key in a table already at 4096. A known
  // address skips it and has its time renewed, even when the table is full.
  if (!table.contains(key) && table.size() >= prune_failed_at) {
    std::erase_if(table, [&](const auto& entry) { return entry.second <= now; });
  }
  if (table.contains(key) || table.size() < max_failed) table[key] = now + relay.limits.failed_handshake_memory;
}

bool failed_lately(RelayState& relay, const Address& address, Clock::time_point now) {
  auto it = relay.failed_handshakes.find(handshake_key(address));
  if (it == relay.failed_handshakes.end()) return false;
  // A record counts as expired at the very instant it names, as in the purge above, and is erased
  // on the way out.
  if (it->second > now) return true;
  relay.failed_handshakes.erase(it);
  return false;
}

}  // namespace

// Runs in two stages: every refusal comes before any count or entry changes, then an old handshake
// may be dropped, then the newcomer is added. A refused newcomer therefore leaves the places as
// they were; at most an expired failure record is gone.
PendingTake take_pending_place(RelayState& relay, Listener listener, const Address& ip, bool trusted, int fd,
                               Clock::time_point now) {
  PendingPlaces& places = relay.pending(listener);
  const Limits& limits = relay.limits;
  PendingEntry entry{fd, limit_key(ip), network_key(ip), now, trusted};
  // Its admitted connections are weighed at admission, where a refused peer
  // gets the relay's own refusal. An address over its own limit only waits
  // for its own handshakes: it takes nobody's place.
  if (!trusted && count_of(places.by_address, entry.address) >= limits.max_pending_per_address) return {};
  // A trusted proxy is not counted by network, so it compares as holding 0 places there, and any
  // untrusted handshake old enough can make room for it.
  const std::uint32_t own_network = trusted ? 0 : count_of(places.by_network, entry.network);
  const bool network_full = !trusted && own_network >= limits.max_pending_per_network;
  PendingTake out;
  // With the default limits, a newcomer whose network holds 16 places is blocked even if the
  // listener has 100 of its 128 in use. Room must then come from that same network, since dropping
  // another one's handshake would not bring its count down.
  if (network_full || places.total >= limits.max_pending) {
    // A raw-TCP connection is admitted as soon as its thread runs: none
    // waits long enough to give its place up.
    if (listener != Listener::ws || places.dropping >= limits.max_pending) return {};
    // Checked only when somebody would have to be dropped: while places are free, an address with
    // a recent failure is let in like others.
    if (!trusted && failed_lately(relay, ip, now)) return {};
    PendingEntry* oldest = nullptr;
    for (auto& [id, e] : places.entries) {  // in order of arrival
      // Entries are in order of arrival, so the first one younger than evict_after ends the
      // search: all later ones are younger still.
      if (now - e.since < limits.evict_after) break;
      if (e.dropped || e.trusted) continue;
      // When only the listener is full, the victim's network must hold strictly more places than
      // the newcomer's. If the newcomer's has 2, one with 3 can lose a place and one with 2
      // cannot, so networks with equal shares do not push each other out.
      const bool fits = network_full ? e.network == entry.network
                                     : count_of(places.by_network, e.network) > own_network;
      if (fits) {
        oldest = &e;
        break;
      }
    }
    if (!oldest) return {};
    // The dropped entry leaves the counts at once, which frees the place for the newcomer, but
    // stays in the map until its thread calls release. Until then it is counted in dropping, whose
    // own cap bounds the threads still winding down.
    oldest->dropped = true;
    uncount_entry(places, *oldest);
    places.dropping += 1;
    remember_failed_handshake(relay, oldest->address, now);
    ::shutdown(oldest->fd, SHUT_RDWR);
    out.dropped = oldest->address;
  }
  out.entry = add_entry(places, std::move(entry));
  return out;
}

// Clearing relay_ first makes a second call, and the destructor later, do nothing. A dropped entry
// has already left the address counts, so only dropping is lowered for it.
bool PendingSlot::release(RelayState& state) {
  if (!relay_) return true;
  relay_ = nullptr;
  PendingPlaces& places = state.pending(listener_);
  auto it = places.entries.find(entry_);
  if (it == places.entries.end()) return true;
  const bool dropped = it->second.dropped;
  if (dropped) {
    places.dropping -= 1;
  } else {
    uncount_entry(places, it->second);
  }
  places.entries.erase(it);
  return !dropped;
}

// Does nothing while the slot still holds a place, so one connection cannot be counted twice. It
// goes straight to add_entry, which checks no limit, and remember_drop is cleared so that a
// refused peer is not recorded as a failed handshake when the slot ends.
void PendingSlot::hold_again(Relay& relay, RelayState& state, int fd, const Address& ip) {
  if (relay_) return;
  relay_ = &relay;
  PendingEntry entry{fd, limit_key(ip), network_key(ip), Clock::now(), relay.is_trusted_proxy(ip)};
  entry.remember_drop = false;
  entry_ = add_entry(state.pending(listener_), std::move(entry));
}

// Takes the relay lock itself, so a slot that still holds a place must not be destroyed by a
// thread holding that lock: the mutex is not recursive. Once released or moved from, it returns
// before locking.
PendingSlot::~PendingSlot() {
  if (!relay_) return;
  Relay& relay = *relay_;
  std::lock_guard g(relay.lock);
  // Gone unadmitted: a WebSocket handshake that never finished.
  const auto& entries = relay.state.pending(listener_).entries;
  if (auto it = entries.find(entry_); it != entries.end()) {
    const PendingEntry& e = it->second;
    // A handshake dropped for a newcomer is skipped because take_pending_place recorded its
    // address at that moment; recording it again would push the expiry further out.
    if (listener_ == Listener::ws && !e.trusted && e.remember_drop && !e.dropped) {
      remember_failed_handshake(relay.state, e.address, Clock::now());
    }
  }
  release(relay.state);
}

std::pair<std::uint64_t, std::uint64_t> raise_descriptor_limit() {
  rlimit files{};
  // A pair of zeros means the limit could not even be read.
  if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return {0, 0};
  const std::uint64_t before = files.rlim_cur;
  if (files.rlim_cur == files.rlim_max) return {before, before};
  files.rlim_cur = files.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &files) != 0) return {before, before};
  return {before, files.rlim_cur};
}

std::optional<Registration> register_peer(RelayState& relay, const Address& ip,
                                          ControlHandle control) {
  auto outbox = std::make_shared<Outbox>(relay.limits.queue_messages);
  auto pending = std::make_shared<std::atomic<std::uint64_t>>(0);
  const Address key = limit_key(ip);
  // Pending connections are added to the admitted ones, so a caller still holding its own slot
  // would count itself: with a limit of 16, 15 admitted plus its own entry would be refused.
  if (connections_from(relay, key) >= relay.limits.max_per_address ||
      relay.peers_by_id.size() >= relay.limits.max_peers) {
    return std::nullopt;
  }
  relay.ip_counts[key] += 1;
  const PeerId id = ++relay.next_id;
  Peer peer;
  peer.outbox = outbox;
  peer.name = "joueur " + std::to_string(id);
  peer.pending = pending;
  peer.control = control;
  peer.ip = key;
  relay.peers_by_id.emplace(id, std::move(peer));
  // Queued under the same lock that made the peer visible, so Welcome is the first message in its
  // outbox, ahead of anything another peer causes.
  send_to(relay, id, ServerMsg{ServerMsg::Welcome{id}});
  return Registration{std::move(outbox), id, std::move(pending)};
}

void unregister_peer(RelayState& relay, PeerId id) {
  auto it = relay.peers_by_id.find(id);
  if (it == relay.peers_by_id.end()) return;
  // Leaving the room comes while the record still exists, as the room is stored in it. The record
  // is then looked up afresh, because leave_room works on the whole state.
  leave_room(relay, id);
  it = relay.peers_by_id.find(id);
  // Copied because erasing the record destroys it, and the address count is lowered only
  // afterwards.
  const Address ip = it->second.ip;
  it->second.outbox->close_sender();
  relay.peers_by_id.erase(it);
  auto count = relay.ip_counts.find(ip);
  if (count != relay.ip_counts.end()) {
    if (count->second > 0) count->second -= 1;
    if (count->second == 0) relay.ip_counts.erase(count);
  }
}

void send_to(RelayState& relay, PeerId id, const ServerMsg& msg) {
  enqueue(relay, id, std::make_shared<const std::string>(msg.to_json()));
}

void enqueue(RelayState& relay, PeerId id, const SharedText& text) {
  auto it = relay.peers_by_id.find(id);
  if (it == relay.peers_by_id.end()) return;
  Peer& peer = it->second;
  // Each text costs its size plus one. With the default budget of 4194304 bytes and 4194300
  // already charged, a text of 3 bytes still fits and one of 4 gets the peer cut. The charge is
  // not taken back on failure, since the connection is ending anyway.
  const std::uint64_t cost = text->size() + 1;
  const std::uint64_t before = peer.pending->fetch_add(cost);
  if (before + cost <= relay.limits.queue_bytes &&
      peer.outbox->try_push(text) == Outbox::Push::ok) {
    return;
  }
  peer.control.shutdown_both();
}

// The peer stays in the table and in its room after this; the connection's thread has to end and
// call unregister_peer.
void close_peer(RelayState& relay, PeerId id) {
  auto it = relay.peers_by_id.find(id);
  if (it != relay.peers_by_id.end()) it->second.control.shutdown_both();
}

std::string peer_name(const RelayState& relay, PeerId id) {
  auto it = relay.peers_by_id.find(id);
  return it == relay.peers_by_id.end() ? std::string() : it->second.name;
}

// ---------------------------------------------------------------- listeners

namespace {

// getaddrinfo returns codes of its own, which are not errno values, so the system category would
// give them the wrong text.
class GaiCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "getaddrinfo"; }
  std::string message(int code) const override { return ::gai_strerror(code); }
};

const std::error_category& gai_category() {
  // One shared instance is needed, because error categories are compared by address.
  static const GaiCategory category;
  return category;
}

// Any family other than AF_INET6 is copied as IPv4, so callers must pass only these two.
Endpoint endpoint_of(const sockaddr_storage& ss) {
  Endpoint ep;
  std::memcpy(ep.data(), &ss,
              ss.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in));
  return ep;
}

// Has to be called right after the failing call, before another one such as close can overwrite
// errno.
std::error_code last_error() { return std::error_code(errno, std::system_category()); }

}  // namespace

std::expected<std::pair<int, Endpoint>, std::error_code> bind_listener(std::string_view address) {
  // The last colon separates the port, since an IPv6 host contains colons too: "[::1]:7000" gives
  // host "[::1]", whose brackets are then removed, and port "7000".
  const auto colon = address.rfind(':');
  if (colon == std::string_view::npos) {
    return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  }
  std::string host(address.substr(0, colon));
  const std::string port(address.substr(colon + 1));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  // An empty host is passed as null, which together with AI_PASSIVE yields the wildcard address.
  if (int rc = ::getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &found);
      rc != 0) {
    if (rc == EAI_SYSTEM) return std::unexpected(last_error());
    return std::unexpected(std::error_code(rc, gai_category()));
  }
  std::error_code err = std::make_error_code(std::errc::address_not_available);
  int fd = -1;
  // Takes the first result that can be both bound and listened on. A failed try sets fd back to
  // -1, so after the loop a negative fd means none worked and err holds the latest reason.
  for (addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
    fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
      err = last_error();
      continue;
    }
    // Lets a restarted relay bind its port while connections of the previous run linger in
    // TIME_WAIT.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) break;
    err = last_error();
    ::close(fd);
    fd = -1;
  }
  ::freeaddrinfo(found);
  if (fd < 0) return std::unexpected(err);
  // Asks the socket for its real address, as the port requested may have been 0.
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
    err = last_error();
    ::close(fd);
    return std::unexpected(err);
  }
  return std::pair{fd, endpoint_of(ss)};
}

Address remote_address(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0 ||
      (ss.ss_family != AF_INET && ss.ss_family != AF_INET6)) {
    // A client may be gone already, leaving getpeername to fail. Such connections share the
    // unspecified IPv4 address and thus one set of limits.
    return boost::asio::ip::address_v4::any();
  }
  return normalize_address(endpoint_of(ss).address());
}

// Loops without end, and its shared pointer keeps the relay alive for the slots, which hold only a
// plain pointer to it.
void accept_loop(int listener, std::shared_ptr<Relay> relay, ServeFn serve) {
  const bool websocket = serve == &serve_ws;
  const Listener kind = websocket ? Listener::ws : Listener::tcp;
  for (;;) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // Pausing keeps a lasting failure, such as running out of descriptors, from turning this
      // loop into a busy spin.
      std::this_thread::sleep_for(relay->settings.limits.accept_pause);
      continue;
    }
    // Counted from here on, before any thread or buffer is spent on it.
    const Address ip = remote_address(fd);
    PendingTake taken;
    {
      std::lock_guard g(relay->lock);
      taken = take_pending_place(relay->state, kind, ip, websocket && relay->is_trusted_proxy(ip), fd,
                                 std::chrono::steady_clock::now());
    }
    if (!taken.entry) {
      // A WebSocket client has no protocol yet: it gets the HTTP refusal.
      refuse_and_close(fd, websocket ? busy_http_response : relay_full_line);
      log_event(relay->log, LogKind::refused_at_door, [&] {
        return "connexion refusée à l'arrivée (trop de connexions en cours d'ouverture) : " + ip.to_string();
      });
      continue;
    }
    if (taken.dropped) {
      log_event(relay->log, LogKind::dropped_for_newcomer, [&] {
        return "poignée de main WebSocket inachevée de " + taken.dropped->to_string() + " fermée pour faire place à " +
               ip.to_string();
      });
    }
    // From here the slot owns the place. It moves into the connection's thread, which gives it
    // back at admission or when it ends.
    PendingSlot slot(*relay, kind, *taken.entry);
    try {
      std::thread(
          [](ServeFn serve_fn, int conn, std::shared_ptr<Relay> r, PendingSlot s) {
            // Only a failed allocation can throw in here; it ends this
            // connection, not the relay.
            try {
              serve_fn(conn, std::move(r), std::move(s));
            } catch (const std::exception&) {
            }
          },
          serve, fd, relay, std::move(slot))
          .detach();
    } catch (const std::system_error&) {
      // No thread for this connection: it is closed unanswered, once its
      // place is given back (unless the thread took it already).
      { PendingSlot gone = std::move(slot); }
      ::close(fd);
    }
  }
}

std::expected<BoundAddresses, std::error_code> start(std::string_view tcp_address,
                                                     std::optional<std::string_view> ws_address,
                                                     Settings settings) {
  auto relay = std::make_shared<Relay>(std::move(settings));
  // Binding happens on the caller's thread, so a bad or busy address comes back as an error and
  // the chosen port is known before any connection is accepted.
  auto launch = [&](std::string_view address,
                    ServeFn serve) -> std::expected<Endpoint, std::error_code> {
    auto bound = bind_listener(address);
    if (!bound) return std::unexpected(bound.error());
    try {
      std::thread(accept_loop, bound->first, relay, serve).detach();
    } catch (const std::system_error& e) {
      ::close(bound->first);
      return std::unexpected(e.code());
    }
    return bound->second;
  };
  if (relay->settings.log) {
    // Counts of what the log did not write one by one are due even when
    // nothing else happens.
    const auto every = std::clamp(relay->settings.limits.log_window / 4, std::chrono::milliseconds(10),
                                  std::chrono::milliseconds(1'000));
    try {
      std::thread([relay, every] {
        for (;;) {
          std::this_thread::sleep_for(every);
          log_summaries(relay->log, std::chrono::steady_clock::now());
        }
      }).detach();
    } catch (const std::system_error&) {
      // Without it, the counts still come with the next line of their kind.
    }
  }
  auto tcp = launch(tcp_address, &serve_tcp);
  if (!tcp) return std::unexpected(tcp.error());
  BoundAddresses out{*tcp, std::nullopt};
  if (ws_address) {
    auto ws = launch(*ws_address, &serve_ws);
    if (!ws) return std::unexpected(ws.error());
    out.ws = *ws;
  }
  return out;
}

std::expected<Endpoint, std::error_code> start_tcp(std::string_view tcp_address) {
  auto bound = start(tcp_address, std::nullopt);
  if (!bound) return std::unexpected(bound.error());
  return bound->tcp;
}

}  // namespace relay
