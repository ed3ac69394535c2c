// The enumerations of the settings family, with the texts they are stored as.
// A variant's position is its identity (graphics levels 0-3, HUD tile kinds);
// its text is the only one accepted on reading, exactly, case-sensitive.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "quorvane/settings/vocabulary.hpp"
#include "vask/conditions.hpp"

namespace quorvane::inline settings {

using vask::PinDay;

enum class WindPreset : std::uint8_t { None, Calm, Breezy, Gusty, Manual };
enum class TracerColor : std::uint8_t { Red, Blue, Green, Yellow, White, None };
enum class GraphicsQuality : std::uint8_t { Low, Medium, High, Ultra };
enum class TravelMode : std::uint8_t { Teleport, Walk, Cart };

// The data tiles of the HUD. The tile `Lie` is a kind of tile, unrelated to the
// lie of a ball.
enum class HudTile : std::uint8_t {
  BallSpeed,
  LaunchAngle,
  LaunchDirection,
  TotalSpin,
  BackSpin,
  SideSpin,
  SpinAxis,
  PeakHeight,
  DescentAngle,
  Carry,
  CarryRaw,
  CarryLm,
  Total,
  Offline,
  DistanceToPin,
  ClubSpeed,
  SmashFactor,
  AngleOfAttack,
  ClubPath,
  FaceToTarget,
  FaceToPath,
  DynamicLoft,
  SpinLoft,
  Lie,
  ClosureRate,
  ImpactH,
  ImpactV,
  PuttSpeed,
};

// Automatic putting. `Fixed` counts one putt below `one_m` metres from the
// hole and two below `two_m`; the distances mean nothing for the other kinds
// and stay 0.
enum class AutoPuttKind : std::uint8_t { Off, Fixed, Random };
struct AutoPutt {
  AutoPuttKind kind = AutoPuttKind::Off;
  double one_m = 0.0;
  double two_m = 0.0;

  static AutoPutt fixed(double one_m, double two_m) { return {AutoPuttKind::Fixed, one_m, two_m}; }
  bool operator==(const AutoPutt&) const = default;
};

// Holes played. `Range` plays the holes numbered between `first` and `last`
// (bounds included, in either order); the numbers stay 0 for the other kinds.
enum class HoleSelectionKind : std::uint8_t { All, Front, Back, Range };
struct HoleSelection {
  HoleSelectionKind kind = HoleSelectionKind::All;
  std::uint32_t first = 0;
  std::uint32_t last = 0;

  static HoleSelection range(std::uint32_t first, std::uint32_t last) {
    return {HoleSelectionKind::Range, first, last};
  }
  bool operator==(const HoleSelection&) const = default;
};

// Variant texts of each enumeration, in declaration order.
template <class E>
struct EnumTexts;

#define QUORVANE_ENUM_TEXTS(E, ...)                                          \
  template <>                                                                \
  struct EnumTexts<E> {                                                      \
    static constexpr std::array texts = std::to_array<std::string_view>({__VA_ARGS__}); \
  };

// The texts of the round-play vocabulary and of the pin days are those of
// their own modules.
template <>
struct EnumTexts<Format> {
  static constexpr const auto& texts = ballflight::FORMAT_NAMES;
};
template <>
struct EnumTexts<Rotation> {
  static constexpr const auto& texts = ballflight::ROTATION_NAMES;
};
template <>
struct EnumTexts<Lie> {
  static constexpr const auto& texts = ballflight::LIE_NAMES;
};
template <>
struct EnumTexts<PinDay> {
  static constexpr const auto& texts = vask::pin_day_texts;
};

QUORVANE_ENUM_TEXTS(AutoPuttKind, "Off", "Fixed", "Random")
QUORVANE_ENUM_TEXTS(HoleSelectionKind, "All", "Front", "Back", "Range")
QUORVANE_ENUM_TEXTS(WindPreset, "None", "Calm", "Breezy", "Gusty", "Manual")
QUORVANE_ENUM_TEXTS(TracerColor, "Red", "Blue", "Green", "Yellow", "White", "None")
QUORVANE_ENUM_TEXTS(GraphicsQuality, "Low", "Medium", "High", "Ultra")
QUORVANE_ENUM_TEXTS(TravelMode, "Teleport", "Walk", "Cart")
QUORVANE_ENUM_TEXTS(HudTile, "BallSpeed", "LaunchAngle", "LaunchDirection", "TotalSpin",
                    "BackSpin", "SideSpin", "SpinAxis", "PeakHeight", "DescentAngle", "Carry",
                    "CarryRaw", "CarryLm", "Total", "Offline", "DistanceToPin", "ClubSpeed",
                    "SmashFactor", "AngleOfAttack", "ClubPath", "FaceToTarget", "FaceToPath",
                    "DynamicLoft", "SpinLoft", "Lie", "ClosureRate", "ImpactH", "ImpactV",
                    "PuttSpeed")

#undef QUORVANE_ENUM_TEXTS

// All texts of an enumeration, in declaration order.
template <class E>
constexpr std::span<const std::string_view> enum_texts() {
  return EnumTexts<E>::texts;
}

// Number of variants of an enumeration.
template <class E>
constexpr std::size_t enum_count() {
  return EnumTexts<E>::texts.size();
}

// The text a variant is written as.
template <class E>
constexpr std::string_view enum_text(E value) {
  return EnumTexts<E>::texts[static_cast<std::size_t>(value)];
}

// The error of a failed name lookup: names the text and every accepted name,
// "unknown variant `x`, expected one of `a`, `b`, ...".
std::string unknown_variant_error(std::string_view text, std::span<const std::string_view> names);

// The variant whose text equals `text` (same length, same bytes; no trimming,
// no case folding), or the name-lookup error.
template <class E>
std::expected<E, std::string> from_name(std::string_view text) {
  const auto names = enum_texts<E>();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == text) return static_cast<E>(i);
  }
  return std::unexpected(unknown_variant_error(text, names));
}

}  // namespace quorvane::settings
