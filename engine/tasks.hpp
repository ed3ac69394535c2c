#pragma once
// Background work. A `TaskPool` runs jobs on worker threads; a job's result
// (or the text of its failure: a job that throws never takes the program
// down) comes back through its `Task`, and jobs may report as they go
// through channels. Systems poll tasks and drain channels once per frame;
// nothing here blocks a system.

#include <condition_variable>
#include <deque>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/check.hpp"

namespace engine {

class App;

// ---- channels ----

namespace detail {
template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<T> queue;
  std::size_t senders = 0;
  bool receiver_alive = true;
};
}  // namespace detail

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) {
    std::lock_guard lock(s_->mutex);
    ++s_->senders;
  }
  Sender(const Sender& o) : Sender(o.s_) {}
  Sender(Sender&& o) noexcept = default;
  Sender& operator=(Sender o) {
    std::swap(s_, o.s_);
    return *this;
  }
  ~Sender() {
    if (!s_) return;
    std::lock_guard lock(s_->mutex);
    --s_->senders;
    s_->cv.notify_all();
  }
  // False when the receiver is gone (the value is dropped).
  bool send(T value) const {
    std::lock_guard lock(s_->mutex);
    if (!s_->receiver_alive) return false;
    s_->queue.push_back(std::move(value));
    s_->cv.notify_one();
    return true;
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> s_;
};

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  Receiver(const Receiver&) = delete;
  ~Receiver() {
    if (!s_) return;
    std::lock_guard lock(s_->mutex);
    s_->receiver_alive = false;
    s_->queue.clear();
  }

  std::optional<T> try_recv() {
    std::lock_guard lock(s_->mutex);
    if (s_->queue.empty()) return std::nullopt;
    T v = std::move(s_->queue.front());
    s_->queue.pop_front();
    return v;
  }
  // Everything sent so far, in order.
  std::vector<T> drain() {
    std::lock_guard lock(s_->mutex);
    std::vector<T> out(std::make_move_iterator(s_->queue.begin()), std::make_move_iterator(s_->queue.end()));
    s_->queue.clear();
    return out;
  }
  // Waits for a value; nothing once every sender is gone and the queue is
  // empty. Not for systems.
  std::optional<T> recv() {
    std::unique_lock lock(s_->mutex);
    s_->cv.wait(lock, [&] { return !s_->queue.empty() || s_->senders == 0; });
    if (s_->queue.empty()) return std::nullopt;
    T v = std::move(s_->queue.front());
    s_->queue.pop_front();
    return v;
  }
  // Every sender is gone (values may still be queued).
  bool disconnected() const {
    std::lock_guard lock(s_->mutex);
    return s_->senders == 0;
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> s_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
  auto s = std::make_shared<detail::ChannelState<T>>();
  return {Sender<T>(s), Receiver<T>(s)};
}

// ---- tasks ----

// The text of the exception in flight.
std::string failure_text(std::exception_ptr e);

template <class T>
using TaskResult = std::expected<T, std::string>;

namespace detail {
template <class T>
struct TaskState {
  std::mutex mutex;
  std::condition_variable cv;
  std::optional<TaskResult<T>> result;
  bool taken = false;
};

template <class T, class F>
void run_job(TaskState<T>& st, F& f) {
  std::optional<TaskResult<T>> r;
  try {
    if constexpr (std::is_void_v<T>) {
      f();
      r.emplace();
    } else {
      r.emplace(f());
    }
  } catch (...) {
    r.emplace(std::unexpected(failure_text(std::current_exception())));
  }
  std::lock_guard lock(st.mutex);
  st.result = std::move(r);
  st.cv.notify_all();
}
}  // namespace detail

template <class T>
class Task {
 public:
  explicit Task(std::shared_ptr<detail::TaskState<T>> s) : s_(std::move(s)) {}
  bool is_finished() const {
    std::lock_guard lock(s_->mutex);
    return s_->result.has_value() || s_->taken;
  }
  // The result once, when the job has finished; the failure text when it
  // threw.
  std::optional<TaskResult<T>> poll() {
    std::lock_guard lock(s_->mutex);
    if (!s_->result) return std::nullopt;
    std::optional<TaskResult<T>> out = std::move(s_->result);
    s_->result.reset();
    s_->taken = true;
    return out;
  }
  // Waits for the result. Not for systems.
  TaskResult<T> wait() {
    std::unique_lock lock(s_->mutex);
    s_->cv.wait(lock, [&] { return s_->result.has_value(); });
    TaskResult<T> out = std::move(*s_->result);
    s_->result.reset();
    s_->taken = true;
    return out;
  }

 private:
  std::shared_ptr<detail::TaskState<T>> s_;
};

class TaskPool {
 public:
  // `threads` 0: one per hardware thread, at most 8. Workers start with the
  // first job. When the last handle goes, queued jobs still run, then the
  // workers are joined.
  explicit TaskPool(unsigned threads = 0);

  template <class F>
  auto spawn(F f) const -> Task<std::invoke_result_t<F&>> {
    using T = std::invoke_result_t<F&>;
    auto st = std::make_shared<detail::TaskState<T>>();
    push([st, f = std::move(f)]() mutable { detail::run_job<T>(*st, f); });
    return Task<T>(st);
  }
  unsigned thread_count() const;

 private:
  void push(std::function<void()> job) const;
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// Runs every job on a thread of its own, all started before any is joined,
// and gives the results in job order; a job that failed gives nothing. A
// thread that cannot be started is a broken invariant.
template <class T>
std::vector<std::optional<T>> run_on_threads(std::vector<std::function<T()>> jobs) {
  std::vector<std::optional<T>> results(jobs.size());
  std::vector<std::thread> threads;
  threads.reserve(jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    try {
      threads.emplace_back([&results, &jobs, i] {
        try {
          results[i].emplace(jobs[i]());
        } catch (...) {
          results[i].reset();
        }
      });
    } catch (const std::system_error& e) {
      fail(std::string("fil de travail impossible à lancer : ") + e.what());
    }
  }
  for (auto& t : threads) t.join();
  return results;
}

// Runs `work(begin, end)` over 0…`count` in chunks of `grain`, the caller
// taking chunks too, and returns when every chunk is done. Workers busy
// with long jobs are not waited for: a chunk goes to whoever asks first,
// and the caller does all of them when none of the pool's workers comes.
// Without a pool (or with one chunk) the caller does it all.
void parallel_chunks(const TaskPool* pool, std::size_t count, std::size_t grain,
                     const std::function<void(std::size_t, std::size_t)>& work);

// Inserts a shared `TaskPool` resource.
struct TaskPoolPlugin {
  unsigned threads = 0;
  void build(App& app);
};

}  // namespace engine
