/*
 * Turns parsed JSON values into checked C++ values, or into an Error naming what was found and
 * what was expected. The scalar and point readers run through unwrapped, which first parses a raw
 * value into a scratch Value. RecordReader keeps state between calls: a cursor over the fields,
 * the form it met and the earliest fault so far, so its field calls must follow declared order and
 * end with finish. The enumeration readers share find_variant for matching the text or key, then
 * apply their own rules to the value under it.
 */
#include "json/read.hpp"

#include <limits>

#include "json/write.hpp"

namespace json {

namespace detail {

Result<const Array*> expect_sequence(const Value& v, std::string_view expected) {
    if (!v.is_array()) return std::unexpected(invalid_type(v, expected));
    return &v.as_array();
}

// The content goes into scratch, owned by the caller, and the returned pointer lasts only as long
// as that. A null return means error has been set. parse runs with its default options, so raw
// text nested 128 levels deep, which passes the check when it is kept as Raw, fails here.
const Value* unwrap_raw(const Value& v, Value& scratch, std::optional<Error>& error) {
    auto parsed = parse(v.as_raw().text);
    if (!parsed) {
        Error e = std::move(parsed.error());
        e.line = e.column = 0;
        e.offset.reset();
        error = std::move(e);
        return nullptr;
    }
    scratch = std::move(*parsed);
    return &scratch;
}

}  // namespace detail

namespace {

// Runs `f` on the parsed content of a raw value (or on the value itself).
template <class F>
auto unwrapped(const Value& v, F&& f) -> decltype(f(v)) {
    // f must return a result that owns its data: on the raw path it reads from scratch, which is
    // gone once this function returns.
    if (!v.is_raw()) return f(v);
    Value scratch;
    std::optional<Error> err;
    const Value* inner = detail::unwrap_raw(v, scratch, err);
    if (!inner) return std::unexpected(std::move(*err));
    auto r = f(*inner);
    if (!r) {
        // Positions inside the raw text do not belong to the document.
        r.error().offset.reset();
        r.error().line = r.error().column = 0;
    }
    return r;
}

// Both integer kinds are accepted as long as the number fits: a non-negative signed value is
// widened first, then compared with the maximum of U. For u8, 255 passes, 300 and -1 are invalid
// values, and 1.5 is an invalid type.
template <class U>
Result<U> read_unsigned(const Value& value, std::string_view expected) {
    return unwrapped(value, [&](const Value& v) -> Result<U> {
        std::uint64_t u = 0;
        switch (v.kind()) {
            case Kind::unsigned_integer: u = v.as_u64(); break;
            case Kind::signed_integer:
                if (v.as_i64() < 0) return std::unexpected(invalid_value(v, expected));
                u = static_cast<std::uint64_t>(v.as_i64());
                break;
            default: return std::unexpected(invalid_type(v, expected));
        }
        if (u > std::numeric_limits<U>::max()) return std::unexpected(invalid_value(v, expected));
        return static_cast<U>(u);
    });
}

template <class I>
Result<I> read_signed(const Value& value, std::string_view expected) {
    return unwrapped(value, [&](const Value& v) -> Result<I> {
        std::int64_t i = 0;
        switch (v.kind()) {
            case Kind::signed_integer: i = v.as_i64(); break;
            case Kind::unsigned_integer:
                // Must come before the cast: 9223372036854775808 is one past the int64 maximum and
                // would wrap to a negative number that passes the range check for i64.
                if (v.as_u64() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    return std::unexpected(invalid_value(v, expected));
                i = static_cast<std::int64_t>(v.as_u64());
                break;
            default: return std::unexpected(invalid_type(v, expected));
        }
        if (i < std::numeric_limits<I>::min() || i > std::numeric_limits<I>::max())
            return std::unexpected(invalid_value(v, expected));
        return static_cast<I>(i);
    });
}

template <std::size_t N>
Result<std::array<double, N>> read_point(const Value& value) {
    return unwrapped(value, [&](const Value& v) -> Result<std::array<double, N>> {
        std::string expected = "an array of length " + std::to_string(N);
        if (!v.is_array()) return std::unexpected(invalid_type(v, expected));
        const Array& a = v.as_array();
        std::array<double, N> out{};
        for (std::size_t i = 0; i < N; ++i) {
            // Checked per element, not up front, so that a bad element ahead of the gap is
            // reported first: for N = 2, ["a"] fails on the string and [1] with invalid length 1.
            if (i >= a.size()) return std::unexpected(invalid_length(a.size(), expected, v));
            auto r = read_f64(a[i]);
            if (!r) return std::unexpected(std::move(r.error()));
            out[i] = *r;
        }
        // Reached only after N good numbers; a[N] is the first surplus element, the 3 in [1, 2, 3]
        // when N is 2.
        if (a.size() > N) return std::unexpected(trailing_characters(a[N]));
        return out;
    });
}

std::string_view shape_text(Shape s) {
    switch (s) {
        case Shape::newtype: return "newtype variant";
        case Shape::tuple: return "tuple variant";
        case Shape::structure: return "struct variant";
        default: return "unit variant";
    }
}

}  // namespace

Result<bool> read_bool(const Value& value) {
    return unwrapped(value, [](const Value& v) -> Result<bool> {
        if (!v.is_bool()) return std::unexpected(invalid_type(v, "a boolean"));
        return v.as_bool();
    });
}

Result<std::string> read_string(const Value& value) {
    return unwrapped(value, [](const Value& v) -> Result<std::string> {
        if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
        return v.as_string();
    });
}

Result<std::uint8_t> read_u8(const Value& v) { return read_unsigned<std::uint8_t>(v, "u8"); }
Result<std::uint16_t> read_u16(const Value& v) { return read_unsigned<std::uint16_t>(v, "u16"); }
Result<std::uint32_t> read_u32(const Value& v) { return read_unsigned<std::uint32_t>(v, "u32"); }
Result<std::uint64_t> read_u64(const Value& v) { return read_unsigned<std::uint64_t>(v, "u64"); }
Result<std::uint64_t> read_usize(const Value& v) { return read_unsigned<std::uint64_t>(v, "usize"); }
Result<std::int32_t> read_i32(const Value& v) { return read_signed<std::int32_t>(v, "i32"); }
Result<std::int64_t> read_i64(const Value& v) { return read_signed<std::int64_t>(v, "i64"); }

Result<double> read_f64(const Value& value) {
    return unwrapped(value, [](const Value& v) -> Result<double> {
        if (!v.is_number()) return std::unexpected(invalid_type(v, "f64"));
        return v.as_double();
    });
}

Result<float> read_f32(const Value& value) {
    return unwrapped(value, [](const Value& v) -> Result<float> {
        if (!v.is_number()) return std::unexpected(invalid_type(v, "f32"));
        return static_cast<float>(v.as_double());
    });
}

Result<std::array<double, 2>> read_point2(const Value& v) { return read_point<2>(v); }
Result<std::array<double, 3>> read_point3(const Value& v) { return read_point<3>(v); }

Result<std::string> read_raw(const Value& v) {
    if (v.is_raw()) return v.as_raw().text;
    return write_compact(v);
}

// ---- RecordReader --------------------------------------------------------------

RecordReader::RecordReader(const Value& v, std::string_view name, std::size_t fields)
    : RecordReader(v, "struct " + std::string(name), fields, RecordForms::object_or_array) {}

RecordReader RecordReader::with_expecting(const Value& v, std::string expecting, std::size_t fields,
                                          RecordForms forms) {
    return RecordReader(v, std::move(expecting), fields, forms);
}

// v is held by pointer, so it must outlive the reader. When neither form fits, the fault is noted
// at once and usable_ stays false; later field calls then find nothing and add no fault of their
// own.
RecordReader::RecordReader(const Value& v, std::string expecting, std::size_t fields, RecordForms forms)
    : v_(&v), expecting_(std::move(expecting)), fields_(fields) {
    if (v.is_raw()) {
        std::optional<Error> err;
        // Held on the heap so that v_ stays valid if the reader object is moved.
        raw_holder_ = std::make_unique<Value>();
        v_ = detail::unwrap_raw(v, *raw_holder_, err);
        if (!v_) {
            v_ = &v;
            fail(std::move(*err));
            return;
        }
    }
    if (v_->is_object() && forms == RecordForms::object_or_array) {
        usable_ = true;
    } else if (v_->is_array()) {
        usable_ = true;
        array_ = true;
    } else {
        fail(invalid_type(*v_, expecting_));
    }
}

// Keeps a single fault, the one with the smallest offset; on a tie the first noted stays. A fault
// without an offset never replaces one already held, while one with an offset replaces one
// without. Faults noted at 40, 12 and 30, in that order, leave the one at 12.
void RecordReader::fail(Error e) {
    if (!error_) {
        error_ = std::move(e);
        return;
    }
    if (e.offset && (!error_->offset || *e.offset < *error_->offset)) error_ = std::move(e);
}

RecordReader::Slot RecordReader::next(std::string_view key, Sort sort) {
    // Advanced even when nothing is found, so in the array form the nth call takes the nth
    // element, whatever its key.
    std::size_t index = index_++;
    if (!usable_) return {};
    if (array_) {
        const Array& a = v_->as_array();
        if (index < a.size()) return {&a[index], true};
        // Optional and defaulted fields may be left off the end without a fault. With two required
        // fields and the array [5], the second call fails with invalid length 1.
        if (sort == Sort::required || sort == Sort::nullable)
            fail(invalid_length(a.size(), expecting_ + " with " + std::to_string(fields_) + " elements", *v_));
        return {};
    }
    const Member* first = nullptr;
    // The scan goes on past the first match to catch a repeat. The first value is still returned
    // then, so that a fault inside it, lying earlier in the text, can win in fail.
    for (const Member& m : v_->as_object()) {
        if (m.key != key) continue;
        if (!first) {
            first = &m;
        } else {
            fail(duplicate_field(m));
            break;
        }
    }
    if (first) return {&first->value, true};
    if (sort == Sort::required) fail(missing_field(key, *v_));
    return {};
}

const Value* RecordReader::field(std::string_view key) { return next(key, Sort::defaulted).value; }
const Value* RecordReader::required_field(std::string_view key) { return next(key, Sort::required).value; }

std::optional<Error> RecordReader::finish() {
    if (usable_ && array_) {
        const Array& a = v_->as_array();
        // Taking the larger count keeps elements of declared fields that were not asked for, or
        // elements taken beyond fields_, from being called surplus. With two fields, both read,
        // [1, 2, 3] fails on a[2].
        std::size_t taken = std::max(index_, fields_);
        if (a.size() > taken) fail(trailing_characters(a[taken]));
    }
    // Offsets into raw text do not belong to the document, but fail needs them to order the
    // faults, so they are dropped only at the end.
    if (error_ && raw_holder_) {
        error_->offset.reset();
        error_->line = error_->column = 0;
    }
    return error_;
}

// ---- Enumerations ---------------------------------------------------------------

Result<std::size_t> variant_from_name(std::string_view text, std::span<const std::string_view> names) {
    // The index is the position in names, which read_enum casts straight to the enumeration, so
    // names must follow the enumerator values, starting from 0.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == text) return i;
    return std::unexpected(unknown_variant(text, names, std::nullopt));
}

namespace {

struct Found {
    std::size_t index;
    const Value* value;  // nullptr for the string form
};

// The common part of both enumeration shapes: the variant's text as a string
// or as the single key of an object.
template <class Names>
Result<Found> find_variant(const Value& v, const Names& names) {
    if (v.is_string()) {
        auto i = variant_from_name(v.as_string(), names);
        if (!i) {
            // The name lookup has no position to give: the string form adds the one after the
            // value, the object form the end of the key when it is known.
            i.error().offset = offset_after(v);
            return std::unexpected(std::move(i.error()));
        }
        return Found{*i, nullptr};
    }
    if (!v.is_object()) return std::unexpected(custom("expected value", offset_peek(v)));
    const Object& o = v.as_object();
    if (o.empty()) return std::unexpected(custom("expected value", offset_after(v)));
    // Only the first key is matched here; callers use single_key to refuse further ones.
    const Member& m = o.front();
    auto i = variant_from_name(m.key, names);
    if (!i) {
        if (m.key_end != no_offset) i.error().offset = m.key_end;
        return std::unexpected(std::move(i.error()));
    }
    return Found{*i, &m.value};
}

std::optional<Error> single_key(const Value& v) {
    const Object& o = v.as_object();
    if (o.size() > 1) return custom("expected value", offset_after(o.front().value));
    return std::nullopt;
}

}  // namespace

Result<std::size_t> read_unit_variant(const Value& value, std::span<const std::string_view> names) {
    return unwrapped(value, [&](const Value& v) -> Result<std::size_t> {
        auto f = find_variant(v, names);
        if (!f) return std::unexpected(std::move(f.error()));
        if (f->value) {
            // The value is judged before any extra key because it comes first in the text: with A
            // a known variant, {"A": 1, "B": 2} fails on the 1, {"A": null, "B": 2} on the second
            // key.
            if (!f->value->is_null()) return std::unexpected(invalid_type(*f->value, "unit"));
            if (auto e = single_key(v)) return std::unexpected(std::move(*e));
        }
        return f->index;
    });
}

Result<Tagged> read_tagged(const Value& v, std::span<const VariantSpec> variants) {
    if (v.is_raw()) {
        // Payload pointers must stay valid: raw values are not taken apart here.
        return std::unexpected(custom("expected value"));
    }
    // Built in the order of variants, so the index found also picks the right shape.
    std::vector<std::string_view> names;
    names.reserve(variants.size());
    for (const VariantSpec& s : variants) names.push_back(s.name);
    auto f = find_variant(v, std::span<const std::string_view>(names));
    if (!f) return std::unexpected(std::move(f.error()));
    Shape shape = variants[f->index].shape;
    if (!f->value) {
        if (shape != Shape::unit)
            return std::unexpected(invalid_type("unit variant", shape_text(shape), offset_after(v)));
        return Tagged{f->index, nullptr};
    }
    if (shape == Shape::unit) {
        if (!f->value->is_null()) return std::unexpected(invalid_type(*f->value, "unit"));
        if (auto e = single_key(v)) return std::unexpected(std::move(*e));
        return Tagged{f->index, nullptr};
    }
    if (auto e = single_key(v)) return std::unexpected(std::move(*e));
    // The payload points into v, so v must outlive the result. Whether it suits the shape is left
    // for the caller to check.
    return Tagged{f->index, f->value};
}

// index must be below names.size(); it is not checked here.
Value enum_value(std::size_t index, std::span<const std::string_view> names) { return Value(names[index]); }

Value tagged_value(std::string_view name, Value payload) {
    Object o;
    o.emplace_back(std::string(name), std::move(payload));
    return Value(std::move(o));
}

}  // namespace json
