// Growing waits after wrong room passwords, per client address (so that
// reconnecting does not start the count again) and per room (so that guesses
// spread over many addresses still slow down).
#pragma once

#include <chrono>

#include "relay/server.hpp"

namespace relay {

// How long a join from `ip` (a `limit_key`) into `room` must still wait
// before its password is checked; zero when it may be checked now. The
// longer of the address's wait and the room's: once a room's free tries are
// spent, its wait holds back every address, those that know the password
// too (letting a right one through while wrong ones wait would answer every
// guess all the same).
std::chrono::milliseconds password_wait(RelayState& relay, const Address& ip, Room& room,
                                        std::chrono::steady_clock::time_point now);

// Counts a wrong password from `ip` for `room`.
void record_wrong_password(RelayState& relay, const Address& ip, Room& room,
                           std::chrono::steady_clock::time_point now);

}  // namespace relay
