// Pieces of the relay tested without a listener: queuing and its cut, the rate
// limiter, the proxy headers and the name rules.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <boost/beast/http.hpp>

#include "relay/connections.hpp"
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

// One pending place taken at `now`, as the accept thread takes it.
bool take(RelayState& state, Listener listener, const char* ip, std::chrono::steady_clock::time_point now,
          bool trusted = false) {
  return take_pending_place(state, listener, boost::asio::ip::make_address(ip), trusted, -1, now).entry.has_value();
}

TEST(Admission, PendingConnectionsCountFromTheirFirstByte) {
  RelayState state;
  state.limits.max_pending = 10;
  state.limits.max_per_address = 6;
  const Address a = boost::asio::ip::make_address("10.0.0.1");
  const Address b = boost::asio::ip::make_address("10.0.0.2");
  const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
  // Four handshakes at once per address.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(take(state, Listener::ws, "10.0.0.1", t0)) << i;
  EXPECT_FALSE(take(state, Listener::ws, "10.0.0.1", t0));
  EXPECT_TRUE(take(state, Listener::ws, "10.0.0.1", t0, true));  // a trusted proxy's clients are counted later
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(take(state, Listener::ws, ("10.0.1." + std::to_string(i)).c_str(), t0));
  EXPECT_TRUE(take(state, Listener::ws, "10.0.0.2", t0));
  EXPECT_FALSE(take(state, Listener::ws, "10.0.2.1", t0));  // ten in all
  EXPECT_EQ(state.pending_ws.total, 10u);
  // The raw-TCP listener has places of its own.
  EXPECT_TRUE(take(state, Listener::tcp, "10.0.0.1", t0));
  EXPECT_EQ(state.pending_tcp.total, 1u);
  // Admission weighs the address's connections still pending with its admitted ones.
  EXPECT_FALSE(register_peer(state, a, ControlHandle{-1}));
  EXPECT_TRUE(register_peer(state, b, ControlHandle{-1}));
  {
    PendingSlot slot;  // an empty slot releases nothing
  }
}

TEST(Admission, AFullWebSocketListenerMakesRoomForANewcomer) {
  // Before, silent handshakes from 32 addresses (4 each) kept all 128
  // places and every newcomer got 503.
  RelayState state;
  state.limits.max_pending = 8;
  const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
  const auto later = t0 + state.limits.evict_after;
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  // The oldest holds a real socket, to see it shut down.
  ASSERT_TRUE(take_pending_place(state, Listener::ws, boost::asio::ip::make_address("10.0.0.1"), false, sv[0], t0).entry);
  for (const char* ip : {"10.0.0.1", "10.0.0.2", "10.0.0.2", "10.0.1.1", "10.0.2.1", "10.0.3.1", "10.0.4.1"}) {
    ASSERT_TRUE(take(state, Listener::ws, ip, t0 + 1ms)) << ip;
  }
  // Handshakes are not cut short while they may still be finishing.
  EXPECT_FALSE(take(state, Listener::ws, "10.0.9.1", later - 1ms));
  // Then the oldest of the network holding the most goes; its socket is shut.
  const PendingTake first = take_pending_place(state, Listener::ws, boost::asio::ip::make_address("10.0.9.1"), false, -1, later);
  ASSERT_TRUE(first.entry);
  EXPECT_EQ(first.dropped, boost::asio::ip::make_address("10.0.0.1"));
  char c;
  EXPECT_EQ(::recv(sv[1], &c, 1, MSG_DONTWAIT), 0);
  EXPECT_EQ(state.pending_ws.total, 8u);
  EXPECT_EQ(state.pending_ws.dropping, 1u);
  // A place goes only from a network holding more than the newcomer's.
  EXPECT_TRUE(take(state, Listener::ws, "10.0.8.1", later + 1ms));  // 10.0.0.0/24: three places, then two
  EXPECT_TRUE(take(state, Listener::ws, "10.0.8.2", later + 2ms));  // two against one, then one
  EXPECT_FALSE(take(state, Listener::ws, "10.0.8.3", later + 3ms));  // 10.0.8.0/24 has two, the most
  // An address whose handshake was dropped takes no one's place for a while.
  EXPECT_FALSE(take(state, Listener::ws, "10.0.0.1", later + 1s));
  state.failed_handshakes.clear();
  EXPECT_TRUE(take(state, Listener::ws, "10.0.0.1", later + 1s));
  // A raw-TCP listener never drops anyone: its connections are admitted at once.
  state.limits.max_pending = 1;
  EXPECT_TRUE(take(state, Listener::tcp, "10.0.5.1", t0));
  EXPECT_FALSE(take(state, Listener::tcp, "10.0.6.1", later + 1s));
  ::close(sv[0]);
  ::close(sv[1]);
}

TEST(Admission, PendingPlacesPerNetwork) {
  RelayState state;
  const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
  const auto later = t0 + state.limits.evict_after;
  // Sixteen per IPv4 /24 and per IPv6 /48, whatever the addresses.
  for (int i = 0; i < 16; ++i) {
    ASSERT_TRUE(take(state, Listener::ws, ("10.1.1." + std::to_string(i / 4 + 1)).c_str(), t0)) << i;
    ASSERT_TRUE(take(state, Listener::ws, ("2001:db8:7:" + std::to_string(i) + "::1").c_str(), t0)) << i;
  }
  EXPECT_FALSE(take(state, Listener::ws, "10.1.1.9", t0));
  EXPECT_FALSE(take(state, Listener::ws, "2001:db8:7:ff::1", t0));
  EXPECT_TRUE(take(state, Listener::ws, "10.1.2.1", t0));
  EXPECT_TRUE(take(state, Listener::ws, "2001:db8:8::1", t0));
  // A newcomer of a full network takes the place of its network's oldest,
  // never another network's.
  const PendingTake v4 = take_pending_place(state, Listener::ws, boost::asio::ip::make_address("10.1.1.9"), false, -1, later);
  ASSERT_TRUE(v4.entry);
  EXPECT_EQ(v4.dropped, boost::asio::ip::make_address("10.1.1.1"));
  const PendingTake v6 = take_pending_place(state, Listener::ws, boost::asio::ip::make_address("2001:db8:7:ff::1"), false, -1, later);
  ASSERT_TRUE(v6.entry);
  EXPECT_EQ(v6.dropped, limit_key(boost::asio::ip::make_address("2001:db8:7::")));
  // The /64s of a /48 whose handshake was dropped are all remembered.
  EXPECT_FALSE(take(state, Listener::ws, "2001:db8:7:fe::1", later + 1ms));
  EXPECT_EQ(network_key(boost::asio::ip::make_address("198.51.100.7")).to_string(), "198.51.100.0");
  EXPECT_EQ(network_key(boost::asio::ip::make_address("2001:db8:1:2:3::4")).to_string(), "2001:db8:1::");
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
  const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(take(state, Listener::ws, ("2001:db8:5::" + std::to_string(i + 1)).c_str(), t0));
  EXPECT_FALSE(take(state, Listener::ws, "2001:db8:5::99", t0));
  // Unregistering gives the /64 its place back.
  unregister_peer(state, 1);
  EXPECT_TRUE(register_peer(state, boost::asio::ip::make_address("2001:db8::ff"), ControlHandle{-1}));
}

}  // namespace
}  // namespace relay
