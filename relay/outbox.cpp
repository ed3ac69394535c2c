/*
 * Passes texts in order from a sender to a writer through one locked, bounded queue. Wake-ups
 * follow the unlock, so a woken writer or callback can take the lock at once.
 */
#include "relay/outbox.hpp"

namespace relay {

Outbox::Push Outbox::try_push(SharedText text) {
  std::function<void()> notify;
  {
    std::lock_guard g(m_);
    if (receiver_closed_) return Push::closed;
    if (q_.size() >= capacity_) return Push::full;
    q_.push_back(std::move(text));
    // Copied under the lock because close_receiver may clear it; a call already copied can still
    // run after that.
    notify = notify_;
  }
  cv_.notify_one();
  if (notify) notify();
  return Push::ok;
}

void Outbox::pop_some_wait(std::vector<SharedText>& out, std::size_t max) {
  out.clear();
  std::unique_lock g(m_);
  // Closing the sender does not discard queued texts: they are still handed out, and only then
  // does `out` come back empty.
  cv_.wait(g, [&] { return !q_.empty() || sender_closed_; });
  while (!q_.empty() && out.size() < max) {
    out.push_back(std::move(q_.front()));
    q_.pop_front();
  }
}

std::optional<SharedText> Outbox::try_pop() {
  std::lock_guard g(m_);
  if (q_.empty()) return std::nullopt;
  SharedText t = std::move(q_.front());
  q_.pop_front();
  return t;
}

void Outbox::close_sender() {
  std::function<void()> notify;
  {
    std::lock_guard g(m_);
    sender_closed_ = true;
    notify = notify_;
  }
  cv_.notify_all();
  if (notify) notify();
}

void Outbox::close_receiver() {
  std::lock_guard g(m_);
  receiver_closed_ = true;
  q_.clear();
  notify_ = nullptr;
}

bool Outbox::sender_closed() const {
  std::lock_guard g(m_);
  return sender_closed_;
}

void Outbox::set_notify(std::function<void()> notify) {
  std::lock_guard g(m_);
  notify_ = std::move(notify);
}

}  // namespace relay
