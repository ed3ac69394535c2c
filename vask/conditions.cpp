/*
 * Converts condition enums to their fixed texts and back, using the enum value as the index into a
 * text array. Entries must therefore stay in enum order. Most lookups from an enum value do no
 * range check; surface_code_name does.
 */
#include "vask/conditions.hpp"

#include <cstddef>

namespace vask {

namespace {

// Linear search for an exact, case-sensitive match; the first one wins.
template <std::size_t N>
std::optional<std::size_t> index_of(const std::array<std::string_view, N>& texts,
                                    std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (texts[i] == text) return i;
  }
  return std::nullopt;
}

// Indexed by PinDay, so the order must match pin_day_texts.
constexpr std::array<std::string_view, 4> pin_day_labels = {"Thursday", "Friday", "Saturday",
                                                            "Sunday"};

}  // namespace

std::string_view pin_day_text(PinDay day) { return pin_day_texts[static_cast<std::size_t>(day)]; }

std::optional<PinDay> pin_day_from_text(std::string_view text) {
  if (auto i = index_of(pin_day_texts, text)) return static_cast<PinDay>(*i);
  return std::nullopt;
}

std::string_view pin_day_label(PinDay day) {
  return pin_day_labels[static_cast<std::size_t>(day)];
}

std::string_view firmness_text(Firmness firmness) {
  return firmness_texts[static_cast<std::size_t>(firmness)];
}

// Unknown text falls back to Medium, where the other parsers return nullopt.
Firmness firmness_from_text(std::string_view text) {
  if (auto i = index_of(firmness_texts, text)) return static_cast<Firmness>(*i);
  return Firmness::Medium;
}

// Unknown text yields Medium's number, so callers cannot tell the two apart.
std::uint8_t firmness_level(std::string_view text) {
  return static_cast<std::uint8_t>(firmness_from_text(text));
}

std::string_view provenance_name(Provenance provenance) {
  return provenance_texts[static_cast<std::size_t>(provenance)];
}

std::optional<Provenance> provenance_from_text(std::string_view text) {
  if (auto i = index_of(provenance_texts, text)) return static_cast<Provenance>(*i);
  return std::nullopt;
}

std::optional<std::string_view> surface_code_name(SurfaceCode code) {
  const auto i = static_cast<std::size_t>(code);
  // Codes past the table give nullopt instead of reading outside it.
  if (i < surface_code_names.size()) return surface_code_names[i];
  return std::nullopt;
}

}  // namespace vask
