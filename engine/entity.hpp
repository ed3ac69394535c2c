#pragma once
// Entity identifiers and change ticks.

#include <compare>
#include <cstdint>
#include <functional>
#include <limits>

namespace engine {

// Monotonic counter of the world; every system run takes a new value.
using Tick = std::uint64_t;

// An entity: slot index plus the generation of that slot, so that a stale
// identifier never names a later entity that reuses the slot.
struct Entity {
  std::uint32_t index = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t generation = 0;

  static constexpr Entity null() { return Entity{}; }
  constexpr bool is_null() const { return index == std::numeric_limits<std::uint32_t>::max(); }
  friend constexpr auto operator<=>(const Entity&, const Entity&) = default;
};

}  // namespace engine

template <>
struct std::hash<engine::Entity> {
  std::size_t operator()(const engine::Entity& e) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{e.generation} << 32) | e.index);
  }
};
