// Room passwords checked sparingly: growing waits after wrong ones, per
// client address (so that reconnecting does not start the count again) and
// per room (so that guesses spread over many addresses still slow down), and
// the room's rare checks shared fairly between the addresses asking.
#pragma once

#include <chrono>

#include "relay/server.hpp"

namespace relay {

// How long a join from `ip` (a `limit_key`) into `room` must still wait
// before its password is checked; zero when it is checked now. The address's
// own wait first; then, once the room's free tries are spent, the room's:
// it holds back every address, those that know the password too (letting a
// right one through while wrong ones wait would answer every guess all the
// same), and when it is over the check goes to the address first in the
// room's queue, the others waiting on. An address stays in the queue for as
// long as it asks again within `password_turn_hold`; one that does not has
// let its turn go, which counts as a check.
std::chrono::milliseconds password_wait(RelayState& relay, const Address& ip, Room& room,
                                        std::chrono::steady_clock::time_point now);

// Counts a password from `ip` checked for `room`; a wrong one also lengthens
// the address's and the room's waits.
void record_password_check(RelayState& relay, const Address& ip, Room& room, bool right,
                           std::chrono::steady_clock::time_point now);

}  // namespace relay
