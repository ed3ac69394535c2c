// The outbound queue of one peer: bounded, filled without ever waiting, one
// sending side (the peer record) and one receiving side (the peer's writer).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace relay {

// One serialised server message, shared by every recipient.
using SharedText = std::shared_ptr<const std::string>;

class Outbox {
 public:
  explicit Outbox(std::size_t capacity) : capacity_(capacity) {}

  enum class Push { ok, full, closed };
  // Never waits. `closed` when the receiving side is gone.
  Push try_push(SharedText text);

  // Waits for at least one text, then takes up to `max` of them in order;
  // empty once the queue is empty and the sending side is gone.
  void pop_some_wait(std::vector<SharedText>& out, std::size_t max);
  // Takes the next text without waiting.
  std::optional<SharedText> try_pop();

  // The sending side is gone (the peer record was removed).
  void close_sender();
  // The receiving side is gone (the writer stopped).
  void close_receiver();
  bool sender_closed() const;

  // Called after every successful push, outside the queue's own lock; lets a
  // writer that waits on something else than this queue wake up.
  void set_notify(std::function<void()> notify);

 private:
  const std::size_t capacity_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::deque<SharedText> q_;
  bool sender_closed_ = false;
  bool receiver_closed_ = false;
  std::function<void()> notify_;
};

}  // namespace relay
