/*
 * Runs the relay connection on its own thread, over plain TCP or WebSocket, between two queues:
 * lines to send come in from the session, parsed messages and the connection's fate go back as
 * events. start_connection_thread picks the transport from the address. TCP pairs a blocking
 * reader with a writer thread on one socket, while WebSocket does both jobs in one thread by
 * running its event loop in short slices. Connected is sent before the first Server event, and a
 * failure is told as Closed while the session still listens. The waits for a connection also watch
 * the shared socket slot, through which the session gives up.
 */
#include "quorvane/online/client.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "common/format.hpp"
#include "common/os_error.hpp"
#include "common/player_error.hpp"
#include "common/unicode_space.hpp"
#include "common/utf8.hpp"

namespace quorvane::online {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

std::string os_error(int err) { return common::os_error_text(err); }

// Why the relay could not be reached: the kind is what the player reads
// ("Pas de connexion Internet : le serveur … est injoignable"); a cause
// without one is told after the address.
struct ConnectFailure {
  common::FailureKind kind = common::FailureKind::Other;
  // Needed even when the kind is known: ws_loop reports a lost connection with this text alone.
  std::string cause;
};

// `server` is what the texts of the known kinds name; the WebSocket client passes the URL's host
// there, the TCP client its whole address.
std::string connect_failure_text(std::string_view address, std::string_view server, const ConnectFailure& f) {
  if (f.kind != common::FailureKind::Other) return common::server_failure_text(f.kind, server);
  return common::format("connexion impossible à {} : {}", address, f.cause);
}

// A failure of boost::asio, beast or OpenSSL as the player reads it: the
// libraries' own words ("stream truncated", "certificate verify failed")
// never reach the status line.
ConnectFailure asio_failure(const boost::system::error_code& ec) {
  using common::FailureKind;
  // The category is looked at before the number, because one integer means different things to the
  // resolver, to OpenSSL and as an errno; only system and generic codes go through failure_kind
  // and os_error.
  if (ec.category() == asio::error::get_netdb_category()) return {FailureKind::Unreachable, "adresse introuvable"};
  if (ec.category() == boost::system::system_category() || ec.category() == boost::system::generic_category()) {
    return {common::failure_kind(ec.value()), os_error(ec.value())};
  }
  // Must stay ahead of the SSL category test: stream_truncated belongs to one of those categories
  // and would otherwise be told as a failed secure link, though it means the peer cut the
  // connection without a TLS close.
  if (ec == ssl::error::stream_truncated || ec == asio::error::eof || ec == http::error::end_of_stream) {
    return {FailureKind::ConnectionLost, "le relais a coupé la connexion"};
  }
  if (ec.category() == asio::error::get_ssl_category() || ec.category() == ssl::error::get_stream_category()) {
    return {FailureKind::Insecure, "liaison sécurisée impossible"};
  }
  if (ec == beast::error::timeout) return {FailureKind::TimedOut, "délai dépassé"};
  if (ec == websocket::error::buffer_overflow || ec == websocket::error::message_too_big) {
    return {FailureKind::Other, "message du relais trop long"};
  }
  // These are conditions, not single errors: each matches a whole group of Beast's error values.
  if (ec == websocket::condition::protocol_violation) return {FailureKind::Other, "le relais a enfreint le protocole WebSocket"};
  if (ec == websocket::condition::handshake_failed) return {FailureKind::Other, "le relais a refusé l'ouverture WebSocket"};
  return {FailureKind::Other, "réponse inattendue du serveur"};
}

// How often a thread that waits to connect looks whether the session gave
// the connection up: the session's end waits for it at most this long.
constexpr std::chrono::milliseconds stop_poll{30};

// The result of send needs no handling: false means the session has dropped its receiver, so
// nobody is left to read the text.
void send_closed(const ChanSender<RelayEvent>& events, std::string text) {
  events.send(RelayEvent{RelayEvent::Closed{std::move(text)}});
}

// ---- TCP -------------------------------------------------------------------

struct HostPort {
  std::string host;
  std::string port;
};

// Splits at the last colon, so an IPv6 host keeps its own: "[::1]:7000" gives port "7000" and host
// "::1", without the brackets, which getaddrinfo does not take.
std::expected<HostPort, std::string> split_host_port(std::string_view address) {
  const auto colon = address.rfind(':');
  if (colon == std::string_view::npos) return std::unexpected("adresse sans port");
  std::string_view host = address.substr(0, colon);
  std::string_view port = address.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  unsigned value = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  // from_chars stops at the first character that is no digit, so the end check refuses "80x",
  // while "70000" parses and fails the range check. The port stays text because getaddrinfo wants
  // a string.
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value > 65535) {
    return std::unexpected("port invalide");
  }
  return HostPort{std::string(host), std::string(port)};
}

// Connects to the first address the name resolves to, within 5 s, or until
// the session gives the connection up.
std::expected<int, ConnectFailure> tcp_connect(std::string_view address, SocketSlotState& slot) {
  auto hp = split_host_port(address);
  if (!hp) return std::unexpected(ConnectFailure{common::FailureKind::Other, hp.error()});
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int gai = ::getaddrinfo(hp->host.c_str(), hp->port.c_str(), &hints, &found);
  if (gai != 0) {
    // Saved at once, before another call can change errno; with EAI_SYSTEM the resolver's code
    // only says that the cause is in errno.
    const int saved = errno;
    return std::unexpected(ConnectFailure{common::resolver_failure_kind(gai, saved),
                                          gai == EAI_SYSTEM ? os_error(saved) : std::string(::gai_strerror(gai))});
  }
  if (!found) return std::unexpected(ConnectFailure{common::FailureKind::Unreachable, "adresse introuvable"});
  // This copy still points into the resolver's list, so the socket address is copied out before
  // the list is freed; after that only plain fields such as ai_family may be read from it.
  const addrinfo first = *found;
  sockaddr_storage addr{};
  std::memcpy(&addr, first.ai_addr, first.ai_addrlen);
  const socklen_t addr_len = first.ai_addrlen;
  ::freeaddrinfo(found);

  const int fd = ::socket(first.ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(ConnectFailure{common::failure_kind(errno), os_error(errno)});
  // Non-blocking for the connect alone, so that the wait can be sliced. The saved flags are put
  // back before returning, because the TCP reader and writer rely on calls that block.
  const int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), addr_len);
  if (rc != 0 && errno != EINPROGRESS) {
    const int err = errno;
    ::close(fd);
    return std::unexpected(ConnectFailure{common::failure_kind(err), os_error(err)});
  }
  if (rc != 0) {
    pollfd p{fd, POLLOUT, 0};
    int n = 0;
    // The clock starts here, once the name has been resolved.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // Each wait lasts at most 30 ms. With 4000 ms left, poll takes 30 and the loop goes round
      // again; with 12 left it takes 12, and as 12 is not above stop_poll the loop ends there, on
      // the deadline.
      n = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, stop_poll.count())));
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 && left > stop_poll && !slot.stopping()) continue;
      break;
    }
    if (n <= 0) {
      // Zero means that no event came: cancelled if the session is stopping, timed out otherwise.
      // A negative result has its cause in errno, which must be read before close can change it.
      const int err = n == 0 ? (slot.stopping() ? ECANCELED : ETIMEDOUT) : errno;
      ::close(fd);
      return std::unexpected(ConnectFailure{common::failure_kind(err), os_error(err)});
    }
    // Poll waking up only says that the attempt has ended; a refused connection wakes it too, and
    // SO_ERROR tells the two apart.
    int so_error = 0;
    socklen_t len = sizeof so_error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len);
    if (so_error != 0) {
      ::close(fd);
      return std::unexpected(ConnectFailure{common::failure_kind(so_error), os_error(so_error)});
    }
  }
  ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// Splits the time over timeval's two fields: 1500 ms gives 1 s and 500000 µs. A blocking send that
// moves nothing for that long fails, and relay_tcp_writer then gives the connection up.
void set_write_timeout(int fd, std::chrono::milliseconds t) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(t.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((t.count() % 1000) * 1000);
  (void)::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Without this, Nagle's algorithm may hold a short line back until earlier data is acknowledged.
void set_no_delay(int fd) {
  int one = 1;
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Handles one line; false when the session is gone.
bool deliver_line(const ChanSender<RelayEvent>& events, std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  auto parsed = relay::ServerMsg::parse(line);
  // A line that does not parse is skipped and the connection goes on; false can only come from
  // send.
  if (!parsed) return true;
  return events.send(RelayEvent{RelayEvent::Server{std::move(*parsed)}});
}

// Named so that a debugger, `top -H` or a test can tell them apart (Linux
// keeps 15 bytes of a name).
void name_this_thread(const char* name) { (void)pthread_setname_np(pthread_self(), name); }

[[noreturn]] void thread_failed() {
  std::fprintf(stderr, "%s:%d: impossible de créer un fil d'exécution\n", __FILE__, __LINE__);
  std::abort();
}

// ---- WebSocket -------------------------------------------------------------

struct Url {
  bool secure = false;
  std::string host;
  std::string port;
  std::string target;
};

std::expected<Url, std::string> parse_url(std::string_view text) {
  Url u;
  std::string_view rest;
  if (text.starts_with("wss://")) {
    u.secure = true;
    rest = text.substr(6);
  } else if (text.starts_with("ws://")) {
    rest = text.substr(5);
  } else {
    return std::unexpected("URL invalide : schéma non pris en charge");
  }
  for (char c : text) {
    // Only bytes 33 to 126 pass, so no blank, line break or non-ASCII byte gets into the Host
    // header or the request line built from these parts.
    if (static_cast<unsigned char>(c) <= 32 || static_cast<unsigned char>(c) >= 127) {
      return std::unexpected("URL invalide");
    }
  }
  const auto slash = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, slash);
  u.target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (u.target.starts_with("?")) u.target = "/" + u.target;
  if (const auto hash = u.target.find('#'); hash != std::string::npos) u.target.resize(hash);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  std::string_view host = authority;
  std::string_view port;
  if (authority.starts_with("[")) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::unexpected("URL invalide");
    host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return std::unexpected("URL invalide");
      port = authority.substr(close + 2);
    }
  } else if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return std::unexpected("URL invalide : hôte vide");
  u.host = std::string(host);
  if (port.empty()) {
    u.port = u.secure ? "443" : "80";
  } else {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec != std::errc() || end != port.data() + port.size() || value > 65535) {
      return std::unexpected("URL invalide : port");
    }
    u.port = std::string(port);
  }
  return u;
}

// Puts back the brackets that parse_url took off an IPv6 host and leaves out the scheme's default
// port: port 443 gives "h" under wss but "h:443" under ws.
std::string host_header(const Url& u) {
  std::string h = u.host.find(':') != std::string::npos ? "[" + u.host + "]" : u.host;
  const bool default_port = (u.secure && u.port == "443") || (!u.secure && u.port == "80");
  if (!default_port) h += ":" + u.port;
  return h;
}

// Removes trailing white space (Unicode), the line end included.
std::string_view trim_end_text(std::string_view s) { return common::trim_end(s); }

using PlainWs = websocket::stream<beast::tcp_stream>;
using SecureWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// Moves lines and messages until the connection ends or the session goes.
template <class Ws>
void ws_loop(asio::io_context& ioc, Ws& ws, ChanSender<RelayEvent>& events, ChanReceiver<std::string>& lines) {
  // One read stays in flight across passes of the loop, so its buffer and flags live outside it.
  // `reading` holds back a second async_read, which Beast does not allow, until after_read has
  // dealt with the first.
  beast::flat_buffer buffer;
  bool reading = false;
  bool read_done = false;
  beast::error_code read_ec;

  // Handles a finished read; false when the thread must end.
  auto after_read = [&]() -> bool {
    if (!read_done) return true;
    read_done = false;
    reading = false;
    if (read_ec) {
      if (read_ec == websocket::error::closed) {
        send_closed(events, "le relais a fermé la connexion");
      } else {
        send_closed(events, "connexion perdue : " + asio_failure(read_ec).cause);
      }
      return false;
    }
    // Binary messages and texts that do not parse are passed over. The buffer is emptied either
    // way, or the next message would be appended to this one.
    if (ws.got_text()) {
      const std::string text = beast::buffers_to_string(buffer.data());
      if (auto parsed = relay::ServerMsg::parse(text)) {
        if (!events.send(RelayEvent{RelayEvent::Server{std::move(*parsed)}})) {
          buffer.consume(buffer.size());
          return false;
        }
      }
    }
    buffer.consume(buffer.size());
    return true;
  };

  for (;;) {
    // Every queued line first.
    for (;;) {
      std::string line;
      const TryRecv got = lines.try_recv(line);
      if (got == TryRecv::empty) break;
      // The queue reports closed only once it is empty, so lines queued just before the session
      // left still go out. The closing handshake then gets up to 1 s, and no Closed event is sent,
      // as the session ended the link itself.
      if (got == TryRecv::closed) {
        bool closed = false;
        ws.async_close(websocket::close_reason{}, [&](beast::error_code) { closed = true; });
        ioc.restart();
        const auto deadline = Clock::now() + std::chrono::seconds(1);
        while (!closed && Clock::now() < deadline && !ioc.stopped()) ioc.run_for(std::chrono::milliseconds(20));
        return;
      }
      // A WebSocket message is the line without its line feed. `text` only views `line`, which
      // must therefore live until the write has completed.
      const std::string_view text = trim_end_text(line);
      ws.text(true);
      bool written = false;
      beast::error_code write_ec;
      ws.async_write(asio::buffer(text.data(), text.size()), [&](beast::error_code e, std::size_t) {
        written = true;
        write_ec = e;
      });
      const auto deadline = Clock::now() + std::chrono::seconds(10);
      ioc.restart();
      // The read in flight may complete during these slices; its result waits in read_done for the
      // after_read below. run_for leaves the context stopped when it runs out of work, and a
      // stopped context does nothing until restarted.
      while (!written && Clock::now() < deadline) {
        ioc.run_for(std::chrono::milliseconds(30));
        if (ioc.stopped()) ioc.restart();
      }
      if (!written) {
        // The write's handler refers to locals of this block, so once the wait is given up the
        // event loop must not run again.
        beast::get_lowest_layer(ws).socket().close();
        send_closed(events, "connexion perdue : " + os_error(ETIMEDOUT));
        return;
      }
      if (write_ec) {
        send_closed(events, "connexion perdue : " + asio_failure(write_ec).cause);
        return;
      }
      if (!after_read()) return;
    }
    // One read of at most 30 ms.
    if (!reading) {
      reading = true;
      ws.async_read(buffer, [&](beast::error_code e, std::size_t) {
        read_done = true;
        read_ec = e;
      });
    }
    // The slice is short because the queue of lines cannot wake the event loop: a line queued
    // meanwhile is seen on the next pass, after about 30 ms.
    ioc.restart();
    ioc.run_for(std::chrono::milliseconds(30));
    if (!after_read()) return;
  }
}

// Runs the event loop until the operation started by `start` completes, or
// until the session gives the connection up (operation_aborted then).
template <class Ws, class Start>
beast::error_code ws_step(asio::io_context& ioc, Ws& ws, const SocketSlot& slot, Start start) {
  bool done = false;
  beast::error_code ec;
  // The extra arguments are swallowed because async_connect also hands over the endpoint it
  // reached, while the handshakes give an error only.
  start([&](beast::error_code e, auto&&...) {
    done = true;
    ec = e;
  });
  ioc.restart();
  while (!done) {
    // After this return the handler may still be pending with references to `done` and `ec`, so
    // the io_context must not be run again; relay_ws_client returns as soon as it sees the slot
    // stopping.
    if (slot->stopping()) {
      beast::get_lowest_layer(ws).close();
      return asio::error::operation_aborted;
    }
    ioc.run_for(stop_poll);
    if (ioc.stopped()) ioc.restart();
  }
  return ec;
}

// One connection attempt: resolve, connect, TLS, upgrade. Fills `response`
// with the server's answer to the upgrade request.
template <class Ws>
beast::error_code ws_attempt(asio::io_context& ioc, Ws& ws, const Url& url, const SocketSlot& slot,
                             websocket::response_type& response) {
  beast::error_code ec;
  tcp::resolver resolver(ioc);
  auto results = resolver.resolve(url.host, url.port, ec);
  if (ec) return ec;
  ec = ws_step(ioc, ws, slot, [&](auto handler) { beast::get_lowest_layer(ws).async_connect(results, handler); });
  if (ec) return ec;
  // Both names must be set before the handshake: the first tells the server which certificate to
  // present, the second has that certificate checked against the host. A mismatch fails the
  // handshake, since the context asks for verify_peer.
  if constexpr (std::is_same_v<Ws, SecureWs>) {
    auto& stream = ws.next_layer();
    if (!SSL_set_tlsext_host_name(stream.native_handle(), url.host.c_str())) {
      return beast::error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category());
    }
    stream.set_verify_callback(ssl::host_name_verification(url.host));
    ec = ws_step(ioc, ws, slot, [&](auto handler) { stream.async_handshake(ssl::stream_base::client, handler); });
    if (ec) return ec;
  }
  // The asynchronous form hands the server's answer back even when the
  // upgrade is declined, which the redirects need.
  const std::string host = host_header(url);
  return ws_step(ioc, ws, slot, [&](auto handler) { ws.async_handshake(response, host, url.target, handler); });
}

template <class Ws>
void ws_run(asio::io_context& ioc, Ws& ws, ChanSender<RelayEvent>& events, ChanReceiver<std::string>& lines,
            SocketSlot& slot) {
  auto& sock = beast::get_lowest_layer(ws).socket();
  boost::system::error_code ignored;
  sock.set_option(tcp::no_delay(true), ignored);
  const int fd = sock.native_handle();
  set_write_timeout(fd, std::chrono::seconds(10));
  // The slot gets a descriptor of its own for the same socket, so its number stays valid when the
  // stream closes the original. If the duplication fails, the link runs without one in the slot.
  const int dup = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (dup >= 0) slot->store(dup);
  events.send(RelayEvent{RelayEvent::Connected{}});
  ws_loop(ioc, ws, events, lines);
}

}  // namespace

// Case counts, and parse_url takes the same two prefixes; start_connection_thread treats any other
// address as host:port over TCP.
bool is_ws_address(std::string_view address) {
  return address.starts_with("ws://") || address.starts_with("wss://");
}

// Connects, starts the writer, then reads the stream and cuts it into lines until it ends.
// Whatever ends the reading, the writer is joined before returning, so joining this thread waits
// for both.
void relay_tcp_client(std::string address, ChanSender<RelayEvent> events, ChanReceiver<std::string> lines,
                      SocketSlot slot) {
  name_this_thread("relay-tcp");
  auto connected = tcp_connect(address, *slot);
  if (!connected) {
    send_closed(events, connect_failure_text(address, address, connected.error()));
    return;
  }
  const int fd = *connected;
  set_no_delay(fd);
  set_write_timeout(fd, std::chrono::seconds(10));
  // Three descriptors name one socket: `fd` for reading, one for the slot, one for the writer. The
  // reader and the writer each close their own, so neither can close a number that the system has
  // since given to something else.
  const int for_slot = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  const int for_writer = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (for_slot < 0 || for_writer < 0) {
    if (for_slot >= 0) ::close(for_slot);
    if (for_writer >= 0) ::close(for_writer);
    ::close(fd);
    send_closed(events, "connexion impossible");
    return;
  }
  slot->store(for_slot);
  // Joined below: it ends once the session drops its queue of lines, or at
  // its first failed write.
  std::thread writer;
  try {
    writer = std::thread(relay_tcp_writer, std::move(lines), for_writer);
  } catch (const std::system_error&) {
    thread_failed();
  }
  events.send(RelayEvent{RelayEvent::Connected{}});

  std::string pending;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      send_closed(events, "connexion perdue : " + os_error(err));
      break;
    }
    // End of stream: bytes left without a line feed still count as a last line. Closed follows
    // unless deliver_line found the session gone.
    if (n == 0) {
      bool alive = true;
      if (!pending.empty()) {
        if (!common::is_valid_utf8(pending)) {
          send_closed(events, "connexion perdue : le flux ne contient pas de l'UTF-8 valide");
          break;
        }
        alive = deliver_line(events, pending);
      }
      if (alive) send_closed(events, "le relais a fermé la connexion");
      break;
    }
    // Earlier bytes hold no line feed, so the scan starts at the new ones. With "ab" pending and
    // "c\nde\nf" received, it starts at index 2, delivers "abc" and "de", and the erase of 7 bytes
    // leaves "f".
    std::size_t start = pending.size();
    pending.append(buf, static_cast<std::size_t>(n));
    bool stop = false;
    std::size_t line_begin = 0;
    for (std::size_t i = start; i < pending.size(); ++i) {
      if (pending[i] != '\n') continue;
      const std::string_view line(pending.data() + line_begin, i - line_begin);
      // Checked on whole lines and not on chunks, because recv can split a character: "é" may end
      // one chunk with the byte C3 and open the next with A9.
      if (!common::is_valid_utf8(line)) {
        send_closed(events, "connexion perdue : le flux ne contient pas de l'UTF-8 valide");
        stop = true;
        break;
      }
      if (!deliver_line(events, line)) {
        stop = true;
        break;
      }
      line_begin = i + 1;
    }
    if (stop) break;
    pending.erase(0, line_begin);
    // Only an unfinished line is left after the erase, so this bounds what a stream without line
    // feeds can make the buffer hold.
    if (pending.size() > max_tcp_line) {
      send_closed(events, "connexion perdue : ligne trop longue");
      break;
    }
  }
  // Wakes a writer blocked on a full socket; one waiting for lines ends
  // when the session lets the link go.
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
  writer.join();
}

// Takes ownership of `fd` and closes it at the end. Lines go out exactly as queued, so their line
// feed must already be in them.
void relay_tcp_writer(ChanReceiver<std::string> lines, int fd) {
  // Exactly 15 characters: pthread_setname_np refuses a longer name and would leave the thread
  // with its old one.
  name_this_thread("relay-tcp-write");
  while (auto line = lines.recv()) {
    std::size_t done = 0;
    bool failed = false;
    while (done < line->size()) {
      // One call may take only part of a line: if 3000 of 5000 bytes go, the next pass sends 2000
      // from offset 3000. MSG_NOSIGNAL makes a closed connection an error here instead of a
      // SIGPIPE, which by default ends the process.
      const ssize_t n = ::send(fd, line->data() + done, line->size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed = true;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    // The shutdown acts on the socket and not just on this descriptor, so the reader blocked in
    // recv wakes up and ends as well.
    if (failed) {
      ::shutdown(fd, SHUT_RDWR);
      break;
    }
  }
  ::close(fd);
}

void relay_ws_client(std::string url_text, ChanSender<RelayEvent> events, ChanReceiver<std::string> lines,
                     SocketSlot slot) {
  name_this_thread("relay-ws");
  // Names the address first given, even after redirects have moved `url` elsewhere.
  auto fail = [&](const std::string& why) {
    send_closed(events, common::format("connexion impossible à {} : {}", url_text, why));
  };
  auto url = parse_url(url_text);
  if (!url) return fail(url.error());

  // Declared ahead of the TLS context and the streams, so that it is destroyed after them; each
  // attempt below builds a new stream on it.
  asio::io_context ioc;
  // Made for the first "wss://" address only: a plain address needs no TLS.
  std::optional<ssl::context> tls;

  std::size_t redirects = 0;
  // One first attempt and up to three redirects: attempts 0, 1 and 2 may each follow one, and a
  // redirect answering attempt 3 is refused because `redirects` is then 3.
  for (int attempt = 0; attempt < 4; ++attempt) {
    websocket::response_type response;
    beast::error_code ec;
    if (url->secure) {
      if (!tls) {
        tls.emplace(ssl::context::tls_client);
        tls->set_default_verify_paths();
        tls->set_verify_mode(ssl::verify_peer);
      }
      SecureWs ws(ioc, *tls);
      ec = ws_attempt(ioc, ws, *url, slot, response);
      if (!ec) return ws_run(ioc, ws, events, lines, slot);
    } else {
      PlainWs ws(ioc);
      ec = ws_attempt(ioc, ws, *url, slot, response);
      if (!ec) return ws_run(ioc, ws, events, lines, slot);
    }
    if (slot->stopping()) return;  // the session is gone: nobody to tell
    const unsigned status = response.result_int();
    if (ec == websocket::error::upgrade_declined && status >= 300 && status <= 399) {
      if (redirects >= 3) return fail("trop de redirections");
      const auto location = response.find(http::field::location);
      if (location == response.end()) return fail("redirection sans adresse (Location)");
      auto next = parse_url(std::string_view(location->value().data(), location->value().size()));
      if (!next) return fail(next.error());
      // A secure address never continues in clear: that would hand the room
      // traffic to anyone on the path.
      if (url->secure && !next->secure) return fail("redirection refusée vers une adresse non chiffrée (ws://)");
      url = std::move(next);
      ++redirects;
      continue;
    }
    // A web server that is not (or no longer) a relay answers the upgrade
    // with its own status.
    if (ec == websocket::error::upgrade_declined && status != 0) {
      return send_closed(events, common::http_status_text(status, common::url_host(url_text)));
    }
    // Failures without an HTTP status to show end here, such as a name that does not resolve, a
    // refused connection or a rejected certificate.
    const ConnectFailure why = asio_failure(ec);
    if (why.kind != common::FailureKind::Other) {
      return send_closed(events, connect_failure_text(url_text, common::url_host(url_text), why));
    }
    return fail(why.cause);
  }
  fail("trop de redirections");
}

// The caller must join or detach the thread it gets, since destroying a joinable std::thread ends
// the process. A thread that cannot be created is not told as Closed: thread_failed aborts.
std::thread start_connection_thread(std::string address, ChanSender<RelayEvent> events,
                                    ChanReceiver<std::string> lines, SocketSlot slot) {
  try {
    if (is_ws_address(address)) {
      return std::thread(relay_ws_client, std::move(address), std::move(events), std::move(lines), std::move(slot));
    }
    return std::thread(relay_tcp_client, std::move(address), std::move(events), std::move(lines), std::move(slot));
  } catch (const std::system_error&) {
    thread_failed();
  }
}

}  // namespace quorvane::online
