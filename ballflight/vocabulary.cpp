/*
 * Turns names into enumerators: the three public lookups share one linear, case-sensitive search
 * of the header's name tables.
 */
#include "ballflight/vocabulary.hpp"

namespace ballflight {
namespace {

template <class E, std::size_t N>
std::optional<E> find_name(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i) {
        // The array index becomes the enumerator, so names must stay in value order: "Skins" at 3
        // gives Format::Skins.
        if (names[i] == name) return static_cast<E>(i);
    }
    return std::nullopt;
}

}  // namespace

std::optional<Format> format_from_name(std::string_view name) { return find_name<Format>(FORMAT_NAMES, name); }
std::optional<Rotation> rotation_from_name(std::string_view name) { return find_name<Rotation>(ROTATION_NAMES, name); }
std::optional<Lie> lie_from_name(std::string_view name) { return find_name<Lie>(LIE_NAMES, name); }

}  // namespace ballflight
