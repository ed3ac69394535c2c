/*
 * Wraps the socket calls the server needs and turns their failures into texts, error numbers or
 * statuses. A listener is made by splitting the address text, resolving the host and trying each
 * result until one binds and listens. Accepted sockets then go through configure_stream before
 * read_some and write_all, which rely on the time-outs set there to return to the caller.
 * Descriptors are held by Socket objects, so early returns close them, while the resolver's list
 * is freed by hand on each path.
 */
#include "openconnect/socket.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <system_error>

#include "common/os_error.hpp"
#include "common/player_error.hpp"

namespace openconnect {

namespace {

std::string errno_text(int code) { return common::os_error_text(code); }

// Any family other than IPv4 and IPv6 gives an empty ip and port 0. Ports are stored in network
// byte order, hence ntohs.
SocketAddress from_sockaddr(const sockaddr_storage& storage) {
    SocketAddress out;
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&storage);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        out.port = ntohs(in->sin_port);
    } else if (storage.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&storage);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        out.port = ntohs(in6->sin6_port);
    }
    out.ip = text;
    return out;
}

// 2000 ms gives 2 s and 0 µs; 25 ms gives 0 s and 25000 µs. For the socket options used here, a
// zero result means no time-out at all.
timeval to_timeval(std::chrono::milliseconds ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    return tv;
}

// Splits "host:port" or "[v6]:port".
bool split_address(std::string_view address, std::string& host, std::string& port) {
    // The last colon is the separator, as an IPv6 host has colons of its own: "[::1]:921" gives
    // host "::1" and port "921".
    const auto colon = address.rfind(':');
    if (colon == std::string_view::npos || colon + 1 == address.size()) return false;
    std::string_view h = address.substr(0, colon);
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    if (h.empty()) return false;
    const std::string_view p = address.substr(colon + 1);
    // Five digits at most keep the value under 100000, so the sum cannot overflow before the range
    // test below.
    if (p.size() > 5) return false;
    unsigned value = 0;
    for (char c : p) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    // Port 0 passes and lets the system pick a free port.
    if (value > 65535) return false;
    host.assign(h);
    port.assign(p);
    return true;
}

}  // namespace

std::string to_string(const SocketAddress& address) {
    const std::string port = std::to_string(address.port);
    if (address.ip.find(':') != std::string::npos) return "[" + address.ip + "]:" + port;
    return address.ip + ":" + port;
}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed first, or it would leak once overwritten.
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void Socket::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Marks the socket as empty, so a second close or the destructor does not close a number
        // the system may have given out again.
        fd_ = -1;
    }
}

std::expected<Listener, std::string> bind_listener(std::string_view address) {
    std::string host, port;
    if (!split_address(address, host, port)) return std::unexpected("adresse invalide : " + std::string(address));

    addrinfo hints{};
    // Both IPv4 and IPv6 results are wanted; the loop below takes them in the resolver's order.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        const common::FailureKind kind = common::resolver_failure_kind(rc, errno);
        return std::unexpected(kind == common::FailureKind::Unreachable
                                   ? "adresse inconnue sur cette machine : " + host
                                   : std::string(rc == EAI_SYSTEM ? errno_text(errno) : gai_strerror(rc)));
    }

    // A failure to bind is told with the port it concerns ("le port 921 est
    // pris par un autre programme"): the system's own text says neither.
    const auto port_number = static_cast<unsigned>(std::stoul(port));
    const auto port_error = [&](int err) {
        return common::port_failure_text(common::failure_kind(err), port_number);
    };
    // Reported only if the loop has no address to try; otherwise each failure replaces it.
    std::string last_error = port_error(EADDRNOTAVAIL);
    for (addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
        // A candidate that fails closes its socket at the end of its turn, before the next one is
        // tried.
        Socket sock(::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol));
        if (!sock.valid()) {
            last_error = errno_text(errno);
            continue;
        }
        const int one = 1;
        // Lets the port be bound while old connections on it are still in TIME_WAIT, as after a
        // restart of the server.
        setsockopt(sock.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(sock.fd(), ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(sock.fd(), SOMAXCONN) != 0) {
            last_error = port_error(errno);
            continue;
        }
        // accept must return at once when nobody is waiting, since the accept loop tests its stop
        // flag between calls.
        const int flags = fcntl(sock.fd(), F_GETFL);
        if (flags < 0 || fcntl(sock.fd(), F_SETFL, flags | O_NONBLOCK) != 0) {
            last_error = errno_text(errno);
            freeaddrinfo(found);
            return std::unexpected(last_error);
        }
        sockaddr_storage local{};
        socklen_t len = sizeof local;
        // Asks for the address really bound: with port 0 only the system knows the number chosen.
        if (getsockname(sock.fd(), reinterpret_cast<sockaddr*>(&local), &len) != 0) {
            last_error = errno_text(errno);
            freeaddrinfo(found);
            return std::unexpected(last_error);
        }
        freeaddrinfo(found);
        return Listener{std::move(sock), from_sockaddr(local)};
    }
    freeaddrinfo(found);
    return std::unexpected(last_error);
}

std::expected<Accepted, int> accept_one(const Socket& listener) {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    const int fd = ::accept4(listener.fd(), reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    if (fd < 0) return std::unexpected(errno);
    return Accepted{Socket(fd), from_sockaddr(peer)};
}

bool configure_stream(const Socket& stream, std::chrono::milliseconds read_timeout,
                      std::chrono::milliseconds write_timeout) {
    // The time-outs below matter only to a blocking socket; in non-blocking mode an idle read
    // would return at once and the client loop would spin.
    const int flags = fcntl(stream.fd(), F_GETFL);
    if (flags < 0 || fcntl(stream.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
    const timeval rt = to_timeval(read_timeout);
    if (setsockopt(stream.fd(), SOL_SOCKET, SO_RCVTIMEO, &rt, sizeof rt) != 0) return false;
    const timeval wt = to_timeval(write_timeout);
    if (setsockopt(stream.fd(), SOL_SOCKET, SO_SNDTIMEO, &wt, sizeof wt) != 0) return false;
    // Short replies leave at once instead of being held back until earlier data is acknowledged.
    const int one = 1;
    return setsockopt(stream.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0;
}

ReadResult read_some(const Socket& stream, std::span<std::byte> buffer) {
    const ssize_t n = ::recv(stream.fd(), buffer.data(), buffer.size(), 0);
    if (n > 0) return {ReadStatus::Data, static_cast<std::size_t>(n)};
    if (n == 0) return {ReadStatus::Closed, 0};
    // On a blocking socket a read time-out shows up as EAGAIN too, so an idle peer gives Retry,
    // not a failure.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return {ReadStatus::Retry, 0};
    return {ReadStatus::Failed, 0};
}

bool write_all(const Socket& stream, std::string_view bytes) {
    while (!bytes.empty()) {
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE,
        // which by default ends the whole process.
        const ssize_t n = ::send(stream.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;  // includes a write stalled beyond the write timeout
        }
        if (n == 0) return false;
        // send may take only part of the bytes; the loop goes on with the rest, and an empty text
        // succeeds without any call.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void shutdown_both(const Socket& stream) { ::shutdown(stream.fd(), SHUT_RDWR); }

void refuse(const Socket& stream, std::string_view reply) {
    ::send(stream.fd(), reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(stream.fd(), SHUT_WR);
    // The bytes read are thrown away. The loop ends as soon as nothing is waiting, so the accept
    // thread does not wait for a silent peer.
    char sink[4096];
    while (::recv(stream.fd(), sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
}

}  // namespace openconnect
