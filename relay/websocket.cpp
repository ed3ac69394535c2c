// WebSocket peers: one JSON text per message, served by one thread with
// blocking calls on the peer's own socket. The WebSocket layer reads frames
// (masking, fragments, control frames, sizes, UTF-8); whenever it waits for
// bytes, the thread sends the texts queued for the peer, which go out as
// plain unmasked text frames. A peer costs its socket and, once admitted, one
// event descriptor that wakes the thread when a text is queued.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "relay/connections.hpp"

namespace relay {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

// The socket under the WebSocket layer: reads and writes on the descriptor
// itself, every wait bounded. While a read has nothing to take, it calls
// `before_wait`, which does the connection's other work and says until when
// to wait (nothing, or a time already past: give up, the read times out).
class PeerSocket {
 public:
  using executor_type = asio::io_context::executor_type;

  PeerSocket(int fd, executor_type executor, std::chrono::milliseconds write_timeout)
      : fd_(fd), executor_(executor), write_timeout_(write_timeout) {}
  PeerSocket(const PeerSocket&) = delete;
  PeerSocket& operator=(const PeerSocket&) = delete;
  ~PeerSocket() { ::close(fd_); }

  executor_type get_executor() const noexcept { return executor_; }
  int fd() const { return fd_; }

  std::function<std::optional<Clock::time_point>()> before_wait;
  int wake = -1;  // an event descriptor that ends a wait early, or -1

  template <class MutableBuffers>
  std::size_t read_some(const MutableBuffers& buffers, beast::error_code& ec) {
    ec = {};
    const asio::mutable_buffer b = first_buffer(buffers);
    if (b.size() == 0) return 0;
    for (;;) {
      const ssize_t n = ::recv(fd_, b.data(), b.size(), MSG_DONTWAIT);
      if (n > 0) return static_cast<std::size_t>(n);
      if (n == 0) {
        ec = asio::error::eof;
        return 0;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        ec.assign(errno, boost::system::system_category());
        return 0;
      }
      const std::optional<Clock::time_point> until = before_wait ? before_wait() : std::nullopt;
      // A deadline already past ends the read: waiting "until then" would
      // return at once, again and again, and spin on a silent peer.
      if (!until || *until <= Clock::now()) {
        ec = beast::error::timeout;
        return 0;
      }
      if (wait_readable(fd_, wake, *until) && wake >= 0) {
        eventfd_t ignored;
        ::eventfd_read(wake, &ignored);
      }
    }
  }
  template <class MutableBuffers>
  std::size_t read_some(const MutableBuffers& buffers) {
    return or_throw([&](beast::error_code& ec) { return read_some(buffers, ec); });
  }

  template <class ConstBuffers>
  std::size_t write_some(const ConstBuffers& buffers, beast::error_code& ec) {
    ec = {};
    std::vector<iovec> pieces;
    std::size_t total = 0;
    for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers); ++it) {
      const asio::const_buffer b = *it;
      pieces.push_back({const_cast<void*>(b.data()), b.size()});
      total += b.size();
    }
    if (!send_all(fd_, pieces, Clock::now() + write_timeout_)) ec = beast::error::timeout;
    return ec ? 0 : total;
  }
  template <class ConstBuffers>
  std::size_t write_some(const ConstBuffers& buffers) {
    return or_throw([&](beast::error_code& ec) { return write_some(buffers, ec); });
  }

  // One text message, unmasked as a server sends it, whole before the write
  // time-out.
  bool send_text(std::string_view text) {
    unsigned char head[10];
    std::size_t head_size = 2;
    head[0] = 0x81;  // final fragment, text
    if (text.size() < 126) {
      head[1] = static_cast<unsigned char>(text.size());
    } else if (text.size() <= 0xFFFF) {
      head[1] = 126;
      head[2] = static_cast<unsigned char>(text.size() >> 8);
      head[3] = static_cast<unsigned char>(text.size());
      head_size = 4;
    } else {
      head[1] = 127;
      for (int i = 0; i < 8; ++i) head[2 + i] = static_cast<unsigned char>(std::uint64_t{text.size()} >> (56 - 8 * i));
      head_size = 10;
    }
    iovec pieces[2] = {{head, head_size}, {const_cast<char*>(text.data()), text.size()}};
    return send_all(fd_, pieces, Clock::now() + write_timeout_);
  }

 private:
  // The throwing forms that a synchronous stream must also offer.
  template <class Operation>
  static std::size_t or_throw(Operation operation) {
    beast::error_code ec;
    const std::size_t n = operation(ec);
    if (ec) throw beast::system_error(ec);
    return n;
  }

  template <class MutableBuffers>
  static asio::mutable_buffer first_buffer(const MutableBuffers& buffers) {
    for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers); ++it) {
      const asio::mutable_buffer b = *it;
      if (b.size() > 0) return b;
    }
    return {};
  }

  int fd_;
  executor_type executor_;
  std::chrono::milliseconds write_timeout_;
};

// Closing a WebSocket ends the TCP connection under it.
void teardown(beast::role_type, PeerSocket& socket, beast::error_code& ec) {
  ::shutdown(socket.fd(), SHUT_RDWR);
  ec = {};
}

namespace {

using WsStream = websocket::stream<PeerSocket, false>;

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

std::optional<Address> parse_address(std::string_view text) {
  beast::error_code ec;
  const Address parsed = asio::ip::make_address(std::string(trim_ascii(text)), ec);
  if (ec) return std::nullopt;
  return normalize_address(parsed);
}

bool is_one_of(const Address& ip, const std::vector<Address>& list) {
  return std::find(list.begin(), list.end(), ip) != list.end();
}

// The client address in one "x-forwarded-for" list: the rightmost entry that
// is not a trusted proxy. None when that entry does not parse: the entries
// left of it may have been written by anyone.
std::optional<Address> rightmost_untrusted(std::string_view list, const std::vector<Address>& trusted) {
  while (!list.empty()) {
    const auto comma = list.rfind(',');
    const std::string_view entry = comma == std::string_view::npos ? list : list.substr(comma + 1);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(0, comma);
    const std::optional<Address> ip = parse_address(entry);
    if (!ip || !is_one_of(*ip, trusted)) return ip;
  }
  return std::nullopt;
}

// Closes a WebSocket with a close frame without a code, as the relay closes
// one it refuses or ends after its last answer: the frame is written, then the
// peer's answer awaited, the whole within `timeout`.
void close_politely(WsStream& ws, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  ws.next_layer().before_wait = [deadline]() -> std::optional<Clock::time_point> { return deadline; };
  ws.next_layer().wake = -1;
  beast::error_code ec;
  ws.close(websocket::close_code::none, ec);
}

}  // namespace

void client_ip_from_headers(const http::request<http::string_body>& req, Address& ip,
                            const std::vector<Address>& trusted_proxies) {
  // A proxy may append a header line of its own rather than extend the
  // client's: the lines read in order as one list.
  std::string forwarded;
  bool any_forwarded = false;
  for (auto [it, end] = req.equal_range("x-forwarded-for"); it != end; ++it) {
    const std::string_view value(it->value().data(), it->value().size());
    if (!is_visible_ascii_or_tab(value)) continue;
    if (any_forwarded) forwarded += ',';
    forwarded += value;
    any_forwarded = true;
  }
  if (!any_forwarded) return;
  if (const std::optional<Address> client = rightmost_untrusted(forwarded, trusted_proxies)) ip = *client;
}

void serve_ws(int fd, std::shared_ptr<Relay> relay, PendingSlot slot) {
  const Limits& limits = relay->settings.limits;
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const Address socket_ip = remote_address(fd);
  Address ip = socket_ip;

  WsStream ws(fd, relay->ws_timers.get_executor(), limits.write_timeout);
  PeerSocket& socket = ws.next_layer();
  // Given back before `ws` closes the socket: the accept thread may shut the
  // socket down for as long as it holds its place.
  PendingSlot place = std::move(slot);

  // Opening handshake, whole within its time-out.
  {
    const Clock::time_point deadline = Clock::now() + limits.ws_handshake_timeout;
    socket.before_wait = [deadline]() -> std::optional<Clock::time_point> { return deadline; };
    http::request<http::string_body> req;
    beast::flat_buffer buffer;
    beast::error_code ec;
    http::read(socket, buffer, req, ec);
    if (ec || !websocket::is_upgrade(req)) return;
    if (relay->is_trusted_proxy(ip)) client_ip_from_headers(req, ip, relay->settings.trusted_proxies);
    ws.read_message_max(limits.max_line);
    ws.accept(req, ec);
    if (ec) return;
  }

  std::optional<Registration> reg;
  {
    std::lock_guard g(relay->lock);
    // Its place went to a newcomer while it finished: it ends as it would have.
    if (!place.release(relay->state)) return;
    reg = register_peer(relay->state, ip, ControlHandle{fd});
    // Until it has said goodbye, a refused peer keeps its pending place.
    if (!reg) place.hold_again(*relay, relay->state, fd, socket_ip);
  }
  if (!reg) {
    log_event(relay->log, LogKind::refused_full,
              [&] { return "connexion WebSocket refusée (relais complet) : " + ip.to_string(); });
    if (socket.send_text(relay_full_text)) close_politely(ws, limits.close_linger);
    return;
  }
  log_event(relay->log, LogKind::admitted, [&] {
    return "joueur " + std::to_string(reg->id) + " connecté en WebSocket depuis " + ip.to_string();
  });

  Outbox& outbox = *reg->outbox;
  Session session;
  // Ends the peer's record before its descriptors close, whatever way this
  // function is left: another thread may shut the socket down only while the
  // record exists.
  struct Unregister {
    Relay& relay;
    PeerId id;
    Outbox& outbox;
    int wake;
    ~Unregister() {
      {
        std::lock_guard g(relay.lock);
        unregister_peer(relay.state, id);
      }
      outbox.close_receiver();
      if (wake >= 0) ::close(wake);
    }
  } unregister{*relay, reg->id, outbox, ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  if (unregister.wake < 0) return;
  const int wake = unregister.wake;
  outbox.set_notify([wake] { ::eventfd_write(wake, 1); });
  socket.wake = wake;

  // Sends what is queued; false when a send fails.
  auto send_queued = [&] {
    while (auto text = outbox.try_pop()) {
      if (!socket.send_text(**text)) return false;
      reg->pending->fetch_sub((*text)->size() + 1);
    }
    return true;
  };
  const Clock::time_point admitted = Clock::now();
  Clock::time_point last_received = admitted;
  ws.control_callback([&](websocket::frame_type, beast::string_view) { last_received = Clock::now(); });
  socket.before_wait = [&]() -> std::optional<Clock::time_point> {
    if (!send_queued()) return std::nullopt;
    const Clock::time_point now = Clock::now();
    if (now - last_received > limits.ws_silence) return std::nullopt;
    if (!session.introduced && now - admitted > limits.greeting_grace) return std::nullopt;
    return now + limits.ws_poll;
  };

  beast::flat_buffer buffer;
  for (;;) {
    if (!send_queued()) break;
    beast::error_code ec;
    buffer.consume(buffer.size());
    ws.read(buffer, ec);
    if (ec) break;  // a close message included
    last_received = Clock::now();
    if (ws.got_text()) {
      const std::string message = beast::buffers_to_string(buffer.data());
      if (!handle_line(*relay, reg->id, message, session)) break;
    }
    // Messages that keep coming never reach the wait that checks this.
    if (!session.introduced && last_received - admitted > limits.greeting_grace) break;
  }
  if (session.answer_then_close && send_queued()) close_politely(ws, limits.close_linger);
  ::shutdown(fd, SHUT_RDWR);
  log_event(relay->log, LogKind::departed, [&] { return "joueur " + std::to_string(reg->id) + " déconnecté"; });
}

}  // namespace relay
