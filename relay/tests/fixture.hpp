// A relay started on ephemeral loopback ports, and a client that speaks to it
// over raw TCP or WebSocket with the same calls.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "relay/tests/clients.hpp"

namespace relay::test {

enum class Via { tcp, ws };

inline BoundAddresses start_relay(Settings settings = {}) {
  auto bound = relay::start("127.0.0.1:0", std::string_view("127.0.0.1:0"), std::move(settings));
  if (!bound) {
    ADD_FAILURE() << "démarrage du relais : " << bound.error().message();
    std::abort();
  }
  return *bound;
}

class Client {
 public:
  Client(const BoundAddresses& relay, Via via, WsClient::Headers headers = {},
         std::optional<std::string> from = std::nullopt)
      : via_(via) {
    if (via == Via::tcp) tcp_ = std::make_unique<TcpClient>(relay.tcp, from);
    else ws_ = std::make_unique<WsClient>(*relay.ws, std::move(headers), from);
  }

  bool connected() const { return tcp_ ? tcp_->connected() : ws_->connected(); }
  Via via() const { return via_; }
  // Sends one protocol message as the game does: a line, or a text message
  // without line end.
  bool send(std::string_view json) { return tcp_ ? tcp_->send(json) : ws_->send(json); }
  std::string line(std::chrono::milliseconds timeout = 5s) {
    return tcp_ ? tcp_->line(timeout) : ws_->line(timeout);
  }
  bool closed_by_peer(std::chrono::milliseconds timeout = 5s) {
    return tcp_ ? tcp_->closed_by_peer(timeout) : ws_->closed_by_peer(timeout);
  }
  // Reads the welcome and returns the id it gives (0 when it is something else).
  PeerId welcome() {
    const std::string l = line();
    auto m = ServerMsg::parse(l);
    if (!m || !std::holds_alternative<ServerMsg::Welcome>(m->kind)) {
      ADD_FAILURE() << "bienvenue attendue, reçu : " << l;
      return 0;
    }
    return std::get<ServerMsg::Welcome>(m->kind).id;
  }
  // Proves that nothing else was queued for this client before now: a `list`
  // must be answered by the very next message.
  void expect_nothing_pending() {
    send(R"({"t":"list"})");
    const std::string l = line();
    EXPECT_TRUE(l.starts_with(R"({"t":"rooms")")) << "message inattendu : " << l;
  }

  TcpClient& tcp() { return *tcp_; }
  WsClient& ws() { return *ws_; }

 private:
  Via via_;
  std::unique_ptr<TcpClient> tcp_;
  std::unique_ptr<WsClient> ws_;
};

}  // namespace relay::test
