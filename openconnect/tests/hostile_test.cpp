// Senders that once broke the launch-monitor link, replayed over real
// sockets: null records, metric club speeds, huge device names, absurd club
// values, and more connections and buffered bytes than a game should hold.
#include "openconnect/tests/loopback.hpp"

#include <memory>

#include "openconnect/framer.hpp"

namespace openconnect::test {
namespace {

constexpr double mph = 0.44704;

TEST_F(ServerTest, NullRecordsInHeartbeatsAndReadinessReports) {
    // As a widely used radar connector sends them: both records null.
    Client c(port_);
    event<Event::Connected>();
    c.send(R"({"DeviceID":"Radar","Units":"Yards","ShotNumber":0,"APIversion":"1",)"
           R"("BallData":null,"ClubData":null,"ShotDataOptions":{"ContainsBallData":false,)"
           R"("ContainsClubData":false,"LaunchMonitorIsReady":true,"IsHeartBeat":true}})");
    EXPECT_EQ(c.read(heartbeat_reply.size()), heartbeat_reply);
    const auto heartbeat = event<Event::Status>();
    EXPECT_EQ(heartbeat.message.options.LaunchMonitorIsReady, true);
    EXPECT_FALSE(heartbeat.message.ball);
    EXPECT_FALSE(heartbeat.message.club);

    c.send(R"({"DeviceID":"Radar","BallData":null,"ClubData":null,"ShotDataOptions":null})");
    EXPECT_EQ(c.read(status_reply.size()), status_reply);
    EXPECT_EQ(event<Event::Status>().message.options.LaunchMonitorIsReady, std::nullopt);

    // A null that the flags say should be ball data is still missing data.
    c.send(R"({"ShotDataOptions":{"ContainsBallData":true},"BallData":null})");
    const std::string missing =
        R"({"Code":501,"Message":"Invalid shot data: ContainsBallData is true but BallData is missing"})";
    EXPECT_EQ(c.read(missing.size()), missing);
    event<Event::Error>();
}

TEST_F(ServerTest, ClubSpeedFollowsTheMessageUnits) {
    Client c(port_);
    event<Event::Connected>();
    // 38.8 m/s once showed as 62 km/h with a smash factor of 2.89.
    c.send(R"({"Units":"Metric","BallData":{"Speed":56.2,"VLA":12},"ClubData":{"Speed":38.8,"SpeedAtImpact":"38.5"}})");
    c.send(R"({"Units":"Yards","BallData":{"Speed":150,"VLA":12},"ClubData":{"Speed":100}})");
    EXPECT_EQ(c.read(2 * shot_reply.size()), shot_reply + shot_reply);

    const auto metric = event<Event::Shot>();
    ASSERT_TRUE(metric.message.club && metric.message.club->Speed);
    EXPECT_NEAR(*metric.message.club->Speed * mph, 38.8, 1e-9);  // mph, as the game reads it
    EXPECT_NEAR(*metric.message.club->SpeedAtImpact * mph, 38.5, 1e-9);
    EXPECT_NEAR(metric.message.ball->Speed / (*metric.message.club->Speed * mph), 1.448, 1e-3);  // smash
    EXPECT_EQ(metric.message.ball->Speed, 56.2);  // ball data stays as sent

    const auto imperial = event<Event::Shot>();
    EXPECT_EQ(imperial.message.club->Speed, 100.0);
    EXPECT_FALSE(imperial.message.club_out_of_range);
}

TEST_F(ServerTest, DeviceNameIsCleanedBeforeItReachesTheGame) {
    Client c(port_);
    event<Event::Connected>();
    std::string name;
    while (name.size() < 1'000'000) name += "Radar\\n\\r\\tà\\u0007 ";
    c.send(R"({"DeviceID":")" + name + R"(","ShotDataOptions":{"LaunchMonitorIsReady":true}})");
    EXPECT_EQ(c.read(status_reply.size(), 5000ms), status_reply);
    // Controls out first, then 40 characters.
    EXPECT_EQ(event<Event::Status>().message.DeviceID, "Radarà Radarà Radarà Radarà Radarà Radar");
}

TEST_F(ServerTest, ClubValuesNoClubCanProduceAreDropped) {
    Client c(port_);
    event<Event::Connected>();
    c.send(R"({"BallData":{"Speed":150,"VLA":12},"ClubData":{"Speed":1e308,"Path":-2.5,"Loft":"-1e9",)"
           R"("FaceToTarget":1.5,"ClosureRate":2500,"HorizontalFaceImpact":1e300}})");
    EXPECT_EQ(c.read(shot_reply.size()), shot_reply);
    const auto shot = event<Event::Shot>();
    ASSERT_TRUE(shot.message.club);
    const ClubData& club = *shot.message.club;
    EXPECT_TRUE(shot.message.club_out_of_range);
    EXPECT_EQ(club.Speed, std::nullopt);
    EXPECT_EQ(club.Loft, std::nullopt);
    EXPECT_EQ(club.HorizontalFaceImpact, std::nullopt);
    EXPECT_EQ(club.Path, -2.5);  // the sound values stay
    EXPECT_EQ(club.FaceToTarget, 1.5);
    EXPECT_EQ(club.ClosureRate, 2500.0);
    ASSERT_TRUE(shot.message.ball);  // the shot itself is played
}

TEST_F(ServerTest, SeventeenthLaunchMonitorIsRefusedWithA501) {
    std::vector<std::unique_ptr<Client>> served;
    for (std::size_t i = 0; i < max_clients; ++i) served.push_back(std::make_unique<Client>(port_));
    ASSERT_TRUE(wait_client_count(max_clients));
    events(max_clients);

    Client extra(port_);
    EXPECT_EQ(extra.read_to_close(),
              R"({"Code":501,"Message":"Too many connections: at most 16 launch monitors at once"})");
    EXPECT_EQ(server_->client_count(), max_clients);
    EXPECT_TRUE(server_->poll_events().empty());  // no id, no event for it

    // The others are served as before; a freed seat takes the next one.
    served.front()->send(R"({"DeviceID":"x"})");
    EXPECT_EQ(served.front()->read(status_reply.size()), status_reply);
    served.pop_back();
    ASSERT_TRUE(wait_client_count(max_clients - 1));
    Client next(port_);
    next.send(R"({"DeviceID":"y"})");
    EXPECT_EQ(next.read(status_reply.size()), status_reply);
}

TEST_F(ServerTest, UnfinishedHugeObjectsHoldBoundedMemory) {
    // Each connection leaves an object open past the cap. Before, every
    // connection that came kept its buffers (and its thread): forty took
    // forty times what one takes. The server's own count is read, not the
    // process's resident size, which also holds whatever earlier tests left.
    const std::string unfinished = "{\"a\":\"" + std::string(max_object_bytes + 100'000, 'x');
    // Sixteen megabytes read byte by byte: under ThreadSanitizer on a
    // virtual machine the first touch of its shadow pages alone takes seconds.
    auto discarded = [&](std::size_t expected_events) {
        std::size_t n = 0;
        for (const Event& e : events(expected_events, 60s)) {
            if (const auto* err = std::get_if<Event::Error>(&e.value)) n += err->text.starts_with("JSON object larger");
        }
        return n;
    };
    EXPECT_EQ(server_->buffered_bytes(), 0u);
    auto first = std::make_unique<Client>(port_);
    first->send(unfinished);
    ASSERT_EQ(discarded(3), 1u);  // connected, oversize, stray remainder
    // The cap and one more byte, a read's worth and replies: growing the
    // object buffer by doubling would have reached twice the cap.
    const std::size_t one = server_->buffered_bytes();
    EXPECT_GT(one, max_object_bytes);
    EXPECT_LT(one, max_object_bytes + 64 * 1024);

    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 40; ++i) {
        clients.push_back(std::make_unique<Client>(port_));
        clients.back()->try_send(unfinished);  // the refused ones stop early
    }
    EXPECT_EQ(discarded(3 * (max_clients - 1)), max_clients - 1);
    EXPECT_EQ(server_->client_count(), max_clients);
    EXPECT_LE(server_->buffered_bytes(), max_clients * (one + 4096)) << "one connection: " << one << " bytes";

    // Every connection gone, nothing is held any more.
    first.reset();
    clients.clear();
    ASSERT_TRUE(wait_client_count(0));
    EXPECT_EQ(server_->buffered_bytes(), 0u);
}

class QuickFirstMessage : public ServerTest {
protected:
    ServerOptions options() const override { return {.first_message_timeout = 400ms}; }
};

TEST_F(QuickFirstMessage, SilentConnectionsLoseTheirSeatAndRealConnectorsGetIn) {
    // Before, sixteen connections that never sent a byte kept every real
    // connector out for as long as they stayed open.
    std::vector<std::unique_ptr<Client>> silent;
    for (std::size_t i = 0; i + 2 < max_clients; ++i) silent.push_back(std::make_unique<Client>(port_));
    Client garbage(port_);  // sends only what is not a message
    garbage.send("{\"DeviceID\": nul}{\"BallData\":{\"Speed\":\"vite\"}}");
    Client monitor(port_);  // a real one, then quiet for longer than the time-out
    monitor.send(R"({"DeviceID":"Radar","ShotDataOptions":{"IsHeartBeat":true}})");
    EXPECT_EQ(monitor.read(heartbeat_reply.size()), heartbeat_reply);
    ASSERT_TRUE(wait_client_count(max_clients));
    Client refused(port_);
    EXPECT_TRUE(refused.read_to_close()->starts_with(R"({"Code":501,"Message":"Too many connections)"));

    // Closed at the time-out without a word (the garbage after its two 501s).
    for (auto& s : silent) EXPECT_EQ(s->read_to_close(), "");
    const auto said = garbage.read_to_close();
    ASSERT_TRUE(said);
    EXPECT_EQ(std::count(said->begin(), said->end(), '}'), 2) << *said;
    ASSERT_TRUE(wait_client_count(1));

    // The launch monitor that spoke stays, and the seats are free again.
    std::this_thread::sleep_for(300ms);
    monitor.send(R"({"DeviceID":"Radar","BallData":{"Speed":150,"VLA":12}})");
    EXPECT_EQ(monitor.read(shot_reply.size()), shot_reply);
    Client next(port_);
    next.send(R"({"DeviceID":"Autre"})");
    EXPECT_EQ(next.read(status_reply.size()), status_reply);
    EXPECT_EQ(server_->client_count(), 2u);
}

}  // namespace
}  // namespace openconnect::test
