// Shared vocabulary of course packages: pin days, ground firmness, the
// provenance of a value and the surface codes of the surface map.
// The settings reuse PinDay and Firmness from here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vask {

// Tournament day of a pin position; JSON texts "thursday" .. "sunday".
enum class PinDay : std::uint8_t { Thursday = 0, Friday = 1, Saturday = 2, Sunday = 3 };

inline constexpr std::array<std::string_view, 4> pin_day_texts = {"thursday", "friday", "saturday",
                                                                  "sunday"};
inline constexpr std::array<PinDay, 4> all_pin_days = {PinDay::Thursday, PinDay::Friday,
                                                       PinDay::Saturday, PinDay::Sunday};

// "thursday" .. "sunday".
std::string_view pin_day_text(PinDay day);
// Exact, case-sensitive match of the JSON text.
std::optional<PinDay> pin_day_from_text(std::string_view text);
// Display text shown to the player: "Thursday" .. "Sunday".
std::string_view pin_day_label(PinDay day);

// Firmness of greens or fairways; packages store the text, consumers use levels 0..4.
enum class Firmness : std::uint8_t { Soft = 0, Medium = 1, Firm = 2, VeryFirm = 3, Links = 4 };

inline constexpr std::array<std::string_view, 5> firmness_texts = {"soft", "medium", "firm",
                                                                   "very_firm", "links"};

// "soft", "medium", "firm", "very_firm", "links".
std::string_view firmness_text(Firmness firmness);
// Exact, case-sensitive match; any other text gives Medium.
Firmness firmness_from_text(std::string_view text);
// The level of a firmness text (0..4); any other text gives 1.
std::uint8_t firmness_level(std::string_view text);

// Where a value of a course package comes from.
enum class Provenance : std::uint8_t {
  Osm = 0,
  Lidar = 1,
  Inferred = 2,
  Estimated = 3,
  Procedural = 4,
  Default = 5,
  Manual = 6,
};

inline constexpr std::array<std::string_view, 7> provenance_texts = {
    "osm", "lidar", "inferred", "estimated", "procedural", "default", "manual"};

// "osm", "lidar", "inferred", "estimated", "procedural", "default", "manual".
std::string_view provenance_name(Provenance provenance);
// Exact, case-sensitive match.
std::optional<Provenance> provenance_from_text(std::string_view text);

// Number of a surface in the surface map (one byte). 0..11 are the standard
// surfaces; 12..255 are unassigned but valid values.
enum class SurfaceCode : std::uint8_t {
  Outside = 0,
  Rough = 1,
  Fairway = 2,
  Green = 3,
  Tee = 4,
  Bunker = 5,
  Water = 6,
  CartPath = 7,
  Fringe = 8,
  Woods = 9,
  Building = 10,
  DrivingRange = 11,
};

inline constexpr std::array<std::string_view, 12> surface_code_names = {
    "outside", "rough",    "fairway", "green", "tee",      "bunker",
    "water",   "cartpath", "fringe",  "woods", "building", "driving_range"};

// Standard name of a code ("outside" .. "driving_range"); none for 12..255.
std::optional<std::string_view> surface_code_name(SurfaceCode code);

}  // namespace vask
