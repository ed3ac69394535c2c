#pragma once
// Reading typed data out of parsed values: readers for each kind of value,
// a record reader that takes a record from an object (fields by key, unknown
// keys skipped, a repeated field refused) or from an array of its field values
// in declared order, and readers for enumerations given as their variant text
// or as a one-key object.
//
// Every reader works on a Value. Reading from text is parse + read: the
// errors then carry line and column (see read_text). Reading an already
// parsed value gives the same results, with the same texts and no position.
//
// Error texts follow the reader's fixed wording:
//   "invalid type: <found>, expected <expected>"   wrong JSON kind
//   "invalid value: <found>, expected u32"          integer out of the type's range
//   "invalid length <n>, expected <expected>"       array form or point too short
//   "missing field `<key>`", "duplicate field `<key>`"
//   "unknown variant `<text>`, expected one of `a`, `b`, ..."
//   "trailing characters"                           array longer than its record
// When several faults are present the one earliest in the text is reported.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/error.hpp"
#include "json/parse.hpp"
#include "json/value.hpp"

namespace json {

// ---- Kinds ---------------------------------------------------------------------
// Expecting texts: "a boolean", "a string", "u8", "u16", "u32", "u64", "usize",
// "i32", "i64", "f32", "f64", "a sequence", "an array of length N".

Result<bool> read_bool(const Value& v);
Result<std::string> read_string(const Value& v);
// Integers accept only JSON integers (no fraction, no exponent): a float is an
// invalid type, an integer outside the type's range an invalid value.
Result<std::uint8_t> read_u8(const Value& v);
Result<std::uint16_t> read_u16(const Value& v);
Result<std::uint32_t> read_u32(const Value& v);
Result<std::uint64_t> read_u64(const Value& v);
Result<std::uint64_t> read_usize(const Value& v);  // as u64, with the expecting text "usize"
Result<std::int32_t> read_i32(const Value& v);
Result<std::int64_t> read_i64(const Value& v);
// Any JSON number; integers are converted. f32 rounds to the nearest float.
Result<double> read_f64(const Value& v);
Result<float> read_f32(const Value& v);
// [x, y] and [x, y, z] of f64: fewer numbers fail with "invalid length <n>,
// expected an array of length 2" (or 3), more with "trailing characters".
Result<std::array<double, 2>> read_point2(const Value& v);
Result<std::array<double, 3>> read_point3(const Value& v);
// The exact text of a Raw value; any other value is written compactly.
Result<std::string> read_raw(const Value& v);

// ---- Generic reading --------------------------------------------------------------
// read_as<T> reads bool, std::string, the fixed-width integers, double, float,
// std::optional<U> (null gives nullopt), std::vector<U> (a list),
// std::array<U, N> (exactly N elements) and json::Value itself (copied); any
// other T through a function found by argument-dependent lookup:
//     Result<T> from_json(const json::Value&, std::type_identity<T>);
template <class T>
Result<T> read_as(const Value& v);

// A reader is any callable `Result<T>(const Value&)`.
template <class T>
struct Reads {
    Result<T> operator()(const Value& v) const { return read_as<T>(v); }
};

// A list: a JSON array whose elements are read in order; the first failing
// element ends the read. Anything else fails with "expected a sequence".
template <class F>
auto read_list(const Value& v, F&& element) -> Result<std::vector<typename std::invoke_result_t<F&, const Value&>::value_type>>;
// null gives nullopt, anything else the element reader's result.
template <class F>
auto read_optional(const Value& v, F&& element) -> Result<std::optional<typename std::invoke_result_t<F&, const Value&>::value_type>>;
// A reader of lists / optionals built from an element reader.
template <class F>
auto list_of(F element);
template <class F>
auto optional_of(F element);

// Parses `text` (default options unless given) and reads it with `reader`;
// errors carry line and column.
template <class F>
auto read_text(std::string_view text, F&& reader, const ParseOptions& options = {})
    -> std::invoke_result_t<F&, const Value&>;

// ---- Records --------------------------------------------------------------------

enum class RecordForms : std::uint8_t {
    object_or_array,  // records and struct variants
    array_only,       // tuples and tuple variants
};

// Reads one record. Call one field method per field, in declared order, then
// finish(). Each field has one of the sorts:
//   required   key must be present (array form: element must be there);
//   nullable   object: absent or null gives nullopt; array: element must be there;
//   optional   like nullable, and the array form may leave it off the end;
//   defaulted  absent keeps `out` as the caller prefilled it (default-empty
//              lists, record defaults); null is read by the field's reader
//              (so it fails unless that reader takes null); the array form
//              may leave it off the end.
// After the first fault the reader keeps going only to find which fault
// comes first in the text; `out` values are then unspecified.
//
//   json::RecordReader r(v, "BagClub", 2);
//   BagClub c;
//   r.required("club", c.club);
//   r.required("carry", c.carry);
//   return json::finish_record(r, std::move(c));
class RecordReader {
public:
    // A record named `name`: expecting text "struct <name>", array form
    // "struct <name> with <fields> elements".
    RecordReader(const Value& v, std::string_view name, std::size_t fields);
    // Any expecting text ("struct variant AutoPutt::Fixed", "tuple variant
    // HoleSelection::Range", "struct Head"); the array form adds
    // " with <fields> elements".
    static RecordReader with_expecting(const Value& v, std::string expecting, std::size_t fields,
                                       RecordForms forms = RecordForms::object_or_array);

    template <class T, class F = Reads<T>>
    RecordReader& required(std::string_view key, T& out, F&& read = F{});
    template <class T, class F = Reads<T>>
    RecordReader& nullable(std::string_view key, std::optional<T>& out, F&& read = F{});
    template <class T, class F = Reads<T>>
    RecordReader& optional(std::string_view key, std::optional<T>& out, F&& read = F{});
    template <class T, class F = Reads<T>>
    RecordReader& defaulted(std::string_view key, T& out, F&& read = F{});
    // Next element of a tuple (array_only form); required.
    template <class T, class F = Reads<T>>
    RecordReader& element(T& out, F&& read = F{});

    // The value of a field, for fields read by hand: nullptr when absent (or,
    // in the array form, beyond the end). `required_field` also notes the
    // missing-field error. Both note a repeated key.
    const Value* field(std::string_view key);
    const Value* required_field(std::string_view key);

    // Notes an error found by the caller (keeps the one earliest in the text).
    void fail(Error e);
    bool ok() const { return !error_; }
    bool is_array_form() const { return array_; }
    // Checks the array form's length (extra elements: "trailing characters")
    // and returns the first fault, if any.
    std::optional<Error> finish();

private:
    enum class Sort : std::uint8_t { required, nullable, optional, defaulted };
    struct Slot {
        const Value* value = nullptr;  // nullptr: absent
        bool present = false;          // key seen / element there
    };
    RecordReader(const Value& v, std::string expecting, std::size_t fields, RecordForms forms);
    Slot next(std::string_view key, Sort sort);

    const Value* v_ = nullptr;
    std::string expecting_;
    std::size_t fields_ = 0;
    std::size_t index_ = 0;  // fields taken so far
    bool array_ = false;
    bool usable_ = false;    // v_ is an object or (accepted) array
    std::optional<Error> error_;
    std::unique_ptr<Value> raw_holder_;  // parsed content of a raw value
};

// Ends a record read: the record itself, or the reader's first fault.
template <class T>
Result<std::remove_cvref_t<T>> finish_record(RecordReader& r, T&& out) {
    if (auto e = r.finish()) return std::unexpected(std::move(*e));
    return std::forward<T>(out);
}


// ---- Enumerations ------------------------------------------------------------------

// Variant text to index: exact bytes, no trimming, no case folding. Fails with
// "unknown variant `<text>`, expected one of ..." (no position).
Result<std::size_t> variant_from_name(std::string_view text, std::span<const std::string_view> names);

// An enumeration whose variants carry no values: the variant's text, or an
// object whose only key is that text with the value null. A value that is
// neither string nor object, and an empty object, fail with "expected value";
// a value other than null after the key fails with "invalid type: ..., expected unit".
Result<std::size_t> read_unit_variant(const Value& v, std::span<const std::string_view> names);
template <class E>
Result<E> read_enum(const Value& v, std::span<const std::string_view> names) {
    auto i = read_unit_variant(v, names);
    if (!i) return std::unexpected(std::move(i.error()));
    return static_cast<E>(*i);
}

// Enumerations where some variants carry values.
enum class Shape : std::uint8_t { unit, newtype, tuple, structure };
struct VariantSpec {
    std::string_view name;
    Shape shape = Shape::unit;
};
struct Tagged {
    std::size_t index = 0;
    // The value under the variant's key, for variants that carry values; the
    // caller reads it (RecordReader::with_expecting for struct and tuple variants).
    const Value* payload = nullptr;
};
// A variant without values is accepted as its text or as {"Text": null}; one
// with values only as {"Text": payload}. Its bare text fails with
// "invalid type: unit variant, expected struct variant" ("tuple variant",
// "newtype variant").
Result<Tagged> read_tagged(const Value& v, std::span<const VariantSpec> variants);

// Writing: the variant's text, and a variant with values as a one-key object.
Value enum_value(std::size_t index, std::span<const std::string_view> names);
Value tagged_value(std::string_view name, Value payload);

}  // namespace json

#include "json/read_impl.hpp"
