// The relay's threads: accepting on a listener and serving one connection,
// raw TCP (JSON lines) or WebSocket (one JSON text per message).
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "relay/server.hpp"
#include "relay/socket_io.hpp"

namespace relay {

using ServeFn = void (*)(int fd, std::shared_ptr<Relay> relay, PendingSlot slot);

// Binds and listens on "host:port" ("[v6]:port"); returns the descriptor and
// the bound address.
std::expected<std::pair<int, Endpoint>, std::error_code> bind_listener(std::string_view address);

// Body of an accept thread: runs forever. Each connection is counted at once
// (`take_pending_place`); one beyond the limits is refused on this thread,
// every other one gets a detached thread of its own.
void accept_loop(int listener, std::shared_ptr<Relay> relay, ServeFn serve);

// Bodies of connection threads; both own `fd` and release `slot` when the
// peer is admitted.
void serve_tcp(int fd, std::shared_ptr<Relay> relay, PendingSlot slot);
void serve_ws(int fd, std::shared_ptr<Relay> relay, PendingSlot slot);

// Writer of a raw-TCP peer: sends each queued text and a line feed until the
// queue is empty and the peer record is gone. `fd` stays open: the connection
// thread closes it after this ends.
void write_loop(std::shared_ptr<Outbox> outbox, int fd, std::shared_ptr<std::atomic<std::uint64_t>> pending);

// The remote address of a connected socket (normalised), 0.0.0.0 when it
// cannot be read.
Address remote_address(int fd);

// Handshake hook for connections from a trusted proxy: the client address
// that the proxies wrote, never one the client could have chosen. That is the
// rightmost "x-forwarded-for" entry (all its lines, in order) that is not
// itself a trusted proxy: proxies append, the entries left of theirs come from
// the client. Other headers that name a client ("x-real-ip",
// "cf-connecting-ip") are never read: a proxy that does not set them passes
// the client's own on. Leaves `ip` (the socket's address) unchanged when no
// entry is usable.
void client_ip_from_headers(const boost::beast::http::request<boost::beast::http::string_body>& req,
                            Address& ip, const std::vector<Address>& trusted_proxies);

// Texts for a connection refused as it arrives: the relay's refusal on raw
// TCP, and an HTTP answer to a WebSocket client that has not shaken hands.
inline constexpr std::string_view relay_full_line = "{\"t\":\"error\",\"msg\":\"relais complet\"}\n";
inline constexpr std::string_view busy_http_response =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

}  // namespace relay
