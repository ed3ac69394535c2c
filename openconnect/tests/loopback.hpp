// A launch monitor on a loopback socket and a server started on an
// ephemeral port, shared by the server tests.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "openconnect/server.hpp"

namespace openconnect::test {

using namespace std::chrono_literals;

// The tests compare these with what the socket delivers byte for byte, and their size() also tells
// Client::read how many bytes to wait for. Replies carry no separator, so two shots in a row
// arrive as shot_reply + shot_reply.
inline const std::string shot_reply = R"({"Code":200,"Message":"Shot received successfully"})";
inline const std::string heartbeat_reply = R"({"Code":200,"Message":"Heartbeat received"})";
inline const std::string status_reply = R"({"Code":200,"Message":"Status received"})";

// A launch monitor on a blocking loopback socket.
class Client {
public:
    // A failed connect does not fail the test here; it is kept in connected_ for the test to ask
    // about. The port comes in host byte order.
    explicit Client(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    Client(const Client&) = delete;
    ~Client() { close(); }

    bool connected() const { return connected_; }
    void close() {
        // Setting fd_ to -1 makes a second close, or the destructor after an explicit one, do
        // nothing, so a descriptor number reused elsewhere is not closed by mistake.
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // ASSERT_TRUE returns from this function, not from the test body, so the test runs on after a
    // failed send with the failure recorded.
    void send(std::string_view bytes) { ASSERT_TRUE(try_send(bytes)); }
    // False when the server no longer takes bytes (it closed the connection).
    bool try_send(std::string_view bytes) {
        while (!bytes.empty()) {
            // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise
            // SIGPIPE and end the whole test process. The kernel may take part of the bytes, so
            // the loop sends the rest.
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // Everything received until the server closes the connection; nullopt
    // when it is still open after the timeout.
    std::optional<std::string> read_to_close(std::chrono::milliseconds timeout = 3000ms) {
        std::string out;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // The remaining time is worked out anew each round, so a server that keeps trickling
            // bytes cannot stretch the wait beyond the timeout by much.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            // A poll that times out or is interrupted goes back to the deadline check, which alone
            // decides on nullopt.
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[65536];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            // An orderly end and a reset both count as closed. The result is then what came
            // before, an empty string if the server said nothing.
            if (n <= 0) return out;
            out.append(buf, static_cast<std::size_t>(n));
        }
    }
    // Reads until `size` bytes came or the timeout passed.
    std::string read(std::size_t size, std::chrono::milliseconds timeout = 3000ms) {
        std::string out;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (out.size() < size) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buf[65536];
            // Asking for no more than the missing bytes leaves later replies in the socket for the
            // next read. On a timeout or a close the result is shorter than `size`, and the
            // caller's comparison shows it.
            const ssize_t n = ::recv(fd_, buf, std::min(sizeof buf, size - out.size()), 0);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
    // True when nothing arrives within the time given.
    bool quiet(std::chrono::milliseconds time = 150ms) {
        pollfd p{fd_, POLLIN, 0};
        // Zero means the poll ran out of time. A close by the server also makes the socket
        // readable, so it counts as not quiet.
        return ::poll(&p, 1, static_cast<int>(time.count())) == 0;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

class ServerTest : public ::testing::Test {
protected:
    // Server settings of the test; tests of time-outs shorten them.
    virtual ServerOptions options() const { return {}; }

    void SetUp() override {
        // Port 0 lets the system choose a free port, which is read back below for the clients.
        // options() is called here rather than in a constructor, where a derived fixture's
        // override would not yet be in effect.
        auto started = Server::start("127.0.0.1:0", options());
        ASSERT_TRUE(started) << started.error();
        server_.emplace(std::move(*started));
        port_ = server_->local_address().port;
        ASSERT_NE(port_, 0);
    }

    // Polls until `count` events have arrived (or `patience` passed).
    std::vector<Event> events(std::size_t count, std::chrono::milliseconds patience = 3s) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (got_.size() < count && std::chrono::steady_clock::now() < deadline) {
            // One poll may bring more events than asked for. The surplus stays in got_, in order,
            // for the next call: with three waiting, events(1) returns the first and keeps two.
            for (auto& e : server_->poll_events()) got_.push_back(std::move(e));
            if (got_.size() < count) std::this_thread::sleep_for(2ms);
        }
        std::vector<Event> out;
        const std::size_t n = std::min(count, got_.size());
        out.assign(std::make_move_iterator(got_.begin()), std::make_move_iterator(got_.begin() + n));
        got_.erase(got_.begin(), got_.begin() + n);
        return out;
    }

    template <typename T>
    T event() {
        // Takes the next event whatever its kind, so one of another kind is used up and recorded
        // as a failure. A default T is then returned, which lets the test go on without a null
        // pointer.
        auto e = events(1);
        EXPECT_EQ(e.size(), 1u);
        if (e.empty()) return T{};
        const T* v = std::get_if<T>(&e[0].value);
        EXPECT_NE(v, nullptr) << "event kind " << e[0].value.index();
        return v ? *v : T{};
    }

    bool wait_client_count(std::size_t n) {
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        // The server notices connects and closes in its own time, so the count is polled rather
        // than read once. Events are left in place for events().
        while (server_->client_count() != n) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    // Empty until SetUp has a started server to move in.
    std::optional<Server> server_;
    std::uint16_t port_ = 0;
    std::vector<Event> got_;
};

}  // namespace openconnect::test
