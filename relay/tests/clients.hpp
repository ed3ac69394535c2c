// Loopback test clients of the relay: a raw-TCP line client and a WebSocket
// client, both with read deadlines so that a failing test never hangs.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "relay/server.hpp"

namespace relay::test {

using namespace std::chrono_literals;

// A failed receive counts as eof too; timeout means that the time ran out with the stream still
// open.
enum class ReadFail { eof, timeout };

inline std::string fail_text(ReadFail f) { return f == ReadFail::eof ? "<fin>" : "<délai>"; }

// Owns one blocking socket and a buffer of bytes received but not yet handed out. The reading
// methods share that buffer, so what one leaves there the next one sees first.
class TcpClient {
 public:
  // Connects to `to`, from `from` when given (another 127.x address, or an
  // IPv6 address of this host when `to` is IPv6).
  explicit TcpClient(const Endpoint& to, std::optional<std::string> from = std::nullopt,
                     int rcvbuf = 0) {
    fd_ = ::socket(to.address().is_v6() ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Set before connect, because TCP settles its window scaling during the handshake.
    if (rcvbuf > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    if (from && to.address().is_v6()) {
      // The zeroed address leaves port 0, so the system picks a free source port.
      sockaddr_in6 sa{};
      sa.sin6_family = AF_INET6;
      ::inet_pton(AF_INET6, from->c_str(), &sa.sin6_addr);
      // A failed bind ends the whole test process, whereas a failed connect is just recorded for
      // connected().
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) std::abort();
    } else if (from) {
      sockaddr_in sa{};
      sa.sin_family = AF_INET;
      ::inet_pton(AF_INET, from->c_str(), &sa.sin_addr);
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) std::abort();
    }
    if (::connect(fd_, to.data(), static_cast<socklen_t>(to.size())) != 0) ok_ = false;
  }
  // A copy would close the same descriptor a second time.
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;
  ~TcpClient() { close(); }

  bool connected() const { return ok_; }
  int fd() const { return fd_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    // Makes a repeated close harmless, such as an explicit one followed by the destructor.
    fd_ = -1;
  }
  // The peer then reads end of stream, while this side can still receive its answers.
  void shutdown_write() { ::shutdown(fd_, SHUT_WR); }

  // send may take part of the bytes, so the loop goes on from the first unsent one. MSG_NOSIGNAL
  // turns a write to a closed connection into a false result instead of a SIGPIPE that would kill
  // the test.
  bool send_raw(std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }
  bool send(std::string_view line) { return send_raw(std::string(line) + "\n"); }

  // Next line without its line feed.
  std::expected<std::string, ReadFail> read_line(std::chrono::milliseconds timeout = 5s) {
    // Fixed once for the call, so bytes that trickle in don't extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      // The buffer is searched before the clock or the socket: with "a\nb\nc" held, two calls
      // return "a" and "b" at once, and "c" stays until its line feed arrives.
      if (auto lf = buf_.find('\n'); lf != std::string::npos) {
        std::string line = buf_.substr(0, lf);
        buf_.erase(0, lf + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::unexpected(ReadFail::timeout);
      pollfd p{fd_, POLLIN, 0};
      // A time-out or an interrupted poll goes back to the top, where the time left decides.
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[65536];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      // An unfinished last line is not returned; its bytes stay in the buffer, where read_all can
      // still pick them up.
      if (n <= 0) return std::unexpected(ReadFail::eof);
      buf_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // The next line, or "<fin>" / "<délai>".
  std::string line(std::chrono::milliseconds timeout = 5s) {
    auto l = read_line(timeout);
    return l ? *l : fail_text(l.error());
  }
  // True when the relay closes the connection, after skipping any lines.
  bool closed_by_peer(std::chrono::milliseconds timeout = 5s) {
    for (;;) {
      // Each line gets the full `timeout` again, so a peer that keeps sending lines can make the
      // whole call last longer.
      auto l = read_line(timeout);
      if (!l) return l.error() == ReadFail::eof;
    }
  }
  // Raw bytes received until the connection closes.
  std::string read_all(std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      // The marker is added to a copy: after a time-out the received bytes remain buffered,
      // whereas the end of the stream below hands them over and empties the buffer.
      if (left.count() <= 0) return buf_ + "<délai>";
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[65536];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return std::exchange(buf_, {});
      buf_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // Waits up to `timeout` for bytes and adds them to the buffer; false at
  // the end of the stream.
  bool fill(std::chrono::milliseconds timeout) {
    pollfd p{fd_, POLLIN, 0};
    // Nothing arrived, but the stream has not ended, so this is true as well; the caller needs a
    // deadline of its own.
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return true;
    char chunk[65536];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buf_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  // Hands out the buffer itself, so that RawWsClient can cut off the frames it has parsed.
  std::string& buffered() { return buf_; }

 private:
  int fd_ = -1;
  bool ok_ = true;
  std::string buf_;
};

// Makes Beast's asynchronous calls look blocking: each operation sets a time limit, starts, and
// pumps the client's own io_context through run() until its handler sets `done`. The asynchronous
// form is needed because tcp_stream applies its time limits to nothing else. Handlers write to
// locals of the calling method, which is sound because run() doesn't return before they have run.
class WsClient {
 public:
  using Headers = std::map<std::string, std::string>;

  explicit WsClient(const Endpoint& to, Headers headers = {}, std::optional<std::string> from = std::nullopt)
      : ws_(ioc_) {
    namespace beast = boost::beast;
    namespace websocket = beast::websocket;
    auto& sock = beast::get_lowest_layer(ws_).socket();
    beast::error_code ec;
    sock.open(to.protocol(), ec);
    // The source address has to be set between open and connect; port 0 lets the system choose the
    // port.
    if (from) sock.bind(Endpoint(boost::asio::ip::make_address(*from), 0), ec);
    sock.connect(to, ec);
    if (!ec) sock.set_option(boost::asio::ip::tcp::no_delay(true), ec);
    if (ec) {
      ok_ = false;
      return;
    }
    // The decorator edits the upgrade request while the handshake builds it, so it must be
    // installed beforehand. It holds its own copy of the headers.
    ws_.set_option(websocket::stream_base::decorator([headers](websocket::request_type& req) {
      for (const auto& [k, v] : headers) req.set(k, v);
    }));
    bool done = false;
    beast::get_lowest_layer(ws_).expires_after(5s);
    ws_.async_handshake("127.0.0.1", "/", [&](beast::error_code e) {
      ec = e;
      done = true;
    });
    run(done);
    beast::get_lowest_layer(ws_).expires_never();
    ok_ = !ec;
  }

  bool connected() const { return ok_; }

  bool send(std::string_view text) { return write(text, true); }
  bool send_binary(std::string_view bytes) { return write(bytes, false); }
  bool ping() {
    namespace beast = boost::beast;
    bool done = false;
    beast::error_code ec;
    beast::get_lowest_layer(ws_).expires_after(5s);
    ws_.async_ping({}, [&](beast::error_code e) {
      ec = e;
      done = true;
    });
    run(done);
    return !ec;
  }

  // Next message; eof when the relay closed or the connection failed.
  std::expected<std::string, ReadFail> read(std::chrono::milliseconds timeout = 5s) {
    namespace beast = boost::beast;
    bool done = false;
    beast::error_code ec;
    beast::flat_buffer buf;
    beast::get_lowest_layer(ws_).expires_after(timeout);
    ws_.async_read(buf, [&](beast::error_code e, std::size_t) {
      ec = e;
      done = true;
    });
    run(done);
    beast::get_lowest_layer(ws_).expires_never();
    // Beast closes the socket when the limit expires, so unlike TcpClient this client can't read
    // on after a time-out.
    if (ec == beast::error::timeout) return std::unexpected(ReadFail::timeout);
    if (ec) return std::unexpected(ReadFail::eof);
    // Kept in a field, so the answer still describes the last message received after a later read
    // fails.
    last_was_text_ = ws_.got_text();
    return beast::buffers_to_string(buf.data());
  }
  std::string line(std::chrono::milliseconds timeout = 5s) {
    auto m = read(timeout);
    return m ? *m : fail_text(m.error());
  }
  bool closed_by_peer(std::chrono::milliseconds timeout = 5s) {
    for (;;) {
      auto m = read(timeout);
      if (!m) return m.error() == ReadFail::eof;
    }
  }
  bool last_was_text() const { return last_was_text_; }
  std::optional<boost::beast::websocket::close_reason> close_reason() const { return ws_.reason(); }

 private:
  bool write(std::string_view data, bool text) {
    namespace beast = boost::beast;
    bool done = false;
    beast::error_code ec;
    // The text or binary mode sticks to the stream, so it is set anew for each message.
    ws_.text(text);
    beast::get_lowest_layer(ws_).expires_after(5s);
    // The buffer merely points at the caller's bytes; they must live until the handler runs, which
    // the run() below ensures.
    ws_.async_write(boost::asio::buffer(data.data(), data.size()), [&](beast::error_code e, std::size_t) {
      ec = e;
      done = true;
    });
    run(done);
    beast::get_lowest_layer(ws_).expires_never();
    return !ec;
  }

  void run(const bool& done) {
    while (!done) {
      // An io_context that ran out of work is stopped, and run_one would return at once without
      // doing anything until it is restarted.
      if (ioc_.stopped()) ioc_.restart();
      ioc_.run_one();
    }
  }

  // Declared before the stream, which is built on it and must be destroyed first.
  boost::asio::io_context ioc_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  bool ok_ = true;
  bool last_was_text_ = false;
};

// A WebSocket client on one plain socket (the library client costs
// descriptors of its own, which would blur the relay's count).
class RawWsClient {
 public:
  // Sends the upgrade request without waiting for the answer; message() reads and checks that on
  // its first call.
  RawWsClient(const Endpoint& to, const std::string& from = "127.0.0.1") : tcp_(to, from) {
    tcp_.send_raw(
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
  }

  // Sends one text message as a client does: masked (with a zero key,
  // which leaves the payload as it is). Short texts only.
  bool send_text(std::string_view text) {
    // A final text frame: opcode byte, mask bit with the length, four mask bytes, payload. "hi"
    // gives 0x81, 0x82, four mask bytes and the two letters, 8 bytes in all.
    std::string frame = {static_cast<char>(0x81), static_cast<char>(0x80 | text.size())};
    frame.append(4, '\0');
    frame.append(text);
    // Lengths 126 and 127 announce a longer length field, so such texts are refused before
    // anything is sent.
    return text.size() < 126 && tcp_.send_raw(frame);
  }
  // True when the relay ends the connection within `timeout` (a close frame
  // it sends is read and left unanswered).
  bool closed_by_peer(std::chrono::milliseconds timeout) { return tcp_.read_all(timeout).find("<délai>") == std::string::npos; }

  // The next text message after the handshake answer, or "<fin>" / "<délai>".
  std::string message() {
    std::string& buf = tcp_.buffered();
    if (!handshake_done_) {
      if (!fill_until([&] { return buf.find("\r\n\r\n") != std::string::npos; })) return "<délai>";
      // A refused upgrade yields its status line, for instance "HTTP/1.1 503 Service Unavailable",
      // and leaves the buffer as it is.
      if (!buf.starts_with("HTTP/1.1 101")) return buf.substr(0, buf.find("\r\n"));
      // Frames may arrive together with the handshake answer; cutting just past the blank line
      // keeps them.
      buf.erase(0, buf.find("\r\n\r\n") + 4);
      handshake_done_ = true;
    }
    // Server frames: unmasked, short texts.
    if (!fill_until([&] { return buf.size() >= 2 && buf.size() >= 2u + static_cast<unsigned char>(buf[1]); })) {
      return "<délai>";
    }
    // Without a mask bit the second byte is the length itself: 27 means a frame of 29 bytes. The
    // opcode is not looked at, so a close frame's payload would come back as text too.
    const std::size_t size = static_cast<unsigned char>(buf[1]);
    std::string text = buf.substr(2, size);
    buf.erase(0, 2 + size);
    return text;
  }

 private:
  // Tests `done` before waiting, so a frame already buffered costs no time. The 5 s cover the
  // whole wait, and the 50 ms slices bring the loop back to look at the clock.
  template <class Done>
  bool fill_until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline || !tcp_.fill(50ms)) return done();
    }
    return true;
  }

  TcpClient tcp_;
  bool handshake_done_ = false;
};

}  // namespace relay::test
