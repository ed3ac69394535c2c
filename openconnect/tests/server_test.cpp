/*
 * Drives a running server over loopback TCP and checks both of its outputs: the bytes each client
 * reads back and the events the game collects. A test opens clients on the fixture's port, sends
 * JSON, compares the replies byte for byte, then takes the resulting events by type. All clients
 * feed one event stream, so tests also take events whose contents they don't check. Later tests
 * cover client ids, threads, stopping and failing starts, whose error texts are in French.
 */
#include "openconnect/tests/loopback.hpp"

#include <dirent.h>

#include <cerrno>
#include <system_error>

namespace openconnect::test {
namespace {

// Speed is quoted to show that a number sent as text is accepted, and the two zeros, CarryDistance
// and club Speed, are expected back as absent values. TotalSpin and SpinAxis are left out so that
// they must be worked out from BackSpin and SideSpin.
const std::string shot_json =
    R"({"DeviceID":"LM-1","Units":"Metric","ShotNumber":3,)"
    R"("ShotDataOptions":{"ContainsBallData":true,"ContainsClubData":true},)"
    R"("BallData":{"Speed":"64.5","HLA":-1.5,"VLA":12,"BackSpin":3000,"SideSpin":-400,"CarryDistance":0},)"
    R"("ClubData":{"Speed":0,"Path":2.5}})";

std::string player_reply(std::string_view handed, std::string_view club, std::string_view distance) {
    return std::string(R"({"Code":201,"Message":"GSPro Player Information","Player":{"Handed":")") +
           std::string(handed) + R"(","Club":")" + std::string(club) + R"(","DistanceToTarget":)" +
           std::string(distance) + "}}";
}

// The error goes in unescaped, so this suits only texts without quotes or backslashes; a reply
// with quotes in it has to be written out with its escapes.
std::string invalid_json_reply(std::string_view error) {
    return R"({"Code":501,"Message":"Invalid JSON: )" + std::string(error) + R"("})";
}

TEST_F(ServerTest, ShotSplitOverWritesReachesTheGame) {
    Client c(port_);
    ASSERT_TRUE(c.connected());
    const auto connected = event<Event::Connected>();
    EXPECT_EQ(connected.client, 1u);
    EXPECT_EQ(connected.peer.ip, "127.0.0.1");
    EXPECT_TRUE(wait_client_count(1));

    // The division rounds down and the last substr runs to the end, so leftover bytes go with the
    // third piece. The pauses make it likely that the server reads the pieces separately, as TCP
    // keeps no write boundaries.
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
    // Derived from the two spin parts: sqrt(3000² + 400²) = 3026.549, and atan(-400 / 3000) =
    // -7.5946 degrees, negative as SideSpin is.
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

    // The stray word costs one 501 reply, but the object right behind it in the same write is
    // still read as a shot.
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
    // The object is 800,006 bytes long, below the 1,048,576-byte limit, so it is the nesting that
    // gets refused and not the size.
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
    // The limit is hit about halfway through the x's. What remains of them is then outside any
    // object and gives the second error, shown as 40 characters and dots, until the brace of
    // shot_json starts a new object.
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
        // i is captured by value since the loop changes it. Each thread uses its own client and
        // its own slot of replies, sized beforehand, so no lock is needed; the checks wait until
        // after the join.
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
    // 6 Connected events and 60 for the messages; k is odd in 5 of 10 rounds, which gives 30
    // shots.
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
        // Checked once without waiting, so the count must already be down when the Disconnected
        // event can be taken.
        EXPECT_EQ(server_->client_count(), 0u);
    }
}

std::size_t thread_count() {
    std::size_t n = 0;
    // Linux lists one directory per thread of the process here; the test on the dot skips the
    // entries for the directory itself and its parent.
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
    // Takes the two Connected events out, so that the poll after stop finds only the Disconnected
    // ones.
    events(2);
    const auto t0 = std::chrono::steady_clock::now();
    // Both clients are still open, so stop has to end their threads itself and cannot wait for
    // them to hang up.
    server_->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
    // Every client thread has ended: both Disconnected events are already waiting.
    auto ends = server_->poll_events();
    ASSERT_EQ(ends.size(), 2u);
    for (const auto& e : ends) EXPECT_TRUE(std::holds_alternative<Event::Disconnected>(e.value));
    EXPECT_EQ(server_->client_count(), 0u);
    server_->stop();  // a second stop does nothing

    auto again = Server::start("127.0.0.1:" + std::to_string(port_));
    // again.error() is evaluated only when the check fails, so it is not called on a started
    // server.
    EXPECT_TRUE(again) << again.error();
}

TEST_F(ServerTest, BusyPortIsToldInFrenchWithItsNumber) {
    auto second = Server::start("127.0.0.1:" + std::to_string(port_));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "Adresse déjà utilisée : le port " + std::to_string(port_) +
                                  " est pris par un autre programme");
}

TEST(ServerStart, BadAddressText) {
    auto s = Server::start("127.0.0.1");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), "adresse invalide : 127.0.0.1");
}

}  // namespace
}  // namespace openconnect::test
