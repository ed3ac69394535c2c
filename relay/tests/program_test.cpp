// The quorvane-relay program: starts on the addresses of its command line,
// takes a TCP and a WebSocket player into one room, and exits 0 on SIGTERM.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "relay/tests/program.hpp"

namespace relay::test {
namespace {

// Walks one room through a child process: the TCP player is admitted and creates the room, the
// WebSocket player joins, and one message comes back to both. The exact answers depend on this
// order, because ids follow admission and the names "joueur 1" and "joueur 2" come from those ids
// when no hello was sent.
TEST(Program, ServesTcpAndWebSocketThenStopsOnSigterm) {
  // The hard limit is read in the test process and must match the figure the relay prints, so the
  // expected text holds on machines with different limits.
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  Program relay({"--tcp", "127.0.0.1:0", "--ws", "127.0.0.1:0"}, 256);
  // The usual low soft limit would refuse players long before the relay's own limits.
  if (files.rlim_max > 256) {
    const std::string first = relay.next_line();
    EXPECT_TRUE(first.ends_with("[relais] descripteurs de fichiers : limite relevée de 256 à " +
                                std::to_string(files.rlim_max) + "\n"))
        << first;
  }
  const auto loopback = boost::asio::ip::make_address("127.0.0.1");
  // Port 0 on the command line lets the system pick a free port, so the real ones are known only
  // from the relay's output. That output is read in order: the limit line, then TCP, then
  // WebSocket.
  const std::uint16_t tcp_port = relay.port_after("écoute TCP sur ");
  const std::uint16_t ws_port = relay.port_after("écoute WebSocket sur ");
  ASSERT_NE(tcp_port, 0);
  ASSERT_NE(ws_port, 0);

  TcpClient tcp(Endpoint(loopback, tcp_port));
  EXPECT_EQ(tcp.line(), R"({"t":"welcome","id":1})");
  WsClient ws(Endpoint(loopback, ws_port));
  ASSERT_TRUE(ws.connected());
  EXPECT_EQ(ws.line(), R"({"t":"welcome","id":2})");
  tcp.send(R"({"t":"create","room":"partie","password":"pw","public":true})");
  EXPECT_EQ(tcp.line(), R"({"t":"joined","room":"partie","you":1,"host":1,"peers":[{"id":1,"name":"joueur 1"}]})");
  ws.send(R"({"t":"join","room":"partie","password":"pw"})");
  EXPECT_EQ(tcp.line(), R"({"t":"peer_joined","id":2,"name":"joueur 2"})");
  EXPECT_EQ(ws.line(), R"({"t":"joined","room":"partie","you":2,"host":1,"peers":[{"id":1,"name":"joueur 1"},{"id":2,"name":"joueur 2"}]})");
  ws.send(R"({"t":"msg","data":{"k":"coup"}})");
  EXPECT_EQ(tcp.line(), R"({"t":"msg","from":2,"data":{"k":"coup"}})");
  EXPECT_EQ(ws.line(), R"({"t":"msg","from":2,"data":{"k":"coup"}})");

  // A relay that let SIGTERM kill it would fail WIFEXITED; a normal exit shows that it handled the
  // signal.
  const int status = relay.terminate_and_wait(SIGTERM);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(tcp.closed_by_peer());
}

TEST(Program, DefaultsAndBadArguments) {
  {
    // No terminating signal is sent here, so the relay must end by itself, and code 2 marks a
    // refused command line.
    Program relay({"--aide-inconnue"});
    const int status = relay.terminate_and_wait(0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
  }
  {
    Program relay({"-h"});
    EXPECT_TRUE(relay.next_line().starts_with("utilisation : quorvane-relay"));
    const int status = relay.terminate_and_wait(0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  {
    // A listen address that cannot be bound: a French message and exit code 1.
    Program relay({"--tcp", "192.0.2.55:1"});
    // The descriptor line comes before the bind failure, so it has to be read off first. Only its
    // fixed part is compared, since the numbers depend on the machine.
    EXPECT_NE(relay.next_line().find("descripteurs de fichiers : limite"), std::string::npos);
    EXPECT_NE(relay.next_line().find("démarrage impossible : "), std::string::npos);
    const int status = relay.terminate_and_wait(0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
  }
  {
    Program relay({"--tcp", "127.0.0.1:0", "--proxy-de-confiance", "127.0.0.1"});
    EXPECT_NE(relay.port_after("écoute TCP sur "), 0);
    // The proxy line must directly follow the TCP one, as next_line continues where port_after
    // stopped.
    EXPECT_NE(relay.next_line().find("proxy de confiance : 127.0.0.1"), std::string::npos);
    const int status = relay.terminate_and_wait(SIGINT);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
}  // namespace relay::test
