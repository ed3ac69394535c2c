// The two queues between the online session and its connection thread(s):
// unbounded, multi-producer, first in first out. Each side sees when the
// other has dropped its end. The receiver can wait (the TCP writer) or poll.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace quorvane::online {

template <class T>
struct ChanState {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> queue;
  std::size_t senders = 0;
  bool receiver_alive = true;
};

template <class T>
class ChanSender {
 public:
  ChanSender() = default;
  explicit ChanSender(std::shared_ptr<ChanState<T>> s) : s_(std::move(s)) { attach(); }
  ChanSender(const ChanSender& o) : s_(o.s_) { attach(); }
  ChanSender(ChanSender&& o) noexcept : s_(std::move(o.s_)) {}
  ChanSender& operator=(ChanSender o) noexcept {
    std::swap(s_, o.s_);
    return *this;
  }
  ~ChanSender() { reset(); }

  // Queues a value; false (value dropped) once the receiver is gone.
  bool send(T value) const {
    if (!s_) return false;
    {
      std::lock_guard lock(s_->mutex);
      if (!s_->receiver_alive) return false;
      s_->queue.push_back(std::move(value));
    }
    s_->ready.notify_one();
    return true;
  }
  void reset() {
    if (!s_) return;
    {
      std::lock_guard lock(s_->mutex);
      --s_->senders;
    }
    s_->ready.notify_all();
    s_.reset();
  }

 private:
  void attach() {
    if (!s_) return;
    std::lock_guard lock(s_->mutex);
    ++s_->senders;
  }
  std::shared_ptr<ChanState<T>> s_;
};

enum class TryRecv { item, empty, closed };

template <class T>
class ChanReceiver {
 public:
  ChanReceiver() = default;
  explicit ChanReceiver(std::shared_ptr<ChanState<T>> s) : s_(std::move(s)) {}
  ChanReceiver(const ChanReceiver&) = delete;
  ChanReceiver& operator=(const ChanReceiver&) = delete;
  ChanReceiver(ChanReceiver&& o) noexcept : s_(std::move(o.s_)) {}
  ChanReceiver& operator=(ChanReceiver&& o) noexcept {
    if (this != &o) {
      reset();
      s_ = std::move(o.s_);
    }
    return *this;
  }
  ~ChanReceiver() { reset(); }

  // Waits for a value; none once the queue is empty and every sender is gone.
  std::optional<T> recv() {
    if (!s_) return std::nullopt;
    std::unique_lock lock(s_->mutex);
    s_->ready.wait(lock, [&] { return !s_->queue.empty() || s_->senders == 0; });
    if (s_->queue.empty()) return std::nullopt;
    T v = std::move(s_->queue.front());
    s_->queue.pop_front();
    return v;
  }
  // Takes one value without waiting.
  TryRecv try_recv(T& out) {
    if (!s_) return TryRecv::closed;
    std::lock_guard lock(s_->mutex);
    if (!s_->queue.empty()) {
      out = std::move(s_->queue.front());
      s_->queue.pop_front();
      return TryRecv::item;
    }
    return s_->senders == 0 ? TryRecv::closed : TryRecv::empty;
  }
  // Every value waiting, oldest first, without waiting.
  std::vector<T> drain() {
    std::vector<T> out;
    if (!s_) return out;
    std::lock_guard lock(s_->mutex);
    for (auto& v : s_->queue) out.push_back(std::move(v));
    s_->queue.clear();
    return out;
  }
  void reset() {
    if (!s_) return;
    {
      std::lock_guard lock(s_->mutex);
      s_->receiver_alive = false;
      s_->queue.clear();
    }
    s_.reset();
  }

 private:
  std::shared_ptr<ChanState<T>> s_;
};

template <class T>
std::pair<ChanSender<T>, ChanReceiver<T>> make_chan() {
  auto s = std::make_shared<ChanState<T>>();
  return {ChanSender<T>(s), ChanReceiver<T>(s)};
}

}  // namespace quorvane::online
