// Silent handshakes held against a WebSocket listener: four connections per
// address (as many as an address may have pending), none sending a byte, each
// re-opened as soon as the relay drops or refuses it. They run on a thread of
// their own until stopped.
#pragma once

#include <poll.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "relay/tests/clients.hpp"

namespace relay::test {

// One connection held open without a byte, re-opened after the relay drops
// it (or refuses it); the connect itself is paced so that sockets closing by
// the thousand do not exhaust the loopback ports.
class SilentHolder {
 public:
  SilentHolder(const Endpoint& to, std::string from) : to_(to), from_(std::move(from)) { open(); }

  int fd() const { return client_->fd(); }
  // Called when the socket has something: the relay's end, or its refusal.
  void on_readable(std::chrono::steady_clock::time_point now) {
    if (client_->fill(0ms)) return;
    client_.reset();
    reopen_at_ = now + 100ms;
  }
  void tick(std::chrono::steady_clock::time_point now) {
    if (!client_ && now >= reopen_at_) open();
  }
  bool open_now() const { return client_ != nullptr; }
  int opened = 0;

 private:
  void open() {
    client_ = std::make_unique<TcpClient>(to_, from_);
    opened += 1;
  }
  Endpoint to_;
  std::string from_;
  std::unique_ptr<TcpClient> client_;
  std::chrono::steady_clock::time_point reopen_at_{};
};

class SilentAttackers {
 public:
  SilentAttackers(const Endpoint& to, const std::vector<std::string>& addresses) {
    for (const std::string& a : addresses) {
      for (int i = 0; i < 4; ++i) holders_.emplace_back(to, a);
    }
    thread_ = std::thread([this] { run(); });
  }
  SilentAttackers(const SilentAttackers&) = delete;
  SilentAttackers& operator=(const SilentAttackers&) = delete;
  ~SilentAttackers() { stop(); }

  // Ends the attack; returns how many connections it opened.
  int stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    int total = 0;
    for (const SilentHolder& h : holders_) total += h.opened;
    return total;
  }

 private:
  void run() {
    while (!stop_) {
      std::vector<pollfd> fds;
      std::vector<SilentHolder*> owners;
      for (auto& h : holders_) {
        if (!h.open_now()) continue;
        fds.push_back({h.fd(), POLLIN, 0});
        owners.push_back(&h);
      }
      ::poll(fds.data(), fds.size(), 20);
      const auto now = std::chrono::steady_clock::now();
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) owners[i]->on_readable(now);
      }
      for (auto& h : holders_) h.tick(now);
    }
  }

  std::vector<SilentHolder> holders_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace relay::test
