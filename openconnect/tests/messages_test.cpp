/*
 * Checks how JSON text from a launch monitor becomes a ShotMessage, and how replies are turned
 * back into JSON. The helpers below chain read_json_object with ShotMessage::parse or
 * BallData::parse, and most tests run tables of input and expected result through them. The first
 * tests cover the lenient building blocks (key lookup, text, numbers, units), the next ones ball,
 * club and shot number, and the last ones whole messages and responses. The error texts are
 * compared in full, so a change of wording in the parsers shows up here.
 */
#include "openconnect/messages.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "openconnect/json_read.hpp"
#include "openconnect/lenient.hpp"

namespace openconnect {
namespace {

// Arrays and bare numbers pass through here as well, which StructureErrors needs to reach the
// parser's own check for an object. Text that cannot be read is recorded as a failure and gives a
// default value, so the test does not dereference an empty result.
json::Value read(std::string_view text) {
    auto v = read_json_object(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? *v : json::Value{};
}

std::expected<ShotMessage, std::string> parse(std::string_view text) { return ShotMessage::parse(read(text)); }

// Goes straight to BallData::parse, so no units, flags or null-record rules of the whole message
// take part.
std::expected<BallData, std::string> ball(std::string_view ball_object) {
    return BallData::parse(read(ball_object));
}

TEST(FindKey, ExactThenCaseInsensitiveInByteOrder) {
    // No key is spelled exactly "Speed", so the lookup falls back to ignoring case. "SPEED" comes
    // before "speed" because 'P' (0x50) is less than 'p' (0x70), and 2 is found although 1 was
    // written first.
    const auto obj = read(R"({"speed":1,"SPEED":2,"Sp":3})");
    ASSERT_NE(find_key(obj, "Speed"), nullptr);
    EXPECT_EQ(find_key(obj, "Speed")->as_double(), 2.0);  // upper case sorts first
    // An exact spelling wins over the order of the keys. The temporary object lives to the end of
    // the statement, so the pointer may be used here but must not be kept.
    EXPECT_EQ(find_key(read(R"({"speed":1,"Speed":5})"), "Speed")->as_double(), 5.0);
    EXPECT_EQ(find_key(read(R"({"speed":1})"), "Speed")->as_double(), 1.0);
    // A key must match in full: "Spe" is neither the longer "speed" nor the shorter "Sp".
    EXPECT_EQ(find_key(obj, "Spe"), nullptr);
    EXPECT_EQ(find_key(read(R"({"Speed":1,"Speed":7})"), "Speed")->as_double(), 7.0);  // last duplicate wins
}

TEST(GetText, StringsAsTheyAreOtherValuesAsCompactJson) {
    const auto obj = read(R"({"a":"x y","b":2,"c":true,"d":[1, {"z":1}],"e":null})");
    EXPECT_EQ(get_text(obj, "a"), "x y");
    EXPECT_EQ(get_text(obj, "b"), "2");
    EXPECT_EQ(get_text(obj, "c"), "true");
    EXPECT_EQ(get_text(obj, "d"), R"([1,{"z":1}])");
    // A key holding null gives the text "null", while an absent key gives an empty string, so the
    // two can be told apart.
    EXPECT_EQ(get_text(obj, "e"), "null");
    EXPECT_EQ(get_text(obj, "missing"), "");
}

TEST(NumberFromText, DecimalFormsOnly) {
    // Spaces around the number are dropped, but not inside it, as "12 3" below shows. Digits on
    // one side of the point are enough: "-.5e1" is -0.5 times 10, so -5.
    EXPECT_EQ(number_from_text("  142.5 "), 142.5);
    EXPECT_EQ(number_from_text("-.5e1"), -5.0);
    EXPECT_EQ(number_from_text("5."), 5.0);
    // Infinity and NaN count as numbers at this level. BallData turns them down later, as its
    // error cases show.
    EXPECT_TRUE(std::isinf(*number_from_text("Infinity")));
    EXPECT_TRUE(std::isnan(*number_from_text("NaN")));
    for (std::string_view bad : {"", "fast", "0x10", "1,5", ".", "1e", "12 3"}) {
        EXPECT_FALSE(number_from_text(bad).has_value()) << bad;
    }
}

TEST(Units, Words) {
    EXPECT_EQ(parse_units("METRES "), Units::Metric);
    EXPECT_EQ(parse_units("si"), Units::Metric);
    EXPECT_EQ(parse_units(" Yards"), Units::Imperial);
    EXPECT_EQ(parse_units("km"), std::nullopt);
    EXPECT_EQ(parse_units(""), std::nullopt);
    EXPECT_EQ(parse(R"({"Units":"METRES "})")->units, Units::Metric);
    // parse_units reports an unknown word as nullopt, and the message parser then falls back to
    // Imperial instead of failing. The same holds for a number or an absent key.
    EXPECT_EQ(parse(R"({"Units":"km"})")->units, Units::Imperial);
    EXPECT_EQ(parse(R"({"Units":1})")->units, Units::Imperial);
    EXPECT_EQ(parse(R"({})")->units, Units::Imperial);
}

TEST(BallData, SpeedFromTextAndCaseInsensitiveKeys) {
    EXPECT_EQ(ball(R"({"speed":" 142.5 "})")->Speed, 142.5);
    EXPECT_EQ(ball(R"({"speed":1,"SPEED":2})")->Speed, 2.0);
    auto b = ball(R"({"Speed":100,"hla":"-2.5","Vla":12})");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->HLA, -2.5);
    EXPECT_EQ(b->VLA, 12.0);
    // An absent angle reads as 0, whereas an absent speed is an error.
    EXPECT_EQ(ball(R"({"Speed":100})")->HLA, 0.0);
}

TEST(BallData, Errors) {
    struct Case {
        const char* json;
        const char* error;
    };
    // The message quotes the offending value as compact JSON, so text keeps its quotes and null
    // has none. Object keys come out sorted: {"b":1,"a":2} is reported as {"a":2,"b":1}. An
    // optional field such as CarryDistance still fails the ball data when it is present but
    // unreadable.
    const Case cases[] = {
        {R"({"Speed":"fast"})", R"(BallData.Speed is not a valid number: "fast")"},
        {R"({"Speed":"NaN"})", R"(BallData.Speed is not a valid number: "NaN")"},
        {R"({"Speed":"inf"})", R"(BallData.Speed is not a valid number: "inf")"},
        {R"({"Speed":100,"HLA":null})", "BallData.HLA is not a valid number: null"},
        {R"({"Speed":100,"VLA":[1]})", "BallData.VLA is not a valid number: [1]"},
        {R"({"HLA":1})", "BallData.Speed is missing"},
        {R"({"HLA":null})", "BallData.Speed is missing"},  // the missing speed is found first
        {R"({"Speed":100,"CarryDistance":{"b":1,"a":2}})",
         R"(BallData.CarryDistance is not a valid number: {"a":2,"b":1})"},
    };
    for (const auto& c : cases) {
        auto b = ball(c.json);
        ASSERT_FALSE(b) << c.json;
        EXPECT_EQ(b.error(), c.error);
    }
}

TEST(BallData, SpinCompletion) {
    // The expected values below are rounded to three or four decimals, so they are compared within
    // this margin.
    constexpr double eps = 1e-3;
    struct Case {
        const char* json;
        double total, axis;
    };
    // Missing spin values are worked out from the parts: total = sqrt(back² + side²), axis =
    // atan(side / back) in degrees. Back 3000 and side -400 give sqrt(9160000) = 3026.549 and
    // -7.5946. A total and an axis that are both 0 count as not measured and are replaced, but an
    // axis of 0 beside a total of 2500 is kept. When one of the two is absent, that one alone is
    // filled in, and parts that are zero never overwrite measured values.
    const Case cases[] = {
        {R"({"Speed":1})", 0, 0},
        {R"({"Speed":1,"TotalSpin":2500,"SpinAxis":-3})", 2500, -3},
        {R"({"Speed":1,"BackSpin":3000,"SideSpin":-400})", 3026.549, -7.5946},
        {R"({"Speed":1,"TotalSpin":0,"SpinAxis":0,"BackSpin":3000,"SideSpin":500})", 3041.381, 9.4623},
        {R"({"Speed":1,"TotalSpin":2500,"SpinAxis":0,"BackSpin":3000,"SideSpin":500})", 2500, 0},
        {R"({"Speed":1,"TotalSpin":2500,"BackSpin":3000,"SideSpin":500})", 2500, 9.4623},
        {R"({"Speed":1,"SpinAxis":4,"BackSpin":3000})", 3000, 4},
        {R"({"Speed":1,"TotalSpin":1800,"SpinAxis":2,"BackSpin":0,"SideSpin":0})", 1800, 2},
        {R"({"Speed":1,"BackSpin":0})", 0, 0},
    };
    for (const auto& c : cases) {
        auto b = ball(c.json);
        ASSERT_TRUE(b) << c.json;
        EXPECT_NEAR(b->TotalSpin, c.total, eps) << c.json;
        EXPECT_NEAR(b->SpinAxis, c.axis, eps) << c.json;
    }
    // A missing side spin counts as zero in the sums, yet the field itself stays absent rather
    // than being filled with 0.
    auto b = ball(R"({"Speed":1,"BackSpin":3000})");
    EXPECT_EQ(b->BackSpin, 3000.0);
    EXPECT_EQ(b->SideSpin, std::nullopt);
}

TEST(BallData, CarryKeptOnlyWhenPositive) {
    // A carry of zero or less is dropped without an error, so the rest of the shot is kept.
    EXPECT_EQ(ball(R"({"Speed":1,"CarryDistance":0})")->CarryDistance, std::nullopt);
    EXPECT_EQ(ball(R"({"Speed":1,"CarryDistance":-5})")->CarryDistance, std::nullopt);
    EXPECT_EQ(ball(R"({"Speed":1,"CarryDistance":0.1})")->CarryDistance, 0.1);
}

TEST(ClubData, UnreadableValuesAreAbsentAndZeroSpeedIsNotASpeed) {
    // Club data is more forgiving than ball data: null or "x" empties that one field, where the
    // same value in BallData would reject the message. The readable fields beside it are kept.
    auto m = parse(R"({"ClubData":{"Speed":"95.5","Lie":null,"Loft":"x","Path":-2,"closurerate":1e3}})");
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->club);
    EXPECT_EQ(m->club->Speed, 95.5);
    EXPECT_EQ(m->club->Lie, std::nullopt);
    EXPECT_EQ(m->club->Loft, std::nullopt);
    EXPECT_EQ(m->club->Path, -2.0);
    EXPECT_EQ(m->club->ClosureRate, 1000.0);
    EXPECT_FALSE(m->ball);
    EXPECT_TRUE(m->options.club_data_read);
    // A zero speed is read as not measured, so code that divides by the club speed does not meet a
    // 0 from here.
    EXPECT_EQ(parse(R"({"ClubData":{"Speed":0}})")->club->Speed, std::nullopt);
}

TEST(ShotNumber, LenientAndSaturating) {
    struct Case {
        const char* json;
        std::uint64_t n;
    };
    // Fractions are cut off, not rounded (7.9 gives 7), and negative or unreadable values give 0.
    // 1e30 and the 21-digit number, which is 1e20, lie above the 64-bit maximum of about 1.8e19
    // and stop at it. The limit matters because converting a double outside the target's range is
    // undefined in C++.
    const Case cases[] = {
        {R"({"ShotNumber":"12"})", 12},
        {R"({"ShotNumber":7.9})", 7},
        {R"({"ShotNumber":-3})", 0},
        {R"({"ShotNumber":1e30})", std::numeric_limits<std::uint64_t>::max()},
        {R"({"ShotNumber":100000000000000000000})", std::numeric_limits<std::uint64_t>::max()},
        {R"({"ShotNumber":" 12 "})", 12},
        {R"({"ShotNumber":"abc"})", 0},
        {R"({"ShotNumber":true})", 0},
        {R"({"ShotNumber":"nan"})", 0},
        {R"({})", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.json)->ShotNumber, c.n) << c.json;
}

TEST(ShotMessage, FlagsAndTheirErrors) {
    auto flags = [](std::string_view value) {
        // The value is pasted in as raw JSON, so a case that means text has to bring its own
        // quotes.
        return parse(std::string(R"({"ShotDataOptions":{"IsHeartBeat":)") + std::string(value) + "}}");
    };
    EXPECT_TRUE(flags(R"(" Yes")")->options.IsHeartBeat);
    // Any number other than zero is true, fractions and negatives included. Text must be one of
    // the known words, in any case and with spaces around it; "y" is not one of them.
    EXPECT_TRUE(flags("2")->options.IsHeartBeat);
    EXPECT_TRUE(flags("-0.5")->options.IsHeartBeat);
    EXPECT_FALSE(flags(R"("no")")->options.IsHeartBeat);
    EXPECT_FALSE(flags("0")->options.IsHeartBeat);
    EXPECT_EQ(flags(R"("y")").error(), R"(ShotDataOptions.IsHeartBeat is not a valid boolean: "y")");
    // A null flag is an error, unlike a null ShotDataOptions record, which counts as absent.
    EXPECT_EQ(flags("null").error(), "ShotDataOptions.IsHeartBeat is not a valid boolean: null");

    auto m = parse(R"({"shotdataoptions":{"launchmonitorisready":"TRUE","LaunchMonitorBallDetected":0}})");
    ASSERT_TRUE(m);
    // The two launch monitor flags have three states: true, false and not reported. IsHeartBeat
    // has no third state and is false when absent.
    EXPECT_EQ(m->options.LaunchMonitorIsReady, true);
    EXPECT_EQ(m->options.LaunchMonitorBallDetected, false);
    EXPECT_FALSE(m->options.IsHeartBeat);
    EXPECT_EQ(parse("{}")->options.LaunchMonitorIsReady, std::nullopt);
}

TEST(ShotMessage, StructureErrors) {
    struct Case {
        const char* json;
        const char* error;
    };
    // An empty array is not taken for an absent record; null is the one non-object value that is.
    // Errors from the ball data pass through unchanged, without an added prefix.
    const Case cases[] = {
        {R"([1,{"b":1}])", R"(message is not a JSON object: [1,{"b":1}])"},
        {"3", "message is not a JSON object: 3"},
        {R"({"ShotDataOptions":[]})", "ShotDataOptions must be a JSON object, got []"},
        {R"({"BallData":"x"})", R"(BallData must be a JSON object, got "x")"},
        {R"({"ClubData":5})", "ClubData must be a JSON object, got 5"},
        {R"({"ShotDataOptions":{"ContainsBallData":true}})", "ContainsBallData is true but BallData is missing"},
        {R"({"BallData":{"Speed":null}})", "BallData.Speed is not a valid number: null"},
    };
    for (const auto& c : cases) {
        auto m = parse(c.json);
        ASSERT_FALSE(m) << c.json;
        EXPECT_EQ(m.error(), c.error);
    }
}

TEST(ShotMessage, FullShotAndWhatDecidesBallData) {
    // The line breaks inside the raw string are plain JSON white space. APIversion is sent as a
    // number and kept as text, so 1 becomes "1".
    auto m = parse(R"({"DeviceID":"Radar 1","APIversion":1,"Units":"Yards","ShotNumber":4,
        "ShotDataOptions":{"ContainsBallData":true,"ContainsClubData":true,"LaunchMonitorIsReady":true},
        "BallData":{"Speed":142.5,"HLA":-1.2,"VLA":11.4,"TotalSpin":2650,"SpinAxis":3.1,"CarryDistance":250},
        "ClubData":{"Speed":100.2}})");
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->DeviceID, "Radar 1");
    EXPECT_EQ(m->APIversion, "1");
    EXPECT_EQ(m->ShotNumber, 4u);
    EXPECT_TRUE(m->options.ball_data_read);
    EXPECT_TRUE(m->options.club_data_read);
    ASSERT_TRUE(m->ball);
    EXPECT_EQ(m->ball->Speed, 142.5);
    EXPECT_EQ(m->ball->CarryDistance, 250.0);
    EXPECT_EQ(m->club->Speed, 100.2);

    // ContainsBallData false: a status even with a full BallData object.
    auto status = parse(R"({"ShotDataOptions":{"ContainsBallData":false},"BallData":{"Speed":100}})");
    // The flag outranks the data: ball_data_read stays false too, so a caller that looks at either
    // one sees a status.
    EXPECT_FALSE(status->ball);
    EXPECT_FALSE(status->options.ball_data_read);
    // Not reported: the BallData key decides.
    EXPECT_TRUE(parse(R"({"BallData":{"Speed":100}})")->ball);
    // ContainsClubData false drops the club data; true without ClubData is no error.
    EXPECT_FALSE(parse(R"({"ShotDataOptions":{"ContainsClubData":false},"ClubData":{"Speed":1}})")->club);
    // The two flags are not alike: a promised but missing BallData is an error, because there is
    // no shot to play without it, while a shot without club data is still complete.
    EXPECT_TRUE(parse(R"({"ShotDataOptions":{"ContainsClubData":true}})").has_value());
}

TEST(ShotMessage, NullRecordsCountAsAbsent) {
    // Null is accepted in place of a whole record. Inside one it is still judged field by field,
    // so a null BallData.Speed remains an error.
    auto m = parse(R"({"BallData":null,"ClubData":null,"ShotDataOptions":null})");
    ASSERT_TRUE(m) << m.error();
    EXPECT_FALSE(m->ball);
    EXPECT_FALSE(m->club);
    EXPECT_FALSE(m->options.IsHeartBeat);
    // Case-insensitive keys and flags that ask for the data behave as for an absent key.
    EXPECT_TRUE(parse(R"({"balldata":null,"ShotDataOptions":{"ContainsClubData":true}})").has_value());
    // Since null equals absent, the flag's promise is broken just as if the key had not been sent,
    // and the text of the error is the same.
    EXPECT_EQ(parse(R"({"ShotDataOptions":{"ContainsBallData":"yes"},"BallData":null})").error(),
              "ContainsBallData is true but BallData is missing");
}

TEST(ShotMessage, DeviceIdWithoutControlsAndAtMost40Characters) {
    // The line feed, the NUL and U+0085, a control character above ASCII, are removed, while the
    // inner space stays.
    EXPECT_EQ(parse(R"({"DeviceID":"Radar\n\u0000Pro\u0085 2"})")->DeviceID, "RadarPro 2");
    EXPECT_EQ(parse(R"({"DeviceID":")" + std::string(50, 'e') + "\u00e9\"}")->DeviceID, std::string(40, 'e'));
    EXPECT_EQ(parse(R"({"DeviceID":12})")->DeviceID, "12");
}

TEST(ShotMessage, ClubSpeedInMphAndClubValuesWithinWhatAClubCanDo) {
    struct Case {
        const char* json;
        std::optional<double> speed;  // mph
        bool out_of_range;
    };
    // Metric speeds are divided by 0.44704 to get mph, so 44.704 m/s becomes 100. The limit of 100
    // m/s lies between 223 mph (99.69 m/s) and 224 mph (100.14 m/s). A value outside its range is
    // dropped alone and sets out_of_range: Path 91 goes, Speed 90 stays. The bounds themselves are
    // allowed, as Lie -90 and Loft 90 show. A negative speed sets the flag, but a zero does not.
    const Case cases[] = {
        {R"({"Units":"Metric","ClubData":{"Speed":44.704}})", 100.0, false},
        {R"({"Units":"Yards","ClubData":{"Speed":44.704}})", 44.704, false},
        {R"({"ClubData":{"Speed":223}})", 223.0, false},
        {R"({"ClubData":{"Speed":224}})", std::nullopt, true},  // beyond 100 m/s
        {R"({"Units":"Metric","ClubData":{"Speed":101}})", std::nullopt, true},
        {R"({"ClubData":{"Speed":-80}})", std::nullopt, true},
        {R"({"ClubData":{"Speed":1e308}})", std::nullopt, true},
        {R"({"ClubData":{"Speed":0}})", std::nullopt, false},  // not measured, as before
        {R"({"ClubData":{"Speed":90,"Path":91}})", 90.0, true},
        {R"({"ClubData":{"Speed":90,"Lie":-90,"Loft":90,"ClosureRate":-20000,"VerticalFaceImpact":100}})", 90.0, false},
        {R"({"ClubData":{"Speed":90,"HorizontalFaceImpact":-100.5}})", 90.0, true},
    };
    for (const Case& c : cases) {
        auto m = parse(c.json);
        ASSERT_TRUE(m && m->club) << c.json;
        // An absent speed becomes -1, which matches none of the expected speeds, so the case fails
        // with its JSON printed instead of reading an empty optional.
        if (c.speed) EXPECT_NEAR(m->club->Speed.value_or(-1.0), *c.speed, 1e-9) << c.json;
        else EXPECT_EQ(m->club->Speed, std::nullopt) << c.json;
        EXPECT_EQ(m->club_out_of_range, c.out_of_range) << c.json;
    }
}

TEST(Response, WireForm) {
    EXPECT_EQ(shot_response().to_json(), R"({"Code":200,"Message":"Shot received successfully"})");
    EXPECT_EQ(heartbeat_response().to_json(), R"({"Code":200,"Message":"Heartbeat received"})");
    EXPECT_EQ(status_response().to_json(), R"({"Code":200,"Message":"Status received"})");
    // The first member is true for a left-handed player. A whole distance is still written with a
    // decimal, so 230 becomes 230.0.
    EXPECT_EQ(player_response({false, ClubCode{0}, 230}).to_json(),
              R"({"Code":201,"Message":"GSPro Player Information","Player":{"Handed":"RH","Club":"DR","DistanceToTarget":230.0}})");
    EXPECT_EQ(player_response({true, ClubCode{26}, 7.25}).to_json(),
              R"({"Code":201,"Message":"GSPro Player Information","Player":{"Handed":"LH","Club":"PT","DistanceToTarget":7.25}})");
    // JSON has no NaN, so an unknown distance goes out as null and the reply stays valid JSON.
    EXPECT_EQ(player_response({false, ClubCode{22}, std::nan("")}).to_json(),
              R"({"Code":201,"Message":"GSPro Player Information","Player":{"Handed":"RH","Club":"PW","DistanceToTarget":null}})");
    EXPECT_EQ(invalid_shot_response("BallData.Speed is not a valid number: \"fast\"\n\x01").to_json(),
              R"({"Code":501,"Message":"Invalid shot data: BallData.Speed is not a valid number: \"fast\"\n\u0001"})");
}

}  // namespace
}  // namespace openconnect
