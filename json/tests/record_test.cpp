/*
 * Exercises the layer that turns JSON into C++ records and back, using small sample types with
 * their own from_json and to_json functions. Reading hands a text to json::read_text, which passes
 * the value to a reader; that reader declares its fields on a RecordReader and asks finish() for
 * the outcome before it uses the record. The tests compare whole error texts with positions, the
 * object and array forms of a record, defaults, and round trips through the writer. Further parts
 * cover enumerations that carry values, the limits of the number kinds, and a message read in two
 * passes over the same text.
 */
#include "json/read.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "json/build.hpp"
#include "json/write.hpp"

// Small records shaped like the course package and settings records, to
// exercise every field sort of the record reader.
namespace demo {

// The enumerator values serve as indexes into provenance_names, so both lists must keep the same
// order and length.
enum class Provenance { osm, lidar, inferred, estimated, procedural, fixed_default, manual };
// Most names match their enumerator, but fixed_default is spelled "default" in JSON, since default
// is a C++ keyword and can't name an enumerator.
constexpr std::string_view provenance_names[] = {"osm",        "lidar",   "inferred", "estimated",
                                                 "procedural", "default", "manual"};

// The type_identity argument carries no data. Overloads can't differ by return type alone, so it
// tells the from_json functions apart, and it lets an unqualified call find them in this
// namespace.
json::Result<Provenance> from_json(const json::Value& v, std::type_identity<Provenance>) {
    return json::read_enum<Provenance>(v, provenance_names);
}
// Writing goes the other way, from the enumerator's number to the name at that index, so a value
// added without a name would have no entry to point to.
json::Value to_json(Provenance p) { return json::enum_value(static_cast<std::size_t>(p), provenance_names); }

struct Pin {
    std::string day;
    std::array<double, 2> position{};
    Provenance source = Provenance::osm;
    // Memberwise comparison lets the tests check a whole record at once, including fields that a
    // reader forgot to fill.
    bool operator==(const Pin&) const = default;
};

json::Result<Pin> from_json(const json::Value& v, std::type_identity<Pin>) {
    // The name and the count appear in messages such as "expected struct Pin with 3 elements". The
    // count has to match the number of fields declared below.
    json::RecordReader r(v, "Pin", 3);
    Pin p;
    // The order of these calls is also the order of the elements in the array form,
    // ["friday",[1,2],"osm"], so swapping two calls changes which arrays are accepted. The
    // position gets its own reader, which insists on exactly two numbers.
    r.required("day", p.day).required("position", p.position, json::read_point2).required("source", p.source);
    // The field calls fill p in place and return no errors themselves; a fault comes out here.
    // Until finish() has returned nothing, p may be only partly filled.
    if (auto e = r.finish()) return std::unexpected(std::move(*e));
    return p;
}

json::Value to_json(const Pin& p) {
    // field converts the member, while add takes a JSON value that is already built.
    return json::ObjectWriter{}.field("day", p.day).add("position", json::point2(p.position)).field("source", p.source).finish();
}

// number: required u32; surface: required u8; length: required f64;
// note: nullable text; pins: default-empty list; water_level: optional f64.
struct Hole {
    // These starting values are what a default-empty or optional member keeps when its key is
    // absent.
    std::uint32_t number = 0;
    std::uint8_t surface = 0;
    double length = 0;
    std::optional<std::string> note;
    std::vector<Pin> pins;
    // Like note this may be empty, but the two are written differently: an empty note becomes
    // null, and an empty water_level leaves its key out.
    std::optional<double> water_level;
    bool operator==(const Hole&) const = default;
};

json::Result<Hole> from_json(const json::Value& v, std::type_identity<Hole>) {
    json::RecordReader r(v, "Hole", 6);
    Hole h;
    // In the array form the elements follow this order. Only the tail that may be absent can be
    // left off, so [7,2,310.5,null] is complete while [7,2,310.5] is too short.
    r.required("number", h.number)
        .required("surface", h.surface)
        .required("length", h.length)
        .nullable("note", h.note)
        .defaulted("pins", h.pins)
        .optional("water_level", h.water_level);
    if (auto e = r.finish()) return std::unexpected(std::move(*e));
    return h;
}

json::Value to_json(const Hole& h) {
    // For a hole without note, pins or water level the output ends in "note":null,"pins":[] and
    // has no water_level key, because field_if skips an empty optional.
    return json::ObjectWriter{}
        .field("number", h.number)
        .field("surface", h.surface)
        .field("length", h.length)
        .field("note", h.note)
        .field("pins", h.pins)
        .field_if("water_level", h.water_level)
        .finish();
}

// A record whose every key may be absent and takes the default.
struct Sound {
    float sfx = 0.9f;
    float ambience = 0.6f;
    bool commentary = true;
    // Three outcomes are possible here: an absent key keeps 5, null empties the optional, and a
    // number replaces the 5.
    std::optional<std::uint32_t> max_over_par = 5;
    bool operator==(const Sound&) const = default;
};

json::Result<Sound> from_json(const json::Value& v, std::type_identity<Sound>) {
    json::RecordReader r(v, "Sound", 4);
    Sound s;
    // Each initial value in Sound doubles as the default for its key, so changing one there
    // changes what "{}" reads as.
    r.defaulted("sfx", s.sfx)
        .defaulted("ambience", s.ambience)
        .defaulted("commentary", s.commentary)
        .defaulted("max_over_par", s.max_over_par);
    if (auto e = r.finish()) return std::unexpected(std::move(*e));
    return s;
}

}  // namespace demo

namespace {

template <class T>
json::Result<T> from_text(std::string_view text) {
    // json::Reads<T> stands in as the reader for a type that has a from_json; other tests pass a
    // plain function or a lambda in the same place.
    return json::read_text(text, json::Reads<T>{});
}

template <class T>
std::string error_of(std::string_view text) {
    // A text that is read without error yields "(read)", so an unexpected success shows up as a
    // plain mismatch and error() is not called on a result that holds a value.
    auto r = from_text<T>(text);
    if (r) return "(read)";
    return r.error().text();
}

TEST(Record, ObjectKeysInAnyOrderWithUnknownKeysSkipped) {
    auto a = from_text<demo::Pin>(R"({"day":"friday","position":[1,2.5],"source":"lidar"})");
    // Unknown keys stand before, between and after the known ones, with nested values, and x even
    // comes twice.
    auto b = from_text<demo::Pin>(R"({"x":1,"source":"lidar","y":[{"z":[]}],"position":[1,2.5],"w":{"a":{"b":null}},"day":"friday","x":2})");
    ASSERT_TRUE(a.has_value());
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->source, demo::Provenance::lidar);
    // An unknown key's value must still be well-formed.
    EXPECT_EQ(error_of<demo::Pin>(R"({"x":[1,}],"day":"friday","position":[1,2],"source":"osm"})"),
              "expected value at line 1 column 9");
}

// The error holds the message together with its position, so a row fails if either of them
// changes.
struct ErrorCase {
    const char* text;
    const char* error;
};

TEST(Record, FieldErrorTextsAndPositions) {
    // Columns depend on the kind of fault. A wrong scalar is reported at its last character: in
    // {"day":null the null fills columns 8 to 11, hence 11. A repeated key is reported at its
    // closing quote, a short array at its closing bracket, and an extra element where it starts. A
    // map in place of the point is reported just before its brace, at 22 and not 23.
    const ErrorCase cases[] = {
        {R"({"day":"thursday","day":"friday","position":[1,2],"source":"osm"})",
         "duplicate field `day` at line 1 column 23"},
        {R"({"day":null,"position":[1,2],"source":"osm"})", "invalid type: null, expected a string at line 1 column 11"},
        {R"({"day":"a","position":[1,null],"source":"osm"})", "invalid type: null, expected f64 at line 1 column 29"},
        {R"({"day":"a","position":[1,2,3],"source":"osm"})", "trailing characters at line 1 column 28"},
        {R"({"day":"a","position":[1],"source":"osm"})",
         "invalid length 1, expected an array of length 2 at line 1 column 25"},
        {R"({"day":"a","position":{},"source":"osm"})",
         "invalid type: map, expected an array of length 2 at line 1 column 22"},
        {R"({"day":"a","position":[1,2],"source":"OSM"})",
         "unknown variant `OSM`, expected one of `osm`, `lidar`, `inferred`, `estimated`, `procedural`, `default`, "
         "`manual` at line 1 column 42"},
        {R"({"day":"a","position":[1,2],"source":{"osm":1}})", "invalid type: integer `1`, expected unit at line 1 column 45"},
        {R"({"day":"a","position":[1,2],"source":5})", "expected value at line 1 column 38"},
        {R"({"day":"a","position":[1,2],"source":{}})", "expected value at line 1 column 39"},
        {R"({"day":"a","position":[1,2],"source":{"osm":null,"lidar":null}})", "expected value at line 1 column 48"},
        {R"("pin")", "invalid type: string \"pin\", expected struct Pin at line 1 column 5"},
        {R"(true)", "invalid type: boolean `true`, expected struct Pin at line 1 column 4"},
        {R"(["a",[1,2]])", "invalid length 2, expected struct Pin with 3 elements at line 1 column 11"},
        {R"(["a",[1,2],"osm",4])", "trailing characters at line 1 column 18"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        // EXPECT lets the loop go on after a mismatch, so one run shows all rows that differ.
        EXPECT_EQ(error_of<demo::Pin>(c.text), c.error);
    }
}

TEST(Record, MissingFieldPointsAtTheClosingBrace) {
    // A field can be called missing only once the object has ended, so the position is the pin's
    // closing brace, column 36 of the second line, and not the end of the list.
    EXPECT_EQ(error_of<std::vector<demo::Pin>>("[\n  {\"day\": \"friday\", \"source\": \"osm\"}\n]"),
              "missing field `position` at line 2 column 36");
}

TEST(Record, ProvenanceAcceptsTextOrOneKeyObjectWithNull) {
    // An object with one key and a null value reads the same as the bare name "manual".
    auto p = from_text<demo::Pin>(R"({"day":"a","position":[1,2],"source":{"manual":null}})");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->source, demo::Provenance::manual);
}

TEST(Record, IntegerAndFloatKinds) {
    // An exponent makes a float, so 1e2 is refused for a u32 although its value is whole. The
    // number 2^64 fits no integer kind and shows up in the message as a rounded float. A null for
    // pins is refused too, since the default covers an absent key and not a null.
    const ErrorCase cases[] = {
        {R"({"number":3.0,"surface":1,"length":1})", "invalid type: floating point `3.0`, expected u32 at line 1 column 13"},
        {R"({"number":-1,"surface":1,"length":1})", "invalid value: integer `-1`, expected u32 at line 1 column 12"},
        {R"({"number":1e2,"surface":1,"length":1})", "invalid type: floating point `100.0`, expected u32 at line 1 column 13"},
        {R"({"number":1,"surface":256,"length":1})", "invalid value: integer `256`, expected u8 at line 1 column 25"},
        {R"({"number":4294967296,"surface":1,"length":1})", "invalid value: integer `4294967296`, expected u32 at line 1 column 20"},
        {R"({"number":18446744073709551616,"surface":1,"length":1})",
         "invalid type: floating point `18446744073709552000.0`, expected u32 at line 1 column 30"},
        {R"({"number":1,"surface":1,"length":"7"})", "invalid type: string \"7\", expected f64 at line 1 column 36"},
        {R"({"number":1,"surface":1,"length":1,"pins":null})", "invalid type: null, expected a sequence at line 1 column 46"},
        {R"({"number":1,"surface":1,"length":null})", "invalid type: null, expected f64 at line 1 column 37"},
        {R"({"number":1,"surface":1})", "missing field `length` at line 1 column 24"},
        {R"({"number":1,"length":1})", "missing field `surface` at line 1 column 23"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(error_of<demo::Hole>(c.text), c.error);
    }
    // The largest values that fit u32 and u8. The length is given as an integer, which a double
    // field accepts.
    auto h = from_text<demo::Hole>(R"({"number":4294967295,"surface":255,"length":10})");
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->number, 4294967295u);
    EXPECT_EQ(h->surface, 255);
    EXPECT_EQ(h->length, 10.0);
    // The length came in as 10 and goes out as 10.0, so that it reads back as a float.
    EXPECT_EQ(json::write_compact(json::to_value(*h)), R"({"number":4294967295,"surface":255,"length":10.0,"note":null,"pins":[]})");
}

TEST(Record, FieldSortsInObjectAndArrayForms) {
    demo::Hole expected{7, 2, 310.5, std::nullopt, {}, std::nullopt};
    // All five spellings must give the same hole. They differ in whether empty members are left
    // out, given as null or given as an empty list.
    const char* same[] = {
        R"({"number":7,"surface":2,"length":310.5})",
        R"({"number":7,"surface":2,"length":310.5,"note":null,"water_level":null})",
        R"([7,2,310.5,null])",           // nullable given, default-empty and optional left off
        R"([7,2,310.5,null,[]])",
        R"([7,2,310.5,null,[],null])",
    };
    for (const char* t : same) {
        SCOPED_TRACE(t);
        auto h = from_text<demo::Hole>(t);
        ASSERT_TRUE(h.has_value()) << h.error().text();
        EXPECT_EQ(*h, expected);
    }
    // The pin inside the list is in array form as well, so the two forms may be nested freely
    // here.
    auto full = from_text<demo::Hole>(R"([7,2,310.5,"n",[["friday",[1,2],"osm"]],-1.5])");
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->note, "n");
    ASSERT_EQ(full->pins.size(), 1u);
    EXPECT_EQ(full->pins[0].day, "friday");
    EXPECT_EQ(full->water_level, -1.5);

    // The nullable element must be there in the array form.
    EXPECT_EQ(error_of<demo::Hole>("[7,2,310.5]"), "invalid length 3, expected struct Hole with 6 elements at line 1 column 11");
    // After the sixth element the reader still looks at what follows the comma. At column 25 a
    // further value counts as trailing characters, while a closing bracket makes it a trailing
    // comma.
    EXPECT_EQ(error_of<demo::Hole>("[7,2,310.5,null,[],null,1]"), "trailing characters at line 1 column 25");
    EXPECT_EQ(error_of<demo::Hole>("[7,2,310.5,null,[],null,]"), "trailing comma at line 1 column 25");
}

TEST(Record, FirstFaultInTheTextWins) {
    // The nested pin's fault comes before the hole's missing field.
    EXPECT_EQ(error_of<demo::Hole>(R"({"pins":[{"day":1}],"number":1})"),
              "invalid type: integer `1`, expected a string at line 1 column 17");
    // A later field's fault after an earlier duplicate key.
    EXPECT_EQ(error_of<demo::Hole>(R"({"number":1,"number":2,"surface":-4,"length":1})"),
              "duplicate field `number` at line 1 column 20");
    // The order in the text decides, not the order of the field calls: number is declared first,
    // yet the bad surface stands earlier than the repeated number and is the one reported.
    EXPECT_EQ(error_of<demo::Hole>(R"({"surface":-4,"number":1,"number":2,"length":1})"),
              "invalid value: integer `-4`, expected u8 at line 1 column 13");
    // Repeated unknown keys are no fault.
    EXPECT_TRUE(from_text<demo::Hole>(R"({"x":1,"x":2,"number":1,"surface":1,"length":1})").has_value());
}

TEST(Record, DefaultsFillAbsentKeysInBothForms) {
    demo::Sound defaults;
    auto empty = from_text<demo::Sound>("{}");
    ASSERT_TRUE(empty.has_value());
    // An empty object is a valid Sound and equals a default-constructed one.
    EXPECT_EQ(*empty, defaults);

    auto part = from_text<demo::Sound>(R"({"sfx":0.5})");
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->sfx, 0.5f);
    EXPECT_EQ(part->ambience, 0.6f);

    // Two elements fill sfx and ambience, and the rest keep their defaults. The integer 14 is
    // accepted for a float.
    auto arr = from_text<demo::Sound>("[0.25, 14]");
    ASSERT_TRUE(arr.has_value());
    EXPECT_EQ(arr->ambience, 14.0f);
    EXPECT_TRUE(arr->commentary);

    // Absent gives the default, null gives no value.
    EXPECT_EQ(from_text<demo::Sound>("{}")->max_over_par, 5u);
    // This compares the optional itself, so it passes only if null has emptied it and not left the
    // 5 in place.
    EXPECT_EQ(from_text<demo::Sound>(R"({"max_over_par":null})")->max_over_par, std::nullopt);
    EXPECT_EQ(error_of<demo::Sound>("[1,2,true,3,4]"), "trailing characters at line 1 column 13");
    EXPECT_EQ(error_of<demo::Sound>(R"({"sfx":1,"sfx":1})"), "duplicate field `sfx` at line 1 column 14");
    // Null does not count as an empty object, even though no key is required.
    EXPECT_EQ(error_of<demo::Sound>("null"), "invalid type: null, expected struct Sound at line 1 column 4");
}

TEST(Record, ReadingAParsedValueGivesTheSameResultWithoutPosition) {
    // One text that reads well and three that are sound JSON but wrong as a Hole: an unknown
    // variant, a repeated field, and an array that is too short.
    const char* texts[] = {
        R"({"number":7,"surface":2,"length":310.5,"pins":[["friday",[1,2],"osm"]]})",
        R"({"number":7,"surface":2,"length":310.5,"pins":[["friday",[1,2],"OSM"]]})",
        R"({"number":7,"number":7,"surface":2,"length":1})",
        R"([1,2])",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        auto from_text_result = from_text<demo::Hole>(t);
        auto parsed = json::parse(t);
        // Parsing has to succeed for the faulty records as well. By default the parser keeps
        // repeated keys, which is how the record reader can still notice the second number.
        ASSERT_TRUE(parsed.has_value());
        auto from_value = json::read_as<demo::Hole>(*parsed);
        // Both branches below depend on this: once the two results agree, looking at one of them
        // tells whether value or error may be used on both.
        ASSERT_EQ(from_text_result.has_value(), from_value.has_value());
        if (from_value) {
            EXPECT_EQ(*from_text_result, *from_value);
        } else {
            EXPECT_EQ(from_text_result.error().message, from_value.error().message);
            EXPECT_FALSE(from_value.error().has_position());
            // Without a position, text() is the bare message with no line and column added.
            EXPECT_EQ(from_value.error().text(), from_value.error().message);
        }
    }
}

TEST(Record, NonFiniteFloatIsWrittenNullAndFailsToReadBack) {
    // JSON has no spelling for infinity, so the round trip can't work for this hole.
    demo::Hole h{1, 1, std::numeric_limits<double>::infinity(), std::nullopt, {}, std::nullopt};
    std::string text = json::write_pretty(json::to_value(h));
    EXPECT_NE(text.find("\"length\": null"), std::string::npos);
    // In the indented text the length is on the fourth line, after the brace, number and surface.
    // Two spaces, the key, the colon and a space take 12 columns, so null ends at 16.
    EXPECT_EQ(error_of<demo::Hole>(text), "invalid type: null, expected f64 at line 4 column 16");
}

TEST(Record, WrittenRecordReadsBack) {
    // The values are picked for what a writer could lose: quotes and a non-ASCII letter in the
    // note, a tiny exponent, and a water level of 0.0, which is present and must not be dropped as
    // if it were empty.
    demo::Hole h{18, 3, 412.25, "d\u00e9part \"bleu\"", {{"sunday", {-3.5, 1e-7}, demo::Provenance::manual}}, 0.0};
    // Sorted output puts the keys in another order than the field calls, which the object form
    // must accept.
    for (std::string text : {json::write_pretty(json::to_value(h)), json::write_compact(json::to_value(h), json::KeyOrder::sorted)}) {
        auto back = from_text<demo::Hole>(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(*back, h);
    }
}

// ---- Enumerations with values --------------------------------------------------

struct AutoPutt {
    // Takes the index that read_tagged reports, so the numbers follow the order of
    // auto_putt_variants.
    int kind = 0;  // 0 Off, 1 Fixed, 2 Random
    double one_m = 0, two_m = 0;
};
// An entry without a shape carries no value and may be written as a bare name. The structure shape
// demands a payload, so "Fixed" alone is an error.
constexpr json::VariantSpec auto_putt_variants[] = {
    {"Off"}, {"Fixed", json::Shape::structure}, {"Random"}};

json::Result<AutoPutt> read_auto_putt(const json::Value& v) {
    auto t = json::read_tagged(v, auto_putt_variants);
    if (!t) return std::unexpected(std::move(t.error()));
    AutoPutt a;
    a.kind = static_cast<int>(t->index);
    // Off and Random bring no payload, so both distances keep their zeros.
    if (t->payload) {
        // with_expecting takes the whole phrase for the messages in place of a record name, here
        // with two fields.
        auto r = json::RecordReader::with_expecting(*t->payload, "struct variant AutoPutt::Fixed", 2);
        r.required("one_m", a.one_m).required("two_m", a.two_m);
        if (auto e = r.finish()) return std::unexpected(std::move(*e));
    }
    return a;
}

struct Holes {
    int kind = 0;  // 0 All, 1 Front, 2 Back, 3 Range
    // Set for Range alone; the other kinds leave both at 0.
    std::uint32_t first = 0, last = 0;
};
// The index of an entry becomes Holes::kind, so reordering the list would change the meaning of
// the numbers.
constexpr json::VariantSpec hole_variants[] = {{"All"}, {"Front"}, {"Back"}, {"Range", json::Shape::tuple}};

json::Result<Holes> read_holes(const json::Value& v) {
    auto t = json::read_tagged(v, hole_variants);
    if (!t) return std::unexpected(std::move(t.error()));
    Holes h;
    h.kind = static_cast<int>(t->index);
    if (t->payload) {
        // With array_only an object is refused as a wrong type, so {"Range":{"a":1}} fails before
        // any element is read.
        auto r = json::RecordReader::with_expecting(*t->payload, "tuple variant HoleSelection::Range", 2,
                                                    json::RecordForms::array_only);
        // Elements have no names, so their place alone decides: [10,18] gives first 10 and last
        // 18.
        r.element(h.first).element(h.last);
        if (auto e = r.finish()) return std::unexpected(std::move(*e));
    }
    return h;
}

TEST(Enum, VariantsWithValues) {
    // The keys stand in the opposite order to the field calls, which makes no difference in the
    // object form. In the array form below, the first number is one_m.
    auto fixed = json::read_text(R"({"Fixed":{"two_m":2.5,"one_m":1}})", read_auto_putt);
    ASSERT_TRUE(fixed.has_value());
    EXPECT_EQ(fixed->kind, 1);
    EXPECT_EQ(fixed->one_m, 1.0);
    EXPECT_EQ(fixed->two_m, 2.5);
    auto arr = json::read_text(R"({"Fixed":[1,2.5]})", read_auto_putt);
    ASSERT_TRUE(arr.has_value());
    EXPECT_EQ(arr->two_m, 2.5);
    EXPECT_EQ(json::read_text(R"({"Random":null})", read_auto_putt)->kind, 2);
    EXPECT_EQ(json::read_text(R"("Off")", read_auto_putt)->kind, 0);

    auto range = json::read_text(R"({"Range":[10,18]})", read_holes);
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->kind, 3);
    EXPECT_EQ(range->first, 10u);
    EXPECT_EQ(range->last, 18u);

    // A bare "Fixed" is refused because its value is missing. A second key after "Off" is reported
    // at column 11, the end of the first value, and an unknown tag at the closing quote of its
    // key.
    const std::pair<const char*, const char*> putt_errors[] = {
        {R"("Fixed")", "invalid type: unit variant, expected struct variant at line 1 column 7"},
        {R"({"Fixed":{"one_m":1}})", "missing field `two_m` at line 1 column 20"},
        {R"({"Fixed":[1]})", "invalid length 1, expected struct variant AutoPutt::Fixed with 2 elements at line 1 column 12"},
        {R"({"Off":null,"Random":null})", "expected value at line 1 column 11"},
        {R"({"off":null})", "unknown variant `off`, expected one of `Off`, `Fixed`, `Random` at line 1 column 6"},
        {R"(1)", "expected value at line 1 column 1"},
    };
    for (const auto& [text, error] : putt_errors) {
        SCOPED_TRACE(text);
        auto r = json::read_text(text, read_auto_putt);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().text(), error);
    }
    // The same kinds of fault for the tuple shape. A count that is off by one gives two different
    // texts: too few elements names the expected length, too many counts as trailing characters.
    const std::pair<const char*, const char*> hole_errors[] = {
        {R"("Range")", "invalid type: unit variant, expected tuple variant at line 1 column 7"},
        {R"({"Range":[10]})", "invalid length 1, expected tuple variant HoleSelection::Range with 2 elements at line 1 column 13"},
        {R"({"Range":[1,2,3]})", "trailing characters at line 1 column 15"},
        {R"({"Range":[-1,2]})", "invalid value: integer `-1`, expected u32 at line 1 column 12"},
        {R"({"Range":{"a":1}})", "invalid type: map, expected tuple variant HoleSelection::Range at line 1 column 9"},
    };
    for (const auto& [text, error] : hole_errors) {
        SCOPED_TRACE(text);
        auto r = json::read_text(text, read_holes);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().text(), error);
    }
}

TEST(Enum, NameLookupIsExact) {
    constexpr std::string_view names[] = {"Low", "Medium", "High", "Ultra"};
    // The result is the index in the list, counted from 0.
    EXPECT_EQ(json::variant_from_name("Ultra", names), 3u);
    // Letter case and a leading space both matter; the name is neither folded nor trimmed.
    for (const char* bad : {"ultra", "ULTRA", " Ultra"}) {
        auto r = json::variant_from_name(bad, names);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().text(), std::string("unknown variant `") + bad +
                                        "`, expected one of `Low`, `Medium`, `High`, `Ultra`");
    }
    constexpr std::string_view two[] = {"a", "b"};
    constexpr std::string_view one[] = {"a"};
    // The wording depends on how many names there are: a single one stands alone, two are joined
    // by "or", and the longer lists above use "one of".
    EXPECT_EQ(json::variant_from_name("c", two).error().message, "unknown variant `c`, expected `a` or `b`");
    EXPECT_EQ(json::variant_from_name("c", one).error().message, "unknown variant `c`, expected `a`");
    EXPECT_EQ(json::write_compact(json::tagged_value("Range", json::Array{1u, 9u})), R"({"Range":[1,9]})");
    EXPECT_EQ(json::write_pretty(json::tagged_value("Range", json::Array{1u, 9u})), "{\n  \"Range\": [\n    1,\n    9\n  ]\n}");
}

TEST(Kinds, SignedAndUnsignedEdges) {
    // The third number is 2^63, one above the i64 maximum though it still fits u64. The last is
    // 2^31, one above the i32 maximum.
    auto v = json::parse("[18446744073709551615, -9223372036854775808, 9223372036854775808, -1, 2147483648]");
    ASSERT_TRUE(v.has_value());
    const json::Array& a = v->as_array();
    EXPECT_EQ(json::read_u64(a[0]), UINT64_MAX);
    EXPECT_EQ(json::read_i64(a[1]), INT64_MIN);
    EXPECT_EQ(json::read_i64(a[2]).error().message, "invalid value: integer `9223372036854775808`, expected i64");
    EXPECT_EQ(json::read_usize(a[3]).error().message, "invalid value: integer `-1`, expected usize");
    EXPECT_EQ(json::read_i32(a[4]).error().message, "invalid value: integer `2147483648`, expected i32");
    EXPECT_EQ(json::read_u16(json::Value(65536u)).error().message, "invalid value: integer `65536`, expected u16");
    // The stored double 0.3 is narrowed to float, so the comparison is with 0.3f and not with 0.3.
    EXPECT_EQ(json::read_f32(json::Value(0.3)), 0.3f);
    // A string that spells a boolean is not converted.
    EXPECT_EQ(json::read_bool(json::Value("true")).error().message, "invalid type: string \"true\", expected a boolean");
    EXPECT_EQ(json::read_string(json::Value(json::Array{})).error().message, "invalid type: sequence, expected a string");
    // Text quoted in a message is escaped, so a quote or line break inside it can't break up the
    // message.
    EXPECT_EQ(json::read_f64(json::Value("a\"b\n")).error().message, "invalid type: string \"a\\\"b\\n\", expected f64");
}

TEST(Kinds, RawValuesReadAsTheirContent) {
    json::ParseOptions o;
    o.raw_members = {"data"};
    auto v = json::parse(R"({"data": {"day":"a","position":[1,2],"source":"osm"}, "n": 1})", o);
    ASSERT_TRUE(v.has_value());
    // The raw member is read as if it had been parsed in the usual way, so a reader needs no
    // special case for it.
    auto pin = json::read_as<demo::Pin>(*v->find("data"));
    ASSERT_TRUE(pin.has_value());
    EXPECT_EQ(pin->day, "a");
    EXPECT_EQ(json::read_raw(*v->find("data")), R"({"day":"a","position":[1,2],"source":"osm"})");
    // A member that was not kept raw is turned back into text, so read_raw works on both sorts.
    EXPECT_EQ(json::read_raw(*v->find("n")), "1");
}

}  // namespace

namespace {

// A tagged message read in two passes: the tag first, then the fields, with
// the `data` member kept as its exact text.
struct Msg {
    std::string tag;
    // Holds JSON text and not a decoded value, so a string would keep its quotes and a null is the
    // four letters null.
    std::string data;
    std::optional<std::uint64_t> to;
};

json::Result<Msg> read_msg(std::string_view text) {
    json::ParseOptions head_options;
    // Everything but the tag is skipped, which lifts the nesting limit for it but still checks its
    // syntax. Broken JSON anywhere in the message is therefore reported by this first pass.
    head_options.only_members = std::vector<std::string>{"t"};
    Msg m;
    // The return type is spelled out because the two return statements have different types, and
    // it could not be deduced from them.
    auto head = json::read_text(text, [&](const json::Value& v) -> json::Result<std::string> {
        auto r = json::RecordReader::with_expecting(v, "struct Head", 1);
        std::string tag;
        r.required("t", tag);
        if (auto e = r.finish()) return std::unexpected(std::move(*e));
        return tag;
    }, head_options);
    // A bad tag ends the reading here, so a fault in t is reported even if data or to is wrong as
    // well.
    if (!head) return std::unexpected(std::move(head.error()));
    m.tag = *head;
    json::ParseOptions body_options;
    // data has to be in both lists: this one lets the member through, and raw_members keeps its
    // text. The tag is left out, as m already holds it.
    body_options.only_members = std::vector<std::string>{"data", "to"};
    body_options.raw_members = {"data"};
    return json::read_text(text, [&](const json::Value& v) -> json::Result<Msg> {
        auto r = json::RecordReader::with_expecting(v, "struct ClientMsgIn", 2);
        // read_raw copies the text of data into the message, and a null or absent to leaves the
        // optional empty.
        r.required("data", m.data, json::read_raw).nullable("to", m.to);
        if (auto e = r.finish()) return std::unexpected(std::move(*e));
        return m;
    }, body_options);
}

TEST(TwoPass, RawDataAndPeerIdEdges) {
    // The text holds 200 nested arrays, more than a built value may have, along with spacing and
    // an escape that must survive unchanged.
    std::string data = "{ \"k\" : [1, 2.50, \"\\u00e9\", {\"deep\": " + std::string(200, '[') + std::string(200, ']') + "}] }";
    // The tag comes last and an unknown member 300 levels deep comes first, so neither pass may
    // rely on the order of the keys or fail on depth.
    auto m = read_msg("{\"to\":18446744073709551615,\"x\":" + std::string(300, '[') + std::string(300, ']') +
                      ",\"data\":  " + data + "  ,\"t\":\"msg\"}");
    ASSERT_TRUE(m.has_value()) << m.error().text();
    EXPECT_EQ(m->tag, "msg");
    EXPECT_EQ(m->data, data);
    EXPECT_EQ(m->to, UINT64_MAX);

    // Faults from both passes, with positions counted in the full text each time. A repeated t and
    // the trailing braces are found while reading the tag, and a repeated data while reading the
    // body.
    const ErrorCase cases[] = {
        {R"({"t":"msg","data":1,"to":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 27"},
        {R"({"t":"msg","data":1,"to":2.0})", "invalid type: floating point `2.0`, expected u64 at line 1 column 28"},
        {R"({"t":"msg","to":2})", "missing field `data` at line 1 column 18"},
        {R"({"t":"msg","data":1,"data":2})", "duplicate field `data` at line 1 column 26"},
        {R"({"t":"msg","t":"msg","data":1})", "duplicate field `t` at line 1 column 14"},
        {R"(5)", "invalid type: integer `5`, expected struct Head at line 1 column 1"},
        {R"({"t":"msg","data":1} {})", "trailing characters at line 1 column 22"},
        {"", "EOF while parsing a value at line 1 column 0"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = read_msg(c.text);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().text(), c.error);
    }
    auto none = read_msg(R"({"t":"msg","data":null,"to":null})");
    ASSERT_TRUE(none.has_value());
    // For a raw member null is content like any other, so the required data counts as present.
    EXPECT_EQ(none->data, "null");
    EXPECT_EQ(none->to, std::nullopt);
}

TEST(Kinds, AnyIntegerSpellingReadsByWidth) {
    EXPECT_EQ(json::read_as<unsigned long long>(json::Value(7u)), 7ull);
    // The type is chosen by width and sign, so the message says u64 here, while read_usize says
    // usize for the same number.
    EXPECT_EQ(json::read_as<std::size_t>(json::Value(-1)).error().message, "invalid value: integer `-1`, expected u64");
    EXPECT_EQ(json::read_as<long long>(json::Value(-7)), -7ll);
}

}  // namespace
