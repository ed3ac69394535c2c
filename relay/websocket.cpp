// WebSocket peers: one JSON text per message, served by one thread that sends
// the queued texts and polls for the next message.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "relay/connections.hpp"

namespace relay {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using Clock = std::chrono::steady_clock;
using WsStream = websocket::stream<beast::tcp_stream>;

// Runs handlers until `done` is set.
void run_until(asio::io_context& ioc, const bool& done) {
  while (!done) {
    if (ioc.stopped()) ioc.restart();
    ioc.run_one();
  }
}

// Sends one text message within the write time-out.
bool send_text(asio::io_context& ioc, WsStream& ws, std::string_view text,
               std::chrono::milliseconds timeout) {
  bool done = false;
  beast::error_code ec;
  ws.text(true);
  beast::get_lowest_layer(ws).expires_after(timeout);
  ws.async_write(asio::buffer(text.data(), text.size()), [&](beast::error_code e, std::size_t) {
    ec = e;
    done = true;
  });
  run_until(ioc, done);
  beast::get_lowest_layer(ws).expires_never();
  return !ec;
}

bool is_visible_ascii_or_tab(std::string_view v) {
  return std::all_of(v.begin(), v.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == '\t' || (u >= 32 && u <= 126);
  });
}

std::string_view trim_ascii(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

void client_ip_from_headers(const http::request<http::string_body>& req, Address& ip) {
  for (const char* name : {"cf-connecting-ip", "x-real-ip", "x-forwarded-for"}) {
    auto it = req.find(name);
    if (it == req.end()) continue;
    const std::string_view value(it->value().data(), it->value().size());
    if (!is_visible_ascii_or_tab(value)) continue;
    const std::string first(trim_ascii(value.substr(0, value.find(','))));
    beast::error_code ec;
    const Address parsed = asio::ip::make_address(first, ec);
    if (!ec) {
      ip = normalize_address(parsed);
      return;
    }
  }
}

void serve_ws(int fd, std::shared_ptr<Relay> relay) {
  const Limits& limits = relay->settings.limits;
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  Address ip = remote_address(fd);
  ControlHandle handshake_control = ControlHandle::duplicate(fd);
  if (handshake_control.fd < 0) {
    ::close(fd);
    return;
  }

  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
  asio::io_context ioc(1);
  asio::ip::tcp::socket socket(ioc);
  beast::error_code ec;
  socket.assign(ss.ss_family == AF_INET6 ? asio::ip::tcp::v6() : asio::ip::tcp::v4(), fd, ec);
  if (ec) {
    ::close(fd);
    return;
  }
  WsStream ws(std::move(socket));

  // Opening handshake, within its time-out.
  http::request<http::string_body> req;
  beast::flat_buffer buffer;
  {
    bool done = false;
    beast::get_lowest_layer(ws).expires_after(limits.ws_handshake_timeout);
    http::async_read(ws.next_layer(), buffer, req, [&](beast::error_code e, std::size_t) {
      ec = e;
      done = true;
    });
    run_until(ioc, done);
    if (ec || !websocket::is_upgrade(req)) return;
    const auto& trusted = relay->settings.trusted_proxies;
    if (std::find(trusted.begin(), trusted.end(), ip) != trusted.end()) {
      client_ip_from_headers(req, ip);
    }
    ws.read_message_max(limits.max_line);
    done = false;
    ws.async_accept(req, [&](beast::error_code e) {
      ec = e;
      done = true;
    });
    run_until(ioc, done);
    beast::get_lowest_layer(ws).expires_never();
    if (ec) return;
  }
  buffer.clear();

  std::optional<Registration> reg;
  {
    std::lock_guard g(relay->lock);
    reg = register_peer(relay->state, ip, ControlHandle::duplicate(fd));
  }
  if (!reg) {
    if (relay->settings.log) {
      relay->settings.log("connexion WebSocket refusée (relais complet) : " + ip.to_string());
    }
    if (send_text(ioc, ws, relay_full_text, limits.write_timeout)) {
      bool done = false;
      beast::get_lowest_layer(ws).expires_after(limits.write_timeout);
      ws.async_close(websocket::close_code::none, [&](beast::error_code) { done = true; });
      run_until(ioc, done);
    }
    return;
  }
  if (relay->settings.log) {
    relay->settings.log("joueur " + std::to_string(reg->id) + " connecté en WebSocket depuis " +
                        ip.to_string());
  }
  Outbox& outbox = *reg->outbox;
  outbox.set_notify([&ioc] { asio::post(ioc, [] {}); });

  TokenBucket bucket;
  Clock::time_point last_received = Clock::now();
  ws.control_callback([&](websocket::frame_type, beast::string_view) { last_received = Clock::now(); });

  bool reading = false;
  bool read_done = false;
  beast::error_code read_ec;
  for (;;) {
    bool failed = false;
    while (auto text = outbox.try_pop()) {
      if (!send_text(ioc, ws, **text, limits.write_timeout)) {
        failed = true;
        break;
      }
      reg->pending->fetch_sub((*text)->size() + 1);
    }
    if (failed || outbox.sender_closed()) break;

    if (!reading) {
      reading = true;
      read_done = false;
      ws.async_read(buffer, [&](beast::error_code e, std::size_t) {
        read_ec = e;
        read_done = true;
      });
    }
    if (!read_done) {
      if (ioc.stopped()) ioc.restart();
      ioc.run_one_for(limits.ws_poll);
    }
    if (!read_done) {
      if (Clock::now() - last_received > limits.ws_silence) break;
      continue;
    }
    reading = false;
    if (read_ec) break;  // a close message included
    last_received = Clock::now();
    if (ws.got_text()) {
      const std::string message = beast::buffers_to_string(buffer.data());
      buffer.consume(buffer.size());
      if (!handle_line(*relay, reg->id, message, bucket)) break;
    } else {
      buffer.consume(buffer.size());
    }
  }

  handshake_control.shutdown_both();
  {
    std::lock_guard g(relay->lock);
    unregister_peer(relay->state, reg->id);
  }
  outbox.close_receiver();
  if (relay->settings.log) relay->settings.log("joueur " + std::to_string(reg->id) + " déconnecté");
}

}  // namespace relay
