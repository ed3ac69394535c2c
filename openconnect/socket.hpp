#pragma once
// Thin layer over POSIX TCP sockets: what the launch-monitor server needs
// (listener bound from an address text, non-blocking accept, per-socket
// timeouts, no-delay, shutdown in both directions).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace openconnect {

// An IP address and port, as bound or as seen from a peer.
struct SocketAddress {
    std::string ip;  // "127.0.0.1", "::1"
    std::uint16_t port = 0;
};

// "127.0.0.1:921", or "[::1]:921" for IPv6.
std::string to_string(const SocketAddress& address);

// Owns one file descriptor; closed on destruction.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Socket& operator=(Socket&& other) noexcept;
    ~Socket() { close(); }

    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void close();

private:
    int fd_ = -1;
};

struct Listener {
    Socket socket;
    SocketAddress local;
};

// Binds a non-blocking TCP listener to "host:port" (each resolved address in
// turn; the first that binds wins, else the last failure is the error text).
// The port can be bound again as soon as the listener is closed.
std::expected<Listener, std::string> bind_listener(std::string_view address);

struct Accepted {
    Socket socket;
    SocketAddress peer;
};

// One non-blocking accept; an error (including "would block") gives none.
std::expected<Accepted, int> accept_one(const Socket& listener);

// Blocking mode, read and write timeouts, no-delay. False when any setting fails.
bool configure_stream(const Socket& stream, std::chrono::milliseconds read_timeout,
                      std::chrono::milliseconds write_timeout);

enum class ReadStatus {
    Data,    // bytes were read
    Retry,   // would block, timed out or interrupted
    Closed,  // the peer closed the connection
    Failed,  // any other failure
};

struct ReadResult {
    ReadStatus status = ReadStatus::Failed;
    std::size_t size = 0;
};

ReadResult read_some(const Socket& stream, std::span<std::byte> buffer);

// Writes every byte; an interrupted write is repeated. False when the write
// fails, including one that stalls beyond the write timeout.
bool write_all(const Socket& stream, std::string_view bytes);

// Shuts the connection down in both directions; failures are ignored.
void shutdown_both(const Socket& stream);

// Answers a connection that is not served: sends `reply` without waiting (a
// fresh socket takes a short text at once), ends the sending side and drops
// what the peer already sent, so that closing does not reset the connection
// before the reply is read. Failures are ignored; the caller closes.
void refuse(const Socket& stream, std::string_view reply);

}  // namespace openconnect
