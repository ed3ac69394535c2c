// Connection limits, line and message sizes, the message rate, time-outs and
// slow readers, over real loopback connections.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <thread>

#include "relay/tests/fixture.hpp"

namespace relay::test {
namespace {

constexpr std::string_view full_line = "{\"t\":\"error\",\"msg\":\"relais complet\"}\n";

TEST(Limits, SeventeenthConnectionFromOneAddressIsRefused) {
  const BoundAddresses relay = start_relay();
  std::vector<std::unique_ptr<Client>> admitted;
  for (int i = 0; i < 16; ++i) {
    admitted.push_back(std::make_unique<Client>(relay, i % 2 ? Via::ws : Via::tcp));
    ASSERT_NE(admitted.back()->welcome(), 0u);
  }
  TcpClient tcp(relay.tcp);
  EXPECT_EQ(tcp.read_all(), full_line);  // 37 bytes, then closed
  EXPECT_EQ(full_line.size(), 37u);

  WsClient ws(*relay.ws);
  ASSERT_TRUE(ws.connected());
  auto refusal = ws.read();
  ASSERT_TRUE(refusal);
  EXPECT_EQ(*refusal, R"({"t":"error","msg":"relais complet"})");
  EXPECT_EQ(refusal->size(), 36u);
  EXPECT_TRUE(ws.last_was_text());
  EXPECT_TRUE(ws.closed_by_peer());
  ASSERT_TRUE(ws.close_reason());
  EXPECT_EQ(ws.close_reason()->code, boost::beast::websocket::close_code::none);

  // Another address is not concerned; the 16 others stay.
  Client other(relay, Via::tcp, {}, "127.0.0.2");
  EXPECT_EQ(other.welcome(), 17u);
  admitted.front()->expect_nothing_pending();

  // One closes: the address has room again.
  admitted.pop_back();
  for (int attempt = 0;; ++attempt) {
    Client again(relay, Via::tcp);
    const std::string first = again.line();
    if (first.starts_with(R"({"t":"welcome")")) break;
    ASSERT_LT(attempt, 50) << first;  // the relay notices the close asynchronously
    std::this_thread::sleep_for(20ms);
  }
}

TEST(Limits, RelayHoldsAtMost256Peers) {
  // Three descriptors per peer on the relay's side, one on the client's.
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < 4096) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  const BoundAddresses relay = start_relay();
  std::vector<std::unique_ptr<TcpClient>> peers;
  for (int a = 0; a < 16; ++a) {
    const std::string from = "127.0.1." + std::to_string(a + 1);
    for (int i = 0; i < 16; ++i) {
      peers.push_back(std::make_unique<TcpClient>(relay.tcp, from));
      ASSERT_TRUE(peers.back()->line().starts_with(R"({"t":"welcome")"));
    }
  }
  TcpClient refused(relay.tcp, "127.0.2.1");
  EXPECT_EQ(refused.read_all(), full_line);
  WsClient refused_ws(*relay.ws, {}, "127.0.2.1");
  EXPECT_EQ(refused_ws.read().value_or(""), R"({"t":"error","msg":"relais complet"})");

  peers.erase(peers.begin() + 100);
  for (int attempt = 0;; ++attempt) {
    TcpClient next(relay.tcp, "127.0.2.1");
    const std::string first = next.line();
    if (first == R"({"t":"welcome","id":257})") break;
    ASSERT_EQ(first + "\n", full_line);
    ASSERT_LT(attempt, 50);
    std::this_thread::sleep_for(20ms);
  }
}

TEST(Limits, TooManyRoomsIsRefusedUntilOneEmpties) {
  const BoundAddresses relay = start_relay();
  std::vector<std::unique_ptr<TcpClient>> hosts;
  for (int i = 0; i < 128; ++i) {
    hosts.push_back(std::make_unique<TcpClient>(relay.tcp, "127.0.3." + std::to_string(i / 16 + 1)));
    hosts.back()->line();
    hosts.back()->send(R"({"t":"create","room":"salon )" + std::to_string(i) + R"(","password":null,"public":true})");
    ASSERT_TRUE(hosts.back()->line().starts_with(R"({"t":"joined")"));
  }
  // Refused even for a host whose own room would have emptied.
  hosts[5]->send(R"({"t":"create","room":"un de plus","password":null,"public":true})");
  EXPECT_EQ(hosts[5]->line(), R"({"t":"error","msg":"trop de salons ouverts sur ce relais"})");
  hosts[5]->send(R"({"t":"leave"})");
  hosts[5]->send(R"({"t":"create","room":"un de plus","password":null,"public":true})");
  EXPECT_TRUE(hosts[5]->line().starts_with(R"({"t":"joined","room":"un de plus")"));
}

TEST(Limits, LineLengthInvalidUtf8AndCarriageReturns) {
  const BoundAddresses relay = start_relay();
  {
    // 1,048,576 bytes with the line feed: handled (an all-blank line reads as empty text).
    TcpClient c(relay.tcp);
    c.line();
    c.send(std::string(1024 * 1024 - 1, ' '));
    EXPECT_EQ(c.line(), R"({"t":"error","msg":"message invalide : EOF while parsing a value at line 1 column 0"})");
    // One byte more ends the connection without an answer.
    c.send(std::string(1024 * 1024, ' '));
    EXPECT_EQ(c.read_all(), "");
  }
  {
    TcpClient c(relay.tcp);
    c.line();
    c.send_raw("{\"t\":\"list\"}\r\n");
    EXPECT_EQ(c.line(), R"({"t":"rooms","rooms":[]})");
    c.send("{\"t\":\"hello\",\"name\":\"\xC3\x28\"}");
    EXPECT_EQ(c.read_all(), "");
  }
  {
    // A last line without line feed is still handled before the end.
    TcpClient c(relay.tcp);
    c.line();
    c.send_raw(R"({"t":"list"})");
    c.shutdown_write();
    EXPECT_EQ(c.line(), R"({"t":"rooms","rooms":[]})");
    EXPECT_TRUE(c.closed_by_peer());
  }
  {
    // A WebSocket message above 1 MiB ends the connection.
    WsClient ws(*relay.ws);
    ws.read();
    ASSERT_TRUE(ws.send(R"({"t":"msg","data":")" + std::string(1024 * 1024, 'x') + "\"}"));
    EXPECT_TRUE(ws.closed_by_peer());
  }
  {
    // So does a text message that is not UTF-8.
    WsClient ws(*relay.ws);
    ws.read();
    ASSERT_TRUE(ws.send("{\"t\":\"hello\",\"name\":\"\xC3\x28\"}"));
    EXPECT_TRUE(ws.closed_by_peer());
  }
}

TEST(Limits, BurstOf80ThenTheConnectionEnds) {
  // 80 messages at once are all handled; the ones after them end the
  // connection unanswered. (A few extra pings leave slack for a loaded
  // machine; the exact count is checked on the bucket with fixed instants.)
  const BoundAddresses relay = start_relay();
  for (Via via : {Via::tcp, Via::ws}) {
    Client c(relay, via);
    c.welcome();
    std::vector<std::string> burst(79, R"({"t":"ping"})");
    burst.push_back(R"({"t":"list"})");
    if (via == Via::tcp) {
      burst.resize(burst.size() + 20, R"({"t":"ping"})");
      std::string lines;
      for (const auto& m : burst) lines += m + "\n";
      c.tcp().send_raw(lines);
      EXPECT_EQ(c.line(), R"({"t":"rooms","rooms":[]})");
    } else {
      // A WebSocket client cannot read any more once one of its writes failed:
      // read the answer before sending past the limit.
      for (const auto& m : burst) c.ws().send(m);
      EXPECT_EQ(c.line(), R"({"t":"rooms","rooms":[]})");
      for (int i = 0; i < 20 && c.ws().send(R"({"t":"ping"})"); ++i) {
      }
    }
    EXPECT_TRUE(c.closed_by_peer());
  }
}

TEST(Limits, SilentPeersAreCut) {
  Settings s;
  s.limits.tcp_read_timeout = 300ms;
  s.limits.ws_silence = 300ms;
  const BoundAddresses relay = start_relay(s);
  TcpClient tcp(relay.tcp);
  WsClient silent(*relay.ws), pinging(*relay.ws);
  tcp.line();
  silent.read();
  pinging.read();
  const auto start = std::chrono::steady_clock::now();
  // WebSocket pings count as activity.
  while (std::chrono::steady_clock::now() - start < 800ms) {
    ASSERT_TRUE(pinging.ping());
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(tcp.closed_by_peer(100ms));
  EXPECT_TRUE(silent.closed_by_peer(100ms));
  ASSERT_TRUE(pinging.send(R"({"t":"list"})"));
  EXPECT_EQ(pinging.line(), R"({"t":"rooms","rooms":[]})");
}

TEST(Limits, ProxyHeadersCountOnlyFromTrustedProxies) {
  Settings s;
  s.trusted_proxies = {boost::asio::ip::make_address("127.0.0.1")};
  const BoundAddresses trusting = start_relay(s);
  // Behind a proxy that appends to x-forwarded-for: each connection of one
  // player invents a new first entry, the proxy adds the player's real
  // address last. The cap holds: 16, not one more.
  auto forwarded = [](int invented, std::string_view real) {
    return WsClient::Headers{{"X-Forwarded-For", "203.0.113." + std::to_string(invented) + ", " + std::string(real)}};
  };
  std::vector<std::unique_ptr<WsClient>> behind_proxy;
  for (int i = 0; i < 16; ++i) {
    behind_proxy.push_back(std::make_unique<WsClient>(*trusting.ws, forwarded(i, "198.51.100.20")));
    ASSERT_TRUE(behind_proxy.back()->line().starts_with(R"({"t":"welcome")"));
  }
  WsClient same(*trusting.ws, forwarded(99, "198.51.100.20"));
  EXPECT_EQ(same.line(), R"({"t":"error","msg":"relais complet"})");
  // Nor do the headers that a proxy passes on unchanged when it does not set
  // them: only X-Forwarded-For is read.
  WsClient forged(*trusting.ws, {{"x-real-ip", "203.0.113.50"}, {"x-forwarded-for", "198.51.100.20"}});
  EXPECT_EQ(forged.line(), R"({"t":"error","msg":"relais complet"})");
  WsClient other(*trusting.ws, forwarded(1, "198.51.100.21"));
  EXPECT_EQ(other.line(), R"({"t":"welcome","id":17})");
  // Without X-Forwarded-For, the proxy's own address is the client's.
  WsClient real_ip(*trusting.ws, {{"cf-connecting-ip", "198.51.100.20"}, {"x-real-ip", "198.51.100.20"}});
  EXPECT_EQ(real_ip.line(), R"({"t":"welcome","id":18})");
  TcpClient direct(trusting.tcp);  // raw TCP never reads headers
  EXPECT_EQ(direct.line(), R"({"t":"welcome","id":19})");

  // Without trusted proxies, the headers change nothing.
  const BoundAddresses plain = start_relay();
  std::vector<std::unique_ptr<WsClient>> clients;
  for (int i = 0; i < 16; ++i) {
    clients.push_back(std::make_unique<WsClient>(
        *plain.ws, WsClient::Headers{{"x-forwarded-for", "203.0.113." + std::to_string(i)}}));
    ASSERT_TRUE(clients.back()->line().starts_with(R"({"t":"welcome")"));
  }
  WsClient refused(*plain.ws, {{"x-forwarded-for", "198.51.100.99"}});
  EXPECT_EQ(refused.line(), R"({"t":"error","msg":"relais complet"})");
}

TEST(Limits, PeerThatNeverReadsIsCutAndItsRoomHears) {
  const BoundAddresses relay = start_relay();
  TcpClient host(relay.tcp);
  host.line();
  host.send(R"({"t":"create","room":"r","password":null,"public":false})");
  host.line();
  TcpClient sleeper(relay.tcp, std::nullopt, 4096);  // never reads past its welcome
  sleeper.line();
  sleeper.send(R"({"t":"join","room":"r","password":null})");
  EXPECT_EQ(host.line(), R"({"t":"peer_joined","id":2,"name":"joueur 2"})");

  // Large messages for the sleeper alone, from several senders (each within its rate).
  std::vector<std::unique_ptr<TcpClient>> senders;
  for (int s = 0; s < 4; ++s) {
    senders.push_back(std::make_unique<TcpClient>(relay.tcp));
    senders.back()->line();
    senders.back()->send(R"({"t":"join","room":"r","password":null})");
    senders.back()->line();
    EXPECT_TRUE(host.line().starts_with(R"({"t":"peer_joined")"));
  }
  const std::string big = R"({"t":"msg","data":")" + std::string(100'000, 'x') + R"(","to":2})";
  std::string cut;
  for (int round = 0; round < 30 && cut.empty(); ++round) {
    for (auto& s : senders) s->send(big);
    auto l = host.line(50ms);
    if (l != "<délai>") cut = l;
  }
  EXPECT_EQ(cut, R"({"t":"peer_left","id":2})");
}

}  // namespace
}  // namespace relay::test
