#include "relay/passwords.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

namespace relay {
namespace {

using Clock = std::chrono::steady_clock;

// Addresses are remembered until they are this many; past it, forgotten
// entries are dropped first, and new addresses go uncounted (their rooms
// still count every guess) rather than letting the table grow without end.
constexpr std::size_t prune_at = 4096;
constexpr std::size_t max_addresses = 65536;

// A room's queue holds at most this many addresses and networks.
constexpr std::size_t max_queued_addresses = 1024;
constexpr std::size_t max_queued_networks = 4096;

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

std::chrono::milliseconds until(Clock::time_point when, Clock::time_point now) {
  if (when <= now) return std::chrono::milliseconds{0};
  return std::chrono::ceil<std::chrono::milliseconds>(when - now);
}

std::uint32_t network_checks(const PasswordQueue& q, const Address& ip) {
  auto it = q.checks_by_network.find(network_key(ip));
  return it == q.checks_by_network.end() ? 0 : it->second;
}

// Smaller is first in line.
auto place_in_line(const PasswordQueue& q, const Address& ip, const PasswordTurn& turn) {
  return std::tuple(network_checks(q, ip), turn.checks, *turn.waiting_since, ip);
}

void count_check(PasswordQueue& q, const Address& ip, PasswordTurn& turn) {
  // The line changes: the next one is looked for again.
  q.first.reset();
  turn.checks += 1;
  const Address network = network_key(ip);
  if (q.checks_by_network.contains(network) || q.checks_by_network.size() < max_queued_networks) {
    q.checks_by_network[network] += 1;
  }
}

// The asker's entry. A full queue first forgets those not waiting, then the
// last quarter in line (a guesser comes back with its network's checks
// still counted); so that it is made room for a quarter at a time.
PasswordTurn& queue_entry(PasswordQueue& q, const Address& ip) {
  if (auto it = q.by_address.find(ip); it != q.by_address.end()) return it->second;
  if (q.by_address.size() >= max_queued_addresses) {
    std::erase_if(q.by_address, [](const auto& e) { return !e.second.waiting_since; });
    const std::size_t keep = max_queued_addresses * 3 / 4;
    if (q.by_address.size() > keep) {
      using Place = decltype(place_in_line(q, ip, q.by_address.begin()->second));
      std::vector<Place> places;
      places.reserve(q.by_address.size());
      for (const auto& [address, turn] : q.by_address) places.push_back(place_in_line(q, address, turn));
      std::nth_element(places.begin(), places.begin() + static_cast<std::ptrdiff_t>(keep), places.end());
      const Place cut = places[keep];
      std::erase_if(q.by_address, [&](const auto& e) { return !(place_in_line(q, e.first, e.second) < cut); });
    }
    q.first.reset();
  }
  return q.by_address[ip];
}

// Whether `turn` still holds its place in line at `now`.
bool still_waiting(const PasswordTurn& turn, Clock::time_point now, std::chrono::milliseconds hold) {
  return turn.waiting_since && now - turn.last_asked <= hold;
}

// The first in line that still asks; those that stopped asking let their
// turn go. Looked for again only when the line changed.
std::optional<Address> first_in_line(PasswordQueue& q, Clock::time_point now, std::chrono::milliseconds hold) {
  if (q.first) {
    auto it = q.by_address.find(*q.first);
    if (it != q.by_address.end() && still_waiting(it->second, now, hold)) return q.first;
  }
  const Address* first = nullptr;
  const PasswordTurn* first_turn = nullptr;
  for (auto& [address, turn] : q.by_address) {
    if (!turn.waiting_since) continue;
    if (!still_waiting(turn, now, hold)) {
      turn.waiting_since.reset();
      count_check(q, address, turn);
      continue;
    }
    if (!first || place_in_line(q, address, turn) < place_in_line(q, *first, *first_turn)) {
      first = &address;
      first_turn = &turn;
    }
  }
  if (first) q.first = *first;
  else q.first.reset();
  return q.first;
}

}  // namespace

std::chrono::milliseconds password_wait(RelayState& relay, const Address& ip, Room& room, Clock::time_point now) {
  const PasswordBackoff& room_rule = relay.limits.room_passwords;
  forget_if_old(room.wrong_passwords, room_rule, now);
  PasswordQueue& queue = room.password_queue;
  if (room.wrong_passwords.count == 0) queue = {};
  const auto hold = relay.limits.password_turn_hold;

  Clock::time_point address_until{};
  if (auto it = relay.password_failures.find(ip); it != relay.password_failures.end()) {
    forget_if_old(it->second, relay.limits.address_passwords, now);
    if (it->second.count == 0) {
      relay.password_failures.erase(it);
    } else {
      address_until = it->second.closed_until;
    }
  }
  if (address_until > now) {
    // Held back by its own guesses: it waits outside the queue.
    if (auto it = queue.by_address.find(ip); it != queue.by_address.end() && it->second.waiting_since) {
      it->second.waiting_since.reset();
      if (queue.first == ip) queue.first.reset();
    }
    return until(address_until, now);
  }
  if (room.wrong_passwords.count <= room_rule.free_tries) return std::chrono::milliseconds{0};

  PasswordTurn* mine = &queue_entry(queue, ip);
  if (!still_waiting(*mine, now, hold)) {
    // In line anew (a turn let go was counted when it was found).
    if (mine->waiting_since) {
      mine->waiting_since.reset();
      count_check(queue, ip, *mine);
    }
    mine->waiting_since = now;
    if (queue.first) {
      auto first = queue.by_address.find(*queue.first);
      if (first == queue.by_address.end() || !first->second.waiting_since ||
          place_in_line(queue, ip, *mine) < place_in_line(queue, first->first, first->second)) {
        queue.first.reset();
      }
    }
  }
  mine->last_asked = now;
  if (room.wrong_passwords.closed_until > now) return until(room.wrong_passwords.closed_until, now);

  // The room checks one now: the first in line that still asks. Another's
  // turn comes within the hold, or is let go.
  if (first_in_line(queue, now, hold) == ip) return std::chrono::milliseconds{0};
  return room_rule.first;
}

void record_password_check(RelayState& relay, const Address& ip, Room& room, bool right, Clock::time_point now) {
  PasswordQueue& queue = room.password_queue;
  if (auto it = queue.by_address.find(ip); it != queue.by_address.end()) {
    it->second.waiting_since.reset();
    count_check(queue, ip, it->second);
  } else {
    count_check(queue, ip, queue_entry(queue, ip));
  }
  if (right) return;
  add_failure(room.wrong_passwords, relay.limits.room_passwords, now);
  auto& table = relay.password_failures;
  if (!table.contains(ip) && table.size() >= prune_at) {
    const PasswordBackoff& rule = relay.limits.address_passwords;
    std::erase_if(table, [&](const auto& entry) { return now - entry.second.last >= rule.forget; });
  }
  if (table.contains(ip) || table.size() < max_addresses) add_failure(table[ip], relay.limits.address_passwords, now);
}

}  // namespace relay
