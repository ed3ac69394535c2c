// The relay's threads: accepting on a listener and serving one connection,
// raw TCP (JSON lines) or WebSocket (one JSON text per message).
#pragma once

#include <expected>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "relay/server.hpp"

namespace relay {

using ServeFn = void (*)(int fd, std::shared_ptr<Relay> relay);

// Binds and listens on "host:port" ("[v6]:port"); returns the descriptor and
// the bound address.
std::expected<std::pair<int, Endpoint>, std::error_code> bind_listener(std::string_view address);

// Body of an accept thread: runs forever, one detached thread per connection.
void accept_loop(int listener, std::shared_ptr<Relay> relay, ServeFn serve);

// Bodies of connection threads; both own `fd`.
void serve_tcp(int fd, std::shared_ptr<Relay> relay);
void serve_ws(int fd, std::shared_ptr<Relay> relay);

// Writer of a raw-TCP peer: sends each queued text and a line feed until the
// queue is empty and the peer record is gone; owns `fd`.
void write_loop(std::shared_ptr<Outbox> outbox, int fd,
                std::shared_ptr<std::atomic<std::uint64_t>> pending);

// The remote address of a connected socket (normalised), 0.0.0.0 when it
// cannot be read.
Address remote_address(int fd);

// Handshake hook for connections from a trusted proxy: takes the client
// address from "cf-connecting-ip", "x-real-ip" or "x-forwarded-for", the first
// usable one in that order. Leaves `ip` unchanged when none is usable.
void client_ip_from_headers(const boost::beast::http::request<boost::beast::http::string_body>& req,
                            Address& ip);

}  // namespace relay
