/*
 * Reads hole numbers from tags and orders doubles by their bits, so that even NaN has a fixed
 * place.
 */
#include "lindoveau/routing_records.hpp"

#include <bit>
#include <cstdint>

#include "lindoveau/features.hpp"

namespace lindoveau::routing {

std::optional<std::uint32_t> ref_tag_number(const osm::Tags& tags) {
  const auto n = features::tag_u32(tags, "ref");
  if (!n || *n < 1 || *n > 36) return std::nullopt;
  return n;
}

namespace {
std::int64_t total_key(double v) {
  const auto bits = std::bit_cast<std::int64_t>(v);
  // Negative doubles run backwards as integers, so their magnitude bits are flipped; -0.0 becomes
  // -1, just below +0.0.
  return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}
}  // namespace

bool total_less(double a, double b) { return total_key(a) < total_key(b); }

}  // namespace lindoveau::routing
