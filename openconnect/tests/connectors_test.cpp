// Message sequences as real launch-monitor connectors send them, replayed
// over a socket: readiness reports and heartbeats with null records, shots in
// yards and in metres, pretty-printed and split objects, heartbeats that
// repeat the last shot. Every shot must reach the game exactly once and every
// message get its reply, in order.
#include "openconnect/tests/loopback.hpp"

#include <map>

namespace openconnect::test {
namespace {

// One message as the connector writes it, and what it must produce.
struct Step {
    std::string json;
    enum Kind { status, heartbeat, shot } kind;
};

struct Connector {
    const char* name;
    std::vector<Step> steps;
    std::string before_each;  // bytes a connector puts before every object
    std::size_t write_size;   // 0: one write per message; else the stream cut into pieces of this size
};

std::string readiness(std::string_view device, std::string_view units, bool ready, bool heartbeat) {
    return std::string(R"({"DeviceID":")") + std::string(device) + R"(","Units":")" + std::string(units) +
           R"(","ShotNumber":0,"APIversion":"1","BallData":null,"ClubData":null,)" +
           R"("ShotDataOptions":{"ContainsBallData":false,"ContainsClubData":false,"LaunchMonitorIsReady":)" +
           (ready ? "true" : "false") + R"(,"LaunchMonitorBallDetected":)" + (ready ? "true" : "false") +
           R"(,"IsHeartBeat":)" + (heartbeat ? "true" : "false") + "}}";
}

// A radar connector: compact objects, one per write, null records in every
// readiness report and heartbeat, club data with its shots in yards and mph.
Connector radar() {
    const char* device = "Radar 10 Connector";
    return {"radar",
            {
                {readiness(device, "Yards", false, false), Step::status},
                {readiness(device, "Yards", true, false), Step::status},
                {readiness(device, "Yards", true, true), Step::heartbeat},
                {R"({"DeviceID":"Radar 10 Connector","Units":"Yards","ShotNumber":1,"APIversion":"1",)"
                 R"("BallData":{"Speed":147.5,"SpinAxis":-13.2,"TotalSpin":3250.0,"BackSpin":2500.0,)"
                 R"("SideSpin":-800.0,"HLA":2.3,"VLA":14.3,"CarryDistance":256.5},)"
                 R"("ClubData":{"Speed":104.2,"AngleOfAttack":-1.3,"FaceToTarget":0.8,"Lie":0.0,"Loft":15.1,)"
                 R"("Path":-2.0,"SpeedAtImpact":104.0,"VerticalFaceImpact":0.0,"HorizontalFaceImpact":0.0,)"
                 R"("ClosureRate":0.0},"ShotDataOptions":{"ContainsBallData":true,"ContainsClubData":true,)"
                 R"("LaunchMonitorIsReady":true,"LaunchMonitorBallDetected":true,"IsHeartBeat":false}})",
                 Step::shot},
                {readiness(device, "Yards", true, true), Step::heartbeat},
                {R"({"DeviceID":"Radar 10 Connector","Units":"Yards","ShotNumber":2,"APIversion":"1",)"
                 R"("BallData":{"Speed":98.0,"SpinAxis":2.0,"TotalSpin":7100.0,"HLA":-1.0,"VLA":24.0},)"
                 R"("ClubData":null,"ShotDataOptions":{"ContainsBallData":true,"ContainsClubData":false,)"
                 R"("LaunchMonitorIsReady":true,"LaunchMonitorBallDetected":true,"IsHeartBeat":false}})",
                 Step::shot},
                {readiness(device, "Yards", false, true), Step::heartbeat},
            },
            "",
            0};
}

// A camera connector in metres: pretty-printed objects with CRLF line ends,
// a byte-order mark before the first, the stream cut anywhere; its club data
// of zeros means "not measured".
Connector camera() {
    const std::string metric_shot_1 =
        "{\r\n  \"DeviceID\": \"Camera Connect\",\r\n  \"Units\": \"Metric\",\r\n  \"ShotNumber\": 1,\r\n"
        "  \"APIversion\": \"1\",\r\n  \"BallData\": {\r\n    \"Speed\": 67.1,\r\n    \"SpinAxis\": 4.5,\r\n"
        "    \"TotalSpin\": 2890,\r\n    \"HLA\": 1.1,\r\n    \"VLA\": 12.9,\r\n    \"CarryDistance\": 231.0\r\n  },\r\n"
        "  \"ClubData\": {\r\n    \"Speed\": 46.3,\r\n    \"Path\": 1.2\r\n  },\r\n"
        "  \"ShotDataOptions\": {\r\n    \"ContainsBallData\": true,\r\n    \"ContainsClubData\": true,\r\n"
        "    \"LaunchMonitorIsReady\": true,\r\n    \"IsHeartBeat\": false\r\n  }\r\n}\r\n";
    const std::string metric_shot_2 =
        "{\r\n  \"DeviceID\": \"Camera Connect\",\r\n  \"Units\": \"Metric\",\r\n  \"ShotNumber\": 2,\r\n"
        "  \"BallData\": {\r\n    \"Speed\": 31.4,\r\n    \"BackSpin\": 8100,\r\n    \"SideSpin\": 300,\r\n"
        "    \"HLA\": 0.2,\r\n    \"VLA\": 31.0\r\n  },\r\n  \"ClubData\": {\r\n    \"Speed\": 0.0,\r\n    \"Path\": 0.0,\r\n"
        "    \"Loft\": 0.0\r\n  },\r\n  \"ShotDataOptions\": {\r\n    \"ContainsBallData\": true,\r\n"
        "    \"ContainsClubData\": true,\r\n    \"IsHeartBeat\": false\r\n  }\r\n}\r\n";
    const std::string heartbeat =
        "{\r\n  \"DeviceID\": \"Camera Connect\",\r\n  \"Units\": \"Metric\",\r\n  \"BallData\": null,\r\n"
        "  \"ClubData\": null,\r\n  \"ShotDataOptions\": {\r\n    \"LaunchMonitorIsReady\": true,\r\n"
        "    \"IsHeartBeat\": true\r\n  }\r\n}\r\n";
    return {"camera",
            {
                {"\xEF\xBB\xBF" + heartbeat, Step::heartbeat},
                {metric_shot_1, Step::shot},
                {heartbeat, Step::heartbeat},
                {metric_shot_2, Step::shot},
                {heartbeat, Step::heartbeat},
            },
            "",
            37};
}

// A connector whose heartbeats repeat the last shot's ball data, written in
// bursts with no separator at all.
Connector repeating() {
    const std::string ball = R"("BallData":{"Speed":120.0,"TotalSpin":4200,"SpinAxis":-3.0,"HLA":0.5,"VLA":16.0})";
    return {"repeating",
            {
                {R"({"DeviceID":"Sim Bridge","ShotNumber":7,)" + ball +
                     R"(,"ShotDataOptions":{"ContainsBallData":true,"IsHeartBeat":false}})",
                 Step::shot},
                {R"({"DeviceID":"Sim Bridge","ShotNumber":7,)" + ball +
                     R"(,"ShotDataOptions":{"ContainsBallData":true,"LaunchMonitorIsReady":true,"IsHeartBeat":true}})",
                 Step::heartbeat},
                {R"({"DeviceID":"Sim Bridge","ShotNumber":7,)" + ball +
                     R"(,"ShotDataOptions":{"ContainsBallData":false,"LaunchMonitorIsReady":true}})",
                 Step::status},
            },
            "\n",
            4096};
}

TEST_F(ServerTest, RealConnectorSequencesCountEveryShotOnce) {
    for (const Connector& connector : {radar(), camera(), repeating()}) {
        SCOPED_TRACE(connector.name);
        Client c(port_);
        event<Event::Connected>();
        std::string stream, replies;
        for (const Step& step : connector.steps) {
            stream += connector.before_each + step.json;
            replies += step.kind == Step::shot        ? shot_reply
                       : step.kind == Step::heartbeat ? heartbeat_reply
                                                      : status_reply;
        }
        if (connector.write_size == 0) {
            for (const Step& step : connector.steps) c.send(connector.before_each + step.json);
        } else {
            for (std::size_t at = 0; at < stream.size(); at += connector.write_size) {
                c.send(stream.substr(at, connector.write_size));
                std::this_thread::sleep_for(1ms);
            }
        }
        EXPECT_EQ(c.read(replies.size()), replies);
        EXPECT_TRUE(c.quiet(50ms));

        std::map<std::uint64_t, int> shots_by_number;
        std::optional<bool> ready;
        const auto got = events(connector.steps.size());
        ASSERT_EQ(got.size(), connector.steps.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            const Step::Kind kind = connector.steps[i].kind;
            if (const auto* shot = std::get_if<Event::Shot>(&got[i].value)) {
                EXPECT_EQ(kind, Step::shot) << i;
                shots_by_number[shot->message.ShotNumber] += 1;
                ASSERT_TRUE(shot->message.ball);
                EXPECT_FALSE(shot->message.club_out_of_range);
            } else if (const auto* status = std::get_if<Event::Status>(&got[i].value)) {
                EXPECT_NE(kind, Step::shot) << i;
                EXPECT_EQ(status->message.options.IsHeartBeat, kind == Step::heartbeat) << i;
                if (status->message.options.LaunchMonitorIsReady) ready = status->message.options.LaunchMonitorIsReady;
            } else {
                ADD_FAILURE() << "event " << i << " is neither a shot nor a status";
            }
        }
        std::size_t expected_shots = 0;
        for (const Step& step : connector.steps) expected_shots += step.kind == Step::shot;
        EXPECT_EQ(shots_by_number.size(), expected_shots);
        for (const auto& [number, count] : shots_by_number) EXPECT_EQ(count, 1) << "shot " << number;
        // The game learns readiness from the reports that carry null records.
        EXPECT_TRUE(ready.has_value());

        c.close();
        event<Event::Disconnected>();
    }
}

TEST_F(ServerTest, MetricAndImperialShotsReadTheSameWay) {
    // The same swing reported by a connector set to yards and by one set to
    // metres gives the same speeds once each message's units are applied.
    Client yards(port_), metres(port_);
    events(2);
    yards.send(R"({"Units":"Yards","ShotNumber":1,"BallData":{"Speed":150.0,"VLA":12,"CarryDistance":250},)"
               R"("ClubData":{"Speed":100.0},"ShotDataOptions":{"ContainsBallData":true,"ContainsClubData":true}})");
    EXPECT_EQ(yards.read(shot_reply.size()), shot_reply);
    metres.send(R"({"Units":"Metric","ShotNumber":1,"BallData":{"Speed":67.056,"VLA":12,"CarryDistance":228.6},)"
                R"("ClubData":{"Speed":44.704},"ShotDataOptions":{"ContainsBallData":true,"ContainsClubData":true}})");
    EXPECT_EQ(metres.read(shot_reply.size()), shot_reply);
    const auto a = event<Event::Shot>().message;
    const auto b = event<Event::Shot>().message;
    EXPECT_EQ(a.units, Units::Imperial);
    EXPECT_EQ(b.units, Units::Metric);
    EXPECT_NEAR(a.ball->Speed * 0.44704, b.ball->Speed, 1e-9);
    EXPECT_NEAR(*a.ball->CarryDistance * 0.9144, *b.ball->CarryDistance, 1e-9);
    EXPECT_NEAR(*a.club->Speed, *b.club->Speed, 1e-9);  // both in mph
}

}  // namespace
}  // namespace openconnect::test
