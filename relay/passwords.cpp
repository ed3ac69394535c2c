#include "relay/passwords.hpp"

#include <algorithm>
#include <cstdint>

namespace relay {
namespace {

using Clock = std::chrono::steady_clock;

// Addresses are remembered until they are this many; past it, forgotten
// entries are dropped first, and new addresses go uncounted (their rooms
// still count every guess) rather than letting the table grow without end.
constexpr std::size_t prune_at = 4096;
constexpr std::size_t max_addresses = 65536;

void forget_if_old(PasswordFailures& f, const PasswordBackoff& rule, Clock::time_point now) {
  if (f.count > 0 && now - f.last >= rule.forget) f = {};
}

void add_failure(PasswordFailures& f, const PasswordBackoff& rule, Clock::time_point now) {
  forget_if_old(f, rule, now);
  f.count += 1;
  f.last = now;
  if (f.count <= rule.free_tries) return;
  // Twenty doublings already pass any sensible longest wait.
  const std::uint32_t doublings = std::min<std::uint32_t>(f.count - rule.free_tries - 1, 20);
  const auto wait = std::min(rule.longest, rule.first * (std::int64_t{1} << doublings));
  f.closed_until = now + wait;
}

}  // namespace

std::chrono::milliseconds password_wait(RelayState& relay, const Address& ip, Room& room, Clock::time_point now) {
  forget_if_old(room.wrong_passwords, relay.limits.room_passwords, now);
  // The room's wait holds for everyone: were fresh addresses let through, a
  // guesser with many of them would never wait at all.
  Clock::time_point until = room.wrong_passwords.closed_until;
  if (auto it = relay.password_failures.find(ip); it != relay.password_failures.end()) {
    forget_if_old(it->second, relay.limits.address_passwords, now);
    if (it->second.count == 0) {
      relay.password_failures.erase(it);
    } else {
      until = std::max(until, it->second.closed_until);
    }
  }
  if (until <= now) return std::chrono::milliseconds{0};
  return std::chrono::ceil<std::chrono::milliseconds>(until - now);
}

void record_wrong_password(RelayState& relay, const Address& ip, Room& room, Clock::time_point now) {
  add_failure(room.wrong_passwords, relay.limits.room_passwords, now);
  auto& table = relay.password_failures;
  if (!table.contains(ip) && table.size() >= prune_at) {
    const PasswordBackoff& rule = relay.limits.address_passwords;
    std::erase_if(table, [&](const auto& entry) { return now - entry.second.last >= rule.forget; });
  }
  if (table.contains(ip) || table.size() < max_addresses) add_failure(table[ip], relay.limits.address_passwords, now);
}

}  // namespace relay
