// The session over real connections: an in-process relay on loopback (raw
// TCP and WebSocket), and small loopback servers for the transport's edge
// cases.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/asio/ssl.hpp>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "common/format.hpp"
#include "common/unicode_space.hpp"
#include "lindoveau/tests/fixture_http.hpp"
#include "quorvane/online/client.hpp"
#include "quorvane/online/session.hpp"
#include "quorvane/online/tests/closed_port.hpp"
#include "quorvane/online/tests/net_test_util.hpp"

namespace quorvane::online {
namespace {

using namespace std::chrono_literals;

struct Peer {
  Net net;
  Toasts toasts;
  std::vector<PlayerSetup> players;

  Peer* other = nullptr;  // polled too while waiting

  explicit Peer(std::string name) { players.push_back(testing::net_player(std::move(name))); }
  // Polls once per 5 ms until `done` holds or 5 s have passed.
  bool until(const std::function<bool()>& done, Clock::duration wait = 5s) {
    const auto deadline = Clock::now() + wait;
    while (Clock::now() < deadline) {
      handle_incoming(net, players, toasts);
      if (other) handle_incoming(other->net, other->players, other->toasts);
      if (done()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
};

relay::BoundAddresses start_relay() {
  auto bound = relay::start("127.0.0.1:0", std::string_view("127.0.0.1:0"));
  if (!bound) std::abort();
  return *bound;
}

std::string tcp_address(const relay::BoundAddresses& b) { return common::format("127.0.0.1:{}", b.tcp.port()); }
std::string ws_address(const relay::BoundAddresses& b) { return common::format("ws://127.0.0.1:{}/", b.ws->port()); }

void play_a_room(const std::string& a_address, const std::string& b_address) {
  Peer a("Alice"), b("Bruno");
  a.other = &b;
  b.other = &a;
  connect(a.net, a_address);
  EXPECT_EQ(a.net.status, common::format("connexion à {}…", common::trim(a_address)));
  connect(b.net, b_address);
  ASSERT_TRUE(a.until([&] { return a.net.connected && a.net.my_id != 0; })) << a.net.status.value_or("");
  ASSERT_TRUE(b.until([&] { return b.net.connected && b.net.my_id != 0; })) << b.net.status.value_or("");
  a.net.room_input = "salon";
  create_room(a.net);
  ASSERT_TRUE(a.until([&] { return a.net.room.has_value(); }));
  join_room(b.net, "salon");
  ASSERT_TRUE(b.until([&] { return b.net.room && b.net.remote_players.count(a.net.my_id); }));
  ASSERT_TRUE(a.until([&] { return a.net.remote_players.count(b.net.my_id) == 1; }));
  EXPECT_EQ(a.net.remote_players[b.net.my_id][0].name, "Bruno");
  EXPECT_EQ(b.net.host_id, a.net.my_id);
  EXPECT_EQ(a.net.chat.back(), "— Bruno rejoint le salon");

  a.net.chat_input = "bonjour à tous";
  send_chat(a.net);
  ASSERT_TRUE(b.until([&] { return !b.net.chat.empty() && b.net.chat.back() == "Alice : bonjour à tous"; }));
  ASSERT_TRUE(a.until([&] { return a.net.chat.back() == "Alice : bonjour à tous"; }));  // the echo

  const PeerId b_id = b.net.my_id;
  disconnect(b.net);
  EXPECT_FALSE(b.net.link);
  a.other = nullptr;
  ASSERT_TRUE(a.until([&] { return a.net.peers.size() == 1; }));
  EXPECT_EQ(a.net.chat.back(), "— Bruno a quitté le salon");
  EXPECT_EQ(a.net.early_moves.back(), (LogEntry{0, NetMsg{msg::Left{b_id, a.net.my_id}}}));
}

TEST(NetClient, TwoSessionsOverTcp) {
  const auto relay = start_relay();
  play_a_room(tcp_address(relay), tcp_address(relay));
}

TEST(NetClient, WebSocketAndTcpInOneRoom) {
  const auto relay = start_relay();
  play_a_room("  " + ws_address(relay) + " \n", tcp_address(relay));
}

TEST(NetClient, ConnectionFailuresAreReportedInFrench) {
  // Addresses the client cannot use: the address and a French cause.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"127.0.0.1", "connexion impossible à 127.0.0.1 : "},
      {"ws://", "connexion impossible à ws:// : "},
  };
  for (const auto& [address, prefix] : cases) {
    Peer p("x");
    connect(p.net, address);
    ASSERT_TRUE(p.until([&] { return !p.net.link; })) << address;
    EXPECT_TRUE(p.net.status && p.net.status->starts_with(prefix)) << address << " → " << p.net.status.value_or("");
    EXPECT_GT(p.net.status->size(), prefix.size());
    EXPECT_FALSE(p.net.connected);
  }
}

TEST(NetClient, UnreachableRelayIsToldAsThePlayerUnderstandsIt) {
  const quorvane::testing::ClosedPort closed;
  const std::string closed_port = closed.address();
  // A web server that is no relay.
  lindoveau::testing::FixtureHttpServer busy([](const lindoveau::testing::FixtureRequest&) {
    return lindoveau::testing::FixtureResponse{503, "text/html", "<h1>Service Unavailable</h1>"};
  });
  const std::string busy_host = "127.0.0.1:" + std::to_string(busy.port());
  // ".invalid" names never resolve, with or without a connection.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {closed_port, "Connexion refusée : le serveur " + closed_port + " n'accepte pas la connexion"},
      {"ws://" + closed_port + "/", "Connexion refusée : le serveur " + closed_port + " n'accepte pas la connexion"},
      // Not a WebSocket address (the scheme is case-sensitive): "WS" is read as a host name.
      {"WS://127.0.0.1:1", "Pas de connexion Internet : le serveur WS://127.0.0.1:1 est injoignable"},
      {"relais.quorvane.invalid:4000",
       "Pas de connexion Internet : le serveur relais.quorvane.invalid:4000 est injoignable"},
      {"ws://relais.quorvane.invalid/salon",
       "Pas de connexion Internet : le serveur relais.quorvane.invalid est injoignable"},
      {"ws://" + busy_host + "/relay", "Le service " + busy_host + " ne répond pas (erreur 503) : réessayez plus tard"},
  };
  for (const auto& [address, shown] : cases) {
    Peer p("x");
    connect(p.net, address);
    // A name server that drops a query answers only after its retry.
    ASSERT_TRUE(p.until([&] { return !p.net.link; }, 60s)) << address;
    EXPECT_EQ(p.net.status.value_or(""), shown) << address;
    EXPECT_FALSE(p.net.connected);
  }
}

// A loopback TCP server that accepts one connection and runs `serve` on it.
struct LineServer {
  int listener = -1;
  std::uint16_t port = 0;
  std::thread thread;

  explicit LineServer(std::function<void(int)> serve) {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(listener, 4);
    socklen_t len = sizeof sa;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
    thread = std::thread([this, serve = std::move(serve)] {
      const int fd = ::accept(listener, nullptr, nullptr);
      if (fd >= 0) {
        serve(fd);
        ::close(fd);
      }
    });
  }
  ~LineServer() {
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
    thread.join();
  }
};

void write_all(int fd, std::string_view s) { (void)::send(fd, s.data(), s.size(), MSG_NOSIGNAL); }

// Reads until the peer closes (at most 2 s), so that closing sends no reset.
void drain(int fd) {
  timeval tv{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char buf[256];
  while (::recv(fd, buf, sizeof buf, 0) > 0) {
  }
}

// A secure relay address served by something that speaks no TLS: French,
// without OpenSSL's words.
TEST(NetClient, ASecureAddressWithoutTlsIsToldInFrench) {
  LineServer plain([](int fd) { write_all(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n"); });
  const std::string host = "127.0.0.1:" + std::to_string(plain.port);
  Peer p("x");
  connect(p.net, "wss://" + host + "/relay");
  ASSERT_TRUE(p.until([&] { return !p.net.link; }));
  EXPECT_EQ(p.net.status.value_or(""),
            "Connexion sécurisée impossible : l'identité du serveur " + host + " n'a pas pu être vérifiée");
}

TEST(NetClient, TcpLinesAreFramedAndBadLinesSkipped) {
  std::atomic<bool> got_hello{false};
  LineServer server([&](int fd) {
    write_all(fd, "{\"t\":\"welcome\",\"id\":5}\r\n\n{pas du json}\n{\"t\":\"nope\"}\n");
    char buf[256];
    const auto n = ::recv(fd, buf, sizeof buf, 0);
    got_hello = n > 0 && std::string_view(buf, n).starts_with(R"({"t":"hello","name":"Léa"})");
    write_all(fd, "{\"t\":\"rooms\",\"rooms\":[{\"name\":\"a\",\"peers\":1,\"locked\":false}]}\n");
    write_all(fd, "{\"t\":\"host\",\"id\":9}");  // cut short by the end of the stream
    ::shutdown(fd, SHUT_WR);
    drain(fd);
  });
  Peer p("Léa");
  connect(p.net, common::format("127.0.0.1:{}", server.port));
  ASSERT_TRUE(p.until([&] { return !p.net.link; }));
  EXPECT_EQ(p.net.my_id, 5u);
  EXPECT_TRUE(got_hello);
  EXPECT_EQ(p.net.rooms.size(), 1u);
  EXPECT_EQ(p.net.host_id, 9u);
  EXPECT_EQ(p.net.status, "le relais a fermé la connexion");
}

TEST(NetClient, TcpLineThatIsNotUtf8EndsTheConnection) {
  LineServer server([&](int fd) {
    write_all(fd, "{\"t\":\"welcome\",\"id\":5}\n{\"t\":\"error\",\"msg\":\"\xff\"}\n");
    std::this_thread::sleep_for(200ms);
  });
  Peer p("x");
  connect(p.net, common::format("127.0.0.1:{}", server.port));
  ASSERT_TRUE(p.until([&] { return !p.net.link; }));
  EXPECT_EQ(p.net.my_id, 5u);
  EXPECT_TRUE(p.net.status->starts_with("connexion perdue : ")) << *p.net.status;
}

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

// A WebSocket server on loopback for one connection, which `serve` handles
// once the upgrade is done.
struct WsServer {
  boost::asio::io_context ioc;
  tcp::acceptor acceptor{ioc, {boost::asio::ip::make_address("127.0.0.1"), 0}};
  std::uint16_t port = acceptor.local_endpoint().port();
  std::thread thread;

  explicit WsServer(std::function<void(websocket::stream<tcp::socket>&)> serve)
      : thread([this, serve = std::move(serve)] {
          tcp::socket sock(ioc);
          acceptor.accept(sock);
          websocket::stream<tcp::socket> ws(std::move(sock));
          ws.accept();
          serve(ws);
        }) {}
  ~WsServer() { join(); }
  void join() {
    if (thread.joinable()) thread.join();
  }
};

TEST(NetClient, WebSocketSendsTrimmedTextAndIgnoresBinary) {
  std::string first_text;
  WsServer server([&](websocket::stream<tcp::socket>& ws) {
    beast::flat_buffer buf;
    ws.read(buf);
    first_text = beast::buffers_to_string(buf.data());
    ws.binary(true);
    ws.write(boost::asio::buffer(std::string(R"({"t":"welcome","id":3})")));
    ws.text(true);
    ws.write(boost::asio::buffer(std::string(R"({"t":"welcome","id":4})")));
    ws.close(websocket::close_code::normal);
    beast::error_code ec;
    while (!ec) ws.read(buf, ec);
  });
  Peer p("Ana");
  connect(p.net, common::format("ws://127.0.0.1:{}/relay", server.port));
  ASSERT_TRUE(p.until([&] { return !p.net.link; })) << p.net.status.value_or("");
  server.join();
  EXPECT_EQ(first_text, R"({"t":"hello","name":"Ana"})");
  EXPECT_EQ(p.net.my_id, 4u);
  EXPECT_EQ(p.net.status, "le relais a fermé la connexion");
}

// A WebSocket relay whose connection ends without a close message (its
// program stopped, a proxy dropped it): the player reads the cause in
// French, as for the other causes, never the library's "End of file".
TEST(NetClient, WebSocketCutWithoutACloseIsToldInFrench) {
  WsServer server([&](websocket::stream<tcp::socket>& ws) {
    beast::flat_buffer buf;
    ws.read(buf);  // hello and list: nothing unread makes the close a reset
    ws.read(buf);
    ws.text(true);
    ws.write(boost::asio::buffer(std::string(R"({"t":"welcome","id":6})")));
    beast::error_code ec;
    ws.next_layer().shutdown(tcp::socket::shutdown_both, ec);
    ws.next_layer().close(ec);
  });
  Peer p("Ana");
  connect(p.net, common::format("ws://127.0.0.1:{}/", server.port));
  ASSERT_TRUE(p.until([&] { return !p.net.link; })) << p.net.status.value_or("");
  server.join();
  EXPECT_EQ(p.net.my_id, 6u);
  EXPECT_EQ(p.net.status, "connexion perdue : le relais a coupé la connexion");
}

// Answers every upgrade request with a redirect to `location`.
struct Redirector {
  int listener = -1;
  std::uint16_t port = 0;
  std::string location;
  std::atomic<bool> stop{false};
  std::thread thread;

  explicit Redirector(std::function<std::string(std::uint16_t self)> where) {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(listener, 8);
    socklen_t len = sizeof sa;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
    location = where(port);
    thread = std::thread([this] {
      for (;;) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) return;
        std::string request;
        char buf[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
          const auto n = ::recv(fd, buf, sizeof buf, 0);
          if (n <= 0) break;
          request.append(buf, n);
        }
        write_all(fd, "HTTP/1.1 301 Moved Permanently\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n");
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
      }
    });
  }
  ~Redirector() {
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
    thread.join();
  }
};

TEST(NetClient, WebSocketFollowsAtMostThreeRedirects) {
  const auto relay = start_relay();
  {
    Redirector to_relay([&](std::uint16_t) { return ws_address(relay); });
    Peer p("x");
    connect(p.net, common::format("ws://127.0.0.1:{}/", to_relay.port));
    ASSERT_TRUE(p.until([&] { return p.net.connected && p.net.my_id != 0; })) << p.net.status.value_or("");
    disconnect(p.net);
  }
  {
    Redirector loop([](std::uint16_t self) { return common::format("ws://127.0.0.1:{}/", self); });
    Peer p("x");
    const std::string url = common::format("ws://127.0.0.1:{}/", loop.port);
    connect(p.net, url);
    ASSERT_TRUE(p.until([&] { return !p.net.link; }));
    EXPECT_TRUE(p.net.status->starts_with("connexion impossible à " + url + " : ")) << *p.net.status;
  }
}

// A TLS server whose certificate nobody signed: the secure WebSocket must
// refuse it (certificate and host-name checks are on).
TEST(NetClient, SecureWebSocketChecksTheCertificate) {
  namespace ssl = boost::asio::ssl;
  using tcp = boost::asio::ip::tcp;
  EVP_PKEY* key = EVP_EC_gen("P-256");
  ASSERT_NE(key, nullptr);
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509_sign(cert, key, EVP_sha256());
  ssl::context server_tls(ssl::context::tls_server);
  SSL_CTX_use_certificate(server_tls.native_handle(), cert);
  SSL_CTX_use_PrivateKey(server_tls.native_handle(), key);

  boost::asio::io_context ioc;
  tcp::acceptor acceptor(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
  const auto port = acceptor.local_endpoint().port();
  std::thread server([&] {
    tcp::socket sock(ioc);
    acceptor.accept(sock);
    ssl::stream<tcp::socket> stream(std::move(sock), server_tls);
    boost::system::error_code ec;
    stream.handshake(ssl::stream_base::server, ec);
  });
  Peer p("x");
  const std::string url = common::format("wss://127.0.0.1:{}/relay", port);
  connect(p.net, url);
  ASSERT_TRUE(p.until([&] { return !p.net.link; }));
  server.join();
  EXPECT_FALSE(p.net.connected);
  // Refused, and said in French: OpenSSL's "certificate verify failed" is not for the player.
  EXPECT_EQ(p.net.status.value_or(""), common::format("Connexion sécurisée impossible : l'identité du serveur "
                                                      "127.0.0.1:{} n'a pas pu être vérifiée",
                                                      port));
  X509_free(cert);
  EVP_PKEY_free(key);
}

// Threads of this process whose name starts with "relay-": the session's
// connection threads.
std::size_t connection_threads() {
  std::size_t n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.starts_with("relay-")) ++n;
  }
  return n;
}

// True once no connection thread is listed. A joined thread may stay
// listed for a moment: the kernel wakes its joiner before it takes the
// thread out of the list. A thread that nobody stops stays listed: each case
// below keeps it blocked (an open connection, a peer that never answers).
bool connection_threads_gone() {
  const auto deadline = Clock::now() + 1s;
  while (connection_threads() != 0) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Whether it is connected, still connecting or waiting for an answer that
// never comes, a connection's threads end with the session: none may run on
// into the program's exit, where the TLS library is torn down under them.
TEST(NetClient, EndingTheSessionEndsItsConnectionThreads) {
  const auto relay = start_relay();
  // Takes connections (in its listen queue) and never answers.
  const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ASSERT_EQ(::listen(silent, 8), 0);
  socklen_t len = sizeof sa;
  ::getsockname(silent, reinterpret_cast<sockaddr*>(&sa), &len);
  const auto silent_port = ntohs(sa.sin_port);

  struct Case {
    std::string address;
    bool connects;
    bool drop_session;  // the whole session goes (the game quits) instead of a disconnection
  };
  const Case cases[] = {
      {tcp_address(relay), true, false},
      {ws_address(relay), true, true},
      {common::format("127.0.0.1:{}", silent_port), true, false},
      {common::format("ws://127.0.0.1:{}/", silent_port), false, false},
      {common::format("wss://127.0.0.1:{}/", silent_port), false, true},
  };
  for (const Case& c : cases) {
    {
      Peer p("x");
      connect(p.net, c.address);
      if (c.connects) {
        ASSERT_TRUE(p.until([&] { return p.net.connected; })) << c.address;
      } else {
        std::this_thread::sleep_for(100ms);
        handle_incoming(p.net, p.players, p.toasts);
        EXPECT_FALSE(p.net.connected) << c.address;
      }
      EXPECT_GE(connection_threads(), 1u) << c.address;
      if (!c.drop_session) {
        disconnect(p.net);
        EXPECT_TRUE(connection_threads_gone()) << c.address;
      }
    }
    EXPECT_TRUE(connection_threads_gone()) << c.address;
  }
  ::close(silent);
}

TEST(NetClient, HostsARelayOnThisPc) {
  Peer p("Hôte");
  auto shared = host_local_relay(p.net, 0);
  ASSERT_TRUE(shared) << shared.error();
  ASSERT_TRUE(p.net.local_relay);
  const auto port = p.net.local_relay->port();
  EXPECT_TRUE(shared->ends_with(common::format(":{}", port))) << *shared;
  ASSERT_TRUE(p.until([&] { return p.net.connected; })) << p.net.status.value_or("");
  auto again = host_local_relay(p.net, 0);
  ASSERT_TRUE(again);
  EXPECT_EQ(p.net.local_relay->port(), port);
  EXPECT_FALSE(p.net.connected);  // reconnecting
  ASSERT_TRUE(p.until([&] { return p.net.connected; }));
}

}  // namespace
}  // namespace quorvane::online
