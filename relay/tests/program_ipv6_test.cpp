// The quorvane-relay program attacked from many real IPv6 addresses, in a
// network namespace of the test's own (skipped where one cannot be made).
#include <gtest/gtest.h>

#include <iostream>

#include "relay/tests/private_network.hpp"
#include "relay/tests/program.hpp"
#include "relay/tests/silent_attackers.hpp"

namespace relay::test {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

TEST(ProgramOverIpv6, SilentHandshakesFromOneSlash56LeaveNewcomersIn) {
  // Before, an IPv6 client was counted by its /64 alone: the 64 /64s of one
  // /56, four silent handshakes each, kept all 128 pending places.
  std::vector<std::string> attackers;
  for (int i = 0; i < 64; ++i) attackers.push_back("2001:db8:1:" + std::to_string(i) + "::1");
  std::vector<std::string> addresses = attackers;
  addresses.push_back("2001:db8:2::1");  // the newcomers
  const PrivateNetwork network(addresses);
  if (!network.entered()) GTEST_SKIP() << network.why_not();

  Program program({"--tcp", "[::1]:0", "--ws", "[::1]:0"});
  const auto loopback = boost::asio::ip::make_address("::1");
  const Endpoint tcp(loopback, program.port_after("écoute TCP sur "));
  const Endpoint ws(loopback, program.port_after("écoute WebSocket sur "));
  program.keep_draining();
  ASSERT_TRUE(tcp.port() != 0 && ws.port() != 0);
  SilentAttackers attack(ws, attackers);

  // A TCP and a WebSocket newcomer every second for fifteen seconds, past
  // the first handshakes' deadline.
  int tcp_in = 0, ws_in = 0, tries = 0;
  const auto start = Clock::now();
  while (seconds_since(start) < 15.0) {
    std::this_thread::sleep_for(1s);
    tries += 1;
    TcpClient tcp_player(tcp, "2001:db8:2::1");
    tcp_in += tcp_player.line(3s).starts_with(R"({"t":"welcome")");
    WsClient ws_player(ws, {}, "2001:db8:2::1");
    ws_in += ws_player.connected() && ws_player.line(3s).starts_with(R"({"t":"welcome")");
  }
  const int opened = attack.stop();
  EXPECT_EQ(tcp_in, tries);
  EXPECT_EQ(ws_in, tries);
  EXPECT_GE(opened, 64 * 4);
  std::cout << "[ mesure ] /56 : " << ws_in << "/" << tries << " WebSocket, " << tcp_in << "/" << tries
            << " TCP admis ; " << opened << " connexions silencieuses ouvertes\n";
}

}  // namespace
}  // namespace relay::test
