#include "openconnect/server.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace openconnect {
namespace {

using namespace std::chrono_literals;

const std::string shot_reply = R"({"Code":200,"Message":"Shot received successfully"})";
const std::string heartbeat_reply = R"({"Code":200,"Message":"Heartbeat received"})";
const std::string status_reply = R"({"Code":200,"Message":"Status received"})";

const std::string shot_json =
    R"({"DeviceID":"LM-1","Units":"Metric","ShotNumber":3,)"
    R"("ShotDataOptions":{"ContainsBallData":true,"ContainsClubData":true},)"
    R"("BallData":{"Speed":"64.5","HLA":-1.5,"VLA":12,"BackSpin":3000,"SideSpin":-400,"CarryDistance":0},)"
    R"("ClubData":{"Speed":0,"Path":2.5}})";

// A launch monitor on a blocking loopback socket.
class Client {
public:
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
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            ASSERT_GT(n, 0);
            bytes.remove_prefix(static_cast<std::size_t>(n));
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
            const ssize_t n = ::recv(fd_, buf, std::min(sizeof buf, size - out.size()), 0);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
    // True when nothing arrives within the time given.
    bool quiet(std::chrono::milliseconds time = 150ms) {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, static_cast<int>(time.count())) == 0;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

std::string player_reply(std::string_view handed, std::string_view club, std::string_view distance) {
    return std::string(R"({"Code":201,"Message":"GSPro Player Information","Player":{"Handed":")") +
           std::string(handed) + R"(","Club":")" + std::string(club) + R"(","DistanceToTarget":)" +
           std::string(distance) + "}}";
}

std::string invalid_json_reply(std::string_view error) {
    return R"({"Code":501,"Message":"Invalid JSON: )" + std::string(error) + R"("})";
}

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = Server::start("127.0.0.1:0");
        ASSERT_TRUE(started) << started.error();
        server_.emplace(std::move(*started));
        port_ = server_->local_address().port;
        ASSERT_NE(port_, 0);
    }

    // Polls until `count` events have arrived (or 3 s passed).
    std::vector<Event> events(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (got_.size() < count && std::chrono::steady_clock::now() < deadline) {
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
        auto e = events(1);
        EXPECT_EQ(e.size(), 1u);
        if (e.empty()) return T{};
        const T* v = std::get_if<T>(&e[0].value);
        EXPECT_NE(v, nullptr) << "event kind " << e[0].value.index();
        return v ? *v : T{};
    }

    bool wait_client_count(std::size_t n) {
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (server_->client_count() != n) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    std::optional<Server> server_;
    std::uint16_t port_ = 0;
    std::vector<Event> got_;
};

TEST_F(ServerTest, ShotSplitOverWritesReachesTheGame) {
    Client c(port_);
    ASSERT_TRUE(c.connected());
    const auto connected = event<Event::Connected>();
    EXPECT_EQ(connected.client, 1u);
    EXPECT_EQ(connected.peer.ip, "127.0.0.1");
    EXPECT_TRUE(wait_client_count(1));

    const std::size_t third = shot_json.size() / 3;
    c.send(shot_json.substr(0, third));
    std::this_thread::sleep_for(40ms);
    c.send(shot_json.substr(third, third));
    std::this_thread::sleep_for(40ms);
    c.send(shot_json.substr(2 * third));
    EXPECT_EQ(c.read(shot_reply.size()), shot_reply);

    const auto shot = event<Event::Shot>();
    EXPECT_EQ(shot.client, 1u);
    const ShotMessage& m = shot.message;
    EXPECT_EQ(m.DeviceID, "LM-1");
    EXPECT_EQ(m.units, Units::Metric);
    EXPECT_EQ(m.ShotNumber, 3u);
    ASSERT_TRUE(m.ball);
    EXPECT_EQ(m.ball->Speed, 64.5);
    EXPECT_EQ(m.ball->HLA, -1.5);
    EXPECT_EQ(m.ball->VLA, 12.0);
    EXPECT_NEAR(m.ball->TotalSpin, 3026.549, 1e-3);
    EXPECT_NEAR(m.ball->SpinAxis, -7.5946, 1e-4);
    EXPECT_EQ(m.ball->CarryDistance, std::nullopt);
    ASSERT_TRUE(m.club);
    EXPECT_EQ(m.club->Speed, std::nullopt);  // 0 is no club speed
    EXPECT_EQ(m.club->Path, 2.5);
    EXPECT_TRUE(c.quiet());
}

TEST_F(ServerTest, TwoMessagesInOneWriteAreAnsweredInOrder) {
    Client c(port_);
    event<Event::Connected>();
    c.send(R"({"ShotDataOptions":{"IsHeartBeat":true},"BallData":{"Speed":50}})"
           "\r\n"
           R"({"DeviceID":"LM","ShotDataOptions":{"LaunchMonitorIsReady":"yes"}})");
    const std::string expected = heartbeat_reply + status_reply;
    EXPECT_EQ(c.read(expected.size()), expected);
    const auto heartbeat = event<Event::Status>();
    EXPECT_TRUE(heartbeat.message.options.IsHeartBeat);
    EXPECT_TRUE(heartbeat.message.ball);  // heartbeat with ball data: still a status
    const auto status = event<Event::Status>();
    EXPECT_EQ(status.message.DeviceID, "LM");
    EXPECT_EQ(status.message.options.LaunchMonitorIsReady, true);
}

TEST_F(ServerTest, ErrorsGet501RepliesAndTheConnectionStays) {
    Client c(port_);
    event<Event::Connected>();

    c.send("hello" + shot_json);
    std::string expected = invalid_json_reply("unexpected data outside a JSON object: hello") + shot_reply;
    EXPECT_EQ(c.read(expected.size()), expected);
    EXPECT_EQ(event<Event::Error>().text, "unexpected data outside a JSON object: hello");
    event<Event::Shot>();

    c.send(R"({"BallData":{"Speed":"fast"}})");
    expected = R"({"Code":501,"Message":"Invalid shot data: BallData.Speed is not a valid number: \"fast\""})";
    EXPECT_EQ(c.read(expected.size()), expected);
    EXPECT_EQ(event<Event::Error>().text, R"(BallData.Speed is not a valid number: "fast")");

    // A deeply nested object: refused by the reader's nesting limit, no crash.
    const std::size_t deep = 400000;
    c.send("{\"a\":" + std::string(deep, '[') + std::string(deep, ']') + "}");
    const std::string prefix = R"({"Code":501,"Message":"Invalid JSON: invalid JSON object: recursion limit exceeded)";
    const std::string got = c.read(prefix.size());
    EXPECT_EQ(got, prefix);
    EXPECT_TRUE(event<Event::Error>().text.starts_with("invalid JSON object: recursion limit exceeded"));
    c.read(200, 200ms);  // rest of that reply

    c.send(shot_json);
    EXPECT_EQ(c.read(shot_reply.size()), shot_reply);
    event<Event::Shot>();
}

TEST_F(ServerTest, OversizedObjectIsDiscarded) {
    Client c(port_);
    event<Event::Connected>();
    c.send("{\"a\":\"" + std::string(2 * 1048576, 'x') + "\"}" + shot_json);
    const std::string expected =
        invalid_json_reply("JSON object larger than 1048576 bytes, discarded") +
        invalid_json_reply("unexpected data outside a JSON object: " + std::string(40, 'x') + "...") + shot_reply;
    EXPECT_EQ(c.read(expected.size(), 5000ms), expected);
    EXPECT_EQ(event<Event::Error>().text, "JSON object larger than 1048576 bytes, discarded");
    event<Event::Error>();
    event<Event::Shot>();
}

TEST_F(ServerTest, PlayerUpdatesAndGreetings) {
    Client early(port_);
    event<Event::Connected>();
    EXPECT_TRUE(early.quiet());  // nothing before a player is set

    server_->set_player({false, ClubCode{0}, 230});
    const std::string first = player_reply("RH", "DR", "230.0");
    EXPECT_EQ(early.read(first.size()), first);

    Client late(port_);
    event<Event::Connected>();
    EXPECT_EQ(late.read(first.size()), first);  // greeting first

    server_->set_player({true, ClubCode{13}, 152});
    const std::string second = player_reply("LH", "I7", "152.0");
    EXPECT_EQ(early.read(second.size()), second);
    EXPECT_EQ(late.read(second.size()), second);

    // Replies go only to the client that sent the message.
    late.send(R"({"DeviceID":"x"})");
    EXPECT_EQ(late.read(status_reply.size()), status_reply);
    EXPECT_TRUE(early.quiet());
}

TEST_F(ServerTest, SeveralClientsAtOnce) {
    constexpr int n = 6;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < n; ++i) clients.push_back(std::make_unique<Client>(port_));
    ASSERT_TRUE(wait_client_count(n));
    std::vector<std::thread> threads;
    std::vector<std::string> replies(n);
    for (int i = 0; i < n; ++i) {
        threads.emplace_back([&, i] {
            std::string expected;
            for (int k = 0; k < 10; ++k) {
                clients[i]->send(k % 2 ? shot_json : R"({"DeviceID":"d"})");
                expected += k % 2 ? shot_reply : status_reply;
            }
            replies[i] = clients[i]->read(expected.size()) == expected ? "ok" : "bad";
        });
    }
    for (auto& t : threads) t.join();
    for (const auto& r : replies) EXPECT_EQ(r, "ok");
    auto all = events(n + n * 10);
    int shots = 0;
    for (const auto& e : all) shots += std::holds_alternative<Event::Shot>(e.value);
    EXPECT_EQ(shots, n * 5);
}

TEST_F(ServerTest, DisconnectAndReconnectKeepsGrowingIds) {
    for (std::uint64_t id = 1; id <= 4; ++id) {
        Client c(port_);
        EXPECT_EQ(event<Event::Connected>().client, id);
        ASSERT_TRUE(wait_client_count(1));
        c.close();
        EXPECT_EQ(event<Event::Disconnected>().client, id);
        EXPECT_EQ(server_->client_count(), 0u);
    }
}

std::size_t thread_count() {
    std::size_t n = 0;
    DIR* dir = opendir("/proc/self/task");
    while (dirent* e = readdir(dir)) n += e->d_name[0] != '.';
    closedir(dir);
    return n;
}

TEST_F(ServerTest, FinishedClientThreadsAreJoinedAsNewClientsArrive) {
    const std::size_t before = thread_count();
    for (int i = 0; i < 20; ++i) {
        Client c(port_);
        event<Event::Connected>();
        c.close();
        event<Event::Disconnected>();
    }
    Client last(port_);
    event<Event::Connected>();
    // The live client's thread, plus perhaps the one just before it.
    EXPECT_LE(thread_count(), before + 2);
}

TEST_F(ServerTest, StopEndsEveryThreadAndFreesThePort) {
    Client a(port_), b(port_);
    ASSERT_TRUE(wait_client_count(2));
    events(2);
    const auto t0 = std::chrono::steady_clock::now();
    server_->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
    // Every client thread has ended: both Disconnected events are already waiting.
    auto ends = server_->poll_events();
    ASSERT_EQ(ends.size(), 2u);
    for (const auto& e : ends) EXPECT_TRUE(std::holds_alternative<Event::Disconnected>(e.value));
    EXPECT_EQ(server_->client_count(), 0u);
    server_->stop();  // a second stop does nothing

    auto again = Server::start("127.0.0.1:" + std::to_string(port_));
    EXPECT_TRUE(again) << again.error();
}

TEST_F(ServerTest, BusyPortGivesTheSystemError) {
    auto second = Server::start("127.0.0.1:" + std::to_string(port_));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), std::system_category().message(EADDRINUSE));
}

TEST(ServerStart, BadAddressText) {
    auto s = Server::start("127.0.0.1");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), "adresse invalide : 127.0.0.1");
}

}  // namespace
}  // namespace openconnect
