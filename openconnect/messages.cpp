#include "openconnect/messages.hpp"

#include <cmath>

#include "common/saturating_cast.hpp"
#include "common/unicode_space.hpp"
#include "common/visible_text.hpp"
#include "json/write.hpp"
#include "openconnect/lenient.hpp"

namespace openconnect {

namespace {

constexpr double degrees_per_radian = 57.29577951308232;
constexpr double metres_per_second_per_mph = 0.44704;

// What a club can do, with a wide margin: the fastest swings measured stay
// well under 100 m/s, angles are within a right angle, face impacts within
// 100 of the monitor's unit (mm or inches) and closure rates within 20,000
// degrees a second. Beyond that a value is noise or a hostile sender, and
// printing it would fill the HUD.
constexpr double max_club_speed_mph = 100.0 / metres_per_second_per_mph;
constexpr double max_club_angle = 90.0;
constexpr double max_face_impact = 100.0;
constexpr double max_closure_rate = 20000.0;

// A JSON null counts as an absent key for the three records.
const json::Value* find_record(const json::Value& message, std::string_view key) {
    const json::Value* v = find_key(message, key);
    return v && v->is_null() ? nullptr : v;
}

// Drops a value outside [low, high]; true when one was dropped.
bool drop_outside(std::optional<double>& value, double low, double high) {
    if (!value || (*value >= low && *value <= high)) return false;
    value.reset();
    return true;
}

// Club speeds go to the game in mph, as the HUD and the smash factor read
// them; then values no club can produce are dropped. True when some were.
bool normalise_club(ClubData& club, Units units) {
    for (std::optional<double>* speed : {&club.Speed, &club.SpeedAtImpact}) {
        if (*speed && units == Units::Metric) **speed /= metres_per_second_per_mph;
    }
    bool dropped = false;
    dropped |= drop_outside(club.Speed, 0.0, max_club_speed_mph);
    dropped |= drop_outside(club.SpeedAtImpact, 0.0, max_club_speed_mph);
    for (std::optional<double>* angle : {&club.AngleOfAttack, &club.FaceToTarget, &club.Lie, &club.Loft, &club.Path}) {
        dropped |= drop_outside(*angle, -max_club_angle, max_club_angle);
    }
    dropped |= drop_outside(club.VerticalFaceImpact, -max_face_impact, max_face_impact);
    dropped |= drop_outside(club.HorizontalFaceImpact, -max_face_impact, max_face_impact);
    dropped |= drop_outside(club.ClosureRate, -max_closure_rate, max_closure_rate);
    return dropped;
}

std::string must_be_object(std::string_view key, const json::Value& v) {
    return std::string(key) + " must be a JSON object, got " + json::write_compact(v);
}

std::uint64_t read_shot_number(const json::Value& message) {
    const json::Value* v = find_key(message, "ShotNumber");
    if (!v) return 0;
    std::optional<double> number;
    if (v->is_number()) number = v->as_double();
    else if (v->is_string()) number = number_from_text(v->as_string());
    if (!number || !std::isfinite(*number) || *number < 0.0) return 0;
    return common::saturating_cast<std::uint64_t>(*number);
}

}  // namespace

std::optional<Units> parse_units(std::string_view text) {
    std::string word(common::trim(text));
    for (char& c : word) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (std::string_view w : {"yd", "yds", "yard", "yards", "english", "imperial"}) {
        if (word == w) return Units::Imperial;
    }
    for (std::string_view w : {"m", "si", "meter", "metre", "meters", "metres", "metric"}) {
        if (word == w) return Units::Metric;
    }
    return std::nullopt;
}

std::expected<BallData, std::string> BallData::parse(const json::Value& object) {
    std::optional<double> read[8];
    constexpr std::string_view keys[8] = {"Speed",    "HLA",      "VLA",      "TotalSpin",
                                          "SpinAxis", "BackSpin", "SideSpin", "CarryDistance"};
    for (int i = 0; i < 8; ++i) {
        auto value = get_number(object, keys[i]);
        if (!value) return std::unexpected(value.error());
        // Without a speed there is no shot: the other keys are not looked at.
        if (i == 0 && !*value) return std::unexpected(std::string("BallData.Speed is missing"));
        read[i] = *value;
    }
    const auto& [speed, hla, vla, total, axis, back, side, carry] = read;

    BallData ball;
    ball.Speed = *speed;
    ball.HLA = hla.value_or(0.0);
    ball.VLA = vla.value_or(0.0);
    ball.BackSpin = back;
    ball.SideSpin = side;
    if (carry && *carry > 0.0) ball.CarryDistance = carry;

    // Devices report spin either as total and axis or as its back and side
    // components; fill in whichever pair is missing.
    const double b = back.value_or(0.0);
    const double s = side.value_or(0.0);
    const double spin = std::hypot(b, s);
    const double computed_axis = spin > 0.0 ? std::atan2(s, b) * degrees_per_radian : 0.0;
    if ((!back && !side) || (b == 0.0 && s == 0.0)) {
        ball.TotalSpin = total.value_or(0.0);
        ball.SpinAxis = axis.value_or(0.0);
    } else if (total && *total != 0.0) {
        ball.TotalSpin = *total;
        ball.SpinAxis = axis ? *axis : computed_axis;
    } else {
        ball.TotalSpin = spin;
        ball.SpinAxis = (axis && *axis != 0.0) ? *axis : computed_axis;
    }
    return ball;
}

ClubData ClubData::parse(const json::Value& object) {
    ClubData club;
    club.Speed = get_club_number(object, "Speed");
    // A club speed of 0 means "not measured"; keeping it would make the
    // smash factor (ball speed / club speed) infinite.
    if (club.Speed && *club.Speed == 0.0) club.Speed.reset();
    club.AngleOfAttack = get_club_number(object, "AngleOfAttack");
    club.FaceToTarget = get_club_number(object, "FaceToTarget");
    club.Lie = get_club_number(object, "Lie");
    club.Loft = get_club_number(object, "Loft");
    club.Path = get_club_number(object, "Path");
    club.SpeedAtImpact = get_club_number(object, "SpeedAtImpact");
    club.VerticalFaceImpact = get_club_number(object, "VerticalFaceImpact");
    club.HorizontalFaceImpact = get_club_number(object, "HorizontalFaceImpact");
    club.ClosureRate = get_club_number(object, "ClosureRate");
    return club;
}

std::expected<ShotMessage, std::string> ShotMessage::parse(const json::Value& value) {
    if (!value.is_object()) {
        return std::unexpected("message is not a JSON object: " + json::write_compact(value));
    }
    ShotMessage msg;
    // The name reaches the HUD: a megabyte of text with line breaks would
    // cover the screen.
    msg.DeviceID = common::keep_first_chars(get_text(value, "DeviceID"), device_id_chars);
    msg.APIversion = get_text(value, "APIversion");
    if (const json::Value* units = find_key(value, "Units"); units && units->is_string()) {
        msg.units = parse_units(units->as_string()).value_or(Units::Imperial);
    }
    msg.ShotNumber = read_shot_number(value);

    std::optional<bool> contains_ball, contains_club;
    const json::Value* options = find_record(value, "ShotDataOptions");
    if (options) {
        if (!options->is_object()) return std::unexpected(must_be_object("ShotDataOptions", *options));
        std::optional<bool>* targets[5] = {&contains_ball, &contains_club, &msg.options.LaunchMonitorIsReady,
                                           &msg.options.LaunchMonitorBallDetected, nullptr};
        constexpr std::string_view keys[5] = {"ContainsBallData", "ContainsClubData", "LaunchMonitorIsReady",
                                              "LaunchMonitorBallDetected", "IsHeartBeat"};
        for (int i = 0; i < 5; ++i) {
            auto flag = get_flag(*options, keys[i]);
            if (!flag) return std::unexpected(flag.error());
            if (targets[i]) *targets[i] = *flag;
            else msg.options.IsHeartBeat = flag->value_or(false);
        }
    }

    const json::Value* ball = find_record(value, "BallData");
    if (ball && !ball->is_object()) return std::unexpected(must_be_object("BallData", *ball));
    const json::Value* club = find_record(value, "ClubData");
    if (club && !club->is_object()) return std::unexpected(must_be_object("ClubData", *club));

    const bool ball_wanted = contains_ball ? *contains_ball : ball != nullptr;
    if (ball_wanted) {
        if (!ball) return std::unexpected(std::string("ContainsBallData is true but BallData is missing"));
        auto data = BallData::parse(*ball);
        if (!data) return std::unexpected(data.error());
        msg.ball = *data;
    }
    if (club && contains_club.value_or(true)) {
        msg.club = ClubData::parse(*club);
        msg.club_out_of_range = normalise_club(*msg.club, msg.units);
    }

    msg.options.ball_data_read = msg.ball.has_value();
    msg.options.club_data_read = msg.club.has_value();
    return msg;
}

}  // namespace openconnect
