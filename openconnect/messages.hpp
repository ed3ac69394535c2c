#pragma once
// Open Connect API v1 messages: what a launch monitor sends (shots, status
// reports, heartbeats) read leniently into a ShotMessage, and the replies
// written back in the protocol's form.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.hpp"
#include "openconnect/club_code.hpp"

namespace openconnect {

// Miles per hour and yards (the default), or metres per second and metres.
enum class Units { Imperial, Metric };

// Reads a units word ("yards", "metric", ...); none for any other word.
std::optional<Units> parse_units(std::string_view text);

struct BallData {
    double Speed = 0.0;  // mph under Imperial, m/s under Metric
    double HLA = 0.0;    // degrees
    double VLA = 0.0;    // degrees
    double TotalSpin = 0.0;  // rpm, completed from the spin components when needed
    double SpinAxis = 0.0;   // degrees, completed likewise
    std::optional<double> BackSpin;
    std::optional<double> SideSpin;
    std::optional<double> CarryDistance;  // yards or metres; only when sent and > 0

    // Reads a BallData object; the first unreadable key is the error.
    static std::expected<BallData, std::string> parse(const json::Value& object);
};

// Club data. `ClubData::parse` reads the values as sent (unreadable ones are
// absent); a message's reading then puts the speeds in mph whatever its units
// and drops values no club can produce (`ShotMessage::parse`).
struct ClubData {
    std::optional<double> Speed;
    std::optional<double> AngleOfAttack;
    std::optional<double> FaceToTarget;
    std::optional<double> Lie;
    std::optional<double> Loft;
    std::optional<double> Path;
    std::optional<double> SpeedAtImpact;
    std::optional<double> VerticalFaceImpact;
    std::optional<double> HorizontalFaceImpact;
    std::optional<double> ClosureRate;

    static ClubData parse(const json::Value& object);
};

struct ShotDataOptions {
    bool ball_data_read = false;  // the message carries BallData
    bool club_data_read = false;  // the message carries ClubData
    std::optional<bool> LaunchMonitorIsReady;
    std::optional<bool> LaunchMonitorBallDetected;
    bool IsHeartBeat = false;
};

// The longest device name kept: enough for any real model name, short enough
// for the HUD's status lines.
inline constexpr std::size_t device_id_chars = 40;

// One inbound object.
struct ShotMessage {
    std::string DeviceID;  // control characters out, at most `device_id_chars` characters
    std::string APIversion;
    Units units = Units::Imperial;
    std::uint64_t ShotNumber = 0;
    ShotDataOptions options;
    std::optional<BallData> ball;
    std::optional<ClubData> club;
    // Some club values were beyond what a club can do and were dropped; the
    // game says so to the player.
    bool club_out_of_range = false;

    // Reads one framed object; the error text goes back in a 501 reply. A
    // `null` BallData, ClubData or ShotDataOptions counts as absent, as
    // connectors send them in heartbeats and readiness reports.
    static std::expected<ShotMessage, std::string> parse(const json::Value& value);
};

// Player information shown by launch monitors.
struct Player {
    bool left_handed = false;  // "LH" when true, "RH" otherwise
    ClubCode club{};
    double distance_to_target = 0.0;  // yards
};

// One outbound object.
struct Response {
    std::int64_t code = 200;
    std::string message;
    std::optional<Player> player;

    // Compact JSON, no line end; replies are written back to back.
    std::string to_json() const;
};

Response player_response(const Player& player);  // 201 "GSPro Player Information"
Response shot_response();                        // 200 "Shot received successfully"
Response heartbeat_response();                   // 200 "Heartbeat received"
Response status_response();                      // 200 "Status received"
Response invalid_json_response(std::string_view framing_error);  // 501 "Invalid JSON: ..."
Response invalid_shot_response(std::string_view parse_error);    // 501 "Invalid shot data: ..."
Response too_many_clients_response(std::size_t max_clients);      // 501 "Too many connections: ..."

}  // namespace openconnect
