// Pieces of the relay tested without a listener: queuing and its cut, the rate
// limiter, the proxy headers and the name rules.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <boost/beast/http.hpp>

#include "relay/connections.hpp"
#include "relay/passwords.hpp"
#include "relay/server.hpp"

namespace relay {
namespace {

using namespace std::chrono_literals;

// A registered peer whose control handle is one end of a socket pair, so that
// a shutdown shows on the other end.
struct PeerUnderTest {
  RelayState state;
  int own_end = -1;
  int other_end = -1;
  Registration reg;

  explicit PeerUnderTest(Limits limits = {}) {
    state.limits = limits;
    int sv[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    own_end = sv[0];
    other_end = sv[1];
    auto r = register_peer(state, boost::asio::ip::make_address("10.0.0.1"), ControlHandle{own_end});
    EXPECT_TRUE(r);
    reg = *r;
  }
  ~PeerUnderTest() {
    ::close(own_end);
    ::close(other_end);
  }

  // The control handle's socket was shut down: its peer end reads end of stream.
  bool was_cut() const {
    char c;
    return ::recv(other_end, &c, 1, MSG_DONTWAIT) == 0;
  }
};

TEST(Queue, WelcomeFirstThenCutWhenTheQueueIsFull) {
  Limits limits;
  PeerUnderTest p(limits);
  auto first = p.reg.outbox->try_pop();
  ASSERT_TRUE(first);
  EXPECT_EQ(**first, R"({"t":"welcome","id":1})");
  EXPECT_EQ(p.reg.pending->load(), 23u);  // counted until written
  p.reg.pending->store(0);

  const auto text = std::make_shared<const std::string>("x");
  for (std::size_t i = 0; i < limits.queue_messages; ++i) enqueue(p.state, p.reg.id, text);
  EXPECT_FALSE(p.was_cut());
  enqueue(p.state, p.reg.id, text);
  EXPECT_TRUE(p.was_cut());
}

TEST(Queue, CutWhenTheByteBudgetIsSpent) {
  PeerUnderTest p;
  p.reg.outbox->try_pop();
  p.reg.pending->store(0);
  // Exactly 4 MiB with the line feeds goes in; one byte more does not.
  const auto chunk = std::make_shared<const std::string>(1024 * 1024 - 1, 'x');
  for (int i = 0; i < 4; ++i) enqueue(p.state, p.reg.id, chunk);
  EXPECT_FALSE(p.was_cut());
  EXPECT_EQ(p.reg.pending->load(), 4u * 1024 * 1024);
  enqueue(p.state, p.reg.id, std::make_shared<const std::string>(""));
  EXPECT_TRUE(p.was_cut());
}

TEST(Queue, CutWhenTheWriterIsGone) {
  PeerUnderTest p;
  p.reg.outbox->close_receiver();
  enqueue(p.state, p.reg.id, std::make_shared<const std::string>("x"));
  EXPECT_TRUE(p.was_cut());
}

TEST(Queue, UnregisterFreesTheAddressAndKeepsQueuedTexts) {
  PeerUnderTest p;
  EXPECT_EQ(p.state.ip_counts.size(), 1u);
  unregister_peer(p.state, p.reg.id);
  unregister_peer(p.state, p.reg.id);  // absent: nothing
  EXPECT_TRUE(p.state.ip_counts.empty());
  EXPECT_TRUE(p.state.peers_by_id.empty());
  EXPECT_EQ(peer_name(p.state, p.reg.id), "");
  // The writer still gets the welcome, then learns the queue is over.
  std::vector<SharedText> batch;
  p.reg.outbox->pop_some_wait(batch, 64);
  ASSERT_EQ(batch.size(), 1u);
  EXPECT_EQ(*batch[0], R"({"t":"welcome","id":1})");
  p.reg.outbox->pop_some_wait(batch, 64);
  EXPECT_TRUE(batch.empty());
}

TEST(RateLimit, BurstRefillAndNegativeTime) {
  const auto t0 = std::chrono::steady_clock::time_point{} + 100s;
  TokenBucket b{80.0, t0};
  for (int i = 0; i < 80; ++i) ASSERT_TRUE(charge(b, t0)) << i;
  EXPECT_FALSE(charge(b, t0));  // the 81st at the same instant

  TokenBucket c{80.0, t0};
  for (int i = 0; i < 80; ++i) charge(c, t0);
  // One second of silence gives 40 more, no more.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(charge(c, t0 + 1s)) << i;
  EXPECT_FALSE(charge(c, t0 + 1s));

  TokenBucket d{80.0, t0};
  EXPECT_TRUE(charge(d, t0 - 5s));  // a clock going back counts as no time
  EXPECT_DOUBLE_EQ(d.tokens, 79.0);
  EXPECT_TRUE(charge(d, t0 + 1h));
  EXPECT_DOUBLE_EQ(d.tokens, 79.0);  // capped at 80 before the charge
}

TEST(ProxyHeaders, TheAddressTheProxiesWroteNeverTheClients) {
  namespace http = boost::beast::http;
  const std::vector<Address> trusted = {boost::asio::ip::make_address("192.0.2.1"),
                                        boost::asio::ip::make_address("192.0.2.50")};
  struct Case {
    std::vector<std::pair<std::string, std::string>> headers;
    std::string expected;  // 192.0.2.1: the socket's own address is kept
  };
  const Case cases[] = {
      // The proxy appends what it saw; the entries before it are the client's own.
      {{{"X-Forwarded-For", " 203.0.113.66 , 198.51.100.7 "}}, "198.51.100.7"},
      {{{"x-forwarded-for", "198.51.100.7, 192.0.2.50"}}, "198.51.100.7"},  // a chain of trusted proxies
      {{{"x-forwarded-for", "203.0.113.66"}, {"x-forwarded-for", "198.51.100.8"}}, "198.51.100.8"},
      {{{"x-forwarded-for", "198.51.100.9, pas une adresse"}}, "192.0.2.1"},
      {{{"x-forwarded-for", "198.51.100.1:443"}}, "192.0.2.1"},
      {{{"x-forwarded-for", "[2001:db8::2]"}}, "192.0.2.1"},
      {{{"x-forwarded-for", "::ffff:198.51.100.5"}}, "198.51.100.5"},
      {{{"x-forwarded-for", "2001:db8::1"}}, "2001:db8::1"},
      {{{"x-forwarded-for", "198.51.100.3\xC3\xA9"}, {"x-forwarded-for", "\t198.51.100.4"}}, "198.51.100.4"},
      {{{"x-forwarded-for", "192.0.2.50"}}, "192.0.2.1"},  // names only a proxy
      // The headers that a proxy may pass on from the client unchanged are
      // never read, whatever they say and whether or not they agree.
      {{{"x-real-ip", "203.0.113.10"}}, "192.0.2.1"},
      {{{"CF-Connecting-IP", "203.0.113.11"}}, "192.0.2.1"},
      {{{"cf-connecting-ip", "pas une adresse"}, {"x-real-ip", "2001:db8::1"}}, "192.0.2.1"},
      {{{"x-forwarded-for", "203.0.113.5, 198.51.100.2"}, {"X-REAL-IP", "198.51.100.2"}}, "198.51.100.2"},
      {{{"x-forwarded-for", "198.51.100.1"}, {"X-REAL-IP", "198.51.100.2"}}, "198.51.100.1"},
      {{{"cf-connecting-ip", "203.0.113.99"}, {"x-forwarded-for", "198.51.100.2"}}, "198.51.100.2"},
      {{}, "192.0.2.1"},
  };
  for (const Case& c : cases) {
    http::request<http::string_body> req;
    for (const auto& [k, v] : c.headers) req.insert(k, v);
    Address ip = boost::asio::ip::make_address("192.0.2.1");
    client_ip_from_headers(req, ip, trusted);
    EXPECT_EQ(ip.to_string(), c.expected) << (c.headers.empty() ? "" : c.headers.front().second);
  }
}

TEST(Passwords, WaitsGrowFromTheEleventhAndAreForgotten) {
  RelayState state;
  Room room;
  const Address a = boost::asio::ip::make_address("10.0.0.1");
  const Address b = boost::asio::ip::make_address("10.0.0.2");
  const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
  auto wait = [&](const Address& ip, std::chrono::steady_clock::time_point now) {
    return password_wait(state, ip, room, now).count();
  };
  for (int i = 0; i < 10; ++i) record_wrong_password(state, a, room, t0);
  EXPECT_EQ(wait(a, t0), 0);  // ten are free
  // Then 1 s, 2 s, 4 s... up to five minutes.
  const std::int64_t expected[] = {1'000, 2'000, 4'000, 8'000, 16'000, 32'000, 64'000, 128'000, 256'000, 300'000, 300'000};
  for (std::int64_t ms : expected) {
    record_wrong_password(state, a, room, t0);
    EXPECT_EQ(wait(a, t0), ms);
  }
  EXPECT_EQ(wait(a, t0 + 299s), 1'000);
  // Forgotten after a quarter of an hour without a wrong password.
  EXPECT_EQ(wait(a, t0 + 15min), 0);
  EXPECT_TRUE(state.password_failures.empty());
  // The room, past thirty wrong passwords from anywhere, checks at most one
  // a second, whoever asks: addresses that never guessed wait too.
  const auto t1 = t0 + 16min;
  for (int i = 0; i < 30; ++i) {
    record_wrong_password(state, boost::asio::ip::make_address("10.1.0." + std::to_string(i)), room, t1);
  }
  EXPECT_EQ(wait(b, t1), 0);
  record_wrong_password(state, b, room, t1);
  for (const Address& ip : {b, a, boost::asio::ip::make_address("10.1.0.7")}) EXPECT_EQ(wait(ip, t1), 1'000);
  EXPECT_EQ(wait(a, t1 + 1s), 0);
  for (int i = 0; i < 100; ++i) record_wrong_password(state, a, room, t1 + 1s);
  EXPECT_EQ(wait(b, t1 + 1s), 1'000);  // one a second, not longer: a player who knows it is not kept out long
  // The room cools down after a quarter of an hour without a wrong password.
  EXPECT_EQ(wait(b, t1 + 1s + 15min), 0);
  record_wrong_password(state, b, room, t1 + 1s + 15min);
  EXPECT_EQ(wait(b, t1 + 1s + 15min), 0);
}

TEST(Passwords, AnIpv6SubscriberIsOneAddress) {
  RelayState state;
  Room room;
  const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
  // Eleven guesses, each from a new address of one /64.
  for (int i = 0; i < 11; ++i) {
    const Address ip = boost::asio::ip::make_address("2001:db8:0:7:" + std::to_string(i + 1) + "::9");
    ASSERT_EQ(password_wait(state, limit_key(ip), room, t0).count(), 0) << i;
    record_wrong_password(state, limit_key(ip), room, t0);
  }
  const Address next = limit_key(boost::asio::ip::make_address("2001:db8:0:7:ffff::1"));
  EXPECT_EQ(password_wait(state, next, room, t0).count(), 1'000);
  EXPECT_EQ(password_wait(state, limit_key(boost::asio::ip::make_address("2001:db8:0:8::1")), room, t0).count(), 0);
}

TEST(Admission, PendingConnectionsCountFromTheirFirstByte) {
  RelayState state;
  state.limits.max_pending = 10;
  state.limits.max_per_address = 6;
  const Address a = boost::asio::ip::make_address("10.0.0.1");
  const Address b = boost::asio::ip::make_address("10.0.0.2");
  // Four handshakes at once per address.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(take_pending_place(state, Listener::ws, a, true)) << i;
  EXPECT_FALSE(take_pending_place(state, Listener::ws, a, true));
  EXPECT_TRUE(take_pending_place(state, Listener::ws, a, false));  // a trusted proxy's clients are counted later
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(take_pending_place(state, Listener::ws, boost::asio::ip::make_address("10.0.1." + std::to_string(i)), true));
  EXPECT_TRUE(take_pending_place(state, Listener::ws, b, true));
  EXPECT_FALSE(take_pending_place(state, Listener::ws, boost::asio::ip::make_address("10.0.2.1"), true));  // ten in all
  EXPECT_EQ(state.pending_ws.total, 10u);
  // The raw-TCP listener has places of its own.
  EXPECT_TRUE(take_pending_place(state, Listener::tcp, a, true));
  EXPECT_EQ(state.pending_tcp.total, 1u);
  // Admission weighs the address's connections still pending with its admitted ones.
  EXPECT_FALSE(register_peer(state, a, ControlHandle{-1}));
  EXPECT_TRUE(register_peer(state, b, ControlHandle{-1}));
  {
    PendingSlot slot;  // an empty slot releases nothing
  }
}

TEST(Admission, Ipv6AddressesCountByTheirSlash64) {
  const struct {
    const char* in;
    const char* key;
  } keys[] = {
      {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::"},
      {"2001:db8:1:2::1", "2001:db8:1:2::"},
      {"fe80::1", "fe80::"},
      {"::ffff:198.51.100.7", "198.51.100.7"},  // an IPv4 client of a dual-stack socket
      {"198.51.100.7", "198.51.100.7"},
  };
  for (const auto& k : keys) EXPECT_EQ(limit_key(boost::asio::ip::make_address(k.in)).to_string(), k.key) << k.in;

  RelayState state;
  for (int i = 0; i < 16; ++i) {
    ASSERT_TRUE(register_peer(state, boost::asio::ip::make_address("2001:db8::" + std::to_string(i + 1)), ControlHandle{-1})) << i;
  }
  EXPECT_FALSE(register_peer(state, boost::asio::ip::make_address("2001:db8::ab:cd"), ControlHandle{-1}));
  EXPECT_TRUE(register_peer(state, boost::asio::ip::make_address("2001:db8:0:1::1"), ControlHandle{-1}));
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(take_pending_place(state, Listener::ws, boost::asio::ip::make_address("2001:db8:5::" + std::to_string(i + 1)), true));
  }
  EXPECT_FALSE(take_pending_place(state, Listener::ws, boost::asio::ip::make_address("2001:db8:5::99"), true));
  // Unregistering gives the /64 its place back.
  unregister_peer(state, 1);
  EXPECT_TRUE(register_peer(state, boost::asio::ip::make_address("2001:db8::ff"), ControlHandle{-1}));
}

}  // namespace
}  // namespace relay
