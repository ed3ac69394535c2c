// The relay connection threads: raw TCP (a reader thread and a writer
// thread, one JSON object per line) or WebSocket (one thread, one relay
// message per text message, TLS for "wss://" with certificate and host-name
// checks). Each connects once, reports Connected, moves data between the
// socket and the session's queues, and ends with one Closed event carrying
// a French text. None reconnects.
#pragma once

#include <string>
#include <thread>

#include "quorvane/online/channel.hpp"
#include "quorvane/online/session.hpp"

namespace quorvane::online {

// Bodies of the threads; each owns what it is given.
void relay_tcp_client(std::string address, ChanSender<RelayEvent> events, ChanReceiver<std::string> lines,
                      SocketSlot slot);
void relay_tcp_writer(ChanReceiver<std::string> lines, int fd);
void relay_ws_client(std::string url, ChanSender<RelayEvent> events, ChanReceiver<std::string> lines,
                     SocketSlot slot);

// True for addresses that start with "ws://" or "wss://" (exact bytes).
bool is_ws_address(std::string_view address);

// Starts the right thread for the address; the caller joins it after
// shutting `slot` down (a `LinkThread` does both). Aborts when the system
// refuses to create a thread.
std::thread start_connection_thread(std::string address, ChanSender<RelayEvent> events,
                                    ChanReceiver<std::string> lines, SocketSlot slot);

// Longest line the TCP reader accepts before it drops the connection.
inline constexpr std::size_t max_tcp_line = 16 * 1024 * 1024;

}  // namespace quorvane::online
