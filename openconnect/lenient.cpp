/*
 * Reads single fields out of launch-monitor messages whose key case and value types vary. Each
 * getter looks its key up through find_key and then converts what it finds. The getters differ in
 * how they treat a bad value: get_flag and get_number return an error text that ends the parsing
 * of the message, while get_club_number just leaves the field empty.
 */
#include "openconnect/lenient.hpp"

#include <cmath>

#include "common/number_parse.hpp"
#include "common/unicode_space.hpp"
#include "json/write.hpp"

namespace openconnect {

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    // Folding ASCII letters never changes the length, so keys of different sizes cannot match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

std::string lower_trimmed(std::string_view text) {
    std::string out(common::trim(text));
    for (char& c : out) c = ascii_lower(c);
    return out;
}

// A JSON number or numeric text as a float; none for any other kind.
std::optional<double> lenient_number(const json::Value& v) {
    if (v.is_number()) return v.as_double();
    if (v.is_string()) return number_from_text(v.as_string());
    return std::nullopt;
}

}  // namespace

// The result points into the object and is valid only as long as the object is alive and
// unchanged.
const json::Value* find_key(const json::Value& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const json::Member* exact = nullptr;
    const json::Member* folded = nullptr;
    for (const auto& m : object.as_object()) {
        if (m.key == key) {
            exact = &m;  // a repeated key keeps its last value
        } else if (equal_ignoring_ascii_case(m.key, key) && (folded == nullptr || m.key < folded->key)) {
            // Keeps the smallest key whatever the member order: for "speed", "SPEED" wins over
            // "Speed" because 'P' sorts before 'p'.
            folded = &m;
        }
    }
    if (exact) return &exact->value;
    return folded ? &folded->value : nullptr;
}

std::string get_text(const json::Value& object, std::string_view key) {
    const json::Value* v = find_key(object, key);
    if (!v) return {};
    if (v->is_string()) return v->as_string();
    return json::write_compact(*v);
}

std::expected<std::optional<bool>, std::string> get_flag(const json::Value& object, std::string_view key) {
    const json::Value* v = find_key(object, key);
    if (!v) return std::optional<bool>{};
    if (v->is_bool()) return std::optional<bool>{v->as_bool()};
    // Any nonzero number is true, so 2 is accepted here although the text "2" is refused below.
    if (v->is_number()) return std::optional<bool>{v->as_double() != 0.0};
    if (v->is_string()) {
        const std::string word = lower_trimmed(v->as_string());
        if (word == "1" || word == "true" || word == "yes") return std::optional<bool>{true};
        if (word == "0" || word == "false" || word == "no") return std::optional<bool>{false};
    }
    // A null or an empty string also ends here; only an absent key gives none.
    return std::unexpected(
        "ShotDataOptions." + std::string(key) + " is not a valid boolean: " + json::write_compact(*v));
}

std::expected<std::optional<double>, std::string> get_number(const json::Value& object, std::string_view key) {
    const json::Value* v = find_key(object, key);
    if (!v) return std::optional<double>{};
    const auto number = lenient_number(*v);
    // Text such as "inf" does parse as a number, so finiteness needs its own test.
    if (number && std::isfinite(*number)) return number;
    return std::unexpected("BallData." + std::string(key) + " is not a valid number: " + json::write_compact(*v));
}

// Reads as get_number does but drops the reason for a failure, so one bad club value costs that
// field and not the whole shot.
std::optional<double> get_club_number(const json::Value& object, std::string_view key) {
    const json::Value* v = find_key(object, key);
    if (!v) return std::nullopt;
    const auto number = lenient_number(*v);
    if (number && std::isfinite(*number)) return number;
    return std::nullopt;
}

// Infinities and NaN pass through, so callers must test the result with std::isfinite.
std::optional<double> number_from_text(std::string_view text) { return common::parse_float(common::trim(text)); }

}  // namespace openconnect
