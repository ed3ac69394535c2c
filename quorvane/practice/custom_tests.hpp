// Custom practice tests: one JSON file per test in the data folder's
// "custom-tests" folder, created with two sample files when missing.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvane/practice/types.hpp"

namespace quorvane::practice {

// "custom-tests" in the data folder.
std::filesystem::path custom_tests_dir();

// Creates `dir` with the sample files when it does not exist; failures are
// ignored and existing content is never touched.
void ensure_custom_tests(const std::filesystem::path& dir);
void ensure_custom_tests();

// The files ending in ".json" in byte order of their names, each read and
// checked. An unreadable folder gives an empty list.
std::vector<CustomTestEntry> list_custom_tests(const std::filesystem::path& dir);
std::vector<CustomTestEntry> list_custom_tests();

// Reads and checks one test; the error is a French text.
std::expected<CustomTest, std::string> parse_custom_test(std::string_view text);

// Metres per unit of a unit word (lower-cased first).
std::expected<double, std::string> custom_unit_factor(std::string_view unit);

// The sample files as (file name, JSON text).
std::vector<std::pair<std::string, std::string>> sample_custom_tests();

// The test as written to a file: pretty JSON, every field.
std::string custom_test_text(const CustomTest& test);

// One station per shot of the test.
std::vector<DrillStation> custom_test_stations(const CustomTest& test);

// French name of a lie: "départ", "fairway", "rough", "bunker", "avant-green", "green".
const char* station_lie_name(StationLie lie);

}  // namespace quorvane::practice
