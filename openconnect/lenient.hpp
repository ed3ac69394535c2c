#pragma once
// Lenient readers for the values of launch-monitor messages: keys found
// exactly or ignoring ASCII case, numbers as JSON numbers or numeric text,
// flags as booleans, numbers or words.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace openconnect {

// The value of `key` in `object`: an exact match, else the first key in byte
// order equal to it ignoring ASCII case; nullptr when none (or not an object).
const json::Value* find_key(const json::Value& object, std::string_view key);

// Absent -> empty; a string -> its content; anything else -> compact JSON.
std::string get_text(const json::Value& object, std::string_view key);

// A flag of ShotDataOptions: none when absent; error
// "ShotDataOptions.<key> is not a valid boolean: <value>" when unreadable.
std::expected<std::optional<bool>, std::string> get_flag(const json::Value& object, std::string_view key);

// A number of BallData: none when absent; error
// "BallData.<key> is not a valid number: <value>" when unreadable or not finite.
std::expected<std::optional<double>, std::string> get_number(const json::Value& object, std::string_view key);

// A number of ClubData: anything unreadable or not finite counts as absent.
std::optional<double> get_club_number(const json::Value& object, std::string_view key);

// Trimmed decimal text ("  142.5 ", "-1e3", ".5", "inf", "NaN"); none otherwise.
std::optional<double> number_from_text(std::string_view text);

}  // namespace openconnect
