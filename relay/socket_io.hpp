// Blocking socket work with deadlines, shared by both kinds of connection:
// every wait ends at a point in time, so that no peer can hold a thread by
// trickling bytes.
#pragma once

#include <sys/uio.h>

#include <chrono>
#include <optional>
#include <span>
#include <string_view>

namespace relay {

using Clock = std::chrono::steady_clock;

// Writes every byte of `pieces` (which it consumes); false when a write
// fails. With a deadline it never waits past it; without one, each write
// waits as long as the socket's own send time-out lets it (the cheaper way
// for a writer thread that may block).
bool send_all(int fd, std::span<iovec> pieces, std::optional<Clock::time_point> deadline);

// Waits until `fd` has something to read (data, end or error) or `wake` (an
// event descriptor, -1 for none) was signalled, at most until `deadline`.
// False when the deadline passed first.
bool wait_readable(int fd, int wake, Clock::time_point deadline);

// Refuses a connection: sends `text` without waiting (a fresh socket takes a
// short text at once), ends the sending side, drops what the peer already
// sent (closing on unread bytes would reset the connection and could lose the
// text), and closes.
void refuse_and_close(int fd, std::string_view text);

// Ends a connection after the relay's last answer was written: ends the
// sending side, drops what the peer still sends until it closes or `linger`
// passed, and closes.
void linger_close(int fd, std::chrono::milliseconds linger);

}  // namespace relay
